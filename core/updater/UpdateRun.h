#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UpdateData.h"
#include "UpdateView.h"
#include "core/update/EarlyFlush.h"
#include "core/update/InstallDirectory.h"
#include "core/update/Manifest.h"

namespace zorbit::updater {

// The updater's whole job, run on its worker thread: check the connection,
// fetch the signed manifest, compare versions, close a running client on
// consent, download and check every listed file into its staged name, then
// swap them all in and promote the manifest as one transaction. Every step
// shows itself in the view. A stop request takes effect between steps and
// never inside the swap; whatever ends the run early leaves the installed
// release as it was.
class CUpdateRun {
 public:
  CUpdateRun(UpdateData& data, UpdateView& view) : m_data(data), m_view(view) {}

  int UpdateThreadProc();
  void RunUpdate();
  // Stages one listed file; false ends the run.
  bool UpdateListedFile(const std::string& value, zorbit::update::CEarlyFlush& flush);
  // The client of this installation, when one runs.
  std::optional<zorbit::platform::ProcessId> FindRunningClient() const;

 private:
  bool Stopped() const { return m_data.stopRequested.load(); }
  bool StageAll();
  void EndWithFailure(const char* status);
  // A release that got as far as its files and then failed.
  void EndWithFailedRelease(const char* status);

  UpdateData& m_data;
  UpdateView& m_view;
  std::unique_ptr<zorbit::update::CInstallDirectory> m_directory;
  zorbit::update::Manifest m_manifest;
};

}  // namespace zorbit::updater
