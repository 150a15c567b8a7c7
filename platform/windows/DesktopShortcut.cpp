#include "core/platform/DesktopShortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "core/log/Log.h"
#include "platform/windows/WideText.h"

namespace zorbit::platform {

namespace {

constexpr char kLog[] = "shortcut";

template <typename Interface>
struct Released {
  Interface* pointer = nullptr;
  ~Released() {
    if (pointer) pointer->Release();
  }
};

std::wstring DesktopFolder() {
  PWSTR folder = nullptr;
  std::wstring path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

// The shortcut shows the program's second icon resource; iconPath is for
// systems whose shortcuts name an icon file.
bool WriteDesktopShortcut(const std::string& displayName, const std::string& programPath, const std::string&) {
  // S_FALSE (already initialised on this thread) is fine too; a thread in
  // another apartment still gets the in-process link object.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring folder = DesktopFolder();
  const std::wstring program = Widen(programPath);
  const std::wstring name = folder + L"\\" + Widen(displayName) + L".lnk";
  // The link objects are released before COM is let go.
  const HRESULT result = [&] {
    if (folder.empty()) return E_FAIL;
    Released<IShellLinkW> link;
    Released<IPersistFile> file;
    HRESULT step = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link.pointer));
    if (SUCCEEDED(step)) step = link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.pointer));
    if (SUCCEEDED(step)) step = link.pointer->SetPath(program.c_str());
    if (SUCCEEDED(step)) step = link.pointer->SetIconLocation(program.c_str(), 1);
    // Replaces an older shortcut of that name.
    if (SUCCEEDED(step)) step = file.pointer->Save(name.c_str(), TRUE);
    return step;
  }();
  if (SUCCEEDED(com)) CoUninitialize();
  if (SUCCEEDED(result)) return true;
  log::Warning(kLog, "cannot write the desktop shortcut " + Narrow(name) + ": HRESULT " +
                         std::to_string(static_cast<unsigned long>(result)));
  return false;
}

}  // namespace zorbit::platform
