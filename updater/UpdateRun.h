#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "UpdateData.h"
#include "UpdateView.h"

namespace zorbit {
struct ListedFile;
}

// The updater's whole job, run on its worker thread: check the connection,
// fetch the manifest, compare versions, close a running client on consent,
// download, check and swap in every listed file, promote the manifest.
// Every step shows itself in the view. A stop request takes effect between
// steps; each swap is one rename, so no stop leaves a file missing.
class CUpdateRun {
 public:
  CUpdateRun(UpdateData& data, UpdateView& view) : m_data(data), m_view(view) {}

  int UpdateThreadProc();
  void RunUpdate();
  // True when the file went through; false ends the run.
  bool UpdateListedFile(const std::string& value);
  // The client of this installation, when one runs.
  std::optional<pid_t> FindRunningClient() const;

 private:
  bool Stopped() const { return m_data.stopRequested.load(); }
  // Fetches V.sig beside the staged file; false when it cannot be stored.
  bool DownloadSignature(const zorbit::ListedFile& file);
  void EndWithFailure(const char* status);

  UpdateData& m_data;
  UpdateView& m_view;
};
