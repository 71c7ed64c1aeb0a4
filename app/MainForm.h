// TfMVLiteMain: the program's only main window. Its creation performs most of the start-up (settings,
// the check for style definitions, the pane layout, the edit mode, the editor, the style definition,
// the first run, the command-line file, App Paths); its layout holds the editor, the style inspector
// with the selector tree in a docking panel, the preview below, the menu bar, the toolbar and the
// status bar; its close request decides whether the program ends, whether to ask to save, and how a
// host's pending edit ends. It is the target of the automation objects.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AutomationServer.h"
#include "app/OleProcs.h"
#include "app/SelectorTree.h"
#include "classlib/ActnList.h"
#include "classlib/Forms.h"
// Whole: the main window's files reach the editor through the global StyleMemo below.
#include "editor/StyleMemo.h"

class TPanel;
class TTimer;
class TImageList;
class TOpenDialog;
class TSaveDialog;
class TPageControl;
class TTabSheet;
class TkqAlignPanel;
class TkqAlignPanelDockSite;
class TkqCssWebBrowser;
class TkqStyleDefCombo;
class TkqStyleInspector;
class TkqPropertyHelp;
class TkqSpeedButton;
class TsbStatusBar;
class TgxBarManager;
class TgxBar;
class TgxBarPopupMenu;
class TkqStyleDefinition;
class TkqStyleMemoParser;

// The editor of the main window. One global reference, valid from the window's creation of it to its
// destruction; the whole main window uses it.
using TkqMainEditor = TkqStyleMemo;
extern TkqMainEditor* StyleMemo;

// Edit modes.
constexpr uint8_t emFile = 0, emInline = 1, emBlock = 2;

class TfMVLiteMain : public TForm, public TMVLiteAutomationTarget, private TkqSelectorTreeEditor {
public:
  // Builds the window's components and runs the creation steps; args are the program's arguments
  // (the file named there is opened). A failed check asks the application to terminate: then
  // Initialized() stays false and the caller does not run the window.
  explicit TfMVLiteMain(TComponent* owner, std::vector<std::string> args = ProgramArguments());
  ~TfMVLiteMain() override;

  // ---- Components ----
  TPanel* pnlEditor = nullptr;
  TkqAlignPanel* kqAlignPreview = nullptr;
  TkqCssWebBrowser* kqBrowsePreview = nullptr;
  TkqAlignPanelDockSite* kqDockLeft = nullptr;
  TkqAlignPanelDockSite* kqDockRight = nullptr;
  TkqAlignPanel* kqAlignInspector = nullptr;
  TPageControl* pgInspector = nullptr;
  TTabSheet* tbsPropertyInspector = nullptr;
  TTabSheet* tbsSelectors = nullptr;
  TPanel* pnlInspector = nullptr;
  TPanel* pnlInspectorToolbar = nullptr;
  TkqSpeedButton* spdInspectorCategorized = nullptr;
  TkqSpeedButton* spdInspectorPreview = nullptr;
  TkqStyleDefCombo* kqStyleDefCombo = nullptr;
  TkqStyleInspector* kqStyleInspector = nullptr;
  TkqPropertyHelp* kqPropertyHelp = nullptr;
  TkqSelectorTree* kqSelectorTree = nullptr;
  TsbStatusBar* staMain = nullptr;
  TgxBarManager* gxBarManager = nullptr;
  TgxBar* barMainMenu = nullptr;
  TgxBar* barToolbar = nullptr;
  TActionList* aclMain = nullptr;
  TImageList* imlAction = nullptr;
  TOpenDialog* cdgOpen = nullptr;
  TSaveDialog* cdgSave = nullptr;
  TgxBarPopupMenu* mnuPopupEdit = nullptr;
  TkqStyleDefinition* kqStyleDefinition = nullptr;
  TTimer* tmrStatus = nullptr;
  TkqStyleMemoParser* CSSParser = nullptr;

  // Actions of the menus, the toolbar and the editor's popup menu.
  TAction *actDone = nullptr, *actCancel = nullptr;
  TAction *actFileNew = nullptr, *actFileOpen = nullptr, *actFileClose = nullptr, *actFileSave = nullptr,
          *actFileSaveAs = nullptr, *actFileExit = nullptr;
  TAction *actEditUndo = nullptr, *actEditRedo = nullptr, *actEditCut = nullptr, *actEditCopy = nullptr,
          *actEditPaste = nullptr, *actEditSelectAll = nullptr, *actEditNewSelector = nullptr;
  TAction *actViewPreview = nullptr, *actViewInspector = nullptr, *actViewToggleFocus = nullptr;
  TAction *actOptionsWordWrap = nullptr, *actOptions = nullptr;
  TAction *actHelpContents = nullptr, *actHelpHome = nullptr, *actHelpOrder = nullptr, *actHelpNews = nullptr,
          *actHelpAbout = nullptr;
  TAction *actExpandAllRules = nullptr, *actCollapseAllRules = nullptr, *actFormatMultiLine = nullptr,
          *actFormatSingleLine = nullptr;

  // ---- State ----
  uint8_t EditMode() const { return editMode_; }
  bool IsInitialized() const { return initialized_; }
  bool Running() const { return running_; }
  bool Cancelled() const { return cancelled_; }
  bool DoneChosen() const { return done_; }
  HWND OwnerWindow() const { return ownerWindow_; }
  const std::string& HostName() const { return hostName_; }
  // The document's file name (empty for a new one).
  const std::string& DocumentFileName() const { return fileName_; }

  // ---- Layout ----
  void RestoreInspectorLayout();
  void SaveInspectorLayout();
  void RestorePreviewLayout();
  void SavePreviewLayout();
  void SetInspectorVisible(bool v);
  void SetPreviewPaneVisible(bool v);
  bool InspectorVisible() const;
  bool PreviewPaneVisible() const;
  bool PropertiesPageActive() const;

  // ---- Editor, definition, caption, status ----
  void CreateEditor();
  void ApplyEditorSettings();
  void LoadStyleDefinition(const std::string& FileName);
  void UpdateCaption();
  void FocusEditor();
  void SetStatusText(const std::string& Text, int Seconds);
  const std::string& StatusText() const;
  void OpenCommandLineFile();
  // The same for other arguments (without the program).
  void OpenCommandLineFile(const std::vector<std::string>& args);
  void NudgeHostWindow();
  void ShowHelpContents();

  // ---- Edit modes and the panes (the editor-inspector loop builds on these) ----
  void SetEditMode(uint8_t mode);
  void LoadRuleAtCaret();
  void ClearInspector();
  void RefreshPreview();
  void RefreshSelectorTree();
  void UpdateEditActions();
  // Opens a document into the editor in file mode; an empty name asks with the open dialog. A file
  // that does not exist or cannot be read is told to the user and changes nothing.
  bool OpenDocument(const std::string& Name);

  // ---- Close request ----
  // The save question of file mode: true when the window may go on (saved, not wanted, or nothing
  // to save). Without a handler there is nothing to save.
  std::function<bool()> QuerySaveChanges;
  // Opens a help topic in the help window (the help system hooks in here).
  static std::function<void(int Topic, const std::string& Window)> OpenHelpTopic;

  // The help topic the Help key opens now.
  int HelpContentsTopic() const;

  // ---- The automation target ----
  bool Initialized() override { return initialized_; }
  void BringToFront() override;
  std::string StyleText() override;
  void SetStyleText(const std::string& text) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

private:
  // TkqSelectorTreeEditor
  std::string GetText() override;
  bool GotoSelectorRule(const std::string& selector, bool selectRule) override;

  void BuildComponents();
  void BuildActions();
  void BuildBars();
  void FormCreate();
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy();
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void AppMessageHook(MSG& Msg, bool& Handled);
  void AppActivate(TObject* Sender);
  void InspectorCallback();
  void LayoutInspectorToolbar();
  void StatusTimer(TObject* Sender);
  void MoveStatusBarToBottom();
  void FitPanesToWindow();
  // The editor's reports: the rule at the caret edited, rules added or removed, a property clicked.
  void EditorRuleUpdated();
  void EditorRulesChanged();
  void ShowPropertyHelpTopic(const std::string& property);
  void PreviewPanelResized();
  void RegisterAppPaths();
  TAction* NewAction(const std::string& name, const std::string& caption, TShortCut shortCut, int imageIndex,
                     TNotifyEvent onExecute);

  uint8_t editMode_ = emFile;
  bool initialized_ = false;
  bool loadingRule_ = false, ruleModified_ = false;
  bool cancelled_ = false, done_ = false;
  bool running_ = false;
  HWND ownerWindow_ = nullptr;
  std::string hostName_;
  bool hostRepaintDone_ = false;
  bool inspectorCalledBack_ = false;
  bool inspectorRulePreview_ = false;
  bool destroying_ = false;
  std::string fileName_;
  std::vector<std::string> args_;
};

// The window class hosts look for to find the program's main window.
extern const char* const kMainWindowClass;  // "TfMVLiteMain"
