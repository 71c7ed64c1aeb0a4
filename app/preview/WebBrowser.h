// The browser host of the previews: a panel that drives one browser engine, chosen by its
// BrowserType, and shows HTML text or a file in it. The engine sits behind TBrowserEngine: the
// system's WebBrowser control where it renders, else the program's own preview engine
// (app/preview), which renders the pages the program makes. The Mozilla control is not available
// in this version: a stand-in reports that, as a failed engine would.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "classlib/ExtCtrls.h"

enum TkqBrowserType { kwbNone, kwbMicrosoft, kwbNetscape };

using TEngineDocumentCompleteEvent = std::function<void(const std::string& url)>;
using TEngineStatusTextEvent = std::function<void(const std::string& text)>;
using TEngineProgressEvent = std::function<void(int progress, int progressMax)>;
using TEngineCommandStateEvent = std::function<void(int command, bool enable)>;
using TEngineBeforeNavigateEvent = std::function<void(const std::string& url, bool& cancel)>;

// What the host asks of an engine.
class TBrowserEngine {
public:
  virtual ~TBrowserEngine() = default;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Puts HTML straight into the current document; false when the engine cannot.
  virtual bool WriteDocument(const std::string& html) = 0;
  // The same for a page its caller lets go: an engine that keeps no copy of the page's text may take
  // it (leaving html empty), but only when it shows it (true).
  virtual bool TakeDocument(std::string& html) { return WriteDocument(html); }
  // Shows a file or address; Flags are the navigation flags of the system control (no cache, no
  // history entry).
  virtual void Navigate(const std::string& url, int flags) = 0;
  virtual bool Busy() const = 0;
  virtual void Stop() = 0;
  // True when the engine tells of every navigation itself (OnBeforeNavigate): then the host does
  // not ask before its own navigations.
  virtual bool ReportsNavigation() const { return false; }
  // Scrolls the page to the element with this id; false when the engine cannot.
  virtual bool ScrollToMark(const std::string&) { return false; }
  // Fired when a navigation has finished (with its address).
  TEngineDocumentCompleteEvent OnDocumentComplete;
  // What the system control tells while it works: the status text, the progress, the state of its
  // forward (1) and back (0) commands, and each navigation before it starts (cancel stops it).
  TEngineStatusTextEvent OnStatusText;
  TEngineProgressEvent OnProgress;
  TEngineCommandStateEvent OnCommandState;
  TEngineBeforeNavigateEvent OnBeforeNavigate;
};

using TProgressChangeEvent = std::function<void(TObject* Sender, int Progress, int ProgressMax)>;
using TStatusChangeEvent = std::function<void(TObject* Sender, const std::string& Text)>;
using TEnableCommandEvent = std::function<void(TObject* Sender, int Cmd, bool Enable)>;
using TDocumentCompleteEvent = std::function<void(TObject* Sender, const std::string& URL)>;
using TBeforeNavigateEvent = std::function<void(TObject* Sender, const std::string& URL, bool& Cancel)>;

class TkqWebBrowser : public TCustomPanel {
public:
  explicit TkqWebBrowser(TComponent* owner);
  ~TkqWebBrowser() override;

  TkqBrowserType BrowserType() const { return browserType_; }
  // A new type frees the current engine.
  void SetBrowserType(TkqBrowserType type);
  TColor ClearColor = clBtnFace;

  bool CreateIEBrowser();
  bool CreateGeckoBrowser();
  bool HasBrowserEngine() const { return engine_ != nullptr; }
  void ResetBrowserEngine();
  // Writing HTML straight into the document (else every preview goes through a temporary file);
  // taken from the settings at creation, changed by the options dialog.
  bool AllowBrowseStr() const { return allowBrowseStr_; }
  void SetAllowBrowseStr(bool allow) { allowBrowseStr_ = allow; }
  bool CanWriteDocument() const;
  bool WriteDocument(const std::string& html);
  // WriteDocument of a page the caller lets go: the engine may take its text when it shows it.
  bool TakeDocument(std::string& html);
  virtual void Navigate(const std::string& url);
  // Scrolls the page shown to the element with this id (the program's own engine only).
  bool ScrollToMark(const std::string& id) { return engine_ && engine_->ScrollToMark(id); }
  void ShowEmptyDocument();

  // The engine in use (nullptr when none); for tests and the preview's own checks.
  TBrowserEngine* Engine() const { return engine_.get(); }
  // True while the program's own engine stands in for the system control.
  bool UsingOwnEngine() const { return ownEngine_; }
  int IEMajorVersion() const { return ieMajor_; }
  int IEMinorVersion() const { return ieMinor_; }

  TProgressChangeEvent OnProgressChange;
  TStatusChangeEvent OnStatusChange;
  TEnableCommandEvent OnEnableCommand;
  TDocumentCompleteEvent OnDocumentComplete;
  TBeforeNavigateEvent OnBeforeNavigate;

  // Engine failures are told once per run and kind: 1 Microsoft, 2 Netscape. Tests start a new "run".
  static void ForgetReportedErrors();
  // Shows a failure of the Gecko engine: by default the Gecko error dialog, modally.
  static std::function<void(const std::string& Message)> GeckoErrorHandler;
  // Shows a notice about the previews (which engine shows them), told once per run. It comes while
  // the user types, so it must not take the focus: the main window puts it on its status bar.
  // Without a handler it only goes to the debug output.
  static std::function<void(const std::string& Notice)> NoticeHandler;

protected:
  void Resize() override;
  void DestroyWnd() override;
  // The engine for the Microsoft type: the system control where it renders, else the own engine.
  virtual std::unique_ptr<TBrowserEngine> MakeMicrosoftEngine(std::string& whyNot);

private:
  void SizeEngine();
  // The engine made, sized and idle for a page written into its document; false when it cannot take one.
  bool ReadyToWrite();
  void ReportBrowserError(int kind, const std::string& message);
  void DocumentCompleted(const std::string& url);
  void BindEngineEvents();
  void FreeEngine();
  TkqBrowserType browserType_ = kwbNone;
  std::unique_ptr<TBrowserEngine> engine_;
  bool ownEngine_ = false;
  int ieMajor_ = 0, ieMinor_ = 0;
  bool allowBrowseStr_ = true;
  bool notYetNavigated_ = true;
  int busy_ = 0;
  bool internalNavigation_ = false, resetting_ = false;
};

// The system's WebBrowser control, hosted in a child window; nullptr (with the reason) where it
// cannot render, as under Wine without an HTML engine.
std::unique_ptr<TBrowserEngine> MakeSystemBrowserEngine(HWND parent, std::string& whyNot);
// The receiver of the system control's events (DWebBrowserEvents2), passing them to the engine's
// handlers; topLevel is the control itself, whose document-complete alone counts. Returned with one
// reference.
IDispatch* NewBrowserEventSink(TBrowserEngine& engine, IUnknown* topLevel);
// The program's own engine, drawing in a child control of the parent.
std::unique_ptr<TBrowserEngine> MakeOwnBrowserEngine(TWinControl* parent);
// Internet Explorer is there: its program is registered, its version is known, or the system folder
// has its HTML engine.
bool IEInstalled();
