#include "win32/client/browser/BrowserEvents.h"

#include <exdisp.h>
#include <exdispid.h>

#include "win32/client/browser/WebUIController.h"

namespace {
// ICustomDoc is not among the identifiers the toolchain's uuid library has.
constexpr IID kIID_ICustomDoc = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// The events' arguments arrive last first: the one at `index` from the end.
const VARIANT& Argument(const DISPPARAMS& parameters, UINT fromFirst) {
  return parameters.rgvarg[parameters.cArgs - 1 - fromFirst];
}

// A string argument, directly or by reference to a variant holding one.
std::wstring StringOf(const VARIANT& value) {
  const VARIANT* v = &value;
  if (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
  if (V_VT(v) == VT_BSTR && V_BSTR(v)) return std::wstring(V_BSTR(v), SysStringLen(V_BSTR(v)));
  if (V_VT(v) == (VT_BSTR | VT_BYREF) && V_BSTRREF(v) && *V_BSTRREF(v))
    return std::wstring(*V_BSTRREF(v), SysStringLen(*V_BSTRREF(v)));
  return {};
}

long LongOf(const VARIANT& value) {
  const VARIANT* v = &value;
  if (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
  if (V_VT(v) == VT_I4) return V_I4(v);
  return 0;
}
}  // namespace

CBrowserEvents::CBrowserEvents(CWebUIController& controller, IDocHostUIHandler* handler)
    : m_controller(controller), m_handler(handler) {
  if (m_handler) m_handler->AddRef();
}

CBrowserEvents::~CBrowserEvents() {
  if (m_handler) m_handler->Release();
}

STDMETHODIMP CBrowserEvents::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CBrowserEvents::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CBrowserEvents::Release() {
  const LONG count = InterlockedDecrement(&m_cRef);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP CBrowserEvents::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP CBrowserEvents::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CBrowserEvents::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CBrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                    UINT*) {
  if (!parameters) return E_INVALIDARG;
  // Each event handled here names the browser object it is about first:
  // the top one or a frame's.
  UINT arguments = 0;
  switch (id) {
    case DISPID_NAVIGATECOMPLETE2:  // (browser, URL)
    case DISPID_DOCUMENTCOMPLETE:   // (browser, URL)
      arguments = 2;
      break;
    case DISPID_NAVIGATEERROR:  // (browser, URL, frame name, status, cancel)
      arguments = 5;
      break;
    default:
      return S_OK;
  }
  if (parameters->cArgs < arguments || !parameters->rgvarg) return E_INVALIDARG;
  const VARIANT& browser = Argument(*parameters, 0);
  // By value only: a browser passed by reference is not what the control sends.
  if (V_VT(&browser) != VT_DISPATCH) return E_INVALIDARG;
  const bool top = IsTopBrowser(V_DISPATCH(&browser));
  const std::wstring url = StringOf(Argument(*parameters, 1));
  switch (id) {
    case DISPID_NAVIGATECOMPLETE2:
      InstallUIHandler(V_DISPATCH(&browser));
      m_controller.OnNavigateComplete(top, url);
      break;
    case DISPID_DOCUMENTCOMPLETE:
      m_controller.OnDocumentComplete(top, url);
      break;
    case DISPID_NAVIGATEERROR:
      m_controller.OnNavigateError(top, url, LongOf(Argument(*parameters, 3)));
      break;
  }
  return S_OK;
}

bool CBrowserEvents::IsTopBrowser(IDispatch* browser) const {
  if (!browser || !m_topBrowser) return false;
  IUnknown* identity = nullptr;
  if (FAILED(browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) return false;
  const bool top = identity == m_topBrowser;
  identity->Release();
  return top;
}

// The new document asks this handler, not the browser's defaults, for its
// host flags and context menus. Any step that fails leaves it the defaults.
void CBrowserEvents::InstallUIHandler(IDispatch* browserObject) const {
  if (!browserObject || !m_handler) return;
  IWebBrowser2* browser = nullptr;
  if (FAILED(browserObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser) return;
  IDispatch* document = nullptr;
  if (SUCCEEDED(browser->get_Document(&document)) && document) {
    ICustomDoc* custom = nullptr;
    if (SUCCEEDED(document->QueryInterface(kIID_ICustomDoc, reinterpret_cast<void**>(&custom))) && custom) {
      custom->SetUIHandler(m_handler);
      custom->Release();
    }
    document->Release();
  }
  browser->Release();
}
