/*
 * Implements the one COM object the WebBrowser control sees as its container: client site,
 * in-place site, frame and document UI handler all share one reference count and one identity. The
 * host creates it, hands it to the control, updates it with SetRect and cuts it off with Detach
 * before releasing it. The control asks it for its window, rectangle and frame, and the UI
 * handler's two real answers, host flags and context menus, come from the controller. Every other
 * call either accepts quietly or returns E_NOTIMPL so the control keeps its own behaviour.
 */
#include "win32/client/browser/BrowserSite.h"

#include "win32/client/browser/WebUIController.h"

CBrowserSite::CBrowserSite(HWND window, CWebUIController& controller) : m_hWnd(window), m_controller(controller) {}

STDMETHODIMP CBrowserSite::QueryInterface(REFIID iid, void** object) {
  // A null out-pointer is refused outright; otherwise it is cleared first so a caller that gets
  // E_NOINTERFACE never reads a stale pointer.
  if (!object) return E_POINTER;
  *object = nullptr;
  // One identity: IUnknown is always the client site's pointer.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == IID_IDocHostUIHandler)
    *object = static_cast<IDocHostUIHandler*>(this);
  else
    return E_NOINTERFACE;
  // The returned interface carries its own reference, which the caller gives back with Release.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CBrowserSite::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CBrowserSite::Release() {
  // The decremented count, not m_cRef, is used from here on, since the object may already be
  // deleted; the last Release returns 0.
  const LONG count = InterlockedDecrement(&m_cRef);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// IOleClientSite: the control is never saved and has no container to walk.
STDMETHODIMP CBrowserSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // Out-pointers are cleared before failing, here and in the other stubs, so the control never
  // takes a garbage interface.
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP CBrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP CBrowserSite::ShowObject() { return S_OK; }
STDMETHODIMP CBrowserSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP CBrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP CBrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_hWnd;
  // After Detach the window is null and the control is told the site has none.
  return m_hWnd ? S_OK : E_FAIL;
}
STDMETHODIMP CBrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// IOleInPlaceSite: the control lives in place, inside the browser area.
STDMETHODIMP CBrowserSite::CanInPlaceActivate() { return m_hWnd ? S_OK : S_FALSE; }
STDMETHODIMP CBrowserSite::OnInPlaceActivate() { return S_OK; }
STDMETHODIMP CBrowserSite::OnUIActivate() { return S_OK; }

STDMETHODIMP CBrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                            RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) {
  if (!frame || !document || !position || !clip || !frameInfo) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame goes out as an out-parameter, so it carries a reference that the control releases.
  AddRef();
  *document = nullptr;  // no document window apart from the frame
  *position = m_rect;
  *clip = m_rect;
  frameInfo->cb = sizeof *frameInfo;
  frameInfo->fMDIApp = FALSE;
  // The frame window is the root of the parent's window chain, the parent itself when it is
  // top-level.
  frameInfo->hwndFrame = m_hWnd ? GetAncestor(m_hWnd, GA_ROOT) : nullptr;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP CBrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::OnUIDeactivate(BOOL) { return S_OK; }
STDMETHODIMP CBrowserSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP CBrowserSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
// The window decides the control's place (CWebBrowserHost::Move).
STDMETHODIMP CBrowserSite::OnPosRectChange(const RECT*) { return S_OK; }

// IOleInPlaceUIWindow and IOleInPlaceFrame: no toolbars, menus or status bar.
STDMETHODIMP CBrowserSite::GetBorder(RECT*) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
STDMETHODIMP CBrowserSite::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP CBrowserSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
// The frame's and the UI handler's: the browser's default either way.
STDMETHODIMP CBrowserSite::EnableModeless(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::TranslateAccelerator(MSG*, WORD) { return S_FALSE; }

// IDocHostUIHandler
STDMETHODIMP CBrowserSite::ShowContextMenu(DWORD id, POINT*, IUnknown*, IDispatch*) {
  // S_OK: handled here, so the browser shows nothing; S_FALSE: its own menu.
  return m_controller.HandlesContextMenu(id) ? S_OK : S_FALSE;
}

STDMETHODIMP CBrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
  // A null info is accepted with S_OK, since there is nothing to fill.
  if (!info) return S_OK;
  // The controller only adds bits: with both of its show switches off, incoming flags of 0 become
  // 0x4 | 0x8 | 0x10 = 0x1C.
  info->dwFlags = m_controller.HostFlags(info->dwFlags);
  return S_OK;
}

STDMETHODIMP CBrowserSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                  IOleInPlaceUIWindow*) {
  return E_NOTIMPL;
}
STDMETHODIMP CBrowserSite::HideUI() { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::UpdateUI() { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
// Every key is the browser's own.
STDMETHODIMP CBrowserSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CBrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key) *key = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP CBrowserSite::GetDropTarget(IDropTarget*, IDropTarget** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
// No object of the program's own is offered to the portal's scripts.
STDMETHODIMP CBrowserSite::GetExternal(IDispatch** external) {
  if (external) *external = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP CBrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP CBrowserSite::FilterDataObject(IDataObject*, IDataObject** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}
