/*
 * Exposes the program as a COM local server. A single static class factory, registered as
 * multi-use, makes one TMVLiteApplication per client. Each object loads its type information from
 * the type library embedded in the executable. Each IApplication member converts BSTRs to ANSI
 * strings and forwards to the target installed with SetAutomationTarget, passing through Call,
 * which turns exceptions and a not-ready target into HRESULTs and error information. A count of
 * live objects runs OnLastRelease when it drops back to zero. Until a target is set, every member
 * that goes through Call returns E_UNEXPECTED.
 */
#include "app/AutomationServer.h"

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/Application.h"

// ---- The target ---------------------------------------------------------------------------------

void TMVLiteAutomationTarget::EditInlineStyle(const std::string&) { throw ENotServed(); }
// Each of these base members throws ENotServed, which Call maps to E_NOTIMPL, so a target that
// overrides only some members answers the rest as not implemented.
void TMVLiteAutomationTarget::EditStyleText(const std::string&) { throw ENotServed(); }
std::string TMVLiteAutomationTarget::GetStyleTextAsInlineStyle() { throw ENotServed(); }
bool TMVLiteAutomationTarget::OpenFile(std::string&) { throw ENotServed(); }
bool TMVLiteAutomationTarget::EditStyle(std::string&, MVStyleEditType, HWND, const std::string&) { throw ENotServed(); }
bool TMVLiteAutomationTarget::EditStyleSheet(const std::string&) { throw ENotServed(); }
// Call sets this text as the error description when AcceptsCalls is false.
std::string TMVLiteAutomationTarget::NotReadyReason() {
  return "Marvane Lite has not finished starting up; try the call again.";
}

namespace {
// Not owned here; null until SetAutomationTarget runs, and Call refuses every call while it is
// null.
TMVLiteAutomationTarget* target_ = nullptr;
}
void SetAutomationTarget(TMVLiteAutomationTarget* target) { target_ = target; }
TMVLiteAutomationTarget* AutomationTarget() { return target_; }

// ---- Text ------------------------------------------------------------------------------------------

std::string FromBstr(BSTR text) {
  // A null BSTR gives an empty string; the length comes from SysStringLen, so the whole counted
  // string is converted rather than stopping at a first null character.
  return text ? ToAnsi(std::wstring_view(text, SysStringLen(text))) : std::string();
}

// The caller owns the returned BSTR and must free it, either itself or by handing it to COM as an
// out value.
BSTR ToBstr(const std::string& text) {
  const std::wstring wide = FromAnsi(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// ---- The type library --------------------------------------------------------------------------------

ITypeLib* ProgramTypeLib() {
  // Initialized once on first use; a failed load is cached as null and never retried, so every
  // later Init fails too.
  static ITypeLib* lib = [] {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    ITypeLib* loaded = nullptr;
    // A return equal to the buffer size means the path was truncated, so no type library is loaded
    // from it.
    if (n == 0 || n >= std::size(path) || FAILED(LoadTypeLibEx(path, REGKIND_NONE, &loaded))) return static_cast<ITypeLib*>(nullptr);
    return loaded;
  }();
  return lib;
}

// ---- The server object --------------------------------------------------------------------------------

namespace {
// Incremented by every object's constructor and decremented after its deletion; classCookie_ of 0
// means the class object is not registered.
int objectCount_ = 0;
DWORD classCookie_ = 0;
}  // namespace

std::function<void()> ComServer::OnLastRelease;
int ComServer::ObjectCount() { return objectCount_; }
bool HasActiveComObjects() { return ComServer::ObjectCount() > 0; }

namespace {

void ObjectCreated() { ++objectCount_; }
void ObjectReleased() {
  // With two clients connected, the first release leaves 1 and the second brings the count to 0,
  // which runs OnLastRelease once.
  if (--objectCount_ == 0 && ComServer::OnLastRelease) ComServer::OnLastRelease();
}

// The two members whose arguments Invoke rewrites before DispInvoke; these must match the DISPIDs
// in the type library.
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
  // Nothing is ever returned: zero requested gives S_OK, any other count gives S_FALSE with zero
  // fetched. Asking for more than one without a fetched pointer is rejected as the enumerator
  // contract requires.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (count > 1 && !fetched) return E_POINTER;
    if (count > 0 && !points) return E_POINTER;
    return count == 0 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  // Each clone is a separate enumerator starting with one reference owned by the caller.
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TNoConnectionPoints();
    return *out ? S_OK : E_OUTOFMEMORY;
  }

private:
  // Starts at 1, so whoever creates the object owns the first reference without calling AddRef.
  std::atomic<ULONG> refs_{1};
};

// One automation object per client connection.
class TMVLiteApplication final : public IApplication, public ISupportErrorInfo, public IConnectionPointContainer {
public:
  TMVLiteApplication() { ObjectCreated(); }
  ~TMVLiteApplication() {
    if (typeInfo_) typeInfo_->Release();
  }
  // Must succeed before the object is handed out: GetTypeInfo, GetIDsOfNames and Invoke use
  // typeInfo_ without a null check.
  bool Init() {
    ITypeLib* lib = ProgramTypeLib();
    return lib && SUCCEEDED(lib->GetTypeInfoOfGuid(IID_IApplication, &typeInfo_));
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // IUnknown and IDispatch return the same IApplication pointer, keeping the object's identity
    // the same whichever of them is asked for.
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
    // The object is deleted before the count drops, so OnLastRelease runs after the last object is
    // gone.
    if (left == 0) {
      delete this;
      ObjectReleased();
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
    // Members other than EditStyle and OpenFile, calls with named arguments and calls without
    // arguments go to DispInvoke unchanged.
    if (!params || params->cNamedArgs != 0 || params->cArgs == 0 || (id != kEditStyleId && id != kOpenFileId))
      return DispInvoke(static_cast<IApplication*>(this), typeInfo_, id, flags, params, result, excep, argErr);
    // The arguments in reverse order, as DISPPARAMS holds them: the first written one is the last.
    std::vector<VARIANTARG> args(params->rgvarg, params->rgvarg + params->cArgs);
    // A script passes its variable by reference as a VARIANT; the [in, out] string parameter wants
    // the string itself: the variable is made a string, and its string passed by reference.
    VARIANTARG& text = args.back();
    // Example: a script passes its variable holding 12 by reference; VariantChangeType turns the
    // caller's variable into the string "12" in place, and its bstrVal is passed, so the member's
    // new text lands in that variable. If the conversion fails, the argument is left for
    // DispInvoke to judge.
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
    // EditStyle has four written parameters. Two given (text and type) fill 2: an empty host name
    // and owner 0; three given fill 1, the host name only. They go at the front because DISPPARAMS
    // holds the last argument first. A single argument is not padded.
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
    // The index DispInvoke reports counts the padding. With 2 filled, an error at index 3 becomes
    // 1, the position in the caller's own arguments.
    if (FAILED(hr) && argErr && *argErr >= filled) *argErr -= filled;
    // Freed only after DispInvoke returns; the shallow args copy does not free it, and a null
    // emptyHost makes this a no-op.
    SysFreeString(emptyHost);
    return hr;
  }

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    // Only IApplication members set error information, through Call and SetError.
    return IsEqualIID(riid, IID_IApplication) ? S_OK : S_FALSE;
  }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TNoConnectionPoints();
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // No connection point exists for any interface.
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return CONNECT_E_NOCONNECTION;
  }

  // IApplication
  HRESULT STDMETHODCALLTYPE EditInlineStyle(BSTR wsStyleText) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.EditInlineStyle(FromBstr(wsStyleText)); });
  }
  HRESULT STDMETHODCALLTYPE EditStyleText(BSTR wsStyleText) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.EditStyleText(FromBstr(wsStyleText)); });
  }
  HRESULT STDMETHODCALLTYPE GetStyleTextAsInlineStyle(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) { *Value = ToBstr(t.GetStyleTextAsInlineStyle()); });
  }
  // The one member that answers without a target (VARIANT_FALSE with S_OK) and passes needsReady
  // false, so a starting program is not refused.
  HRESULT STDMETHODCALLTYPE get_Initialized(VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    // The one member a host may ask before the program is up: it asks to learn just that.
    *Value = VARIANT_FALSE;
    TMVLiteAutomationTarget* t = AutomationTarget();
    if (!t) return S_OK;
    return Call([&](TMVLiteAutomationTarget& target) {
      *Value = target.Initialized() ? VARIANT_TRUE : VARIANT_FALSE;
    }, false);
  }
  HRESULT STDMETHODCALLTYPE BringToFront() override {
    return Call([&](TMVLiteAutomationTarget& t) { t.BringToFront(); });
  }
  HRESULT STDMETHODCALLTYPE get_StyleText(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) { *Value = ToBstr(t.StyleText()); });
  }
  HRESULT STDMETHODCALLTYPE put_StyleText(BSTR Value) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.SetStyleText(FromBstr(Value)); });
  }
  // The caller's BSTR is replaced only when the file opened; the new string is allocated before
  // the old one is freed.
  HRESULT STDMETHODCALLTYPE OpenFile(BSTR* wsFileName, VARIANT_BOOL* Value) override {
    if (!wsFileName || !Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      std::string name = FromBstr(*wsFileName);
      bool opened = t.OpenFile(name);
      if (opened) {
        BSTR replaced = ToBstr(name);
        SysFreeString(*wsFileName);
        *wsFileName = replaced;
      }
      *Value = opened ? VARIANT_TRUE : VARIANT_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyle(BSTR* wsStyleText, MVStyleEditType enStyleType, long hWndOwner,
                                      BSTR wsHostName, VARIANT_BOOL* Value) override {
    if (!wsStyleText || !Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      std::string text = FromBstr(*wsStyleText);
      // The long goes through LONG_PTR, so a 32-bit handle value widens to a pointer; 0 gives a
      // null owner.
      HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hWndOwner));
      bool done = t.EditStyle(text, enStyleType, owner, FromBstr(wsHostName));
      *Value = done ? VARIANT_TRUE : VARIANT_FALSE;
      // The caller's text is replaced only when the edit ended with Done; otherwise the host's
      // string stays as it was.
      if (done) {
        BSTR replaced = ToBstr(text);
        SysFreeString(*wsStyleText);
        *wsStyleText = replaced;
      }
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyleSheet(BSTR wsFileName, VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      *Value = t.EditStyleSheet(FromBstr(wsFileName)) ? VARIANT_TRUE : VARIANT_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE IsMarvaneLite(VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    *Value = VARIANT_TRUE;
    return S_OK;
  }
  // PreviewFile always reads as an empty string, and writing it is ignored.
  HRESULT STDMETHODCALLTYPE get_PreviewFile(BSTR* Value) override {
    if (!Value) return E_POINTER;
    *Value = SysAllocString(L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_PreviewFile(BSTR) override { return S_OK; }

private:
  // The one exception boundary of a call: an exception becomes a failure HRESULT with its text as the
  // error information, and what the member had not written stays unwritten.
  template <class F>
  HRESULT Call(F&& f, bool needsReady = true) noexcept {
    // A null target gives E_UNEXPECTED before any member code runs, and no error information is
    // set.
    TMVLiteAutomationTarget* t = AutomationTarget();
    if (!t) return E_UNEXPECTED;
    try {
      // A call that arrives while the program is still coming up (or failed to) would meet a
      // window without its editor: it is refused with the reason instead.
      if (needsReady && !t->AcceptsCalls()) {
        SetError(t->NotReadyReason());
        return DISP_E_EXCEPTION;
      }
      // f writes its out values only as it goes, so a throw leaves the values after that point as
      // the member found them.
      f(*t);
      return S_OK;
    } catch (const ENotServed&) {
      return E_NOTIMPL;
    } catch (const std::exception& e) {
      SetError(e.what());
      return DISP_E_EXCEPTION;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // Sets the calling thread's error information, tagged with IID_IApplication; if CreateErrorInfo
  // fails, the call still fails but without a description.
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

// The class object: a new automation object for every client (multi-instance).
class TAutomationFactory final : public IClassFactory {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused, and out is already nulled for every failure path.
    if (outer) return CLASS_E_NOAGGREGATION;
    IApplication* app = nullptr;
    HRESULT hr = CreateApplicationObject(&app);
    if (FAILED(hr)) return hr;
    // QueryInterface adds the caller's reference and Release drops the creation one; if the
    // interface is refused, that Release destroys the new object.
    hr = app->QueryInterface(riid, out);
    app->Release();
    return hr;
  }
  // Locks are ignored; only the live object count signals when the last client is gone.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TAutomationFactory factory_;

}  // namespace

HRESULT CreateApplicationObject(IApplication** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  auto* app = new (std::nothrow) TMVLiteApplication();
  if (!app) return E_OUTOFMEMORY;
  // A failed Init still destroys through Release, which also decrements the count raised by the
  // constructor, so the count is unchanged.
  if (!app->Init()) {
    app->Release();
    return TYPE_E_CANTLOADLIBRARY;
  }
  *result = app;
  return S_OK;
}

bool ComServer::RegisterClassObject() {
  // Calling it again while registered does nothing; a nonzero cookie is the registration.
  // REGCLS_MULTIPLEUSE lets the one factory serve every client.
  if (classCookie_) return true;
  return SUCCEEDED(CoRegisterClassObject(CLSID_Application, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                         &classCookie_));
}

void ComServer::RevokeClassObject() {
  // Resets the cookie, so a later RegisterClassObject registers again.
  if (!classCookie_) return;
  CoRevokeClassObject(classCookie_);
  classCookie_ = 0;
}
