// The plumbing of the automation object mvlite2 gives every client: reference counting, IDispatch
// through the type library in the program's resources (with what scripts pass made what the members
// take), error information, and the exception boundary of a call into the program.
#pragma once
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host/AutomationServer.h"
#include "app/host/MainAutomation.h"

namespace ComServer {
// The automation objects count themselves here.
void ObjectCreated();
void ObjectReleased();
}  // namespace ComServer

// The dispatch ids whose arguments a script passes in a shape of its own.
constexpr DISPID kOpenFileId = 6;
constexpr DISPID kEditStyleId = 8;

// The connection points of the automation object: the type library declares no event interface,
// so a host that asks finds the container and no point in it.
class TNoConnectionPoints final : public IEnumConnectionPoints {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumConnectionPoints)) {
      *out = static_cast<IEnumConnectionPoints*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (count > 1 && !fetched) return E_POINTER;
    if (count > 0 && !points) return E_POINTER;
    return count == 0 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TNoConnectionPoints();
    return *out ? S_OK : E_OUTOFMEMORY;
  }

private:
  std::atomic<ULONG> refs_{1};
};

// What every automation object is: counted by the server, its dispatch through the type library,
// its error information, a connection point container without points, and the way its calls reach
// the main window. The members of IApplication are the automation object's own
// (MainAutomation_w32.cpp).
class TAutomationObject : public IApplication, public ISupportErrorInfo, public IConnectionPointContainer {
public:
  TAutomationObject() { ComServer::ObjectCreated(); }
  virtual ~TAutomationObject() {
    if (typeInfo_) typeInfo_->Release();
  }
  bool Init() {
    ITypeLib* lib = ProgramTypeLib();
    return lib && SUCCEEDED(lib->GetTypeInfoOfGuid(IID_IApplication, &typeInfo_));
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IApplication))
      *out = static_cast<IApplication*>(this);
    else if (IsEqualIID(riid, IID_ISupportErrorInfo))
      *out = static_cast<ISupportErrorInfo*>(this);
    else if (IsEqualIID(riid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      delete this;
      ComServer::ObjectReleased();
    }
    return left;
  }

  // IDispatch, through the type library.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispGetIDsOfNames(typeInfo_, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    if (!params || params->cNamedArgs != 0 || params->cArgs == 0 || (id != kEditStyleId && id != kOpenFileId))
      return DispInvoke(static_cast<IApplication*>(this), typeInfo_, id, flags, params, result, excep, argErr);
    // The arguments in reverse order, as DISPPARAMS holds them: the first written one is the last.
    std::vector<VARIANTARG> args(params->rgvarg, params->rgvarg + params->cArgs);
    // A script passes its variable by reference as a VARIANT; the [in, out] string parameter wants
    // the string itself: the variable is made a string, and its string passed by reference.
    VARIANTARG& text = args.back();
    if (text.vt == (VT_BYREF | VT_VARIANT) && text.pvarVal) {
      VARIANT* variable = text.pvarVal;
      if (variable->vt == (VT_BYREF | VT_BSTR)) {
        text.vt = VT_BYREF | VT_BSTR;
        text.pbstrVal = variable->pbstrVal;
      } else if (variable->vt == VT_BSTR || SUCCEEDED(VariantChangeType(variable, variable, 0, VT_BSTR))) {
        text.vt = VT_BYREF | VT_BSTR;
        text.pbstrVal = &variable->bstrVal;
      }
    }
    // EditStyle's host name is optional without a default: left out, the type library would hand
    // the member an error code in place of a string. A script that leaves out the trailing
    // arguments passes an empty host name (and no owner window).
    UINT filled = 0;
    BSTR emptyHost = nullptr;
    if (id == kEditStyleId && args.size() >= 2 && args.size() < 4) {
      filled = static_cast<UINT>(4 - args.size());
      std::vector<VARIANTARG> front(filled);
      for (VARIANTARG& v : front) VariantInit(&v);
      emptyHost = SysAllocString(L"");
      front[0].vt = VT_BSTR;
      front[0].bstrVal = emptyHost;
      if (filled == 2) {
        front[1].vt = VT_I4;
        front[1].lVal = 0;
      }
      args.insert(args.begin(), front.begin(), front.end());
    }
    DISPPARAMS all = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    HRESULT hr = DispInvoke(static_cast<IApplication*>(this), typeInfo_, id, flags, &all, result, excep, argErr);
    if (FAILED(hr) && argErr && *argErr >= filled) *argErr -= filled;
    SysFreeString(emptyHost);
    return hr;
  }

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsEqualIID(riid, IID_IApplication) ? S_OK : S_FALSE;
  }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TNoConnectionPoints();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return CONNECT_E_NOCONNECTION;
  }

protected:
  // A call into the main window: refused while there is none (E_UNEXPECTED, or the reason a failed
  // start-up gave) and while it is coming up, since it would meet a window without its editor.
  template <class F>
  HRESULT Call(F&& f) noexcept {
    TMainAutomationWindow* window = AutomationWindow();
    if (!window && AutomationRefusal().empty()) return E_UNEXPECTED;
    return Guarded([&] {
      if (!window || !window->IsInitialized()) throw std::runtime_error(NotReadyReason(window));
      f(*window);
    });
  }
  // The one exception boundary of a call: an exception becomes a failure HRESULT with its text as the
  // error information, and what the member had not written stays unwritten.
  template <class F>
  static HRESULT Guarded(F&& f) noexcept {
    try {
      f();
      return S_OK;
    } catch (const std::exception& e) {
      SetError(e.what());
      return DISP_E_EXCEPTION;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  static std::string NotReadyReason(TMainAutomationWindow* window) {
    if (!window) return AutomationRefusal();
    const std::string& failure = window->StartupFailure();
    return failure.empty() ? "Marvane Lite has not finished starting up; try the call again." : failure;
  }
  static void SetError(const std::string& text) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    create->SetGUID(IID_IApplication);
    BSTR description = ToBstr(text);
    create->SetDescription(description);
    SysFreeString(description);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }

  std::atomic<ULONG> refs_{1};
  ITypeInfo* typeInfo_ = nullptr;
};

