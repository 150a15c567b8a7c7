#pragma once

#include <cstdint>
#include <vector>

class CWebUIController;

// What the browser customisation and the browser say to each other: a
// dispatched event with its arguments, the per-document hook and the event
// connection. Plain C++, so the rules can be tested without an engine.
namespace zorbit::client {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Browser event and property ids.
inline constexpr int DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr int DISPID_SILENT = 551;
inline constexpr int DISPID_LEFT = 206;
inline constexpr int DISPID_TOP = 207;
inline constexpr int DISPID_WIDTH = 208;
inline constexpr int DISPID_HEIGHT = 209;
inline constexpr int DISPID_NAVIGATE = 104;

// Argument types of an event.
inline constexpr std::uint16_t VT_BSTR = 8;
inline constexpr std::uint16_t VT_DISPATCH = 9;
inline constexpr std::uint16_t VT_VARIANT = 12;
inline constexpr std::uint16_t VT_BYREF = 0x4000;

// Host flags a document asks its UI handler for.
inline constexpr std::uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr std::uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr std::uint32_t DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE = 0x10;

struct CDocHostUIInfo {
  std::uint32_t dwFlags = 0;
  std::uint32_t dwDoubleClick = 0;
};

// A browser object whose navigation completed (the top document's or a
// frame's): it takes a UI handler for its document.
class IDocumentSite {
 public:
  virtual void SetUIHandler(CWebUIController* handler) = 0;

 protected:
  ~IDocumentSite() = default;
};

struct CEventArgument {
  std::uint16_t vt = 0;
  IDocumentSite* pdispVal = nullptr;
};

// Arguments arrive in reverse order, as the browser sends them.
struct CDispParams {
  std::vector<CEventArgument> rgvarg;
};

// The browser as the customisation reaches it: its event connection.
class IWebBrowser2 {
 public:
  virtual HRESULT Advise(CWebUIController* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IWebBrowser2() = default;
};

}  // namespace zorbit::client
