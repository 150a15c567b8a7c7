#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/updater/UpdateView.h"

namespace zorbit::test {
using namespace zorbit::updater;
using namespace zorbit::update;

// Stands where the window stands: keeps what the run shows, as the window
// would (template state first), and answers the question as told.
class RecordingView : public UpdateView {
 public:
  void ShowStatus(const std::string& text) override {
    status = text;
    statuses.push_back(text);
    if (onStatus) onStatus(text);
  }
  void ShowButton(Button button, bool show) override { visible[button] = show; }
  void SetButtonText(Button button, const std::string& text) override { texts[button] = text; }
  void ShowVersion(const std::string& text) override { version = text; }
  bool AskOkCancel(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void SetRange(int minimum, int maximum) override { ranges.emplace_back(minimum, maximum); }
  void SetPosition(int position) override {
    positions.push_back(position);
    if (onPosition) onPosition(position);
  }

  // The one visible button, 0 when none or both are.
  int VisibleButton() const {
    if (visible[kOkButton] == visible[kCancelButton]) return 0;
    return visible[kOkButton] ? kOkButton : kCancelButton;
  }

  std::string status = "正在检查可用的更新...";
  std::vector<std::string> statuses;
  bool visible[3] = {false, true, false};
  std::string texts[3] = {"", "取消", "取消"};
  std::string version = "0.0";
  std::vector<std::string> questions;
  bool answer = false;
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
  std::function<void(const std::string&)> onStatus;
  std::function<void(int)> onPosition;
};

}  // namespace zorbit::test
