/*
 * Builds the hosted control step by step: a site, the control itself, its client site and in-place
 * activation in the parent, then its in-place and browser interfaces, the event sink and finally
 * the first navigation. Each interface pointer is a member that Destroy releases in reverse order
 * and resets. Destroy can therefore run at any point of a half-done Create, twice, or from the
 * destructor. Move and PreTranslateMessage act only while the matching pointer is held.
 */
#include "win32/client/browser/WebBrowserHost.h"

#include <ocidl.h>

#include "win32/client/browser/BrowserEvents.h"
#include "win32/client/browser/BrowserSite.h"
#include "win32/client/browser/WebUIController.h"

CWebBrowserHost::CWebBrowserHost(CWebUIController& controller) : m_controller(controller) {}

CWebBrowserHost::~CWebBrowserHost() { Destroy(); }

bool CWebBrowserHost::Create(HWND parent, const RECT& rect, const std::wstring& url) {
  // A second Create first tears down the previous control, and with it its OLE initialisation, so
  // the calls stay balanced.
  Destroy();
  // In-place hosting needs OLE on this thread; the count is per thread, so
  // a start-up that initialised it already is not disturbed.
  const HRESULT ole = OleInitialize(nullptr);
  // S_FALSE, when OLE is already initialised, also counts as success and is paired with an
  // OleUninitialize in Destroy.
  m_oleInitialized = SUCCEEDED(ole);

  m_site = new CBrowserSite(parent, m_controller);
  m_site->SetRect(rect);
  HRESULT result = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&m_object));
  if (SUCCEEDED(result) && m_object) result = m_object->SetClientSite(static_cast<IOleClientSite*>(m_site));
  if (SUCCEEDED(result) && m_object)
    result = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, parent,
                              &rect);
  if (SUCCEEDED(result) && m_object)
    result = m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlace));
  if (SUCCEEDED(result) && m_object)
    result = m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser));
  // Each step runs only if every step before it succeeded; a null pointer is treated as a failure
  // as well.
  if (FAILED(result) || !m_object || !m_inPlace || !m_browser) {
    Destroy();
    m_controller.OnBrowserUnavailable();
    return false;
  }
  // No dialog boxes of the browser's own (script errors and the like).
  m_browser->put_Silent(VARIANT_TRUE);
  // Without events the portal still loads, with the browser's default UI
  // in frames: not a reason to give up the control.
  Connect();

  // The length is passed so the BSTR is built from the string's own size rather than from a
  // terminator.
  BSTR address = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  // An empty VARIANT stands for each optional Navigate argument: no flags, target frame, post data
  // or headers.
  VARIANT none;
  VariantInit(&none);
  result = m_browser->Navigate(address, &none, &none, &none, &none);
  SysFreeString(address);
  if (FAILED(result)) {
    Destroy();
    m_controller.OnBrowserUnavailable();
    return false;
  }
  return true;
}

HRESULT CWebBrowserHost::Connect() {
  IUnknown* identity = nullptr;
  m_browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  // The sink is kept even when Connect fails below; Destroy releases it either way.
  m_events = new CBrowserEvents(m_controller, static_cast<IDocHostUIHandler*>(m_site));
  m_events->SetTopBrowser(identity);
  // The control itself holds the identity as long as m_browser is held.
  if (identity) identity->Release();

  IConnectionPointContainer* container = nullptr;
  HRESULT result =
      m_browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  // Without a connection point container the sink stays unadvised and the control is used without
  // events.
  if (FAILED(result) || !container) return result;
  result = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_eventPoint);
  if (SUCCEEDED(result) && m_eventPoint) {
    result = m_eventPoint->Advise(static_cast<IDispatch*>(m_events), &m_dwCookie);
    if (FAILED(result)) {
      // A failed Advise leaves no point and no cookie, so Destroy does not call Unadvise.
      m_dwCookie = 0;
      m_eventPoint->Release();
      m_eventPoint = nullptr;
    }
  }
  container->Release();
  return result;
}

void CWebBrowserHost::Move(const RECT& rect) {
  if (m_site) m_site->SetRect(rect);
  if (m_inPlace) m_inPlace->SetObjectRects(&rect, &rect);
}

bool CWebBrowserHost::PreTranslateMessage(MSG* message) {
  // Only keyboard messages go to the control; any other message returns false at once.
  if (!m_object || message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(m_object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) || !active)
    return false;
  const bool taken = active->TranslateAccelerator(message) == S_OK;
  active->Release();
  return taken;
}

void CWebBrowserHost::Destroy() {
  // In reverse order of Create.
  if (m_eventPoint) {
    m_eventPoint->Unadvise(m_dwCookie);
    m_eventPoint->Release();
    m_eventPoint = nullptr;
    m_dwCookie = 0;
  }
  if (m_events) {
    m_events->SetTopBrowser(nullptr);
    m_events->Release();
    m_events = nullptr;
  }
  if (m_browser) {
    m_browser->Stop();
    m_browser->Release();
    m_browser = nullptr;
  }
  if (m_inPlace) {
    m_inPlace->InPlaceDeactivate();
    m_inPlace->Release();
    m_inPlace = nullptr;
  }
  if (m_object) {
    m_object->Close(OLECLOSE_NOSAVE);
    m_object->SetClientSite(nullptr);
    m_object->Release();
    m_object = nullptr;
  }
  if (m_site) {
    m_site->Detach();
    m_site->Release();
    m_site = nullptr;
  }
  if (m_oleInitialized) OleUninitialize();
  m_oleInitialized = false;
}
