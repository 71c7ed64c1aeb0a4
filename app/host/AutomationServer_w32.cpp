#include "app/host/AutomationServer.h"

#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "app/host/AutomationObject.h"
#include "app/host/HostText.h"
#include "app/host/MainAutomation.h"

#include "classlib/AnsiText.h"
#include "classlib/Application.h"

// ---- The window ----------------------------------------------------------------------------------

namespace {
TMainAutomationWindow* window_ = nullptr;
std::string refusal_;
bool starting_ = false;
}  // namespace
void SetAutomationWindow(TMainAutomationWindow* window) {
  window_ = window;
  refusal_.clear();
  starting_ = false;
}
TMainAutomationWindow* AutomationWindow() { return window_; }
void RefuseAutomationCalls(const std::string& reason) {
  window_ = nullptr;
  refusal_ = reason;
  starting_ = false;
}
const std::string& AutomationRefusal() { return refusal_; }
void AutomationStarting() {
  window_ = nullptr;
  refusal_.clear();
  starting_ = true;
}
bool AutomationStartingUp() {
  if (!window_) return starting_;
  return !window_->IsInitialized() && window_->StartupFailure().empty();
}

// ---- Text ------------------------------------------------------------------------------------------

// In UTF-8 the host's unpaired surrogates are kept (HostText.h); a code page of its own has no room
// for them.
std::string FromBstr(BSTR text) {
  if (!text) return {};
  const std::wstring_view wide(text, SysStringLen(text));
  if (!TextIsUtf8()) return ToAnsi(wide);
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return HostUtf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

BSTR ToBstr(const std::string& text) {
  if (!TextIsUtf8()) {
    const std::wstring wide = FromAnsi(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  const std::u16string units = HostUtf8ToUtf16(text);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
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
std::vector<IUnknown*> liveObjects_;
int callsInProgress_ = 0;
UINT_PTR disconnectTimer_ = 0;
// The program itself is cutting its clients off: the objects that go meanwhile were not let go.
bool cuttingOff_ = false;
DWORD classCookie_ = 0;
bool activationSuspended_ = false;
// The class object was registered in this run: hosts may be on their way to the program.
bool everRegistered_ = false;
// How long the going program goes on answering calls: until none came for kQuietMs, at most
// kMostAnsweringMs.
constexpr DWORD kQuietMs = 250;
constexpr ULONGLONG kMostAnsweringMs = 3000;
// The end is under way: no new object is made here.
bool stopping_ = false;
// When the class object was last revoked: a host may have had it from COM just before.
ULONGLONG revokedAt_ = 0;
std::function<void()> pendingEnd_;
UINT_PTR endTimer_ = 0;

void CALLBACK DisconnectClientsWhenIdle(HWND, UINT, UINT_PTR, DWORD) {
  // A call that waits for the user is answered first; its client may still be alive.
  if (callsInProgress_ > 0) return;
  KillTimer(nullptr, disconnectTimer_);
  disconnectTimer_ = 0;
  // Held while they are cut off: an object whose clients were its only holders goes at the end.
  const std::vector<IUnknown*> objects = liveObjects_;
  cuttingOff_ = true;
  for (IUnknown* object : objects) object->AddRef();
  for (IUnknown* object : objects) CoDisconnectObject(object, 0);
  for (IUnknown* object : objects) object->Release();
  cuttingOff_ = false;
}

// Takes the object off the live ones; whether it was one of them.
bool Uncount(IUnknown* object) {
  const auto end = std::remove(liveObjects_.begin(), liveObjects_.end(), object);
  const bool counted = end != liveObjects_.end();
  liveObjects_.erase(end, liveObjects_.end());
  return counted;
}
}  // namespace

std::function<void()> ComServer::OnLastRelease;
int ComServer::ObjectCount() { return static_cast<int>(liveObjects_.size()); }
bool HasActiveComObjects() { return ComServer::ObjectCount() > 0; }

void ComServer::ObjectCreated(IUnknown* object) { liveObjects_.push_back(object); }
void ComServer::ObjectReleased(IUnknown* object) {
  // An orphaned object's release is no news: the program heard of its end when it was orphaned.
  const bool counted = Uncount(object);
  // A host that let go of its object was there to take what it was last given.
  if (window_) window_->HostCall().ClientGone(object, counted && !cuttingOff_);
  if (counted && liveObjects_.empty() && ComServer::OnLastRelease) ComServer::OnLastRelease();
}
void ComServer::ObjectOrphaned(IUnknown* object) {
  const bool counted = Uncount(object);
  if (window_) window_->HostCall().ClientGone(object, false);
  if (counted && liveObjects_.empty() && ComServer::OnLastRelease) ComServer::OnLastRelease();
}

uint32_t ComServer::CallingProgram() {
  // The caller's thread, when it lives in another process (S_OK; S_FALSE: this process).
  DWORD thread = 0;
  if (CoGetCallerTID(&thread) != S_OK || !thread) return 0;
  HANDLE handle = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
  if (!handle) return 0;
  const DWORD process = GetProcessIdOfThread(handle);
  CloseHandle(handle);
  return process == GetCurrentProcessId() ? 0 : process;
}
void ComServer::CallStarted() { ++callsInProgress_; }
void ComServer::CallEnded() { --callsInProgress_; }

void ComServer::DisconnectClients() {
  if (!disconnectTimer_) disconnectTimer_ = SetTimer(nullptr, 0, 100, DisconnectClientsWhenIdle);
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
    // A host that found the program before it began to end, and asks only now: it is served by the
    // program it found, which ends no longer. Once the end is under way it is sent to a new one.
    if (stopping_) return CO_E_SERVER_STOPPING;
    if (activationSuspended_) ComServer::ResumeActivation();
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
  if (FAILED(CoRegisterClassObject(CLSID_Application, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                   &classCookie_)))
    return false;
  everRegistered_ = true;
  return true;
}

void ComServer::RevokeClassObject() {
  if (!classCookie_) return;
  CoRevokeClassObject(classCookie_);
  classCookie_ = 0;
  revokedAt_ = GetTickCount64();
}

void ComServer::SuspendActivation() {
  if (!classCookie_) return;
  // Suspended where the system does it in one step with the requests it has under way (it then
  // sends them to a new server); revoked as well, where suspending does nothing.
  CoSuspendClassObjects();
  RevokeClassObject();
  activationSuspended_ = true;
}

void ComServer::ResumeActivation() {
  stopping_ = false;
  if (!activationSuspended_) return;
  activationSuspended_ = false;
  CoResumeClassObjects();
  RegisterClassObject();
}

namespace {
void CALLBACK EndWhenCallsAreIn(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, endTimer_);
  endTimer_ = 0;
  ComServer::HoldForTests("ENDING");
  std::function<void()> end = std::move(pendingEnd_);
  pendingEnd_ = nullptr;
  // A host came meanwhile: the program is its now.
  if (!activationSuspended_ || !end) return;
  if (HasActiveComObjects()) {
    ComServer::ResumeActivation();
    return;
  }
  stopping_ = true;
  end();
}
}  // namespace

void ComServer::BeginEnding(std::function<void()> end) {
  SuspendActivation();
  pendingEnd_ = std::move(end);
  // A thread timer's message comes after the messages posted before it: the hosts' calls that
  // reached the program already (COM posts them) are handled first.
  if (!endTimer_) endTimer_ = SetTimer(nullptr, 0, 0, EndWhenCallsAreIn);
}

void ComServer::StopServing() {
  if (endTimer_) KillTimer(nullptr, endTimer_);
  endTimer_ = 0;
  pendingEnd_ = nullptr;
  stopping_ = true;
  RevokeClassObject();
}

void ComServer::EndServing() {
  StopServing();
  HoldForTests("ENDED");
  if (!everRegistered_) return;
  // A host that had the class object from COM just before it was revoked may still be on its way:
  // its calls (several, one after another) are answered until none has come for a while, else the
  // last of them would wait for an answer that never comes and break when the process ends. A
  // request for an object is refused as the server stops; a member of an old one finds no window.
  // The while is counted from the revocation: the window's own end has used part of it already.
  const ULONGLONG last = GetTickCount64() + kMostAnsweringMs;
  ULONGLONG quietSince = revokedAt_;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
      // A timer of the program's is no host's call.
      if (msg.message != WM_TIMER && msg.message != WM_QUIT) quietSince = GetTickCount64();
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= last || now - quietSince >= kQuietMs) break;
    const DWORD wait = static_cast<DWORD>(std::min(last, quietSince + kQuietMs) - now);
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_POSTMESSAGE | QS_SENDMESSAGE) != WAIT_TIMEOUT)
      quietSince = GetTickCount64();
  }
}

void ComServer::HoldForTests(const char* point) {
  char name[200];
  const std::string variable = std::string("MV_HOLD_") + point;
  const DWORD n = GetEnvironmentVariableA(variable.c_str(), name, sizeof name);
  if (n == 0 || n >= sizeof name) return;
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, name);
  if (!release) return;
  if (HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(name) + "-held").c_str())) {
    SetEvent(held);
    CloseHandle(held);
  }
  while (MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  CloseHandle(release);
}
