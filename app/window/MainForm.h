// TfMVLiteMain: the program's only main window. Its creation performs most of the start-up (settings,
// the check for style definitions, the pane layout, the edit mode, the editor, the style definition,
// the first run, the command-line file, App Paths); its layout holds the editor, the style inspector
// with the selector tree in a docking panel, the preview below, the menu bar, the toolbar and the
// status bar; its close request decides whether the program ends, whether to ask to save, and how a
// host's pending edit ends. The automation objects reach it through TMainAutomationWindow.
// The form holds the components and their wiring; what the window does is in the parts it owns
// (TMainCommands, TMainDocument, TMainEditModes, TMainPickers, TMainEditor, TMainInspector,
// TMainStatus, TMainHelp, TEditLoop), and the form's public names for it are forwards to them. Its
// own are the start-up's order, the pane layout, the close request and what the automation needs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/AutomationServer.h"
#include "app/host/HostCall.h"
#include "app/host/MainAutomation.h"
#include "app/host/OleProcs.h"
#include "app/inspector/SelectorTree.h"
#include "app/widgets/PaneShare.h"
#include "classlib/ActnList.h"
#include "classlib/Forms.h"
#include "core/FileUtils.h"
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
class THtmlTextLabel;
class TgxBarManager;
class TgxBar;
class TgxBarPopupMenu;
class TkqStyleDefinition;
class TkqStyleMemoParser;
class TEditLoop;
class TMainCommands;
class TMainDocument;
class TMainPickers;
class TMainEditModes;
class TMainStatus;
class TMainHelp;
class TMainEditor;
class TMainInspector;
enum class TkqCustomStyleAction : uint8_t;

// The editor of the main window. One global reference, valid from the window's creation of it to its
// destruction; the whole main window uses it.
extern TkqStyleMemo* StyleMemo;
// The editor's completion list, held the same way.
class TkqStyleInsight;
extern TkqStyleInsight* StyleInsight;

// Edit modes.
constexpr uint8_t emFile = 0, emInline = 1, emBlock = 2;

class TfMVLiteMain : public TForm, public TMainAutomationWindow, private THostCallWindow {
public:
  // Builds the window's components and runs the creation steps; args are the program's arguments
  // (the file named there is opened). A failed check asks the application to terminate: then
  // IsInitialized() stays false and the caller does not run the window.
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
  // The HTML label that stands on the status bar, right of its text panel.
  THtmlTextLabel* htmlStatus = nullptr;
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
  // Puts the previews' notice on the status bar once the call that told it has returned.
  TTimer* tmrNotice = nullptr;
  TkqStyleMemoParser* CSSParser = nullptr;

  // Actions of the menus, the toolbar and the editor's popup menu.
  TAction *actDone = nullptr, *actCancel = nullptr;
  TAction *actFileNew = nullptr, *actFileOpen = nullptr, *actFileClose = nullptr, *actFileSave = nullptr,
          *actFileSaveAs = nullptr, *actFileExit = nullptr;
  TAction *actEditUndo = nullptr, *actEditRedo = nullptr, *actEditCut = nullptr, *actEditCopy = nullptr,
          *actEditPaste = nullptr, *actEditSelectAll = nullptr, *actEditNewSelector = nullptr;
  TAction *actViewPreview = nullptr, *actViewInspector = nullptr, *actViewInsight = nullptr,
          *actViewToggleFocus = nullptr;
  TAction *actOptionsWordWrap = nullptr, *actOptions = nullptr;
  TAction *actHelpContents = nullptr, *actHelpHome = nullptr, *actHelpOrder = nullptr,
          *actHelpMarvaneNews = nullptr, *actHelpAbout = nullptr;
  TAction *actOptionsExpandAll = nullptr, *actOptionsCollapseAll = nullptr, *actToolsRuleFormatMultiple = nullptr,
          *actToolsRuleFormatSingle = nullptr;

  // ---- State ----
  // The program file of the installation this window belongs to (the running program's), watched
  // from the window's start: removed by the end of the run, the installation was uninstalled while
  // the program ran, and the window stores none of its settings. Tests watch a file of their own.
  TProgramFileWatch InstalledProgram;
  uint8_t EditMode() const;
  bool IsInitialized() const override { return initialized_; }
  bool IsHostSession() const { return hostSession_; }
  bool Running() const { return hostCall_.Running(); }
  bool Cancelled() const { return hostCall_.Cancelled(); }
  bool DoneChosen() const { return hostCall_.Done(); }
  HWND OwnerWindow() const { return hostCall_.Owner(); }
  const std::string& HostName() const { return hostCall_.HostName(); }
  // The document's file name (empty for a new one).
  const std::string& DocumentFileName() const override;

  // ---- Layout ----
  void RestoreInspectorLayout();
  void SaveInspectorLayout();
  void RestorePreviewLayout();
  void SavePreviewLayout();
  // The file mode's preview pane (its share of the window, shown or not) is kept while the window
  // edits a host's text, and comes back with the file mode: a host's session has its pane of its
  // own, which is never stored as the user's.
  void KeepFilePreviewLayout();
  void RestoreFilePreviewLayout();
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

  // ---- Edit modes and the panes (the editor-inspector loop keeps them in step) ----
  // The loop between the editor and the inspector, the selector tree and the preview.
  TEditLoop& EditLoop() { return *editLoop_; }
  void SetEditMode(uint8_t mode);
  void LoadRuleAtCaret();
  void ClearInspector();
  void RefreshPreview();
  void RefreshSelectorTree();
  void UpdateEditActions();

  // ---- Documents (TMainDocument), pickers (TMainPickers) and commands (TMainCommands) ----
  // The save question of file mode: true when the caller may go on (saved, not wanted, nothing to
  // save, or a host mode); false for Cancel or a save that failed.
  bool QuerySaveChanges();
  // Opens a document in file mode (a host mode is left first); an empty name asks with the open
  // dialog. False when the user stopped it, the file is not there, or it cannot be read (told).
  bool OpenDocument(const std::string& Name) override;
  // Writes the document to its file (an unnamed one asks for a name); true when written.
  bool SaveDocument();
  // Writes the document under a new name (empty: asked with the save dialog); true when written.
  bool SaveDocumentAs(const std::string& Name);
  // Empties the editor after the save question; false when the user stopped it.
  bool CloseDocument();
  bool NewDocument();
  // The selector dialog; a chosen selector becomes a new rule with Body after the rule at the caret.
  void NewSelector(const std::string& Body);
  // Opens the property's page of the CSS reference (help topic 2 when it has none).
  void ShowPropertyHelpTopic(const std::string& Property);
  bool InspectorHasFocus() const;
  bool CaretInsideRule();
  // The style definition's custom action: the picker of the kind, modal; NewValue stays empty when
  // nothing was chosen.
  void ShowValuePicker(TObject* Sender, TkqCustomStyleAction Action, const std::string& CurrentValue,
                       std::string& NewValue);

  // ---- Close request ----

  // The help topic the Help key opens now.
  int HelpContentsTopic() const;

  // ---- What the automation members need (MainAutomation_w32.cpp) ----
  // Why the start-up stopped (empty when it did not).
  const std::string& StartupFailure() const override { return startupFailure_; }
  void BringToFront() override;
  std::string StyleText() override;
  std::string InlineStyleText() override;
  void SetStyleText(const std::string& text) override;
  THostCall& HostCall() override { return hostCall_; }
  void ClaimEditor() override;
  bool AnsweringModalLoop() override;
  // The last automation object went: whether the window closes with it (the program then ends).
  // It does when it is out of sight, when the user closed it while the hosts held it, and in a run
  // started by COM unless the user took it over (a text left by a host that ended).
  bool ClosesWhenHostsLetGo() const;

  // ==== Host edits and the editor-inspector loop (MainEditModes_w32.cpp, MainHostCalls_w32.cpp) ====
  // A host's inline style into the editor as one rule (a text of several rules goes in as a block);
  // a host's style block into the editor as it is. False when the user kept the open document in
  // the save question: then nothing changed.
  bool EditInlineText(const std::string& Text) override;
  bool EditBlockText(const std::string& Text) override;
  // The nested wait of a host's call: true when Done ended it; false on Cancel, a close without
  // Done, the program ending, or when the text the call waits on left the editor (another host's
  // text or a file was put in meanwhile).
  bool WaitForEditEnd() { return hostCall_.WaitForEditEnd(); }
  // A host's call waits for the user's Done or Cancel.
  bool HostCallWaiting() const { return hostCall_.Waiting(); }
  // The host's window (none, or one that does not exist: none) and name, for one call.
  void SetOwnerWindow(HWND owner) { hostCall_.SetOwner(owner); }
  void SetHostName(const std::string& name) { hostCall_.SetHostName(name); }
  // The inspector's change of one declaration written into the editor (an empty value removes it).
  void InspectorPropertyUpdated(TObject* Sender, const std::string& PropertyName, const std::string& Value);
  // Whether the editor reports the caret entering and leaving rules.
  bool NotifiesRuleEnterExit() const;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

private:
  void BuildComponents();
  void FormCreate();
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // A host's text that no host is left to take becomes the user's, a new sheet in file mode (its
  // edits kept unsaved; an answer whose receipt is not known reads as unsaved too); a call that
  // waits for it ends without it.
  void TakeOverHostsText();
  // The one rule of the program's end: text that no file and no host received is not dropped
  // without the save question (a host's text is taken over as a new sheet first, so that the
  // question names no file of the user's). True when the close may go on.
  bool AnswerForUnreceivedText();
  // Text that no file and no host received is in the editor (what the question above asks about).
  bool HoldsUnreceivedText() const;
  // The system asks whether the session may end, which ends the program: the same question as at
  // the close. False keeps the session (the text was kept).
  bool SessionMayEnd();
  // The host whose call was answered last let go: the window goes back to the user's document
  // (posted, so that it never runs inside the host's release).
  void ReturnToUsersDocument();
  // Which state of the text the user's answer to a close was given for.
  uint64_t TextState() const;
  void FormDestroy();
  void MoveStatusBarToBottom();
  // The panes beside the editor keep their share of the client as the window changes size.
  void FitPanesToWindow();
  // The shares start from the stored sizes in the window as placed at the start.
  void StartPaneShares();
  // A pane's size changed: by the user (a splitter) or the program, not by fitting, it is the new share.
  void FollowPaneSizes();
  void PreviewPanelResized();
  // The preview pane back at the bottom after it floated or docked: its engine reset, the preview
  // shown again.
  void PreviewPanelRealigned();
  void ApplyDoubleBuffer();
  void RegisterAppPaths();

  bool initialized_ = false;
  std::string startupFailure_;
  // The host call in progress: its host, the edit state Done and Cancel leave, the wait.
  THostCall hostCall_{*this};
  bool destroying_ = false;
  // Done or Cancel asks the window to close: that close ends the host's edit, nothing more.
  bool endingHostEdit_ = false;
  // The user closed the window (and answered its save question for the text state below) while
  // hosts held it open: when they let go, the window closes without asking again.
  bool answeredClose_ = false;
  uint64_t answeredState_ = 0;
  // Posted when the host of the last answered call let go, for the text state returnGeneration_
  // (also the timer that tries again after a dialog).
  static constexpr UINT kReturnToUsersDocument = WM_APP + 0x150;
  uint64_t returnGeneration_ = 0;
  // The user took the window over from a host that ended: it stays when the hosts let go.
  bool userTookOver_ = false;
  bool systemMenuLoop_ = false;
  // Started by COM for a host: the window's layout in this run is the host session's, never stored
  // over the user's own.
  bool hostSession_ = false;
  std::vector<std::string> args_;
  // The preview's height and the docked inspector's width as shares of the client, and the client's
  // size in the normal (not maximized) window, where the stored sizes are measured.
  TPaneShare previewShare_, inspectorShare_;
  int normalClientWidth_ = 0, normalClientHeight_ = 0;
  bool panesPlaced_ = false, fittingPanes_ = false;
  // The file mode's preview while a host's text is edited (see KeepFilePreviewLayout).
  struct TFilePreviewLayout {
    bool Kept = false;
    TPaneShare Share;
    bool Visible = true;
  } filePreview_;

  // ==== Host edits and the editor-inspector loop ====
  void ConnectEditLoop();
  void DoneExecute(TObject* Sender);
  void CancelExecute(TObject* Sender);
  // A version-4 host without an owner window is told through its own automation object.
  bool TellVersion4Host(const char* method);
  // A host hears of the end of the edit in the editor: its call waits for it, or it is a version-4
  // host that handed its text over without waiting.
  bool HostHearsOfEditEnd();
  // THostCallWindow: the window's part of a host call.
  bool TakeOwner(HWND owner) override;
  std::string IndentUnit() override;
  int TabWidth() override;
  bool PutInlineText(const std::string& hostText) override { return EditInlineText(hostText); }
  bool PutBlockText(const std::string& editorText) override { return EditBlockText(editorText); }
  bool OpenSheet(const std::string& fileName) override;
  std::string EditorText() override { return StyleText(); }
  uint64_t LastWriteOf(const std::string& fileName) override;
  void HandleMessage() override;
  bool Terminated() override;
  uint32_t ProgramOfWindow(HWND window) override;
  void* WatchProgram(uint32_t processId) override;
  bool ProgramEnded(void* watch) override;
  void EndWatch(void* watch) override;
  void AnsweredHostLetGo() override;
  std::unique_ptr<TEditLoop> editLoop_;
  // The actions, their handlers and their enabling.
  std::unique_ptr<TMainCommands> commands_;
  // The document, its file and the caption that names it.
  std::unique_ptr<TMainDocument> document_;
  // The value pickers and the selector dialog.
  std::unique_ptr<TMainPickers> pickers_;
  // The edit mode and a host's text put into the editor.
  std::unique_ptr<TMainEditModes> modes_;
  // The status text, its lifetime and the previews' notices.
  std::unique_ptr<TMainStatus> status_;
  // The Help key and the bars' help requests.
  std::unique_ptr<TMainHelp> help_;
  // The editor and its completion list.
  std::unique_ptr<TMainEditor> editor_;
  // The style definition and the inspector's toolbar and settings.
  std::unique_ptr<TMainInspector> inspector_;
};

// The window class hosts look for to find the program's main window.
extern const char* const kMainWindowClass;  // "TfMVLiteMain"
