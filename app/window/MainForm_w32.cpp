#include "app/window/MainForm.h"

#include <algorithm>
#include <utility>

#include "app/window/AboutDlgs.h"
#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
#include "app/window/MainCommands.h"
#include "app/window/MainDocument.h"
#include "app/window/MainEditModes.h"
#include "app/window/MainEditor.h"
#include "app/window/MainHelp.h"
#include "app/window/MainInspector.h"
#include "app/window/MainPickers.h"
#include "app/window/MainStatus.h"
#include "app/widgets/EnhComboBox.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/host/HostRegistration.h"
#include "app/host/OleProcs.h"
#include "app/window/PropertyHelp.h"
#include "app/widgets/SpeedButton.h"
#include "app/window/StartUp.h"
#include "app/widgets/StatusBar.h"
#include "app/inspector/StyleInspector.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Guards.h"
#include "classlib/ImgList.h"
#include "classlib/ModalLoop.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/BrowserInfo.h"
#include "core/CssColors.h"
#include "core/FileUtils.h"
#include "core/InstalledDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"
#include "core/SysHelpers.h"
#include "core/WebLinks.h"
#include "editor/ColorScheme.h"
#include "editor/SchemeBuilder.h"
#include "editor/CssHelp.h"
#include "editor/InsightPopup.h"
#include "editor/StyleMemo.h"

TkqStyleMemo* StyleMemo = nullptr;
TkqStyleInsight* StyleInsight = nullptr;
const char* const kMainWindowClass = "TfMVLiteMain";

namespace {
constexpr int kNoDefinitions = 62201;
constexpr int kNoInternetExplorer = 62202;
// No state of the text: a close that asked nothing.
constexpr uint64_t kNoTextState = ~uint64_t{0};

// The window's placement, beside the settings.
std::string WindowPosKey() { return SettingsBaseKey() + "\\WindowPos"; }

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

TfMVLiteMain::TfMVLiteMain(TComponent* owner, std::vector<std::string> args)
    : TForm(owner), args_(std::move(args)), editLoop_(std::make_unique<TEditLoop>(*this)),
      commands_(std::make_unique<TMainCommands>(*this)),
      document_(std::make_unique<TMainDocument>(*this, *commands_)),
      pickers_(std::make_unique<TMainPickers>(*this, *document_, *commands_)),
      modes_(std::make_unique<TMainEditModes>(*this, *document_, *commands_)),
      status_(std::make_unique<TMainStatus>(*this)), help_(std::make_unique<TMainHelp>(*this, *commands_)),
      editor_(std::make_unique<TMainEditor>(*this, *editLoop_, *commands_)),
      inspector_(std::make_unique<TMainInspector>(*this)) {
  SetName("fMVLiteMain");
  InstalledProgram = TProgramFileWatch(ProgramFileName());
  BuildComponents();
  SetAutomationWindow(this);
  FormCreate();
}

TfMVLiteMain::~TfMVLiteMain() {
  // A host's call from here on would meet a window that is being taken apart.
  if (AutomationWindow() == this) SetAutomationWindow(nullptr);
  FormDestroy();
}

void TfMVLiteMain::BuildComponents() {
  SetCaption(TMainDocument::ProgramCaption());
  SetBounds(40, 30, 860, 620);
  SetColor(clBtnFace);
  KeyPreview = true;

  imlAction = new TImageList(this);
  imlAction->SetName("imlAction");
  commands_->BuildActions();
  commands_->BuildBars();

  staMain = new TsbStatusBar(this);
  staMain->SetName("staMain");
  staMain->SetParent(this);
  staMain->SetAlign(TAlign::alBottom);
  TsbStatusPanel* statusPanel = staMain->Panels().Add();
  statusPanel->SetBevel(TStatusPanelBevel::pbNone);
  statusPanel->SetAutoFit(false);
  statusPanel->SetWidth(700);
  htmlStatus = new THtmlTextLabel(this);
  htmlStatus->SetName("htmlStatus");
  htmlStatus->SetTransparent(true);
  htmlStatus->SetParent(staMain);
  htmlStatus->SetBounds(702, 2, 140, staMain->Height() - 4);

  kqDockLeft = new TkqAlignPanelDockSite(this);
  kqDockLeft->SetName("kqDockLeft");
  kqDockLeft->SetParent(this);
  kqDockLeft->SetAlign(TAlign::alLeft);
  kqDockRight = new TkqAlignPanelDockSite(this);
  kqDockRight->SetName("kqDockRight");
  kqDockRight->SetParent(this);
  kqDockRight->SetAlign(TAlign::alRight);
  kqDockRight->SetWidth(262);

  kqAlignPreview = new TkqAlignPanel(this);
  kqAlignPreview->SetName("kqAlignPreview");
  kqAlignPreview->SetVisible(false);
  kqAlignPreview->SetParent(this);
  kqAlignPreview->SetFormCaption("Preview");
  kqAlignPreview->SetAlignAndSplit(TAlign::alBottom);
  kqAlignPreview->SetHeight(160);
  kqAlignPreview->UnDockWidth = 654;
  kqAlignPreview->UnDockHeight = 100;
  kqAlignPreview->OnHide = [this](TObject*) { actViewPreview->SetChecked(false); };
  kqAlignPreview->OnResize = [this](TObject*) { PreviewPanelResized(); };
  // Floated or docked again, the pane's windows are new: the engine that lived in the old ones starts
  // afresh.
  kqAlignPreview->OnEndDock = [this](TObject*) { PreviewPanelRealigned(); };
  kqBrowsePreview = new TkqCssWebBrowser(this);
  kqBrowsePreview->SetName("kqBrowsePreview");
  kqBrowsePreview->SetParent(kqAlignPreview);
  kqBrowsePreview->SetAlign(TAlign::alClient);
  kqBrowsePreview->SetBrowserType(kwbMicrosoft);

  pnlEditor = new TPanel(this);
  pnlEditor->SetName("pnlEditor");
  pnlEditor->SetParent(this);
  pnlEditor->SetAlign(TAlign::alClient);
  pnlEditor->SetBevelOuter(TBevelCut::bvNone);
  pnlEditor->SetColor(clWindow);
  pnlEditor->SetCaption("");

  kqAlignInspector = new TkqAlignPanel(this);
  kqAlignInspector->SetName("kqAlignInspector");
  kqAlignInspector->SetFormCaption("Style Inspector");
  kqAlignInspector->UnDockWidth = 262;
  kqAlignInspector->UnDockHeight = 314;
  kqAlignInspector->DefaultDockSite = kqDockRight;
  kqAlignInspector->OnHide = [this](TObject*) { actViewInspector->SetChecked(false); };
  kqAlignInspector->OnResize = [this](TObject*) { FollowPaneSizes(); };
  kqAlignInspector->SetParent(kqDockRight);

  pgInspector = new TPageControl(this);
  pgInspector->SetName("pgInspector");
  pgInspector->SetParent(kqAlignInspector);
  pgInspector->SetAlign(TAlign::alClient);
  tbsPropertyInspector = new TTabSheet(this);
  tbsPropertyInspector->SetName("tbsPropertyInspector");
  tbsPropertyInspector->SetPageControl(pgInspector);
  tbsPropertyInspector->SetCaption("Properties");
  tbsSelectors = new TTabSheet(this);
  tbsSelectors->SetName("tbsSelectors");
  tbsSelectors->SetPageControl(pgInspector);
  tbsSelectors->SetCaption("Selectors");
  pgInspector->SetActivePage(tbsPropertyInspector);

  pnlInspector = new TPanel(this);
  pnlInspector->SetName("pnlInspector");
  pnlInspector->SetParent(tbsPropertyInspector);
  pnlInspector->SetAlign(TAlign::alClient);
  pnlInspector->SetBevelOuter(TBevelCut::bvNone);
  pnlInspector->SetCaption("");
  pnlInspectorToolbar = new TPanel(this);
  pnlInspectorToolbar->SetName("pnlInspectorToolbar");
  pnlInspectorToolbar->SetParent(pnlInspector);
  pnlInspectorToolbar->SetAlign(TAlign::alTop);
  pnlInspectorToolbar->SetHeight(26);
  pnlInspectorToolbar->SetBevelOuter(TBevelCut::bvNone);
  pnlInspectorToolbar->SetCaption("");
  kqStyleDefCombo = new TkqStyleDefCombo(this);
  kqStyleDefCombo->SetName("kqStyleDefCombo");
  kqStyleDefCombo->SetParent(pnlInspectorToolbar);
  kqStyleDefCombo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  kqStyleDefCombo->SetCtl3D(false);
  kqStyleDefCombo->SetDropDownWidth(187);
  kqStyleDefCombo->SetItemHeight(16);
  kqStyleDefCombo->SetHorizontalExtent(0);
  kqStyleDefCombo->SetBounds(2, 2, 152, 22);
  spdInspectorCategorized = new TkqSpeedButton(this);
  spdInspectorCategorized->SetName("spdInspectorCategorized");
  spdInspectorCategorized->SetParent(pnlInspectorToolbar);
  spdInspectorCategorized->SetHint("Categorize by group");
  spdInspectorCategorized->SetShowHint(true);
  spdInspectorCategorized->AllowAllUp = true;
  spdInspectorCategorized->Images = imlAction;
  spdInspectorCategorized->ImageIndex = imgCategorize;
  spdInspectorPreview = new TkqSpeedButton(this);
  spdInspectorPreview->SetName("spdInspectorPreview");
  spdInspectorPreview->SetParent(pnlInspectorToolbar);
  spdInspectorPreview->SetHint("Show preview of current rule");
  spdInspectorPreview->SetShowHint(true);
  spdInspectorPreview->AllowAllUp = true;
  spdInspectorPreview->SetDown(true);
  spdInspectorPreview->Images = imlAction;
  spdInspectorPreview->ImageIndex = imgRulePreview;
  inspector_->ConnectToolbar();

  kqPropertyHelp = new TkqPropertyHelp(this);
  kqPropertyHelp->SetName("kqPropertyHelp");
  kqPropertyHelp->SetVisible(false);
  kqPropertyHelp->AutoHeight = true;
  kqPropertyHelp->BottomBevel = false;
  kqPropertyHelp->ShowHelpButton = true;
  kqPropertyHelp->SetBevelOuter(TBevelCut::bvNone);
  kqPropertyHelp->SetHeight(15);
  kqPropertyHelp->SetParent(pnlInspector);
  kqPropertyHelp->SetAlign(TAlign::alBottom);
  kqStyleInspector = new TkqStyleInspector(this);
  kqStyleInspector->SetName("kqStyleInspector");
  kqStyleInspector->SetParent(pnlInspector);
  kqStyleInspector->SetAlign(TAlign::alClient);
  kqStyleInspector->SetDividerPos(121);
  kqStyleInspector->SetGridColor(clBtnFace);
  kqStyleInspector->OnProperty = [this](TObject*, const std::string& property) {
    modes_->InspectorReported();
    kqPropertyHelp->SetCurrentProperty(property);
  };

  kqSelectorTree = new TkqSelectorTree(this);
  kqSelectorTree->SetName("kqSelectorTree");
  kqSelectorTree->SetParent(tbsSelectors);
  kqSelectorTree->SetAlign(TAlign::alClient);

  cdgOpen = new TOpenDialog(this);
  cdgOpen->SetName("cdgOpen");
  cdgSave = new TSaveDialog(this);
  cdgSave->SetName("cdgSave");

  kqStyleDefinition = new TkqStyleDefinition(this);
  kqStyleDefinition->SetName("kqStyleDefinition");
  kqStyleDefinition->OnCustomAction = [this](TObject* sender, TkqCustomStyleAction action, const std::string& in,
                                             std::string& out) { ShowValuePicker(sender, action, in, out); };

  tmrStatus = new TTimer(this);
  tmrStatus->SetName("tmrStatus");
  tmrStatus->SetEnabled(false);
  tmrNotice = new TTimer(this);
  tmrNotice->SetName("tmrNotice");
  tmrNotice->SetEnabled(false);
  status_->ConnectTimers();

  CSSParser = new TkqStyleMemoParser(this);
  CSSParser->SetName("CSSParser");
  LoadStyleSheetScheme(*CSSParser);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  // The host's window catches up whenever this one is left or entered.
  OnActivate = [this](TObject*) { modes_->NudgeHostWhileHostEdits(); };
  OnDeactivate = [this](TObject*) { modes_->NudgeHostWhileHostEdits(); };
  ConnectEditLoop();
}

// ---- Creation --------------------------------------------------------------------------------------

void TfMVLiteMain::FormCreate() {
  initialized_ = false;
  hostCall_.Started();
  kqPropertyHelp->SetVisible(GetSetting(sidShowPropertyHelp).AsBool());
  status_->ListenForNotices();

  if (!StyleDefinitionsExist()) {
    startupFailure_ = FmtLoadStr(kNoDefinitions, {GetSetting(sidCSSDefDir).AsString()});
    // Started by COM nobody looks at this window: the host that started the program is told
    // instead, through the error of its calls (a box here would wait for an answer, and hand the
    // host's calls a window without its editor meanwhile).
    if (!StartedForAutomation()) MsgBox(startupFailure_, Application->Title(), mb::OK | mb::IconError);
    Application->Terminate();
    return;
  }

  RestoreInspectorLayout();
  inspector_->ApplyLook();
  if (GetSetting(sidFlatMenuStyle).AsBool()) gxBarManager->SetStyle(TgxBarManagerStyle::bmsFlat);
  kqDockLeft->ReLayout();
  kqDockRight->ReLayout();

  hostSession_ = StartModeOf(args_) == smAutomation;
  if (hostSession_) {
    SetEditMode(emInline);
    Application->ProcessMessages();
  } else {
    SetEditMode(emFile);
    RestorePreviewLayout();
  }

  actViewPreview->SetChecked(PreviewPaneVisible());
  actViewInspector->SetChecked(PropertiesPageActive() && InspectorVisible());

  inspector_->ApplySettings();

  bool maximized = RestoreFormPlacement(Handle(), WindowPosKey());
  // The stored sizes are those of the restored window; a maximized one gives the panes their share.
  StartPaneShares();
  Icon = Application->Icon;

  CreateEditor();
  if (ScreenDpiClass() != 0) staMain->SetHeight(24);
  if (maximized) SetWindowState(TWindowState::wsMaximized);
  imlAction->ResourceLoad(GetModuleHandleA(nullptr), "IDB_IMGLIST_MVLITE_TOOLBAR", static_cast<TColor>(0xFF00FF));
  ApplyDoubleBuffer();

  editor_->CreateInsight();
  kqSelectorTree->SetEditor(editLoop_.get());

  LoadStyleDefinition(GetSetting(sidStyleDefFile).AsString());
  if (StyleMemo) actOptionsWordWrap->SetChecked((StyleMemo->Settings().Options & smoWordWrap) != 0);

  const bool automation = hostSession_;
  const bool firstRun = GetSetting(sidMVLiteFirstRun).AsBool();
  if (firstRun) {
    if (!automation && !IEInstalled()) {
      MsgBox(LoadResString(kNoInternetExplorer), Application->Title(), mb::OK | mb::IconError);
      Application->Terminate();
      return;
    }
    SetSetting(sidMVLiteFirstRun, false);
    THostReport report;
    SetHostIntegration(true, report);
  }

  initialized_ = true;

  if (!automation) {
    if (firstRun && !FullEditionInstalled()) {
      TfWelcomeLiteDlg welcome(this);
      welcome.ShowModal();
    }
    if (EditMode() == emFile) OpenCommandLineFile();
  }

  RegisterAppPaths();

  help_->Connect();
  Application->OnActivate = [this](TObject*) { modes_->NudgeHostWhileHostEdits(); };

  UpdateCaption();
  FocusEditor();
  UpdateEditActions();
  SetStatusText("", 0);
}

void TfMVLiteMain::RegisterAppPaths() {
  // Without the rights to write App Paths nothing is said: the program runs the same without them.
  std::string exe = LongPathName(ProgramFileName());
  if (exe.empty()) return;
  std::string name = ExtractNameAfterSlash(exe), folder = ExtractPathWithSlash(exe);
  if (GetAppPath(name).empty()) RegisterAppPath(name, folder);
  if (GetAppPath("MVHook.dll").empty() && FileExists(folder + "MVHook.dll")) RegisterAppPath("MVHook.dll", folder);
}

// ---- Layout ----------------------------------------------------------------------------------------

void TfMVLiteMain::RestoreInspectorLayout() {
  TkqAlignPanelDockSite* site = GetSetting(sidInspectorDockSite).AsInt() == 1 ? kqDockRight : kqDockLeft;
  if (kqAlignInspector->HostDockSite() != site) kqAlignInspector->DockInto(*site);
  int width = std::clamp(GetSetting(sidInspectorWidth).AsInt(), 40, std::max(40, ClientWidth() - 60));
  kqAlignInspector->SetWidth(width);
  site->SetWidth(width);
  SetInspectorVisible(GetSetting(sidShowStyleTab).AsBool());
  inspector_->LayoutToolbar();
}

void TfMVLiteMain::StartPaneShares() {
  normalClientWidth_ = ClientWidth();
  normalClientHeight_ = ClientHeight();
  inspectorShare_.Set(std::max(40, GetSetting(sidInspectorWidth).AsInt()), normalClientWidth_);
  // A host's session shows no preview and stores none: the pane keeps the size it has.
  const int previewHeight = hostSession_ ? kqAlignPreview->Height() : GetSetting(sidPreviewHeight).AsInt();
  previewShare_.Set(std::max(20, previewHeight), normalClientHeight_);
  panesPlaced_ = true;
  FitPanesToWindow();
}

void TfMVLiteMain::FitPanesToWindow() {
  if (!panesPlaced_ || !HandleAllocated() || IsIconic(Handle())) return;
  TValueRestorer<bool> fitting(fittingPanes_, true);
  // Only a docked inspector shares the window; a floating one keeps its own window's size.
  // A hidden inspector's site is collapsed: it stays so, and gets its share when shown.
  TkqAlignPanelDockSite* site = kqAlignInspector->HostDockSite();
  if (site && !kqAlignInspector->Floating() && kqAlignInspector->Visible()) {
    const int width = inspectorShare_.SizeFor(ClientWidth(), 40, 60);
    if (kqAlignInspector->Width() != width) {
      kqAlignInspector->SetWidth(width);
      site->SetWidth(width);
    }
    inspectorShare_.Fitted(kqAlignInspector->Width());
  }
  if (!kqAlignPreview->Floating()) {
    const int height = previewShare_.SizeFor(ClientHeight(), 20, 100);
    if (kqAlignPreview->Height() != height) kqAlignPreview->SetHeight(height);
    previewShare_.Fitted(kqAlignPreview->Height());
  }
}

void TfMVLiteMain::FollowPaneSizes() {
  if (!panesPlaced_ || fittingPanes_ || Destroying()) return;
  if (kqAlignInspector->HostDockSite() && !kqAlignInspector->Floating() && kqAlignInspector->Visible())
    inspectorShare_.Follow(kqAlignInspector->Width(), ClientWidth());
  if (!kqAlignPreview->Floating()) previewShare_.Follow(kqAlignPreview->Height(), ClientHeight());
}

namespace {
// The window is neither maximized nor minimized: its client is the one stored sizes are measured in.
bool NormalWindow(HWND window) { return !IsZoomed(window) && !IsIconic(window); }
}  // namespace

void TfMVLiteMain::SaveInspectorLayout() {
  // Maximized, the pane's share of the window the next start restores is stored.
  const bool normal = !panesPlaced_ || !HandleAllocated() || NormalWindow(Handle());
  SetSetting(sidInspectorWidth,
             normal ? kqAlignInspector->Width() : inspectorShare_.SizeFor(normalClientWidth_, 40, 60));
  SetSetting(sidInspectorDockSite, kqAlignInspector->HostDockSite() == kqDockLeft ? 0 : 1);
  SetSetting(sidShowStyleTab, InspectorVisible());
}

void TfMVLiteMain::RestorePreviewLayout() {
  const int stored = GetSetting(sidPreviewHeight).AsInt();
  if (panesPlaced_) {
    // The stored height is the pane's in the normal window: a maximized one gets its share of it
    // (taken as it is, the pane's share of the larger window would be stored smaller at the end).
    previewShare_.Set(std::max(20, stored), normalClientHeight_);
    FitPanesToWindow();
  } else {
    kqAlignPreview->SetHeight(std::clamp(stored, 20, std::max(20, ClientHeight() - 100)));
  }
  kqAlignPreview->SetAllowUndock(false);
  SetPreviewPaneVisible(GetSetting(sidShowPreview).AsBool());
}

void TfMVLiteMain::SavePreviewLayout() {
  if (EditMode() != emFile) {
    // A host's session stores the file mode's pane as it left it, not its own.
    if (!filePreview_.Kept) return;
    SetSetting(sidPreviewHeight, filePreview_.Share.SizeFor(normalClientHeight_, 20, 100));
    SetSetting(sidShowPreview, filePreview_.Visible);
    return;
  }
  const bool normal = !panesPlaced_ || !HandleAllocated() || NormalWindow(Handle());
  SetSetting(sidPreviewHeight, normal ? kqAlignPreview->Height() : previewShare_.SizeFor(normalClientHeight_, 20, 100));
  SetSetting(sidShowPreview, PreviewPaneVisible());
}

void TfMVLiteMain::KeepFilePreviewLayout() {
  // Before the panes are placed (a start for a host) there is no file mode's pane to keep.
  if (!panesPlaced_) return;
  FollowPaneSizes();
  filePreview_ = {true, previewShare_, PreviewPaneVisible()};
}

void TfMVLiteMain::RestoreFilePreviewLayout() {
  if (!filePreview_.Kept) {
    RestorePreviewLayout();
    return;
  }
  previewShare_ = filePreview_.Share;
  filePreview_.Kept = false;
  FitPanesToWindow();
  SetPreviewPaneVisible(filePreview_.Visible);
}

bool TfMVLiteMain::InspectorVisible() const { return kqAlignInspector->Visible(); }
bool TfMVLiteMain::PreviewPaneVisible() const { return kqAlignPreview->Visible(); }
bool TfMVLiteMain::PropertiesPageActive() const {
  return InspectorVisible() && pgInspector->ActivePage() == tbsPropertyInspector;
}

void TfMVLiteMain::SetInspectorVisible(bool v) {
  {
    // The site folding away or taking its old size back is no new size of the user's.
    TValueRestorer<bool> fitting(fittingPanes_, true);
    kqAlignInspector->SetVisible(v);
    actViewInspector->SetChecked(v);
    if (kqAlignInspector->HostDockSite()) kqAlignInspector->HostDockSite()->ReLayout();
  }
  // Shown again in a window that changed size meanwhile: its share of this one.
  if (v) FitPanesToWindow();
  if (!initialized_) return;
  if (PropertiesPageActive())
    LoadRuleAtCaret();
  else if (InspectorVisible() && pgInspector->ActivePage() == tbsSelectors)
    RefreshSelectorTree();
}

void TfMVLiteMain::SetPreviewPaneVisible(bool v) {
  if (EditMode() == emInline) v = false;
  kqAlignPreview->SetVisible(v);
  actViewPreview->SetChecked(v);
  if (!initialized_ || !v) return;
  MoveStatusBarToBottom();
  if (StyleMemo && StyleMemo->GetText().empty() && !kqBrowsePreview->HasBrowserEngine()) return;
  RefreshPreview();
}

void TfMVLiteMain::MoveStatusBarToBottom() {
  // Panes aligned to the same edge are laid out in their z-order: the first one takes the edge.
  if (staMain->Top() + staMain->Height() != ClientHeight()) {
    staMain->SendToBack();
    Realign();
  }
}

void TfMVLiteMain::PreviewPanelRealigned() {
  if (kqAlignPreview->Align() != TAlign::alBottom || kqBrowsePreview->BrowserType() != kwbMicrosoft) return;
  kqBrowsePreview->ResetBrowserEngine();
  Application->ProcessMessages();
  RefreshPreview();
}

void TfMVLiteMain::ApplyDoubleBuffer() {
  // The page control draws into one buffer with all its pages' controls: no flicker while the
  // inspector is resized. Its window is made anew when the pane floats or docks: applied again then.
  if (!GetSetting(sidDoubleBuffer).AsBool()) return;
  LONG_PTR ex = GetWindowLongPtrA(pgInspector->Handle(), GWL_EXSTYLE);
  if (!(ex & WS_EX_COMPOSITED)) SetWindowLongPtrA(pgInspector->Handle(), GWL_EXSTYLE, ex | WS_EX_COMPOSITED);
}

void TfMVLiteMain::PreviewPanelResized() {
  FollowPaneSizes();
  if (kqAlignPreview->Align() == TAlign::alBottom) MoveStatusBarToBottom();
}

// ---- Editor ----------------------------------------------------------------------------------------

void TfMVLiteMain::CreateEditor() { editor_->Create(); }
void TfMVLiteMain::ApplyEditorSettings() { editor_->ApplySettings(); }

void TfMVLiteMain::LoadStyleDefinition(const std::string& FileName) { inspector_->LoadStyleDefinition(FileName); }

void TfMVLiteMain::FocusEditor() { editor_->Focus(); }

void TfMVLiteMain::SetStatusText(const std::string& Text, int Seconds) { status_->SetText(Text, Seconds); }
const std::string& TfMVLiteMain::StatusText() const { return status_->Text(); }

void TfMVLiteMain::OpenCommandLineFile() { OpenCommandLineFile(args_); }

void TfMVLiteMain::OpenCommandLineFile(const std::vector<std::string>& args) { document_->OpenCommandLineFile(args); }

int TfMVLiteMain::HelpContentsTopic() const { return help_->ContentsTopic(); }
void TfMVLiteMain::ShowHelpContents() { help_->ShowContents(); }

void TfMVLiteMain::WndProc(TMessage& message) {
  if (message.Msg == kReturnToUsersDocument ||
      (message.Msg == WM_TIMER && message.WParam == kReturnToUsersDocument)) {
    if (message.Msg == WM_TIMER) KillTimer(Handle(), kReturnToUsersDocument);
    ReturnToUsersDocument();
    return;
  }
  if (message.Msg == WM_CLIPBOARDUPDATE) {
    commands_->ClipboardChanged();
    message.Result = 0;
    return;
  }
  // The system ends the program with the session (the default answer let it go over any text).
  if (message.Msg == WM_QUERYENDSESSION) {
    message.Result = SessionMayEnd() ? TRUE : FALSE;
    return;
  }
  TForm::WndProc(message);
  if (message.Msg == WM_SIZE && message.WParam != SIZE_MINIMIZED) {
    if (message.WParam == SIZE_RESTORED && panesPlaced_) {
      normalClientWidth_ = ClientWidth();
      normalClientHeight_ = ClientHeight();
    }
    FitPanesToWindow();
  }
  if (message.Msg == WM_EXITSIZEMOVE) modes_->NudgeHostWhileHostEdits();
  // The window's own menu (Alt+Space) runs the system's menu loop.
  if (message.Msg == WM_ENTERMENULOOP && !systemMenuLoop_) {
    systemMenuLoop_ = true;
    BeginModalLoop();
  } else if (message.Msg == WM_EXITMENULOOP && systemMenuLoop_) {
    systemMenuLoop_ = false;
    EndModalLoop();
  }
}

void TfMVLiteMain::FormShow(TObject*) {
  // Shown again (a host brought it back), the window is the user's: a close asks again.
  answeredClose_ = false;
  FocusEditor();
}

void TfMVLiteMain::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.WinClassName = kMainWindowClass;
}

// ---- What the automation members need ---------------------------------------------------------------------------

void TfMVLiteMain::BringToFront() {
  // Started by COM the window is still hidden: brought to the front, it shows.
  if (!Visible()) Show();
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
  TForm::BringToFront();
}

std::string TfMVLiteMain::StyleText() { return StyleMemo ? StyleMemo->GetText() : std::string(); }

void TfMVLiteMain::SetStyleText(const std::string& text) {
  modes_->ClaimFileText();
  if (StyleMemo) StyleMemo->SetText(text);
}

// ---- Close and destruction -----------------------------------------------------------------------------

void TfMVLiteMain::FormClose(TObject*, TCloseAction&) { hostCall_.SetRunning(false); }

void TfMVLiteMain::FormCloseQuery(TObject*, bool& CanClose) {
  if (kqAlignInspector->Floating()) kqAlignInspector->DockInto(*kqDockRight);
  // The program whose text the user edits has ended: their edits are not dropped with the edit but
  // stay theirs, a new sheet this close asks to save.
  if (!endingHostEdit_ && EditMode() != emFile && HostCallWaiting() && hostCall_.WaitingHostGone() &&
      modes_->HoldsPendingHostEdits())
    TakeOverHostsText();
  if (HasActiveComObjects()) {
    CanClose = false;
    // What this close ends: a host's call that waits, or a host's text not yet given back or dropped.
    const bool hostEditInProgress = HostCallWaiting() || (EditMode() != emFile && !DoneChosen() && !Cancelled());
    // The user's close of a host's edit that its host hears the end of is that edit's Cancel: the
    // host keeps its own text, the edits go with the edit, and the window stays, for the user's own
    // document once the host lets go (closing when they let go, the program offered the host's
    // edited text as the user's new sheet).
    const bool closesHostEdit = !endingHostEdit_ && EditMode() != emFile && !DoneChosen() && HostHearsOfEditEnd();
    if (closesHostEdit) modes_->HostEditsSettled();
    const bool endsHostEdit = endingHostEdit_ || closesHostEdit;
    // The user's close ends the program once the hosts let go (or are cut off below): what nobody
    // received is asked about now. A close that ends a host's edit leaves that edit's text to the
    // question at the program's end.
    const bool asks = EditMode() == emFile || (!endsHostEdit && !hostEditInProgress);
    if (asks && !AnswerForUnreceivedText()) return;
    if (EditMode() != emFile && !DoneChosen()) hostCall_.MarkCancelled();
    // A version-4 host hears that the edit is over, after Done as after Cancel.
    if (TellVersion4Host("StyleEditCancelled")) Application->ProcessMessages();
    hostCall_.SetRunning(false);
    // Done and Cancel leave the window to its host. The user's close stays open for the hosts too;
    // it closes when they let go, without asking again for the text it was answered for.
    if (endsHostEdit) return;
    answeredClose_ = true;
    answeredState_ = asks ? TextState() : kNoTextState;
    userTookOver_ = false;
    // A host that died holding an object would keep the window for ever: with no host edit going on
    // and the host editor's window not up, the hosts' hold is cut (see ComServer::DisconnectClients).
    if (!hostEditInProgress && !HostEditorRunning()) ComServer::DisconnectClients();
    return;
  }
  // The user answered the save question for this very text when the hosts held the window: the
  // close that follows when they let go does not ask again.
  if (!(answeredClose_ && answeredState_ == TextState())) CanClose = AnswerForUnreceivedText();
  hostCall_.SetRunning(CanClose);
  // The program was about to end: hosts reach it again.
  if (!CanClose) ComServer::ResumeActivation();
}

bool TfMVLiteMain::HoldsUnreceivedText() const {
  if (EditMode() == emFile) return document_->Modified();
  // A host's text: edits given back to nobody, or given back to a host not known to have got them.
  return modes_->HoldsPendingHostEdits() || hostCall_.AwaitingReceipt();
}

bool TfMVLiteMain::AnswerForUnreceivedText() {
  if (EditMode() != emFile) {
    if (!HoldsUnreceivedText()) return true;
    TakeOverHostsText();
  }
  return QuerySaveChanges();
}

bool TfMVLiteMain::SessionMayEnd() {
  if (!initialized_ || destroying_) return true;
  // The user answered for this very text at a close the hosts held up.
  if (answeredClose_ && answeredState_ == TextState()) return true;
  // No question out of sight or over a dialog, menu or box the user is answering: text nobody
  // received holds the session up (the system lets the user end it all the same).
  if (!Visible() || AnsweringModalLoop()) return !HoldsUnreceivedText();
  return AnswerForUnreceivedText();
}

uint64_t TfMVLiteMain::TextState() const { return StyleMemo ? StyleMemo->Document().UndoLog().StateId() : 0; }

bool TfMVLiteMain::ClosesWhenHostsLetGo() const {
  return !Visible() || answeredClose_ || (hostSession_ && !userTookOver_);
}

void TfMVLiteMain::FormDestroy() {
  if (destroying_) return;
  destroying_ = true;
  status_->StopListening();
  // Uninstalled while it ran (the uninstaller deleted or renamed the program file, or left it for the
  // restart, with the settings): nothing comes back into the registry, now or from the shared pickers
  // later.
  if (InstalledProgram.Removed()) StopStoringSettings();
  // A start that stopped before it was done (no style definitions, no browser on the first run) has
  // a half-built layout, and a host's session has the layout of its edits (hidden panes, a window
  // never maximized): the user's saved one stays as it was.
  if (initialized_ && !hostSession_ && StoringSettings()) {
    SaveFormPlacement(Handle(), WindowPosKey());
    SaveInspectorLayout();
    SavePreviewLayout();
  }
  kqBrowsePreview->SetBrowserType(kwbNone);
  kqStyleInspector->FreeRulePreview();
  help_->Disconnect();
  Application->OnActivate = nullptr;
  editor_->Destroy();
}
