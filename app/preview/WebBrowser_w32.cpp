/*
 * Hosts the preview panel's browser engine. The engine is the system WebBrowser control, put in an
 * ATL host window when the process is not under Wine and the HTML engine can be created; otherwise
 * it is the program's own preview view. TkqWebBrowser makes the engine lazily on the first
 * navigation or write and binds the engine's events to its own handlers. While internalNavigation_
 * is set for the empty page, those events go nowhere. The control's events come through a COM sink
 * on its connection point, and without that sink Navigate reports completion itself. Engine
 * failures are reported once per run and kind through flags at file level.
 */
#include "app/preview/WebBrowser.h"

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <vector>

#include "app/preview/CssPreviewPages.h"
#include "app/preview/GeckoErrorDlg.h"
#include "app/preview/TempFiles.h"
#include "app/preview/PreviewView.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/Guards.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"
#include "core/SettingIds.h"
#include "core/Settings.h"

namespace {

// Resource identifiers of the messages read with LoadResString and FmtLoadStr.
constexpr int kIEBrowserError = 61106, kOwnEngineNotice = 61108, kNoMozillaControl = 61109,
              kNoHtmlEngineUnderWine = 61110, kNoHtmlEngine = 61111, kAddressNotShown = 61112;

// Shared by every panel, so each notice or error shows once per run; ForgetReportedErrors clears
// all three.
bool reportedIE = false, reportedGecko = false, toldOwnEngine = false;

// The identifiers of the system's browser control and HTML engine (not in every import library).
const CLSID kClsidHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
const IID kIidHtmlDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

// Wine's ntdll exports wine_get_version, so finding that export marks a Wine process.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The first call only measures and the second fills. The length is passed explicitly, so no
// terminator is counted. An empty input makes both calls return 0 and gives an empty string.
std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Holds one COM reference and releases it on destruction. operator& hands out the raw slot for
// out-parameters and does not release what is there, so pass it only while it is empty.
template <class T>
struct TComPtr {
  T* p = nullptr;
  ~TComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// ---- The program's own engine ----

class TOwnBrowserEngine : public TBrowserEngine {
public:
  // The view has no owner component: the unique_ptr alone owns it, and the parent only places it
  // on screen.
  explicit TOwnBrowserEngine(TWinControl* parent) : view_(std::make_unique<preview::TPreviewView>(nullptr)) {
    view_->SetParent(parent);
  }
  ~TOwnBrowserEngine() override = default;
  void SetBounds(int left, int top, int width, int height) override { view_->SetBounds(left, top, width, height); }
  void SetVisible(bool visible) override { view_->SetVisible(visible); }
  bool WriteDocument(const std::string& html) override {
    view_->LoadHtml(html);
    return true;
  }
  // The view reads the page and lets its text go before it styles it.
  bool TakeDocument(std::string& html) override {
    // A moved-from string is valid but unspecified; clearing it gives the empty text that
    // TakeDocument promises.
    view_->LoadHtml(std::move(html));
    html.clear();
    return true;
  }
  bool ScrollToMark(const std::string& id) override { return view_->ScrollToMark(id); }
  void Navigate(const std::string& url, int) override {
    std::string path = url;
    FileURLToPath(path);
    std::string html;
    // Only an address that is not a file URL counts as remote; it shows a notice page in place of
    // the page.
    if (IsURL(path) && !IsFileURL(url)) {
      // Only local pages: the engine fetches nothing from the network.
      html = "<html><body><p>" + HtmlEscape(FmtLoadStr(kAddressNotShown, {url})) + "</p></body></html>";
    } else {
      // A file that cannot be read, or a read that throws, gives an empty page that is still shown
      // and still reported complete.
      try {
        if (!LoadFileToString(path, html)) html.clear();
      } catch (const std::exception&) {
        html.clear();
      }
    }
    // The file's own folder goes along with the page, so its relative addresses point beside it.
    view_->LoadHtml(std::move(html), ExtractPathWithSlash(path));
    // Loading is synchronous, so completion is reported here with the address exactly as given.
    if (OnDocumentComplete) OnDocumentComplete(url);
  }
  // Work ends before each call returns, so the engine is never busy and Stop has nothing to stop.
  bool Busy() const override { return false; }
  void Stop() override {}
  preview::TPreviewView& View() { return *view_; }

private:
  std::unique_ptr<preview::TPreviewView> view_;
};

// ---- The system control's events ----

const IID kDiidWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
// Dispatch identifiers of the DWebBrowserEvents2 events that the sink handles; Dispatch ignores
// every other identifier.
enum : DISPID {
  kDispStatusTextChange = 102,
  kDispCommandStateChange = 105,
  kDispProgressChange = 108,
  kDispBeforeNavigate2 = 250,
  kDispDocumentComplete = 259,
};
// The control's own numbering of its forward and back commands; the sink maps them to the host's 1
// and 0.
constexpr long kCommandForward = 1, kCommandBack = 2;

std::string Narrow(const wchar_t* w) {
  // A null BSTR stands for empty text.
  return w ? ToAnsi(w) : std::string();
}

// A parameter as the control passes it: by value or by reference to a VARIANT.
const VARIANT* Deref(const VARIANT& v) {
  // Only one level of indirection is followed; a null pvarVal falls back to the VARIANT itself.
  return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? v.pvarVal : &v;
}

// A BSTR is read directly. Any other type is converted into a copy, which is cleared afterwards,
// and a conversion that fails gives empty text.
std::string TextOf(const VARIANT& v) {
  const VARIANT* p = Deref(v);
  if (p->vt == VT_BSTR) return Narrow(p->bstrVal);
  VARIANT copy;
  VariantInit(&copy);
  std::string text;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(p), 0, VT_BSTR))) text = Narrow(copy.bstrVal);
  VariantClear(&copy);
  return text;
}

// A conversion that fails gives 0. For example, VT_BOOL VARIANT_TRUE converts to -1, which is
// nonzero and so counts as enabled.
long NumberOf(const VARIANT& v) {
  const VARIANT* p = Deref(v);
  VARIANT copy;
  VariantInit(&copy);
  long n = 0;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(p), 0, VT_I4))) n = copy.lVal;
  return n;
}

// The COM object that receives the control's events and calls the engine's handlers. Its reference
// count starts at 1 for its creator, and it deletes itself when the count reaches zero.
class TBrowserEventSink : public IDispatch {
public:
  TBrowserEventSink(TBrowserEngine& engine, IUnknown* topLevel) : engine_(engine) {
    // Asking for IID_IUnknown gives the object's identity pointer, which IsTopLevel compares
    // later.
    if (topLevel) topLevel->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&topLevel_));
  }
  virtual ~TBrowserEventSink() {
    if (topLevel_) topLevel_->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Also answers the event interface's own identifier, which the connection point may ask for
    // when it is advised.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kDiidWebBrowserEvents2)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // No type information is offered: the control calls Invoke with the DISPIDs directly.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // A COM entry point: nothing may escape it.
    return GuardCallback([&]() -> HRESULT { return Dispatch(id, params); }, S_OK);
  }

private:
  // The arguments arrive last first: argument i of n is rgvarg[n - 1 - i].
  static const VARIANT* Arg(const DISPPARAMS* p, UINT i, UINT n) {
    // For example, BeforeNavigate2 has 7 arguments: the URL is argument 1, found at rgvarg[5], and
    // Cancel is argument 6, at rgvarg[0]. A count other than n gives null, so that event is
    // ignored.
    return p && p->cArgs == n && p->rgvarg ? &p->rgvarg[n - 1 - i] : nullptr;
  }
  HRESULT Dispatch(DISPID id, DISPPARAMS* params) {
    switch (id) {
      case kDispStatusTextChange:
        // The status text is passed on only when the event carries exactly one argument and a
        // handler is bound.
        if (const VARIANT* text = Arg(params, 0, 1); text && engine_.OnStatusText) engine_.OnStatusText(TextOf(*text));
        break;
      case kDispProgressChange:
        if (const VARIANT* progress = Arg(params, 0, 2); progress && engine_.OnProgress)
          engine_.OnProgress(static_cast<int>(NumberOf(*progress)), static_cast<int>(NumberOf(*Arg(params, 1, 2))));
        break;
      case kDispCommandStateChange:
        if (const VARIANT* command = Arg(params, 0, 2); command && engine_.OnCommandState) {
          // The command number is checked before mapping, so commands other than forward and back
          // never reach the handler.
          const long c = NumberOf(*command);
          if (c == kCommandForward || c == kCommandBack)
            engine_.OnCommandState(c == kCommandForward ? 1 : 0, NumberOf(*Arg(params, 1, 2)) != 0);
        }
        break;
      case kDispBeforeNavigate2:
        // Cancel comes by reference as VT_BYREF|VT_BOOL; writing the handler's answer through it
        // is what stops the navigation.
        if (const VARIANT* url = Arg(params, 1, 7); url && engine_.OnBeforeNavigate) {
          bool cancel = false;
          engine_.OnBeforeNavigate(TextOf(*url), cancel);
          const VARIANT* cancelArg = Arg(params, 6, 7);
          if (cancelArg->vt == (VT_BYREF | VT_BOOL) && cancelArg->pboolVal)
            *cancelArg->pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
      case kDispDocumentComplete:
        // DocumentComplete's first argument is the object that finished loading; only the
        // control's own completion is passed on.
        if (const VARIANT* url = Arg(params, 1, 2); url && engine_.OnDocumentComplete && IsTopLevel(*Arg(params, 0, 2)))
          engine_.OnDocumentComplete(TextOf(*url));
        break;
      default: break;
    }
    return S_OK;
  }
  // Frames complete too; only the control's own document counts.
  bool IsTopLevel(const VARIANT& v) const {
    // A sink made without a top level counts every completion.
    if (!topLevel_) return true;
    const VARIANT* p = Deref(v);
    if (p->vt != VT_DISPATCH || !p->pdispVal) return false;
    IUnknown* unknown = nullptr;
    if (FAILED(p->pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return false;
    // COM identity: two interfaces belong to the same object exactly when their IUnknown pointers
    // are equal.
    const bool same = unknown == topLevel_;
    unknown->Release();
    return same;
  }
  TBrowserEngine& engine_;
  IUnknown* topLevel_ = nullptr;
  // The creator's reference.
  LONG refs_ = 1;
};

// ---- The system's WebBrowser control, in an ActiveX host window of the system's ATL ----

class TSystemBrowserEngine : public TBrowserEngine {
public:
  // Takes over the host window and one reference to the control; the destructor releases both.
  TSystemBrowserEngine(HWND window, IWebBrowser2* browser) : window_(window), browser_(browser) {
    // Its events come through a sink on the control's connection point; without one, the
    // document counts as complete when a navigation returns.
    TComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container && SUCCEEDED(container->FindConnectionPoint(kDiidWebBrowserEvents2, &point_)) && point_) {
      // The control itself is the top level. Advise takes its own reference, so releasing the
      // creator's reference leaves the connection point as the sink's holder.
      IDispatch* sink = NewBrowserEventSink(*this, browser_);
      // A cookie of 0 means no sink; ReportsNavigation and Navigate both rely on this.
      if (FAILED(point_->Advise(sink, &cookie_))) cookie_ = 0;
      sink->Release();
    }
  }
  ~TSystemBrowserEngine() override {
    // The sink is unadvised before the control is released and its window destroyed.
    if (point_) {
      if (cookie_) point_->Unadvise(cookie_);
      point_->Release();
    }
    if (browser_) browser_->Release();
    if (window_) DestroyWindow(window_);
  }
  bool ReportsNavigation() const override { return cookie_ != 0; }
  void SetBounds(int left, int top, int width, int height) override {
    MoveWindow(window_, left, top, width, height, TRUE);
  }
  void SetVisible(bool visible) override { ShowWindow(window_, visible ? SW_SHOW : SW_HIDE); }
  bool WriteDocument(const std::string& html) override {
    TComPtr<IDispatch> dispatch;
    if (FAILED(browser_->get_Document(&dispatch)) || !dispatch) return false;
    TComPtr<IHTMLDocument2> document;
    if (FAILED(dispatch->QueryInterface(kIidHtmlDocument2, reinterpret_cast<void**>(&document))) || !document) return false;
    // document->write takes a SAFEARRAY of VARIANTs. Here it gets one element holding the whole
    // page as a BSTR, and close ends the document that write opened.
    SAFEARRAY* lines = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (!lines) return false;
    VARIANT* item = nullptr;
    SafeArrayAccessData(lines, reinterpret_cast<void**>(&item));
    item->vt = VT_BSTR;
    item->bstrVal = SysAllocString(Wide(html).c_str());
    SafeArrayUnaccessData(lines);
    HRESULT hr = document->write(lines);
    document->close();
    // SafeArrayDestroy clears each VARIANT element, which frees the BSTR.
    SafeArrayDestroy(lines);  // frees the string too
    return SUCCEEDED(hr);
  }
  void Navigate(const std::string& url, int flags) override {
    VARIANT target, flagVar, empty;
    VariantInit(&target);
    VariantInit(&flagVar);
    VariantInit(&empty);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(Wide(url).c_str());
    flagVar.vt = VT_I4;
    flagVar.lVal = flags;
    // The flags go in a VT_I4; the remaining optional arguments are empty VARIANTs.
    browser_->Navigate2(&target, &flagVar, &empty, &empty, &empty);
    VariantClear(&target);
    // With no sink, completion is reported as soon as Navigate2 returns, which can be before the
    // page has loaded.
    if (!cookie_ && OnDocumentComplete) OnDocumentComplete(url);
  }
  bool Busy() const override {
    VARIANT_BOOL busy = VARIANT_FALSE;
    // If the query fails, busy stays false.
    browser_->get_Busy(&busy);
    return busy != VARIANT_FALSE;
  }
  void Stop() override { browser_->Stop(); }

private:
  HWND window_;
  IWebBrowser2* browser_;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace

IDispatch* NewBrowserEventSink(TBrowserEngine& engine, IUnknown* topLevel) {
  return new TBrowserEventSink(engine, topLevel);
}

// The checks run in order: Wine, OLE setup, a trial HTML document, then the ATL host. Each failure
// sets whyNot and returns nullptr, and CreateIEBrowser then falls back to the own engine.
std::unique_ptr<TBrowserEngine> MakeSystemBrowserEngine(HWND parent, std::string& whyNot) {
  if (RunningUnderWine()) {
    whyNot = LoadResString(kNoHtmlEngineUnderWine);
    return nullptr;
  }
  // OLE is set up on this thread before the control is created.
  OleInitialize(nullptr);
  {
    // The control renders only with the system's HTML engine behind it.
    TComPtr<IUnknown> document;
    // The trial document only proves that the HTML engine can be created; it is released at the
    // end of the block.
    if (FAILED(CoCreateInstance(kClsidHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&document)))) {
      whyNot = LoadResString(kNoHtmlEngine);
      return nullptr;
    }
  }
  // ATL is loaded at run time and its functions are looked up by name; AtlAxWinInit registers the
  // AtlAxWin window class.
  HMODULE atl = LoadLibraryA("atl.dll");
  using TInit = BOOL(WINAPI*)();
  using TGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
  auto init = atl ? reinterpret_cast<TInit>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit"))) : nullptr;
  auto getControl = atl ? reinterpret_cast<TGetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl"))) : nullptr;
  if (!init || !getControl || !init()) {
    whyNot = LoadResString(kNoHtmlEngine);
    return nullptr;
  }
  // AtlAxWin creates the control named by the window text. It starts at zero size until SizeEngine
  // places it.
  HWND window = CreateWindowExA(0, "AtlAxWin", "Shell.Explorer.2", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  TComPtr<IUnknown> control;
  IWebBrowser2* browser = nullptr;
  if (!window || FAILED(getControl(window, &control)) || !control ||
      FAILED(control->QueryInterface(kIidWebBrowser2, reinterpret_cast<void**>(&browser)))) {
    // The host window is destroyed on any failure; on success, the window and the browser
    // reference go to the engine.
    if (window) DestroyWindow(window);
    whyNot = LoadResString(kNoHtmlEngine);
    return nullptr;
  }
  return std::make_unique<TSystemBrowserEngine>(window, browser);
}

std::unique_ptr<TBrowserEngine> MakeOwnBrowserEngine(TWinControl* parent) {
  return std::make_unique<TOwnBrowserEngine>(parent);
}

bool IEInstalled() {
  // Any one of the three signs is enough.
  return !IEExePath().empty() || ::IEMajorVersion() >= 1 || FileExists(GetSystemDir() + "\\mshtml.dll");
}

// ---- TkqWebBrowser ----

TkqWebBrowser::TkqWebBrowser(TComponent* owner) : TCustomPanel(owner) {
  SetBevelOuter(TBevelCut::bvNone);
  SetColor(ClearColor);
  // The version is read once per panel; CanWriteDocument, Navigate and CreateIEBrowser all check
  // it.
  ieMajor_ = ::IEMajorVersion();
  ieMinor_ = ::IEMinorVersion();
  allowBrowseStr_ = GetSetting(sidAllowBrowseStr).AsBool();
}

TkqWebBrowser::~TkqWebBrowser() { FreeEngine(); }

// The default shows a modal dialog; tests can replace it.
std::function<void(const std::string&)> TkqWebBrowser::GeckoErrorHandler = [](const std::string& message) {
  TfGeckoErrorDlg dlg(nullptr);
  dlg.SetMessage(message);
  dlg.ShowModal();
};

std::function<void(const std::string&)> TkqWebBrowser::NoticeHandler;

void TkqWebBrowser::ForgetReportedErrors() { reportedIE = reportedGecko = toldOwnEngine = false; }

void TkqWebBrowser::FreeEngine() {
  engine_.reset();
  // ownEngine_ is cleared together with the engine, so UsingOwnEngine is false while there is no
  // engine.
  ownEngine_ = false;
}

void TkqWebBrowser::SetBrowserType(TkqBrowserType type) {
  // Setting the same type keeps the current engine.
  if (type == browserType_) return;
  FreeEngine();
  browserType_ = type;
}

// Frees the engine but only stores the type again; the next Navigate or write makes a new engine.
// resetting_ blocks re-entry and keeps DestroyWnd from freeing anything while the reset runs.
void TkqWebBrowser::ResetBrowserEngine() {
  if (resetting_) return;
  resetting_ = true;
  TkqBrowserType type = browserType_;
  SetBrowserType(kwbNone);
  SetBrowserType(type);
  // With notYetNavigated_ set, CanWriteDocument stays false until a navigation has happened.
  notYetNavigated_ = true;
  resetting_ = false;
}

void TkqWebBrowser::DestroyWnd() {
  // The engine's window lives in the panel's: it goes with it (unless the engine is being reset).
  if (!resetting_) FreeEngine();
  TCustomPanel::DestroyWnd();
}

std::unique_ptr<TBrowserEngine> TkqWebBrowser::MakeMicrosoftEngine(std::string& whyNot) {
  // The panel's window is the parent. The method is virtual, so a test can supply its own engine.
  return MakeSystemBrowserEngine(Handle(), whyNot);
}

void TkqWebBrowser::BindEngineEvents() {
  // Nothing is passed on while the empty page is being shown.
  engine_->OnDocumentComplete = [this](const std::string& url) { DocumentCompleted(url); };
  engine_->OnStatusText = [this](const std::string& text) {
    if (!internalNavigation_ && OnStatusChange) OnStatusChange(this, text);
  };
  engine_->OnProgress = [this](int progress, int progressMax) {
    if (!internalNavigation_ && OnProgressChange) OnProgressChange(this, progress, progressMax);
  };
  engine_->OnCommandState = [this](int command, bool enable) {
    if (!internalNavigation_ && OnEnableCommand) OnEnableCommand(this, command, enable);
  };
  engine_->OnBeforeNavigate = [this](const std::string& url, bool& cancel) {
    if (!internalNavigation_ && OnBeforeNavigate) OnBeforeNavigate(this, url, cancel);
  };
}

void TkqWebBrowser::DocumentCompleted(const std::string& url) {
  if (internalNavigation_) return;
  if (OnDocumentComplete) OnDocumentComplete(this, url);
}

bool TkqWebBrowser::CreateIEBrowser() {
  // An existing engine is kept as it is. busy_ counts while the engine is made, and TScopeExit
  // undoes the count on every exit, including exceptions.
  if (engine_) return true;
  ++busy_;
  TScopeExit done([this] { --busy_; });
  try {
    std::string whyNot;
    engine_ = MakeMicrosoftEngine(whyNot);
    // ownEngine_ is true exactly when the system control could not be made.
    ownEngine_ = !engine_;
    if (!engine_) {
      engine_ = MakeOwnBrowserEngine(this);
      // Which engine shows the previews, and why, is told once a run.
      if (!toldOwnEngine) {
        toldOwnEngine = true;
        const std::string notice = FmtLoadStr(kOwnEngineNotice, {whyNot});
        if (NoticeHandler) NoticeHandler(notice);
        else OutputDebugStringA(notice.c_str());
      }
    }
    BindEngineEvents();
    SizeEngine();
    engine_->SetVisible(true);
    SetColor(ClearColor);
    notYetNavigated_ = true;
    // Right after creation notYetNavigated_ is true, so ShowEmptyDocument cannot write. It saves a
    // temporary file and navigates to it, and that navigation clears notYetNavigated_ and enables
    // later writes.
    if (ieMajor_ > 3) ShowEmptyDocument();
  } catch (const std::exception& e) {
    // A failure while the engine is being made leaves no engine and reports a Microsoft-kind
    // error.
    FreeEngine();
    ReportBrowserError(1, e.what());
  }
  return engine_ != nullptr;
}

bool TkqWebBrowser::CreateGeckoBrowser() {
  if (engine_) return true;
  // No Mozilla control comes with this version: it is reported as one that failed to start.
  ReportBrowserError(2, LoadResString(kNoMozillaControl));
  return false;
}

void TkqWebBrowser::ReportBrowserError(int kind, const std::string& message) {
  if (kind == 1) {
    if (reportedIE) return;
    reportedIE = true;
    Report(this, FmtLoadStr(kIEBrowserError, {message}), TReportKind::rkError);
  } else if (kind == 2) {
    // The preview browser setting is reset to 0 on every Gecko failure, even when the message
    // itself is suppressed.
    SetSetting(sidPreviewBrowser, 0);
    if (reportedGecko) return;
    reportedGecko = true;
    if (GeckoErrorHandler) GeckoErrorHandler(message);
  }
}

void TkqWebBrowser::SizeEngine() {
  // Leaves 2 pixels of the panel on each axis, clamped at zero. For example, a 300 by 200 panel
  // gives an engine of 298 by 198 at 0,0.
  if (engine_) engine_->SetBounds(0, 0, std::max(0, Width() - 2), std::max(0, Height() - 2));
}

void TkqWebBrowser::Resize() {
  TCustomPanel::Resize();
  SizeEngine();
}

bool TkqWebBrowser::CanWriteDocument() const {
  // A write needs an earlier navigation, so that a document exists, plus the Microsoft type,
  // version 5 or later, and the setting turned on.
  return allowBrowseStr_ && !notYetNavigated_ && browserType_ == kwbMicrosoft && ieMajor_ >= 5;
}

bool TkqWebBrowser::ReadyToWrite() {
  if (!CanWriteDocument()) return false;
  // The engine can be gone after DestroyWnd even though the panel has navigated, so it is made
  // again here.
  if (!engine_ && !CreateIEBrowser()) return false;
  SizeEngine();
  if (engine_->Busy()) {
    // A running navigation is stopped, and pending messages are handled so the control settles
    // before the write.
    engine_->Stop();
    if (Application) Application->ProcessMessages();
  }
  return true;
}

bool TkqWebBrowser::WriteDocument(const std::string& html) {
  if (!ReadyToWrite() || !engine_->WriteDocument(html)) return false;
  // A write has no address, so completion is reported with an empty one; during the empty page,
  // DocumentCompleted drops it.
  DocumentCompleted("");
  return true;
}

bool TkqWebBrowser::TakeDocument(std::string& html) {
  if (!ReadyToWrite() || !engine_->TakeDocument(html)) return false;
  DocumentCompleted("");
  return true;
}

void TkqWebBrowser::Navigate(const std::string& urlIn) {
  if (urlIn.empty()) return;
  std::string url = urlIn;
  // For version 3 and a drive path, the fragment is dropped. For example, "C:\p\a.htm#m" becomes
  // "C:\p\a.htm".
  if (browserType_ == kwbMicrosoft && ieMajor_ == 3 && IsDrivePath(url))
    if (size_t hash = url.find('#'); hash != std::string::npos) url.erase(hash);
  if (!engine_) {
    // With kwbNone no engine is made, so the call returns without doing anything.
    if (browserType_ == kwbMicrosoft) CreateIEBrowser();
    else if (browserType_ == kwbNetscape) CreateGeckoBrowser();
  }
  if (!engine_) return;
  // An engine that tells of its navigations asks the handler itself (links in the page too).
  if (!internalNavigation_ && OnBeforeNavigate && !engine_->ReportsNavigation()) {
    bool cancel = false;
    OnBeforeNavigate(this, url, cancel);
    if (cancel) return;
  }
  SizeEngine();
  // No cache read or write; no history entry for the empty page. The process's current folder is
  // left alone: the page's own folder is where its relative addresses point.
  const int flags = 4 | 8 | (internalNavigation_ ? 2 : 0);
  ++busy_;
  TScopeExit done([this] { --busy_; });
  engine_->SetVisible(true);
  if (engine_->Busy()) {
    engine_->Stop();
    if (Application) Application->ProcessMessages();
  }
  try {
    engine_->Navigate(url, flags);
  } catch (const std::exception& e) {
    // The kind follows the panel's type, so a failure is counted against the matching once-per-run
    // flag.
    ReportBrowserError(browserType_ == kwbNetscape ? 2 : 1, e.what());
  }
  // Set even after an exception, so later writes are allowed.
  notYetNavigated_ = false;
}

void TkqWebBrowser::ShowEmptyDocument() {
  // The page's background is ClearColor, the same colour the panel has.
  const std::string html = "<html><head><title>Empty Document</title></head><body bgcolor=\"" + ColorToHtml(ClearColor) +
                           "\"> </body></html>";
  internalNavigation_ = true;
  TScopeExit done([this] { internalNavigation_ = false; });
  // internalNavigation_ covers the write as well, so no handler hears of the empty page.
  if (CanWriteDocument() && WriteDocument(html)) return;
  // A fixed name in the temporary folder, registered for deletion at the end; registering it again
  // is ignored. An empty folder leaves the bare name, which is relative to the current folder.
  const std::string file = GetTempFolder() + "mvempty.htm";
  RegisterTempFile(file);
  // If the save fails, nothing is shown.
  if (SaveTextFile(file, html)) Navigate(file);
}
