// The plumbing of the automation object mvlite2 gives every client: reference counting, IDispatch
// through the type library in the program's resources (with what scripts pass made what the members
// take), error information, and the exception boundary of a call into the program.
#pragma once
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "app/host/AutomationServer.h"
#include "app/host/HostCall.h"
#include "app/host/MainAutomation.h"

namespace ComServer {
// The automation objects count themselves here.
void ObjectCreated(IUnknown* object);
void ObjectReleased(IUnknown* object);
// A host's call is in progress (it may wait for the user a long while): counted here, so that the
// clients are cut off only between calls.
void CallStarted();
void CallEnded();
// The program (process id) the call in progress comes from, as its context tells it; 0 when it
// does not (a call from this program, or a system that does not tell).
uint32_t CallingProgram();
// The program that held the object has ended: it no longer counts as a live object (it keeps the
// program no longer). Its last release may still come, from COM.
void ObjectOrphaned(IUnknown* object);
}  // namespace ComServer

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
  TAutomationObject() { ComServer::ObjectCreated(static_cast<IApplication*>(this)); }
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
      IUnknown* self = static_cast<IApplication*>(this);
      delete this;
      ComServer::ObjectReleased(self);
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
    FUNCDESC* func = params && params->cNamedArgs == 0 && params->cArgs > 0 ? FindFunc(id, flags) : nullptr;
    if (!func) return DispInvoke(static_cast<IApplication*>(this), typeInfo_, id, flags, params, result, excep, argErr);
    struct TFuncRelease {
      ITypeInfo* info;
      FUNCDESC* func;
      ~TFuncRelease() { info->ReleaseFuncDesc(func); }
    } release{typeInfo_, func};
    const UINT given = params->cArgs;
    const UINT count = static_cast<UINT>(func->cParams);
    // The arguments in reverse order, as DISPPARAMS holds them: the first written one is the last.
    std::vector<VARIANTARG> args(params->rgvarg, params->rgvarg + given);
    // A script passes its variable by reference as a VARIANT; an [in, out] string parameter wants
    // the string itself: the variable is made a string, and its string passed by reference.
    for (UINT i = 0; i < given && i < count; ++i) {
      if (!IsInOutString(func->lprgelemdescParam[i])) continue;
      VARIANTARG& text = args[given - 1 - i];
      if (text.vt != (VT_BYREF | VT_VARIANT) || !text.pvarVal) continue;
      VARIANT* variable = text.pvarVal;
      if (variable->vt == (VT_BYREF | VT_BSTR)) {
        text.vt = VT_BYREF | VT_BSTR;
        text.pbstrVal = variable->pbstrVal;
      } else if (variable->vt == VT_BSTR || SUCCEEDED(VariantChangeType(variable, variable, 0, VT_BSTR))) {
        text.vt = VT_BYREF | VT_BSTR;
        text.pbstrVal = &variable->bstrVal;
      }
    }
    // An optional string without a default (EditStyle's host name), left out, would reach the member
    // as an error code in place of a string: a script that leaves out the trailing arguments passes
    // an empty string there, and their defaults before it.
    std::vector<VARIANTARG> front = LeftOutArguments(*func, given);
    const UINT filled = static_cast<UINT>(front.size());
    args.insert(args.begin(), front.begin(), front.end());
    DISPPARAMS all = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    HRESULT hr = DispInvoke(static_cast<IApplication*>(this), typeInfo_, id, flags, &all, result, excep, argErr);
    if (FAILED(hr) && argErr && *argErr >= filled) *argErr -= filled;
    for (VARIANTARG& v : front) VariantClear(&v);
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
  // start-up gave) and while it is coming up, since it would meet a window without its editor (the
  // host is told to try again, as a busy server tells it).
  template <class F>
  HRESULT Call(F&& f) noexcept {
    if (AutomationStartingUp()) {
      SetError(kNotReadyText);
      return RPC_E_SERVERCALL_RETRYLATER;
    }
    TMainAutomationWindow* window = AutomationWindow();
    if (!window && AutomationRefusal().empty()) return E_UNEXPECTED;
    ComServer::CallStarted();
    struct TCallEnd {
      ~TCallEnd() { ComServer::CallEnded(); }
    } callEnd;
    const HRESULT hr = Guarded([&] {
      if (!window || !window->IsInitialized()) throw std::runtime_error(NotReadyReason(window));
      window->HostCall().SetCallerProgram(ComServer::CallingProgram());
      window->HostCall().HeardFrom(static_cast<IApplication*>(this));
      f(*window);
      window->HostCall().SetCallerProgram(0);
    });
    // The program that made this call ended while it waited: nobody holds this object any more,
    // though COM is not told (so the program does not stay up for it).
    if (window && window == AutomationWindow() && window->HostCall().TakeHostGone())
      ComServer::ObjectOrphaned(static_cast<IApplication*>(this));
    return hr;
  }
  // A call that would change the editor or the document: refused while the user answers one of the
  // program's dialogs, message boxes or menus (the answer would meet another text than the one it
  // was asked about: a save question would save the host's text into the user's file). The host
  // is told to try again later, as the platform's busy servers tell it.
  template <class F>
  HRESULT EditingCall(F&& f) noexcept {
    TMainAutomationWindow* window = AutomationWindow();
    if (window && window->IsInitialized() && window->AnsweringModalLoop()) {
      SetError(ModalLoopBusyText());
      return RPC_E_SERVERCALL_RETRYLATER;
    }
    return Call(std::forward<F>(f));
  }
  static std::string ModalLoopBusyText();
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
  static constexpr const char* kNotReadyText = "Marvane Lite has not finished starting up; try the call again.";
  static std::string NotReadyReason(TMainAutomationWindow* window) {
    if (!window) return AutomationRefusal();
    const std::string& failure = window->StartupFailure();
    return failure.empty() ? kNotReadyText : failure;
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

  // The member a call names, with its parameters; nullptr when the type library has none such.
  FUNCDESC* FindFunc(DISPID id, WORD flags) {
    TYPEATTR* attr = nullptr;
    if (FAILED(typeInfo_->GetTypeAttr(&attr))) return nullptr;
    const UINT funcs = attr->cFuncs;
    typeInfo_->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < funcs; ++i) {
      FUNCDESC* func = nullptr;
      if (FAILED(typeInfo_->GetFuncDesc(i, &func))) continue;
      if (func->memid == id && (func->invkind & flags)) return func;
      typeInfo_->ReleaseFuncDesc(func);
    }
    return nullptr;
  }
  static bool IsInOutString(const ELEMDESC& param) {
    const USHORT paramFlags = param.paramdesc.wParamFlags;
    return (paramFlags & PARAMFLAG_FOUT) && !(paramFlags & PARAMFLAG_FRETVAL) && param.tdesc.vt == VT_PTR &&
           param.tdesc.lptdesc && param.tdesc.lptdesc->vt == VT_BSTR;
  }
  static bool IsBareOptionalString(const ELEMDESC& param) {
    const USHORT paramFlags = param.paramdesc.wParamFlags;
    return (paramFlags & PARAMFLAG_FOPT) && !(paramFlags & PARAMFLAG_FHASDEFAULT) && param.tdesc.vt == VT_BSTR;
  }
  // The arguments a call left out up to the last optional string without a default (in DISPPARAMS'
  // order: the last of them first); none when there is no such string or a required one is missing.
  static std::vector<VARIANTARG> LeftOutArguments(const FUNCDESC& func, UINT given) {
    UINT upTo = 0;
    for (UINT i = given; i < static_cast<UINT>(func.cParams); ++i) {
      const ELEMDESC& param = func.lprgelemdescParam[i];
      const USHORT paramFlags = param.paramdesc.wParamFlags;
      if (paramFlags & PARAMFLAG_FRETVAL) continue;
      if (!(paramFlags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT))) return {};
      if (IsBareOptionalString(param)) upTo = i + 1;
    }
    if (upTo <= given) return {};
    std::vector<VARIANTARG> front(upTo - given);
    for (UINT i = given; i < upTo; ++i) {
      VARIANTARG& v = front[upTo - 1 - i];
      VariantInit(&v);
      const ELEMDESC& param = func.lprgelemdescParam[i];
      if (IsBareOptionalString(param)) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(L"");
      } else if ((param.paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT) && param.paramdesc.pparamdescex) {
        VariantCopy(&v, &param.paramdesc.pparamdescex->varDefaultValue);
      } else {
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
      }
    }
    return front;
  }

  std::atomic<ULONG> refs_{1};
  ITypeInfo* typeInfo_ = nullptr;
};

