// The updater's window under Wine, driven from its worker through every
// state of an update run; each state is read back from the controls and
// photographed when run_gui_test.sh provides the service.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GuiTest.h"
#include "core/updater/UpdateTexts.h"
#include "platform/windows/WideText.h"
#include "win32/updater/UpdateDialog.h"
#include "win32/updater/UpdateDialogIds.h"

using namespace zorbit::updater;
using namespace zorbit::updater::texts;
using namespace zorbit::win32::test;
using zorbit::platform::Widen;

namespace {
// The run's own texts, as it would show them for "zorbit 1.2" and ZORBIT.exe.
const std::string kNewVersion = NewVersion("zorbit", "1.2");
const std::string kDownloading = Downloading("ZORBIT.exe");
const std::string kFileDone = FileDone("ZORBIT.exe");
const std::string kClientRunning = ClientRunning("zorbit");
// One progress position per read of this many bytes; Download rounds up, so 300 bytes is one read
// and 10 * 2048 bytes is ten.
constexpr int kChunk = 2048;

// Ids and state of the window's controls, read from the worker.
struct Shown {
  std::wstring status, version, okText, cancelText;
  bool okVisible = false, cancelVisible = false;
  int position = 0;
};

// Called from the worker while the dialog's thread runs the modal loop; the position is asked of
// the bar itself, so it is what the bar shows, not the dialog's pending value.
Shown Read(HWND dialog) {
  Shown s;
  s.status = TextOf(GetDlgItem(dialog, IDC_STATUS));
  s.version = TextOf(GetDlgItem(dialog, IDC_VERSION));
  s.okText = TextOf(GetDlgItem(dialog, IDOK));
  s.cancelText = TextOf(GetDlgItem(dialog, IDCANCEL));
  s.okVisible = IsWindowVisible(GetDlgItem(dialog, IDOK));
  s.cancelVisible = IsWindowVisible(GetDlgItem(dialog, IDCANCEL));
  s.position = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));
  return s;
}

// The first steps of every run, as the update run makes them.
void Connect(UpdateView& view) {
  view.ShowStatus(kConnecting);
  // ShowButton makes a shown button the default one, so after this Enter goes to Cancel.
  view.ShowButton(UpdateView::kCancelButton, true);
  view.ShowButton(UpdateView::kOkButton, false);
}

void Fail(UpdateView& view, const char* status) {
  view.ShowStatus(status);
  // OK is hidden before Cancel is shown, so Cancel ends up visible and the default, whatever the
  // run showed before.
  view.ShowButton(UpdateView::kOkButton, false);
  view.ShowButton(UpdateView::kCancelButton, true);
}

// A download of `bytes` with one position per 2048-byte read, as the
// transfer reports it.
void Download(UpdateView& view, int bytes) {
  // Rounds up: 300 bytes gives (300 + 2047) / 2048 = 1 read, 20480 bytes gives 10; the range then
  // runs from 0 to that count.
  const int reads = (bytes + kChunk - 1) / kChunk;
  view.SetRange(0, reads);
  // SetPosition only stores the value; the bar catches up on the next frame timer tick or just
  // before the next applied change.
  for (int read = 1; read <= reads; ++read) view.SetPosition(read);
}

void ReadManifest(UpdateView& view) {
  view.ShowStatus(kReadingVersion);
  // The manifest's 300 bytes make a single read that fills the bar at once.
  Download(view, 300);
}

// Answers the run's question from a third thread once its box is up.
class Answerer {
 public:
  // The thread starts in the initialiser list; m_text is declared before m_thread, so it exists
  // before the thread writes it. A third thread is needed because the worker waits inside
  // AskOkCancel while the dialog's thread runs the box's own loop.
  Answerer(bool ok, const char* shot) : m_thread([this, ok, shot] {
      // If no dialog-class window with the question's caption appears, nothing is read or pressed.
      HWND box = WaitForWindow(L"#32770", L"ZORBITUpdate");
      if (!box) return;
      // The message box's text is its static control 0xFFFF.
      m_text = TextOf(GetDlgItem(box, 0xFFFF));
      Screenshot(shot);
      // A BN_CLICKED command with a button's id ends the message box with that id; AskOkCancel
      // returns true only for IDOK.
      const int id = ok ? IDOK : IDCANCEL;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    }) {}
  // Joining keeps a still joinable std::thread from being destroyed, which would end the program.
  ~Answerer() { Join(); }
  // Callers join before reading m_text, so the text is complete and no longer being written.
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  std::wstring m_text;

 private:
  std::thread m_thread;
};

// Posted, not sent, so the worker never waits for the dialog's thread to handle the click.
void Press(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

struct Outcome {
  const char* name;
  void (*run)(UpdateView& view);
  const char* status;
  bool okVisible;           // else Cancel is the visible one
  const char* buttonText;   // of the visible button
  const char* version;      // the label at the end
};

// The runs of the update, one per way it can end.
const Outcome kOutcomes[] = {
    {"no-network", [](UpdateView& v) { Connect(v); Fail(v, kNoNetwork); }, kNoNetwork, false, "取消",
     "zorbit 1.0"},
    {"manifest-unreachable",
     [](UpdateView& v) { Connect(v); v.ShowStatus(kReadingVersion); Fail(v, kConnectFailed); },
     kConnectFailed, false, "取消", "zorbit 1.0"},
    {"version-unreadable", [](UpdateView& v) { Connect(v); ReadManifest(v); Fail(v, kVersionFailed); },
     kVersionFailed, false, "取消", "zorbit 1.0"},
    {"already-current",
     [](UpdateView& v) {
       Connect(v);
       ReadManifest(v);
       Fail(v, kAlreadyCurrent);
       // Only the Cancel button's text becomes the OK text; it still sends IDCANCEL, so pressing
       // it takes the stop path and never OnOK.
       v.SetButtonText(UpdateView::kCancelButton, kOkText);
     },
     kAlreadyCurrent, false, kOkText, "zorbit 1.0"},
    {"file-failed",
     [](UpdateView& v) {
       Connect(v);
       ReadManifest(v);
       v.ShowStatus(kNewVersion);
       v.ShowStatus(kDownloading);
       // Ten reads fill the bar before the failure is shown.
       Download(v, 10 * kChunk);
       Fail(v, kFileFailed);
     },
     kFileFailed, false, "取消", "zorbit 1.0"},
    {"file-unreachable",
     [](UpdateView& v) { Connect(v); ReadManifest(v); v.ShowStatus(kNewVersion); Fail(v, kConnectFailed); },
     kConnectFailed, false, "取消", "zorbit 1.0"},
};

// The dialog lives in this frame; *out is set before DoModal starts the worker, so handlers may
// use it, but only until DoModal returns. Handlers come as run, stop request and OK, in that
// order.
INT_PTR RunDialog(const std::string& version, CUpdateDialog::Handlers handlers, CUpdateDialog** out = nullptr) {
  CUpdateDialog dialog(GetModuleHandleW(nullptr));
  if (out) *out = &dialog;
  return dialog.DoModal(version, std::move(handlers));
}
}  // namespace

TEST(UpdateDialogTest, StartsWithTheTemplateAndTheInstalledVersion) {
  CUpdateDialog* dialog = nullptr;
  Shown shown;
  std::wstring caption, versionCaption;
  RECT captionRect{}, versionRect{};
  SIZE needed{};
  RunDialog("zorbit 2.5",
            {[&](UpdateView&) {
               // This runs on the worker before any change, so everything read here comes from the
               // template and OnInitDialog.
               HWND w = dialog->Window();
               shown = Read(w);
               caption = TextOf(w);
               HWND label = GetDlgItem(w, IDC_VERSION_CAPTION);
               versionCaption = TextOf(label);
               GetWindowRect(label, &captionRect);
               GetWindowRect(GetDlgItem(w, IDC_VERSION), &versionRect);
               HDC dc = GetDC(label);
               // The label's own font is selected so the measured width is what the label needs to
               // draw its text.
               HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
               GetTextExtentPoint32W(dc, versionCaption.c_str(), static_cast<int>(versionCaption.size()), &needed);
               SelectObject(dc, old);
               ReleaseDC(label, dc);
               Screenshot("updater-01-start");
               // With no stop handler, Cancel only waits for this worker, which returns right
               // after the post.
               Press(w, IDCANCEL);
             },
             nullptr, nullptr},
            &dialog);
  EXPECT_EQ(caption, L"更新筑标讯");
  EXPECT_EQ(versionCaption, L"当前版本：");
  EXPECT_EQ(shown.version, L"zorbit 2.5");
  // No ShowStatus has run, so this is the status text the template carries.
  EXPECT_EQ(shown.status, L"正在检查可用的更新...");
  // Only Cancel shows from the start, so OK cannot be pressed before the run.
  EXPECT_FALSE(shown.okVisible);
  EXPECT_TRUE(shown.cancelVisible);
  EXPECT_EQ(shown.cancelText, L"取消");
  // The caption's text fits, and the version follows it without overlap.
  EXPECT_GE(captionRect.right - captionRect.left, needed.cx);
  // Greater than right minus one means the version starts at or past the caption's right edge.
  EXPECT_GT(versionRect.left, captionRect.right - 1);
}

TEST(UpdateDialogTest, EachFailedOrCurrentRunEndsWithCancelAndItsText) {
  // Each outcome gets a fresh dialog, and SCOPED_TRACE names the outcome in any failure.
  for (const Outcome& outcome : kOutcomes) {
    SCOPED_TRACE(outcome.name);
    CUpdateDialog* dialog = nullptr;
    Shown shown;
    int stops = 0;
    RunDialog("zorbit 1.0",
              {[&](UpdateView& view) {
                 outcome.run(view);
                 shown = Read(dialog->Window());
                 Screenshot(std::string("updater-") + outcome.name);
                 // Every row has okVisible false, so this always presses Cancel.
                 Press(dialog->Window(), outcome.okVisible ? IDOK : IDCANCEL);
               },
               [&] { ++stops; }, [] { ADD_FAILURE() << "OK ran"; }},
              &dialog);
    // No row changes the version, so the label must still hold the installed one.
    EXPECT_EQ(shown.status, Widen(outcome.status));
    EXPECT_EQ(shown.version, Widen(outcome.version));
    EXPECT_FALSE(shown.okVisible);
    EXPECT_TRUE(shown.cancelVisible);
    EXPECT_EQ(shown.cancelText, Widen(outcome.buttonText));
    // Pressing the visible button 2 closes without starting anything, even
    // when it reads OK.
    EXPECT_EQ(stops, 1);
  }
}

TEST(UpdateDialogTest, CompletedRunShowsOkAndItsPressRunsTheOkPath) {
  CUpdateDialog* dialog = nullptr;
  std::vector<Shown> states;
  std::wstring question;
  // Written by the worker and read by the OK handler on the dialog's thread, hence atomic.
  std::atomic<bool> workerEnded{false};
  bool okAfterWorker = false;
  int stops = 0, oks = 0;
  RunDialog("zorbit 1.0",
            {[&](UpdateView& view) {
               HWND w = dialog->Window();
               Connect(view);
               // Each change has been applied when its call returns, so a snapshot right after
               // shows it.
               states.push_back(Read(w));
               Screenshot("updater-02-connecting");
               ReadManifest(view);
               view.ShowStatus(kNewVersion);
               states.push_back(Read(w));
               Screenshot("updater-03-new-version");
               {
                 // The block makes Answerer's destructor join before the download starts.
                 Answerer answer(true, "updater-04-client-running");
                 // The worker waits here while the question runs on the dialog's thread; the third
                 // thread answers OK.
                 EXPECT_TRUE(view.AskOkCancel(kClientRunning));
                 answer.Join();
                 question = answer.m_text;
               }
               view.ShowStatus(kDownloading);
               view.SetRange(0, 40);
               // Only positions 1 to 20 of 40 are stored, and none of them sends a message.
               for (int read = 1; read <= 20; ++read) view.SetPosition(read);
               // The frame timer alone brings the latest position to the bar.
               EXPECT_TRUE(WaitUntil([&] { return Read(w).position == 20; }));
               states.push_back(Read(w));
               Screenshot("updater-05-downloading");
               for (int read = 21; read <= 40; ++read) view.SetPosition(read);
               view.ShowStatus(kFileDone);
               states.push_back(Read(w));
               view.ShowVersion("zorbit 1.2");
               view.ShowStatus(kRunComplete);
               view.SetButtonText(UpdateView::kOkButton, kOkText);
               // Showing OK also makes it the default button, before Cancel is hidden.
               view.ShowButton(UpdateView::kOkButton, true);
               view.ShowButton(UpdateView::kCancelButton, false);
               states.push_back(Read(w));
               Screenshot("updater-06-complete");
               // OnOK finds OK visible and waits for this worker before calling the OK handler.
               Press(w, IDOK);
               Sleep(100);  // OK waits for the run to end, however late it ends
               // Set only after the press, so the OK handler reads true only if OnOK really waited
               // for the worker to return.
               workerEnded = true;
             },
             [&] { ++stops; }, [&] { ++oks; okAfterWorker = workerEnded; }},
            &dialog);
  // ASSERT stops here if a snapshot is missing, keeping the indexing below in range.
  ASSERT_EQ(states.size(), 5u);
  EXPECT_EQ(states[0].status, Widen(kConnecting));
  EXPECT_EQ(states[1].status, Widen(kNewVersion));
  EXPECT_EQ(states[2].status, Widen(kDownloading));
  EXPECT_EQ(states[2].position, 20);
  EXPECT_EQ(states[3].status, Widen(kFileDone));
  // Every change brings the latest position along before it applies.
  EXPECT_EQ(states[3].position, 40);
  const Shown& done = states[4];
  EXPECT_EQ(done.status, Widen(kRunComplete));
  EXPECT_EQ(done.version, L"zorbit 1.2");
  EXPECT_TRUE(done.okVisible);
  EXPECT_FALSE(done.cancelVisible);
  // The ampersand in the button text marks its keyboard mnemonic.
  EXPECT_EQ(done.okText, L"确定(&O)");
  EXPECT_EQ(question, Widen(kClientRunning));
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(okAfterWorker);
  // The OK path never calls the stop handler.
  EXPECT_EQ(stops, 0);
}

TEST(UpdateDialogTest, DeclinedQuestionKeepsTheNewVersionAndCancel) {
  CUpdateDialog* dialog = nullptr;
  Shown shown;
  // Starts true, so a false result proves the box was declined.
  bool answered = true;
  RunDialog("zorbit 1.0",
            {[&](UpdateView& view) {
               Connect(view);
               ReadManifest(view);
               view.ShowStatus(kNewVersion);
               Answerer answer(false, "updater-client-running-declined");
               // The box ends with IDCANCEL, so AskOkCancel returns false; the window keeps what
               // the run showed before.
               answered = view.AskOkCancel(kClientRunning);
               answer.Join();
               shown = Read(dialog->Window());
               Screenshot("updater-declined");
               Press(dialog->Window(), IDCANCEL);
             },
             nullptr, nullptr},
            &dialog);
  EXPECT_FALSE(answered);
  EXPECT_EQ(shown.status, Widen(kNewVersion));
  EXPECT_TRUE(shown.cancelVisible);
  EXPECT_FALSE(shown.okVisible);
  EXPECT_EQ(shown.cancelText, L"取消");
}

TEST(UpdateDialogTest, PositionsCostNoMessageAndStayInTheRange) {
  struct Row {
    const char* name;
    int minimum, maximum;
    std::vector<int> positions;
    int shown;
  };
  const Row rows[] = {
      {"last of many", 0, 5000, [] { std::vector<int> p; for (int i = 1; i <= 5000; ++i) p.push_back(i); return p; }(), 5000},
      {"past the maximum stays full", 0, 10, {5, 11, 500}, 10},
      {"below the minimum stays empty", 10, 20, {3}, 10},
      {"empty range is full after the first read", 0, 0, {1}, 1},
  };
  // Static because the hook is a captureless lambda turned into a plain function pointer and
  // cannot capture a local.
  static std::atomic<int> applies{0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CUpdateDialog* dialog = nullptr;
    int sent = -1, shown = -1;
    RunDialog("zorbit 1.0",
              {[&](UpdateView& view) {
                 HWND w = dialog->Window();
                 // Counts the window's private messages on its own thread.
                 HHOOK hook = SetWindowsHookExW(
                     WH_CALLWNDPROC,
                     [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                       // WH_CALLWNDPROC sees each message sent to the dialog's thread before its
                       // window procedure; only the apply message is counted.
                       if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(lParam)->message == CUpdateDialog::kApplyMessage)
                         ++applies;
                       return CallNextHookEx(nullptr, code, wParam, lParam);
                     },
                     nullptr, GetWindowThreadProcessId(w, nullptr));
                 // Reset once the hook is in place, so only this row's calls count.
                 applies = 0;
                 view.SetRange(row.minimum, row.maximum);
                 for (int position : row.positions) view.SetPosition(position);
                 view.ShowStatus(kDownloading);
                 // ShowStatus has returned from its SendMessage, so both apply messages have
                 // passed the hook.
                 sent = applies;
                 // The status change first brought the pending position to the bar, clamped to the
                 // range: 500 shows as 10 in 0..10, 3 as 10 in 10..20, and the range 0..0 becomes
                 // 0..1, so 1 shows as 1.
                 shown = Read(w).position;
                 // The hook is removed before this dialog closes.
                 UnhookWindowsHookEx(hook);
                 Press(w, IDCANCEL);
               },
               nullptr, nullptr},
              &dialog);
    // The range and the status: two messages, however many positions.
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(shown, row.shown);
  }
}

TEST(UpdateDialogTest, CancelCloseBoxAndEscStopTheRunAndWaitForIt) {
  struct Way {
    const char* name;
    void (*press)(HWND dialog);
  };
  const Way ways[] = {
      {"Cancel button", [](HWND w) { Press(w, IDCANCEL); }},
      {"close box", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Esc", [](HWND w) { PostMessageW(GetDlgItem(w, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    CUpdateDialog* dialog = nullptr;
    // Set by the stop handler on the dialog's thread while the worker loops, hence atomic.
    std::atomic<bool> stop{false};
    bool ended = false;
    int afterStop = 0, oks = 0;
    std::wstring lastStatus;
    RunDialog("zorbit 1.0",
              {[&](UpdateView& view) {
                 Connect(view);
                 view.ShowStatus(kDownloading);
                 view.SetRange(0, 1000);
                 // Posted, so the worker goes straight into its loop; each way reaches OnCancel as
                 // IDCANCEL.
                 way.press(dialog->Window());
                 // The loop sends no message, leaving the dialog's thread free to handle the
                 // press; read % 1000 stays within 0..1000.
                 for (int read = 1; !stop; ++read) view.SetPosition(read % 1000);
                 // The window still applies what the run says on its way out.
                 view.ShowStatus(kFileFailed);
                 // While OnCancel waits in WaitForWorker, the dialog's thread still handles sent
                 // messages, so this change lands and can be read back.
                 lastStatus = TextOf(GetDlgItem(dialog->Window(), IDC_STATUS));
                 ++afterStop;
                 // Delays the worker's end; ended is checked after DoModal returns, which proves
                 // the dialog waited.
                 Sleep(100);
                 ended = true;
               },
               [&] { stop = true; }, [&] { ++oks; }},
              &dialog);
    EXPECT_TRUE(ended);
    EXPECT_EQ(afterStop, 1);
    EXPECT_EQ(lastStatus, Widen(kFileFailed));
    EXPECT_EQ(oks, 0);
  }
}
