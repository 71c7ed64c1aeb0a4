#include "app/host/AutomationServer.h"

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "app/host/AutomationObject.h"
#include "app/host/MainAutomation.h"

#include "classlib/AnsiText.h"
#include "classlib/Application.h"

// ---- The window ----------------------------------------------------------------------------------

namespace {
TMainAutomationWindow* window_ = nullptr;
std::string refusal_;
}  // namespace
void SetAutomationWindow(TMainAutomationWindow* window) {
  window_ = window;
  refusal_.clear();
}
TMainAutomationWindow* AutomationWindow() { return window_; }
void RefuseAutomationCalls(const std::string& reason) {
  window_ = nullptr;
  refusal_ = reason;
}
const std::string& AutomationRefusal() { return refusal_; }

// ---- Text ------------------------------------------------------------------------------------------

std::string FromBstr(BSTR text) {
  return text ? ToAnsi(std::wstring_view(text, SysStringLen(text))) : std::string();
}

BSTR ToBstr(const std::string& text) {
  const std::wstring wide = FromAnsi(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void ReplaceBstr(BSTR* where, const std::string& text) {
  BSTR replaced = ToBstr(text);
  SysFreeString(*where);
  *where = replaced;
}

// ---- The type library --------------------------------------------------------------------------------

ITypeLib* ProgramTypeLib() {
  static ITypeLib* lib = [] {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    ITypeLib* loaded = nullptr;
    if (n == 0 || n >= std::size(path) || FAILED(LoadTypeLibEx(path, REGKIND_NONE, &loaded))) return static_cast<ITypeLib*>(nullptr);
    return loaded;
  }();
  return lib;
}

// ---- The server object --------------------------------------------------------------------------------

namespace {
int objectCount_ = 0;
DWORD classCookie_ = 0;
}  // namespace

std::function<void()> ComServer::OnLastRelease;
int ComServer::ObjectCount() { return objectCount_; }
bool HasActiveComObjects() { return ComServer::ObjectCount() > 0; }

void ComServer::ObjectCreated() { ++objectCount_; }
void ComServer::ObjectReleased() {
  if (--objectCount_ == 0 && ComServer::OnLastRelease) ComServer::OnLastRelease();
}

namespace {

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
    if (outer) return CLASS_E_NOAGGREGATION;
    IApplication* app = nullptr;
    HRESULT hr = CreateApplicationObject(&app);
    if (FAILED(hr)) return hr;
    hr = app->QueryInterface(riid, out);
    app->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TAutomationFactory factory_;

}  // namespace

bool ComServer::RegisterClassObject() {
  if (classCookie_) return true;
  return SUCCEEDED(CoRegisterClassObject(CLSID_Application, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                         &classCookie_));
}

void ComServer::RevokeClassObject() {
  if (!classCookie_) return;
  CoRevokeClassObject(classCookie_);
  classCookie_ = 0;
}
