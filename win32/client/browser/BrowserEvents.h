#pragma once

#include <windows.h>
#include <ole2.h>
#include <mshtmhst.h>

#include <string>

class CWebUIController;

// The sink of the control's DWebBrowserEvents2. Each completed navigation,
// the top document's or a frame's, gives that document the host's UI
// handler and is reported to the controller, as are completed documents and
// failed navigations. Every other event is ignored.
// A COM object on the heap: made with one reference (the creator's), it
// deletes itself when the last one goes.
class CBrowserEvents final : public IDispatch {
 public:
  // `handler` (a counted reference is kept) goes to each document; it may be null.
  CBrowserEvents(CWebUIController& controller, IDocHostUIHandler* handler);
  CBrowserEvents(const CBrowserEvents&) = delete;
  CBrowserEvents& operator=(const CBrowserEvents&) = delete;

  // The top browser, by its IUnknown identity: events about any other
  // browser object are a frame's. Compared only, never called, and no
  // reference is held, which would keep the control and this sink alive
  // through each other.
  void SetTopBrowser(IUnknown* identity) { m_topBrowser = identity; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

 private:
  ~CBrowserEvents();
  bool IsTopBrowser(IDispatch* browser) const;
  void InstallUIHandler(IDispatch* browser) const;

  LONG m_cRef = 1;
  CWebUIController& m_controller;
  IDocHostUIHandler* m_handler;
  IUnknown* m_topBrowser = nullptr;
};
