// The program directory on Windows refuses every name that Windows would
// take for something else (a device, a name it trims, an alternate stream)
// and every folder on the way that is a reparse point: each operation
// fails, and nothing inside or outside the directory changes. The same
// promise the POSIX directory keeps for symbolic links.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "TempDir.h"
#include "core/Utf8Path.h"
#include "core/update/InstallDirectory.h"
#include "platform/windows/WideText.h"

namespace {

using zorbit::Utf8Path;
using zorbit::platform::Widen;
using zorbit::test::TempDir;
using zorbit::update::CInstallDirectory;

std::wstring WindowsPath(const std::string& utf8) {
  std::wstring path = Widen(utf8);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// A junction: a folder whose mount-point reparse data names `target`. The
// buffer is laid out by hand (tag, length, reserved, four name offsets and
// lengths, the names): only the driver kit's headers declare it.
bool MakeJunction(const std::wstring& link, std::wstring target) {
  if (!target.empty() && target.back() == L'\\') target.pop_back();
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target;
  std::wstring names = substitute + L'\0' + target + L'\0';
  const WORD header[4] = {0, static_cast<WORD>(substitute.size() * sizeof(wchar_t)),
                          static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t)),
                          static_cast<WORD>(target.size() * sizeof(wchar_t))};
  const WORD dataLength = static_cast<WORD>(sizeof header + names.size() * sizeof(wchar_t));
  std::vector<char> buffer(8 + dataLength);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buffer.data(), &tag, 4);
  memcpy(buffer.data() + 4, &dataLength, 2);
  memcpy(buffer.data() + 8, header, sizeof header);
  memcpy(buffer.data() + 8 + sizeof header, names.data(), names.size() * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  return made;
}

// Every file below `folder` with its bytes, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::filesystem::path root = Utf8Path(folder);
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
    const auto relative = std::filesystem::relative(it->path(), root).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    if (it->is_symlink() || (GetFileAttributesW(it->path().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
      files[name] = "<link>";
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      std::ifstream file(it->path(), std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(file), {});
    } else {
      files[name] = "<folder>";
    }
  }
  return files;
}

// An installation beside a folder it must never reach: program/ holds the
// client, a staged file and a skin.
class InstallDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    root.Write("program/ZORBIT.exe", "old client");
    root.Write("program/staged.upg", "staged");
    root.Write("program/Skin/kvrWin.smf", "skin");
    root.Write("outside/kvrWin.smf", "outside");
    directory = CInstallDirectory::Open(root / "program");
    ASSERT_TRUE(directory);
    TakeSnapshots();
  }
  void TakeSnapshots() {
    programBefore = Snapshot(root / "program");
    outsideBefore = Snapshot(root / "outside");
  }

  TempDir root;
  std::unique_ptr<CInstallDirectory> directory;
  std::map<std::string, std::string> programBefore, outsideBefore;
};

struct Operation {
  const char* name;
  // True when the operation did what it was asked.
  std::function<bool(CInstallDirectory&, const std::string& relative)> run;
  // Remove answers whether anything is left under the name, and under a
  // refused name there may well be nothing: only that it changed nothing counts.
  bool falseWhenRefused = true;
};

void PrintTo(const Operation& operation, std::ostream* os) { *os << operation.name; }

const Operation kOperations[] = {
    {"CreateFile",
     [](CInstallDirectory& d, const std::string& relative) {
       auto file = d.CreateFile(relative);
       if (!file) return false;
       const bool written = file->Write("new", 3);
       return file->Close() && written;
     }},
    {"WriteAtomically", [](CInstallDirectory& d, const std::string& relative) { return d.WriteAtomically(relative, "new"); }},
    {"RenameOnto", [](CInstallDirectory& d, const std::string& relative) { return d.Rename("staged.upg", relative); }},
    {"RenameFrom", [](CInstallDirectory& d, const std::string& relative) { return d.Rename(relative, "taken.bin"); }},
    {"ReadSmall", [](CInstallDirectory& d, const std::string& relative) { return d.ReadSmall(relative, 1024).has_value(); }},
    {"IsRegularFile", [](CInstallDirectory& d, const std::string& relative) { return d.IsRegularFile(relative); }},
    {"Remove", [](CInstallDirectory& d, const std::string& relative) { return d.Remove(relative); }, false},
    {"SyncFile", [](CInstallDirectory& d, const std::string& relative) { return d.SyncFile(relative); }},
};

const char* const kRefusedNames[] = {
    // Devices, in any case and with any extension, as a file or a folder.
    "CON", "con", "NUL", "Nul.txt", "AUX", "PRN.ini", "COM1", "com9.log", "LPT1", "lpt1.dat", "CON .txt",
    "NUL/kvrWin.smf", "Skin/com1", "Skin/LPT3.smf",
    // Names Windows trims into another file's name.
    "ZORBIT.exe.", "ZORBIT.exe ", "Skin./kvrWin.smf", "Skin /kvrWin.smf",
    // Alternate data streams.
    "ZORBIT.exe:evil", "ZORBIT.exe::$DATA", "Skin:x/kvrWin.smf",
};

class RefusedNameTest : public InstallDirectoryTest,
                        public testing::WithParamInterface<std::tuple<const char*, Operation>> {
 protected:
  void ExpectRefused() {
    const auto& [relative, operation] = GetParam();
    const bool done = operation.run(*directory, relative);
    if (operation.falseWhenRefused) {
      EXPECT_FALSE(done);
    }
    EXPECT_EQ(Snapshot(root / "outside"), outsideBefore);
    EXPECT_EQ(Snapshot(root / "program"), programBefore);
  }
};

TEST_P(RefusedNameTest, FailsAndChangesNothing) { ExpectRefused(); }

// gtest names allow only letters, digits and '_': the operation and the row.
std::string CaseName(const testing::TestParamInfo<std::tuple<const char*, Operation>>& info) {
  return std::string(std::get<1>(info.param).name) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, RefusedNameTest,
                         testing::Combine(testing::ValuesIn(kRefusedNames), testing::ValuesIn(kOperations)), CaseName);

// program/Junction leads to outside/: a folder on the way that is a
// reparse point, or the reparse point itself, is refused.
class ReparsePointTest : public RefusedNameTest {
 protected:
  void SetUp() override {
    RefusedNameTest::SetUp();
    if (!MakeJunction(WindowsPath(root / "program/Junction"), WindowsPath(root / "outside/"))) {
      // Wine answers FSCTL_SET_REPARSE_POINT with ERROR_NOT_SUPPORTED, and
      // its CreateSymbolicLinkW makes nothing: no reparse point to test on.
      if (GetLastError() == ERROR_NOT_SUPPORTED) GTEST_SKIP() << "this system makes no junctions";
      FAIL() << "cannot make a junction: error " << GetLastError();
    }
    TakeSnapshots();
  }
};

TEST_P(ReparsePointTest, FailsAndChangesNothing) { ExpectRefused(); }

INSTANTIATE_TEST_SUITE_P(EveryOperation, ReparsePointTest,
                         testing::Combine(testing::Values("Junction/kvrWin.smf", "Junction/new.txt",
                                                          "Junction/deeper/new.txt"),
                                          testing::ValuesIn(kOperations)),
                         CaseName);

// The same operations on plain names succeed, so the refusals above are the
// names' and not the fixture's.
class PlainNameTest : public InstallDirectoryTest, public testing::WithParamInterface<std::tuple<const char*, Operation>> {};

TEST_P(PlainNameTest, Succeeds) {
  const auto& [relative, operation] = GetParam();
  root.Write(std::string("program/") + relative, "present");
  EXPECT_TRUE(operation.run(*directory, relative));
  EXPECT_EQ(Snapshot(root / "outside"), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, PlainNameTest,
                         testing::Combine(testing::Values("ZORBIT.exe", "Skin/kvrWin.smf", "Skin2/new.smf",
                                                          "筑标讯/说明.txt", "COM10", "LPT.txt"),
                                          testing::ValuesIn(kOperations)),
                         CaseName);

}  // namespace
