#include "app/window/MainForm.h"

#include <algorithm>
#include <utility>

#include "app/window/AboutDlgs.h"
#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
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
std::function<void(int, const std::string&)> TfMVLiteMain::OpenHelpTopic;

namespace {
// How long a notice stays on the status bar.
constexpr int kNoticeSeconds = 20;
constexpr int kNoDefinitions = 62201;
constexpr int kNoInternetExplorer = 62202;
constexpr int kTitleLite = 62203;
constexpr int kCaptionLite = 62204;
constexpr int kTitleFull = 62205;
constexpr int kCaptionFull = 62206;
constexpr int kCannotOpenFile = 62207;

// Help topics of the commands that have a page of their own; F1 on any other entry opens the contents.
enum : int {
  kTopicDocuments = 101,
  kTopicNewSelector = 102,
  kTopicStyleInspector = 113,
  kTopicStyleInsight = 114,
  kTopicPreview = 117,
  kTopicHostEditors = 142,
  kTopicFullEdition = 301,
};

// The window's placement, beside the settings.
std::string WindowPosKey() { return SettingsBaseKey() + "\\WindowPos"; }

// Images of the action strip, in the order of the bitmap.
enum : int {
  imgNew, imgOpen, imgSave, imgDone, imgCancel, imgNewSelector, imgWordWrap, imgInspector, imgPreview,
  imgOrder, imgHelp, imgCut, imgCopy, imgPaste, imgUndo, imgRedo, imgCategorize, imgRulePreview
};

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

TfMVLiteMain::TfMVLiteMain(TComponent* owner, std::vector<std::string> args)
    : TForm(owner), args_(std::move(args)), editLoop_(std::make_unique<TEditLoop>(*this)) {
  SetName("fMVLiteMain");
  BuildComponents();
  SetAutomationTarget(this);
  FormCreate();
}

TfMVLiteMain::~TfMVLiteMain() {
  // A host's call from here on would meet a window that is being taken apart.
  if (AutomationTarget() == this) SetAutomationTarget(nullptr);
  FormDestroy();
}

TAction* TfMVLiteMain::NewAction(const std::string& name, const std::string& caption, TShortCut shortCut,
                                 int imageIndex, TNotifyEvent onExecute) {
  auto* a = new TAction(this);
  a->SetName(name);
  a->SetCaption(caption);
  a->SetShortCut(shortCut);
  a->SetImageIndex(imageIndex);
  a->SetActionList(aclMain);
  a->OnExecute = std::move(onExecute);
  return a;
}

void TfMVLiteMain::BuildActions() {
  aclMain = new TActionList(this);
  aclMain->SetName("aclMain");
  aclMain->SetImages(imlAction);
  actDone = NewAction("actDone", "Done", scCtrl | 'D', imgDone, nullptr);
  actDone->SetHint("Return to editor");
  actCancel = NewAction("actCancel", "Cancel", scNone, imgCancel, nullptr);
  actFileNew = NewAction("actFileNew", "&New", scCtrl | 'N', imgNew, [this](TObject*) { NewDocument(); });
  actFileOpen = NewAction("actFileOpen", "&Open", scCtrl | 'O', imgOpen, [this](TObject*) { OpenDocument(""); });
  actFileClose = NewAction("actFileClose", "&Close", scNone, -1, [this](TObject*) { CloseDocument(); });
  actFileSave = NewAction("actFileSave", "&Save", scCtrl | 'S', imgSave, [this](TObject*) { SaveCommand(); });
  actFileSaveAs = NewAction("actFileSaveAs", "Save &As", scShift | scCtrl | 'S', -1,
                            [this](TObject*) { SaveDocumentAs(""); });
  actFileExit = NewAction("actFileExit", "E&xit", scAlt | 'X', -1, [this](TObject*) { Close(); });
  actEditUndo = NewAction("actEditUndo", "&Undo", scCtrl | 'Z', imgUndo, [this](TObject*) { UndoRedoCommand(false); });
  actEditRedo = NewAction("actEditRedo", "&Redo", scShift | scCtrl | 'Z', imgRedo,
                          [this](TObject*) { UndoRedoCommand(true); });
  // The editor's own keys cut, copy and paste; the actions serve the menus.
  actEditCut = NewAction("actEditCut", "Cu&t", scNone, imgCut, [this](TObject*) {
    if (StyleMemo) StyleMemo->CutToClipboard();
    UpdateEditActions();
  });
  actEditCopy = NewAction("actEditCopy", "&Copy", scNone, imgCopy, [this](TObject*) {
    if (StyleMemo) StyleMemo->CopyToClipboard();
    UpdateEditActions();
  });
  actEditPaste = NewAction("actEditPaste", "&Paste", scNone, imgPaste, [this](TObject*) {
    if (StyleMemo) StyleMemo->PasteFromClipboard();
    UpdateEditActions();
  });
  actEditSelectAll = NewAction("actEditSelectAll", "Se&lect All", scCtrl | 'A', -1, [this](TObject*) {
    if (StyleMemo) StyleMemo->SetSelection(0, StyleMemo->Model().TextLength());
    UpdateEditActions();
  });
  actEditNewSelector = NewAction("actEditNewSelector", "New &Selector", scNone, imgNewSelector,
                                 [this](TObject*) { NewSelector(""); });
  actViewPreview = NewAction("actViewPreview", "&Preview", VK_F12, imgPreview,
                             [this](TObject*) { SetPreviewPaneVisible(!PreviewPaneVisible()); });
  actViewInspector = NewAction("actViewInspector", "Style &Inspector", VK_F9, imgInspector,
                               [this](TObject*) { SetInspectorVisible(!InspectorVisible()); });
  actViewInsight = NewAction("actViewInsight", "Show I&nsight", scCtrl | VK_SPACE, -1, [](TObject*) {
    if (StyleMemo) StyleMemo->ShowInsight();
  });
  actViewToggleFocus = NewAction("actViewToggleFocus", "&Toggle Editor/Inspector &Focus", VK_F4, -1,
                                 [this](TObject*) { ToggleFocusCommand(); });
  actOptionsWordWrap = NewAction("actOptionsWordWrap", "&Word wrap", scNone, imgWordWrap,
                                 [this](TObject*) { WordWrapCommand(); });
  actOptions = NewAction("actOptions", "&Options", VK_F8, -1, [this](TObject*) { OptionsCommand(); });
  actHelpContents = NewAction("actHelpContents", "&Contents", scNone, imgHelp, [this](TObject*) { ShowHelpContents(); });
  actHelpHome = NewAction("actHelpHome", "&Marvane Online", scNone, -1, [this](TObject*) { OpenWebLink(wlHome); });
  actHelpOrder = NewAction("actHelpOrder", "&Order", scNone, imgOrder, [this](TObject*) { OpenWebLink(wlOrder); });
  actHelpMarvaneNews = NewAction("actHelpMarvaneNews", "Marvane &News Online", scNone, -1,
                                 [this](TObject*) { OpenNewsPage(); });
  actHelpMarvaneNews->SetHint("Check Online for New Version of Marvane Lite");
  actHelpAbout = NewAction("actHelpAbout", "&About", scNone, -1, [this](TObject*) {
    TfAboutDlg dlg(this);
    dlg.ShowModal();
  });
  actOptionsExpandAll = NewAction("actOptionsExpandAll", "&Expand All Rules", scNone, -1,
                                  [this](TObject*) { FoldRulesCommand(true); });
  actOptionsCollapseAll = NewAction("actOptionsCollapseAll", "Collapse All Rules", scNone, -1,
                                    [this](TObject*) { FoldRulesCommand(false); });
  actToolsRuleFormatMultiple = NewAction("actToolsRuleFormatMultiple", "Format rule as &multiple lines", scNone, -1,
                                         [this](TObject*) { FormatRuleCommand(2); });
  actToolsRuleFormatSingle = NewAction("actToolsRuleFormatSingle", "Format rule as &single line", scNone, -1,
                                       [this](TObject*) { FormatRuleCommand(1); });

  // The bar items take their help topics from the actions.
  const std::pair<TAction*, int> topics[] = {
      {actFileNew, kTopicDocuments},          {actFileOpen, kTopicDocuments},
      {actFileClose, kTopicDocuments},        {actFileSave, kTopicDocuments},
      {actFileSaveAs, kTopicDocuments},       {actEditNewSelector, kTopicNewSelector},
      {actViewInspector, kTopicStyleInspector}, {actViewToggleFocus, kTopicStyleInspector},
      {actViewInsight, kTopicStyleInsight},   {actViewPreview, kTopicPreview},
      {actDone, kTopicHostEditors},           {actCancel, kTopicHostEditors},
      {actHelpOrder, kTopicFullEdition},
  };
  for (const auto& [action, topic] : topics) action->HelpContext = topic;
}

void TfMVLiteMain::BuildBars() {
  gxBarManager = new TgxBarManager(this);
  gxBarManager->SetName("gxBarManager");
  gxBarManager->Images = imlAction;
  gxBarManager->CanCustomize = false;
  // A bar stays where it stands, and the toolbars popup lists no bars.
  gxBarManager->OnDocking = [](TgxBar*, TgxBarDockingStyle, TComponent*, bool& canDock) { canDock = false; };
  gxBarManager->OnShowToolbarsPopup = [](TgxCustomBarManager*, TgxBarItemLinks* links) {
    if (links) links->Clear();
  };

  auto button = [this](TAction* action, TgxBarPaintStyle style = TgxBarPaintStyle::psStandard) {
    auto* b = new TgxBarButton(this);
    b->SetBarManager(gxBarManager);
    b->SetAction(action);
    b->SetPaintStyle(style);
    return b;
  };
  auto sub = [this](const std::string& caption) {
    auto* s = new TgxBarSubItem(this);
    s->SetBarManager(gxBarManager);
    s->SetCaption(caption);
    return s;
  };
  auto add = [](TgxBarItemLinks& links, TgxBarItem* item, bool beginGroup = false) {
    links.AddItem(item)->SetBeginGroup(beginGroup);
  };

  TgxBarButton* bNew = button(actFileNew);
  TgxBarButton* bOpen = button(actFileOpen);
  TgxBarButton* bSave = button(actFileSave);
  TgxBarButton* bNewSelector = button(actEditNewSelector);
  TgxBarButton* bWordWrap = button(actOptionsWordWrap);
  bWordWrap->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bInspector = button(actViewInspector);
  bInspector->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bPreview = button(actViewPreview);
  bPreview->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bHelp = button(actHelpContents);
  TgxBarButton* bOrder = button(actHelpOrder);

  TgxBarSubItem* file = sub("&File");
  add(file->ItemLinks(), bNew);
  add(file->ItemLinks(), bOpen);
  add(file->ItemLinks(), button(actFileClose), true);
  add(file->ItemLinks(), bSave, true);
  add(file->ItemLinks(), button(actFileSaveAs));
  add(file->ItemLinks(), button(actFileExit), true);
  TgxBarSubItem* edit = sub("&Edit");
  add(edit->ItemLinks(), button(actEditUndo));
  add(edit->ItemLinks(), button(actEditRedo));
  TgxBarButton* bCut = button(actEditCut);
  TgxBarButton* bCopy = button(actEditCopy);
  TgxBarButton* bPaste = button(actEditPaste);
  TgxBarButton* bSelectAll = button(actEditSelectAll);
  add(edit->ItemLinks(), bCut, true);
  add(edit->ItemLinks(), bCopy);
  add(edit->ItemLinks(), bPaste);
  add(edit->ItemLinks(), bSelectAll, true);
  add(edit->ItemLinks(), bNewSelector, true);
  TgxBarSubItem* view = sub("&View");
  add(view->ItemLinks(), bPreview);
  add(view->ItemLinks(), bInspector);
  add(view->ItemLinks(), button(actViewToggleFocus), true);
  TgxBarSubItem* options = sub("&Options");
  add(options->ItemLinks(), bWordWrap);
  TgxBarButton* bOptions = button(actOptions);
  bOptions->SetCaption("&Options...");
  add(options->ItemLinks(), bOptions, true);
  TgxBarSubItem* help = sub("&Help");
  add(help->ItemLinks(), bHelp);
  add(help->ItemLinks(), button(actHelpHome), true);
  add(help->ItemLinks(), bOrder);
  add(help->ItemLinks(), button(actHelpMarvaneNews));
  add(help->ItemLinks(), button(actHelpAbout), true);

  barMainMenu = gxBarManager->Bars().Add();
  barMainMenu->SetName("barMainMenu");
  barMainMenu->SetCaption("Main Menu");
  barMainMenu->SetIsMainMenu(true);
  barMainMenu->SetDockingStyle(dsTop);
  barMainMenu->SetRow(0);
  barMainMenu->AllowCustomizing = false;
  barMainMenu->SetAllowQuickCustomizing(false);
  barMainMenu->SetAllowClose(false);
  barMainMenu->NotDocking = dsLeft | dsRight;
  for (TgxBarSubItem* s : {file, edit, view, options, help}) add(barMainMenu->ItemLinks(), s);

  barToolbar = gxBarManager->Bars().Add();
  barToolbar->SetName("barToolbar");
  barToolbar->SetCaption("Toolbar");
  barToolbar->SetDockingStyle(dsTop);
  barToolbar->SetRow(1);
  barToolbar->AllowCustomizing = false;
  barToolbar->SetAllowQuickCustomizing(false);
  barToolbar->SetAllowClose(false);
  barToolbar->NotDocking = dsLeft | dsRight;
  add(barToolbar->ItemLinks(), bNew);
  add(barToolbar->ItemLinks(), bOpen);
  add(barToolbar->ItemLinks(), bSave, true);
  add(barToolbar->ItemLinks(), button(actDone, TgxBarPaintStyle::psCaptionGlyph), true);
  add(barToolbar->ItemLinks(), button(actCancel, TgxBarPaintStyle::psCaptionGlyph), true);
  add(barToolbar->ItemLinks(), bNewSelector, true);
  add(barToolbar->ItemLinks(), bWordWrap, true);
  add(barToolbar->ItemLinks(), bInspector, true);
  add(barToolbar->ItemLinks(), bPreview);
  add(barToolbar->ItemLinks(), bOrder, true);
  add(barToolbar->ItemLinks(), bHelp, true);
  barToolbar->SetVisible(true);

  // The editor's popup menu.
  mnuPopupEdit = new TgxBarPopupMenu(this);
  mnuPopupEdit->SetName("mnuPopupEdit");
  mnuPopupEdit->SetBarManager(gxBarManager);
  add(mnuPopupEdit->ItemLinks(), bCut);
  add(mnuPopupEdit->ItemLinks(), bCopy);
  add(mnuPopupEdit->ItemLinks(), bPaste);
  add(mnuPopupEdit->ItemLinks(), bSelectAll, true);
  add(mnuPopupEdit->ItemLinks(), button(actOptionsExpandAll), true);
  add(mnuPopupEdit->ItemLinks(), button(actOptionsCollapseAll));
  add(mnuPopupEdit->ItemLinks(), button(actToolsRuleFormatMultiple), true);
  add(mnuPopupEdit->ItemLinks(), button(actToolsRuleFormatSingle));
}

void TfMVLiteMain::BuildComponents() {
  SetCaption(LoadResString(kCaptionLite));
  SetBounds(40, 30, 860, 620);
  SetColor(clBtnFace);
  KeyPreview = true;

  imlAction = new TImageList(this);
  imlAction->SetName("imlAction");
  BuildActions();
  BuildBars();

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
  hostRepaintDone_ = false;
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
    if (editMode_ == emFile) OpenCommandLineFile();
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
  if (editMode_ == emInline) return;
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
  if (editMode_ == emInline) v = false;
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
  BindEditorCommands();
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
  if (editMode_ != emInline) {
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

void TfMVLiteMain::UpdateCaption() {
  std::string caption, title;
  if (editMode_ == emInline || editMode_ == emBlock) {
    bool full = FullEditionInstalled();
    caption = LoadResString(full ? kCaptionFull : kCaptionLite);
    title = LoadResString(full ? kTitleFull : kTitleLite);
  } else {
    caption = LoadResString(kCaptionLite);
    title = LoadResString(kTitleLite);
    if (!fileName_.empty()) {
      caption += " [" + fileName_ + "]";
      title = ExtractNameAfterSlash(fileName_) + " - " + LoadResString(kTitleLite);
    }
  }
  if (Caption() != caption) SetCaption(caption);
  if (Application->Title() != title) Application->SetTitle(title);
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
  if (editMode_ == emInline || editMode_ == emBlock) NudgeHostWindow();
}

int TfMVLiteMain::HelpContentsTopic() const {
  return (editMode_ == emInline || editMode_ == emBlock) && HostEditorRunning() ? 135 : 300;
}

void TfMVLiteMain::ShowHelpContents() { ShowTopic(HelpContentsTopic(), "DefaultWin"); }

void TfMVLiteMain::BarHelpRequested(int Topic) {
  // F1 in an open menu is answered on its press (the menus' keyboard hook takes the press, and the
  // key state is not yet that of the press there); the release that follows must not open the
  // contents over the entry's page.
  helpKeyAnswered_ = true;
  ShowTopic(Topic, "DefaultWin");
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
  if (editMode_ == emInline || editMode_ == emBlock) NudgeHostWindow();
}

void TfMVLiteMain::FormActivate(TObject*) {
  if (editMode_ == emInline || editMode_ == emBlock) NudgeHostWindow();
}

void TfMVLiteMain::FormDeactivate(TObject*) {
  if (editMode_ == emInline || editMode_ == emBlock) NudgeHostWindow();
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
  if (message.Msg == WM_EXITSIZEMOVE && (editMode_ == emInline || editMode_ == emBlock)) NudgeHostWindow();
}

void TfMVLiteMain::FormShow(TObject*) { FocusEditor(); }

void TfMVLiteMain::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.WinClassName = kMainWindowClass;
}

// ---- The automation target ---------------------------------------------------------------------------

void TfMVLiteMain::BringToFront() {
  // Started by COM the window is still hidden: brought to the front, it shows.
  if (!Visible()) Show();
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
  TForm::BringToFront();
}

std::string TfMVLiteMain::NotReadyReason() {
  return startupFailure_.empty() ? TMVLiteAutomationTarget::NotReadyReason() : startupFailure_;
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
    if (editMode_ == emFile) {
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
  if (editMode_ == emFile) CanClose = QuerySaveChanges();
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
