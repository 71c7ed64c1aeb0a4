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
#include "app/window/MainPickers.h"
#include "app/widgets/EnhComboBox.h"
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
// How long a notice stays on the status bar.
constexpr int kNoticeSeconds = 20;
constexpr int kNoDefinitions = 62201;
constexpr int kNoInternetExplorer = 62202;
constexpr int kCannotOpenFile = 62207;

// The window's placement, beside the settings.
std::string WindowPosKey() { return SettingsBaseKey() + "\\WindowPos"; }

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

TfMVLiteMain::TfMVLiteMain(TComponent* owner, std::vector<std::string> args)
    : TForm(owner), args_(std::move(args)), editLoop_(std::make_unique<TEditLoop>(*this)),
      commands_(std::make_unique<TMainCommands>(*this)),
      document_(std::make_unique<TMainDocument>(*this, *commands_)),
      pickers_(std::make_unique<TMainPickers>(*this, *document_, *commands_)),
      modes_(std::make_unique<TMainEditModes>(*this, *document_, *commands_)) {
  SetName("fMVLiteMain");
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
  staMain->Panels().Add()->SetWidth(700);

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
  pnlInspectorToolbar->OnResize = [this](TObject*) { LayoutInspectorToolbar(); };
  kqStyleDefCombo = new TkqStyleDefCombo(this);
  kqStyleDefCombo->SetName("kqStyleDefCombo");
  kqStyleDefCombo->SetParent(pnlInspectorToolbar);
  kqStyleDefCombo->SetBounds(2, 2, 180, 22);
  kqStyleDefCombo->OnDefinitionSelected = [this](TObject*, const std::string& file) {
    if (initialized_) LoadStyleDefinition(file);
  };
  spdInspectorCategorized = new TkqSpeedButton(this);
  spdInspectorCategorized->SetName("spdInspectorCategorized");
  spdInspectorCategorized->SetParent(pnlInspectorToolbar);
  spdInspectorCategorized->SetHint("Categorize by group");
  spdInspectorCategorized->SetShowHint(true);
  spdInspectorCategorized->AllowAllUp = true;
  spdInspectorCategorized->Images = imlAction;
  spdInspectorCategorized->ImageIndex = imgCategorize;
  spdInspectorCategorized->OnClick = [this](TObject*) {
    kqStyleInspector->SetCategorized(spdInspectorCategorized->Down());
  };
  spdInspectorPreview = new TkqSpeedButton(this);
  spdInspectorPreview->SetName("spdInspectorPreview");
  spdInspectorPreview->SetParent(pnlInspectorToolbar);
  spdInspectorPreview->SetHint("Show preview of current rule");
  spdInspectorPreview->SetShowHint(true);
  spdInspectorPreview->AllowAllUp = true;
  spdInspectorPreview->SetDown(true);
  spdInspectorPreview->Images = imlAction;
  spdInspectorPreview->ImageIndex = imgRulePreview;
  spdInspectorPreview->OnClick = [this](TObject*) {
    inspectorRulePreview_ = spdInspectorPreview->Down();
    kqStyleInspector->SetPreviewVisible(inspectorRulePreview_);
    kqStyleInspector->RefreshRulePreview();
    SetSetting(sidShowInspectorPreview, inspectorRulePreview_);
  };

  kqPropertyHelp = new TkqPropertyHelp(this);
  kqPropertyHelp->SetName("kqPropertyHelp");
  kqPropertyHelp->SetVisible(false);
  kqPropertyHelp->SetParent(pnlInspector);
  kqPropertyHelp->SetAlign(TAlign::alBottom);
  kqStyleInspector = new TkqStyleInspector(this);
  kqStyleInspector->SetName("kqStyleInspector");
  kqStyleInspector->SetParent(pnlInspector);
  kqStyleInspector->SetAlign(TAlign::alClient);
  kqStyleInspector->OnProperty = [this](TObject*, const std::string& property) {
    if (!inspectorCalledBack_) InspectorCallback();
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
  tmrStatus->SetOnTimer([this](TObject* sender) { StatusTimer(sender); });
  tmrNotice = new TTimer(this);
  tmrNotice->SetName("tmrNotice");
  tmrNotice->SetEnabled(false);
  tmrNotice->SetInterval(1);
  tmrNotice->SetOnTimer([this](TObject*) {
    tmrNotice->SetEnabled(false);
    // The status bar's first panel does not survive a text wider than itself yet: the notice's
    // first clause only.
    std::string shown = pendingNotice_;
    if (const size_t reason = shown.find(", because"); reason != std::string::npos) shown = shown.substr(0, reason) + ".";
    SetStatusText(shown, kNoticeSeconds);
  });

  CSSParser = new TkqStyleMemoParser(this);
  CSSParser->SetName("CSSParser");
  LoadStyleSheetScheme(*CSSParser);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
  ConnectEditLoop();
}

// ---- Creation --------------------------------------------------------------------------------------

void TfMVLiteMain::FormCreate() {
  initialized_ = false;
  hostCall_.Started();
  kqPropertyHelp->SetVisible(GetSetting(sidShowPropertyHelp).AsBool());
  // The previews' notice comes while the user types: on the status bar, where it takes no keys. It
  // is told from deep inside the creation of a preview: shown once that is over.
  TkqWebBrowser::NoticeHandler = [this](const std::string& notice) {
    pendingNotice_ = notice;
    tmrNotice->SetEnabled(true);
  };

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
  inspectorRulePreview_ = GetSetting(sidShowInspectorPreview).AsBool();

  std::string assigned = GetSetting(sidAssignedPropColor).AsString();
  if (!assigned.empty()) {
    TColor color = assigned[0] >= '0' && assigned[0] <= '9' ? static_cast<TColor>(StrToIntDef(assigned, 0))
                                                              : CssTextToColor(assigned);
    kqStyleInspector->SetAssignedPropColor(color);
  }
  if (GetSetting(sidAltStyle).AsBool()) kqStyleInspector->SetPaintStyle(TgxInspectorPaintStyle::ipsStandard);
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

  inspectorRulePreview_ = GetSetting(sidShowInspectorPreview).AsBool();
  kqStyleInspector->SetCategorized(GetSetting(sidCategorizeInspector).AsBool());
  kqStyleInspector->SetDefaultLengthUnit(GetSetting(sidDefaultLengthUnit).AsString());
  spdInspectorPreview->SetDown(inspectorRulePreview_);
  spdInspectorCategorized->SetDown(kqStyleInspector->Categorized());
  // The rule preview lies under the grid in the inspector's panel, shown only when asked for.
  kqStyleInspector->SetPreviewParent(pnlInspector);
  kqStyleInspector->SetPreviewVisible(inspectorRulePreview_);

  bool maximized = RestoreFormPlacement(Handle(), WindowPosKey());
  // The stored sizes are those of the restored window; a maximized one gives the panes their share.
  StartPaneShares();
  Icon = Application->Icon;

  CreateEditor();
  if (ScreenDpiClass() != 0) staMain->SetHeight(24);
  if (maximized) SetWindowState(TWindowState::wsMaximized);
  imlAction->ResourceLoad(GetModuleHandleA(nullptr), "IDB_IMGLIST_MVLITE_TOOLBAR", static_cast<TColor>(0xFF00FF));
  ApplyDoubleBuffer();

  if (StyleMemo && !StyleInsight) {
    StyleInsight = new TkqStyleInsight(this);
    StyleInsight->SetName("StyleInsight");
    // A pop-up of its own, owned by the editor's window (a child of the editor's panel would be
    // clipped by it).
    StyleInsight->SetDelay(GetSetting(sidInsightDelay).AsInt());
    StyleMemo->SetInsight(StyleInsight);
  }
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

  Application->OnMessage = [this](MSG& msg, bool& handled) { AppMessageHook(msg, handled); };
  // Context 0 (the customizing dialog's help button without a context of its own): the contents.
  SetBarHelpHandler([this](int context, bool, TPoint) { BarHelpRequested(context ? context : HelpContentsTopic()); });
  Application->OnActivate = [this](TObject* s) { AppActivate(s); };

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
  LayoutInspectorToolbar();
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
  int height = std::clamp(GetSetting(sidPreviewHeight).AsInt(), 20, std::max(20, ClientHeight() - 100));
  kqAlignPreview->SetHeight(height);
  kqAlignPreview->SetAllowUndock(false);
  SetPreviewPaneVisible(GetSetting(sidShowPreview).AsBool());
}

void TfMVLiteMain::SavePreviewLayout() {
  if (EditMode() == emInline) return;
  const bool normal = !panesPlaced_ || !HandleAllocated() || NormalWindow(Handle());
  SetSetting(sidPreviewHeight, normal ? kqAlignPreview->Height() : previewShare_.SizeFor(normalClientHeight_, 20, 100));
  SetSetting(sidShowPreview, PreviewPaneVisible());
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

void TfMVLiteMain::LayoutInspectorToolbar() {
  int w = pnlInspectorToolbar->ClientWidth();
  int buttons = spdInspectorCategorized->Width() + spdInspectorPreview->Width();
  int comboWidth = std::max(20, w - buttons - 6);
  kqStyleDefCombo->SetBounds(2, 2, comboWidth, kqStyleDefCombo->Height());
  spdInspectorCategorized->SetBounds(kqStyleDefCombo->Left() + comboWidth + 2, 2, spdInspectorCategorized->Width(),
                                     spdInspectorCategorized->Height());
  spdInspectorPreview->SetBounds(spdInspectorCategorized->Left() + spdInspectorCategorized->Width(), 2,
                                 spdInspectorPreview->Width(), spdInspectorPreview->Height());
}

// ---- Editor ----------------------------------------------------------------------------------------

void TfMVLiteMain::CreateEditor() {
  if (StyleMemo) return;
  std::string scheme = GetSetting(sidCSSColorCoding2).AsString();
  if (!scheme.empty()) CSSParser->ApplyColorScheme(scheme);
  StyleMemo = new TkqStyleMemo(this);
  StyleMemo->SetName("StyleMemo");
  StyleMemo->SetVisible(false);
  StyleMemo->SetParent(pnlEditor);
  StyleMemo->SetAlign(TAlign::alClient);
  StyleMemo->SetBorderStyle(TMemoBorderStyle::mbsSingle);
  StyleMemo->SetParser(1, CSSParser);
  StyleMemo->SetActiveParser(1);
  StyleMemo->SetAllowRuleCollapse(false);
  StyleMemo->AllowPropertyHelp = false;
  StyleMemo->AutoReplaceEnabled = false;
  StyleMemo->Document().UndoLog().Limit = 0x40000;
  StyleMemo->SetPopupMenu(mnuPopupEdit);
  editLoop_->ConnectEditor();
  commands_->BindEditor();
  ApplyEditorSettings();
  StyleMemo->SetVisible(true);
}

void TfMVLiteMain::ApplyEditorSettings() {
  if (!StyleMemo) return;
  TSM_Settings& s = StyleMemo->Settings();
  if (s.FontName != GetSetting(sidFontName).AsString()) s.FontName = GetSetting(sidFontName).AsString();
  if (s.FontSize != GetSetting(sidFontSize).AsInt()) s.FontSize = GetSetting(sidFontSize).AsInt();
  if (s.CharSet != GetSetting(sidFontCharSet).AsInt()) s.CharSet = static_cast<uint8_t>(GetSetting(sidFontCharSet).AsInt());
  auto rgb = [](int color) {
    return static_cast<int32_t>(ColorToRGB(static_cast<TColor>(color)));
  };
  s.SelBackColor = rgb(GetSetting(sidHighlightColor).AsInt());
  s.SelTextColor = rgb(GetSetting(sidHighlightTextColor).AsInt());
  TSM_Style text = s.GetStyle(0);
  text.Foreground = rgb(GetSetting(sidForeColor).AsInt());
  text.Background = rgb(GetSetting(sidBackColor).AsInt());
  s.SetStyle(0, text);
  s.BackColor = text.Background;

  uint32_t options = smoSyntaxColouring | smoDoubleClickWord | smoKeepColumn | smoDragSelection | smoAcceptFiles;
  auto member = [&options](int id, uint32_t flag) {
    if (GetSetting(id).AsBool())
      options |= flag;
    else
      options &= ~flag;
  };
  member(sidAutoIndent, smoAutoIndent);
  member(sidUseTabs, smoTabCharacters);
  member(sidCursorAfterEOL, smoVirtualSpace);
  member(sidShowHidden, smoSpecialChars);
  member(sidShowGutter, smoShowGutter);
  member(sidWordWrap, smoWordWrap);
  s.Options = options;
  StyleMemo->LineNumbers = GetSetting(sidLineNumbers).AsBool();
  // The wheel scrolls the editor unless the user (or a wheel driver of its own) says otherwise.
  StyleMemo->IgnoreWheelEvents = GetSetting(sidIgnoreWheelEvents).AsBool();
  StyleMemo->AllowPropertyHelp = true;
  if (EditMode() != emInline) {
    StyleMemo->SetAllowRuleCollapse(GetSetting(sidEnableRuleCollapsing).AsBool());
    s.GutterWidth = 36;
  }
  StyleMemo->SetRuleMarkColor(static_cast<TColor>(GetSetting(sidRuleMarkColor).AsInt()));
  StyleMemo->AutoCompleteBraces = GetSetting(sidAutoCompleteBraces).AsBool();
  s.DefaultTabStop = std::max(1, GetSetting(sidTabWidth).AsInt());
  s.BlockIndent = (options & smoTabCharacters) ? 1 : s.DefaultTabStop;
  // The gutter's line numbers: grey Arial, 8 points.
  TSM_Font gutter = s.SecondFont();
  gutter.Name = "Arial";
  gutter.Size = 8;
  gutter.Color = 0x808080;
  s.SetSecondFont(gutter);
  StyleMemo->Perform(SM_SETTINGSCHANGED, 0, 0);
  StyleMemo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(options));
}

void TfMVLiteMain::LoadStyleDefinition(const std::string& FileName) {
  std::string name = FileName;
  if (!FileExists(name)) {
    name = StyleDefinitionFileName("CSS Level 1");
    SetSetting(sidStyleDefFile, name);
  }
  TCursor old = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  bool loaded = false;
  try {
    loaded = kqStyleDefinition->LoadFromFile(name);
  } catch (const std::exception&) {
    loaded = false;
  }
  Screen->SetCursor(old);
  if (!loaded) return;
  if (initialized_) {
    SetSetting(sidStyleDefFile, name);
    kqStyleInspector->ClearValues();
    kqStyleInspector->SetStyleDefinition(kqStyleDefinition);
  }
  if (StyleMemo) StyleMemo->SetStyleDefinition(kqStyleDefinition);
  if (StyleInsight) StyleInsight->SetStyleDefinition(kqStyleDefinition);
  kqStyleDefCombo->SelectDefinition(name);
  if (initialized_) {
    LoadRuleAtCaret();
    FocusEditor();
  }
}

void TfMVLiteMain::FocusEditor() {
  if (!initialized_ || !Visible() || !StyleMemo) return;
  if (StyleMemo->CanFocus()) StyleMemo->SetFocus();
}

void TfMVLiteMain::SetStatusText(const std::string& Text, int Seconds) {
  tmrStatus->SetEnabled(false);
  staMain->Panels().Items(0)->SetText(Text);
  staMain->Update();
  if (Seconds > 0) {
    tmrStatus->SetInterval(static_cast<unsigned>(Seconds) * 1000u);
    tmrStatus->SetEnabled(true);
  }
}

const std::string& TfMVLiteMain::StatusText() const { return staMain->Panels().Items(0)->Text(); }

void TfMVLiteMain::StatusTimer(TObject*) { SetStatusText("", 0); }

void TfMVLiteMain::OpenCommandLineFile() { OpenCommandLineFile(args_); }

void TfMVLiteMain::OpenCommandLineFile(const std::vector<std::string>& args) {
  std::string name = CommandLineFileName(args);
  if (name.empty()) return;
  // A file that is not there is said so: a user who named it wants to know why nothing opened.
  if (!FileExists(name)) {
    MsgBox(FmtLoadStr(kCannotOpenFile, {name}), Application->Title(), mb::OK | mb::IconError);
    return;
  }
  OpenDocument(LongPathName(name));
}

void TfMVLiteMain::NudgeHostWindow() {
  const std::string& host = HostName();
  if (!OwnerWindow() || host.empty() || SameText(host, "wexlen") || SameText(host, "zdstudio"))
    RefreshHostWindows();
  else if (IsWindow(OwnerWindow()))
    UpdateWindow(OwnerWindow());
}

void TfMVLiteMain::InspectorCallback() {
  if (inspectorCalledBack_) return;
  inspectorCalledBack_ = true;
  if (EditMode() == emInline || EditMode() == emBlock) NudgeHostWindow();
}

int TfMVLiteMain::HelpContentsTopic() const {
  return (EditMode() == emInline || EditMode() == emBlock) && HostEditorRunning() ? 135 : 300;
}

void TfMVLiteMain::ShowHelpContents() { commands_->ShowTopic(HelpContentsTopic(), "DefaultWin"); }

void TfMVLiteMain::BarHelpRequested(int Topic) {
  // F1 in an open menu is answered on its press (the menus' keyboard hook takes the press, and the
  // key state is not yet that of the press there); the release that follows must not open the
  // contents over the entry's page.
  helpKeyAnswered_ = true;
  commands_->ShowTopic(Topic, "DefaultWin");
}

void TfMVLiteMain::AppMessageHook(MSG& Msg, bool& Handled) {
  const bool helpKey = Msg.wParam == VK_F1 || Msg.wParam == VK_HELP;
  // Any other press seen here (a key, a button; not the help key's own repeat) comes after that
  // release would have: a request that came without the key never eats a later F1.
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!helpKey || (Msg.lParam & (1 << 30)) == 0) helpKeyAnswered_ = false;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: helpKeyAnswered_ = false; break;
    default: break;
  }
  if (Msg.message != WM_KEYUP || !helpKey) return;
  if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT)) return;
  Handled = true;
  Msg.wParam = VK_F1;
  if (std::exchange(helpKeyAnswered_, false)) return;
  ShowHelpContents();
}

void TfMVLiteMain::AppActivate(TObject*) {
  if (EditMode() == emInline || EditMode() == emBlock) NudgeHostWindow();
}

void TfMVLiteMain::FormActivate(TObject*) {
  if (EditMode() == emInline || EditMode() == emBlock) NudgeHostWindow();
}

void TfMVLiteMain::FormDeactivate(TObject*) {
  if (EditMode() == emInline || EditMode() == emBlock) NudgeHostWindow();
}

void TfMVLiteMain::WndProc(TMessage& message) {
  TForm::WndProc(message);
  if (message.Msg == WM_SIZE && message.WParam != SIZE_MINIMIZED) {
    if (message.WParam == SIZE_RESTORED && panesPlaced_) {
      normalClientWidth_ = ClientWidth();
      normalClientHeight_ = ClientHeight();
    }
    FitPanesToWindow();
  }
  if (message.Msg == WM_EXITSIZEMOVE && (EditMode() == emInline || EditMode() == emBlock)) NudgeHostWindow();
}

void TfMVLiteMain::FormShow(TObject*) { FocusEditor(); }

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
  if (StyleMemo) StyleMemo->SetText(text);
}

// ---- Close and destruction -----------------------------------------------------------------------------

void TfMVLiteMain::FormClose(TObject*, TCloseAction&) { hostCall_.SetRunning(false); }

void TfMVLiteMain::FormCloseQuery(TObject*, bool& CanClose) {
  if (kqAlignInspector->Floating()) kqAlignInspector->DockInto(*kqDockRight);
  if (HasActiveComObjects()) {
    CanClose = false;
    if (EditMode() == emFile) {
      if (!QuerySaveChanges()) return;
      // The user answered the save question and asked the window to go: it goes out of sight
      // (the program itself ends when the hosts let go), and a declined save is not asked again
      // then.
      if (StyleMemo && StyleMemo->Modified()) StyleMemo->Document().UndoLog().MarkSaved();
      Hide();
    } else if (!DoneChosen()) {
      hostCall_.MarkCancelled();
    }
    if (!DoneChosen() && TellVersion4Host("StyleEditCancelled")) Application->ProcessMessages();
    hostCall_.SetRunning(false);
    return;
  }
  if (EditMode() == emFile) CanClose = QuerySaveChanges();
  hostCall_.SetRunning(CanClose);
}

void TfMVLiteMain::FormDestroy() {
  if (destroying_) return;
  destroying_ = true;
  TkqWebBrowser::NoticeHandler = nullptr;
  // A start that stopped before it was done (no style definitions, no browser on the first run) has
  // a half-built layout, and a host's session has the layout of its edits (hidden panes, a window
  // never maximized): the user's saved one stays as it was.
  if (initialized_ && !hostSession_) {
    SaveFormPlacement(Handle(), WindowPosKey());
    SaveInspectorLayout();
    SavePreviewLayout();
  }
  kqBrowsePreview->SetBrowserType(kwbNone);
  kqStyleInspector->FreeRulePreview();
  Application->OnMessage = nullptr;
  Application->OnActivate = nullptr;
  SetBarHelpHandler(nullptr);
  if (StyleInsight) {
    StyleInsight->Hide();
    if (StyleMemo) StyleMemo->SetInsight(nullptr);
    delete StyleInsight;
    StyleInsight = nullptr;
  }
  if (StyleMemo) {
    delete StyleMemo;
    StyleMemo = nullptr;
  }
}
