#pragma once

#include <string>

#include "core/update/Internet.h"

namespace zorbit::updater {

// What the update run may change in its window. Each call returns once the
// window has applied it; the progress of a download arrives through the
// ProgressSink half (range, then one position per read).
class UpdateView : public zorbit::update::ProgressSink {
 public:
  enum Button { kOkButton = 1, kCancelButton = 2 };

  virtual void ShowStatus(const std::string& text) = 0;
  virtual void ShowButton(Button button, bool visible) = 0;
  virtual void SetButtonText(Button button, const std::string& text) = 0;
  virtual void ShowVersion(const std::string& text) = 0;
  // The one question of the run, with OK and Cancel, on top of everything;
  // true when the user chose OK.
  virtual bool AskOkCancel(const std::string& text) = 0;
};

}  // namespace zorbit::updater
