// The main window's commands: the actions of the menus, the toolbar and the editor's popup menu with
// their handlers and help topics, the enabling of the edit actions, focus, word wrap, options, the
// commands on the editor's text, help and the maker's web pages.
#include "app/window/MainCommands.h"

#include <windows.h>
#include <richedit.h>

#include <utility>

#include "app/preview/CssWebBrowser.h"
#include "app/window/AboutDlgs.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/window/OptionsLite.h"
#include "app/inspector/StyleInspector.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/Settings.h"
#include "core/SysHelpers.h"
#include "core/WebLinks.h"
#include "editor/CssHelp.h"
#include "editor/HelpTopics.h"
#include "editor/SourceMemo.h"
#include "editor/StyleMemo.h"
#include "editor/UndoStack.h"

namespace {
// The help topic of a property the reference does not know.
constexpr int kPropertyHelpFallbackTopic = 2;
constexpr int kDocumentSaved = 62304;
// Undo groups of the style-sheet editor that add or reshape whole rules.
constexpr int32_t kGroupNewRule = 137, kGroupReformatRule = 138;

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

// The text box with the focus (an inspector cell, docked or floating; not the editor); none otherwise.
HWND FocusedTextBox() {
  HWND focus = GetFocus();
  if (!focus) return nullptr;
  if (StyleMemo && StyleMemo->HandleAllocated() && focus == StyleMemo->Handle()) return nullptr;
  return (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0 ? focus : nullptr;
}

// The focused text box while it has typing of its own to undo; none otherwise.
HWND UndoableTextBox() {
  HWND box = FocusedTextBox();
  return box && SendMessageA(box, EM_CANUNDO, 0, 0) != 0 ? box : nullptr;
}

// What Redo does with a text box focused: put back the typing its undo took back, or nothing while it
// holds typing not yet taken (the newest change is that typing, which has nothing to redo: the sheet's
// redo would load the inspector again and drop it); otherwise the sheet's.
enum class TBoxRedo { Sheet, Box, Nothing };
TBoxRedo RedoOfTextBox(HWND box) {
  if (!box) return TBoxRedo::Sheet;
  if (SendMessageA(box, EM_CANREDO, 0, 0) != 0) return TBoxRedo::Box;
  return SendMessageA(box, EM_CANUNDO, 0, 0) != 0 ? TBoxRedo::Nothing : TBoxRedo::Sheet;
}

}  // namespace


// ---- The actions ----------------------------------------------------------------------------------------

void TMainCommands::BuildActions() {
  TfMVLiteMain& f = form_;
  auto NewAction = [&f](const std::string& name, const std::string& caption, TShortCut shortCut, int imageIndex,
                        TNotifyEvent onExecute) {
    auto* a = new TAction(&f);
    a->SetName(name);
    a->SetCaption(caption);
    a->SetShortCut(shortCut);
    a->SetImageIndex(imageIndex);
    a->SetActionList(f.aclMain);
    a->OnExecute = std::move(onExecute);
    return a;
  };
  f.aclMain = new TActionList(&f);
  f.aclMain->SetName("aclMain");
  f.aclMain->SetImages(f.imlAction);
  f.actDone = NewAction("actDone", "Done", scCtrl | 'D', imgDone, nullptr);
  f.actDone->SetHint("Return to editor");
  f.actCancel = NewAction("actCancel", "Cancel", scNone, imgCancel, nullptr);
  f.actFileNew = NewAction("actFileNew", "&New", scCtrl | 'N', imgNew, [&f](TObject*) { f.NewDocument(); });
  f.actFileOpen = NewAction("actFileOpen", "&Open", scCtrl | 'O', imgOpen, [&f](TObject*) { f.OpenDocument(""); });
  f.actFileClose = NewAction("actFileClose", "&Close", scNone, -1, [&f](TObject*) { f.CloseDocument(); });
  f.actFileSave = NewAction("actFileSave", "&Save", scCtrl | 'S', imgSave, [this](TObject*) { SaveCommand(); });
  f.actFileSaveAs = NewAction("actFileSaveAs", "Save &As", scShift | scCtrl | 'S', -1,
                            [&f](TObject*) { f.SaveDocumentAs(""); });
  f.actFileExit = NewAction("actFileExit", "E&xit", scAlt | 'X', -1, [&f](TObject*) { f.Close(); });
  f.actEditUndo = NewAction("actEditUndo", "&Undo", scCtrl | 'Z', imgUndo, [this](TObject*) { UndoRedoCommand(false); });
  f.actEditRedo = NewAction("actEditRedo", "&Redo", scShift | scCtrl | 'Z', imgRedo,
                          [this](TObject*) { UndoRedoCommand(true); });
  // The editor's own keys cut, copy and paste; the actions serve the menus.
  f.actEditCut = NewAction("actEditCut", "Cu&t", scNone, imgCut, [this](TObject*) {
    if (StyleMemo) StyleMemo->CutToClipboard();
    UpdateEditActions();
  });
  f.actEditCopy = NewAction("actEditCopy", "&Copy", scNone, imgCopy, [this](TObject*) {
    if (StyleMemo) StyleMemo->CopyToClipboard();
    UpdateEditActions();
  });
  f.actEditPaste = NewAction("actEditPaste", "&Paste", scNone, imgPaste, [this](TObject*) {
    if (StyleMemo) StyleMemo->PasteFromClipboard();
    UpdateEditActions();
  });
  // Their state is the editor's (a selection, something to undo, text on the clipboard), set by
  // UpdateEditActions whenever the editor reports a change: the idle update of the action list, which
  // enables every action with a handler and no update event, must leave it as it is.
  for (TAction* a : {f.actEditUndo, f.actEditRedo, f.actEditCut, f.actEditCopy, f.actEditPaste})
    a->DisableIfNoHandler = false;
  f.actEditSelectAll = NewAction("actEditSelectAll", "Se&lect All", scCtrl | 'A', -1, [this](TObject*) {
    if (StyleMemo) StyleMemo->SetSelection(0, StyleMemo->Model().TextLength());
    UpdateEditActions();
  });
  f.actEditNewSelector = NewAction("actEditNewSelector", "New &Selector", scNone, imgNewSelector,
                                 [&f](TObject*) { f.NewSelector(""); });
  f.actViewPreview = NewAction("actViewPreview", "&Preview", VK_F12, imgPreview,
                             [&f](TObject*) { f.SetPreviewPaneVisible(!f.PreviewPaneVisible()); });
  f.actViewInspector = NewAction("actViewInspector", "Style &Inspector", VK_F9, imgInspector,
                               [&f](TObject*) { f.SetInspectorVisible(!f.InspectorVisible()); });
  f.actViewInsight = NewAction("actViewInsight", "Show I&nsight", scCtrl | VK_SPACE, -1, [](TObject*) {
    if (StyleMemo) StyleMemo->ShowInsight();
  });
  f.actViewToggleFocus = NewAction("actViewToggleFocus", "&Toggle Editor/Inspector &Focus", VK_F4, -1,
                                 [this](TObject*) { ToggleFocusCommand(); });
  f.actOptionsWordWrap = NewAction("actOptionsWordWrap", "&Word wrap", scNone, imgWordWrap,
                                 [this](TObject*) { WordWrapCommand(); });
  f.actOptions = NewAction("actOptions", "&Options", VK_F8, -1, [this](TObject*) { OptionsCommand(); });
  f.actHelpContents = NewAction("actHelpContents", "&Contents", scNone, imgHelp, [&f](TObject*) { f.ShowHelpContents(); });
  f.actHelpHome = NewAction("actHelpHome", "&Marvane Online", scNone, -1, [this](TObject*) { OpenWebLink(wlHome); });
  f.actHelpOrder = NewAction("actHelpOrder", "&Order", scNone, imgOrder, [this](TObject*) { OpenWebLink(wlOrder); });
  f.actHelpMarvaneNews = NewAction("actHelpMarvaneNews", "Marvane &News Online", scNone, -1,
                                 [this](TObject*) { OpenNewsPage(); });
  f.actHelpMarvaneNews->SetHint("Check Online for New Version of Marvane Lite");
  f.actHelpAbout = NewAction("actHelpAbout", "&About", scNone, -1, [&f](TObject*) {
    TfAboutDlg dlg(&f);
    dlg.ShowModal();
  });
  f.actOptionsExpandAll = NewAction("actOptionsExpandAll", "&Expand All Rules", scNone, -1,
                                  [this](TObject*) { FoldRulesCommand(true); });
  f.actOptionsCollapseAll = NewAction("actOptionsCollapseAll", "Collapse All Rules", scNone, -1,
                                    [this](TObject*) { FoldRulesCommand(false); });
  f.actToolsRuleFormatMultiple = NewAction("actToolsRuleFormatMultiple", "Format rule as &multiple lines", scNone, -1,
                                         [this](TObject*) { FormatRuleCommand(2); });
  f.actToolsRuleFormatSingle = NewAction("actToolsRuleFormatSingle", "Format rule as &single line", scNone, -1,
                                       [this](TObject*) { FormatRuleCommand(1); });

  // The bar items take their help topics from the actions.
  const std::pair<TAction*, int> topics[] = {
      {f.actFileNew, kTopicDocuments},          {f.actFileOpen, kTopicDocuments},
      {f.actFileClose, kTopicDocuments},        {f.actFileSave, kTopicDocuments},
      {f.actFileSaveAs, kTopicDocuments},       {f.actEditNewSelector, kTopicNewSelector},
      {f.actViewInspector, kTopicStyleInspector}, {f.actViewToggleFocus, kTopicStyleInspector},
      {f.actViewInsight, kTopicStyleInsight},   {f.actViewPreview, kTopicPreview},
      {f.actDone, kTopicHostEditors},           {f.actCancel, kTopicHostEditors},
      {f.actHelpOrder, kTopicFullEdition},
  };
  for (const auto& [action, topic] : topics) action->HelpContext = topic;

  // The document's commands and the host's are enabled by the edit mode alone (SetEditMode), keys
  // and all: the idle update would enable them in every mode, and Ctrl+N, Ctrl+O, Ctrl+S or
  // Ctrl+Shift+S in a host's session would empty the host's text, replace it, write it over the
  // user's file, or mark it saved by a copy.
  for (TAction* a : {f.actFileNew, f.actFileOpen, f.actFileClose, f.actFileSave, f.actFileSaveAs, f.actFileExit,
                     f.actDone, f.actCancel})
    a->DisableIfNoHandler = false;
}

// ---- The menus, the toolbar and the popup menu -------------------------------------------------------

void TMainCommands::BuildBars() {
  TfMVLiteMain& f = form_;
  f.gxBarManager = new TgxBarManager(&f);
  f.gxBarManager->SetName("gxBarManager");
  f.gxBarManager->SetImages(f.imlAction);
  f.gxBarManager->CanCustomize = false;
  // A bar stays where it stands, and the toolbars popup lists no bars.
  f.gxBarManager->OnDocking = [](TgxBar*, TgxBarDockingStyle, TComponent*, bool& canDock) { canDock = false; };
  f.gxBarManager->OnShowToolbarsPopup = [](TgxCustomBarManager*, TgxBarItemLinks* links) {
    if (links) links->Clear();
  };

  // The commands sorted as the menus show them; the host's commands and the editor's own (its popup
  // menu and its keys) have one each.
  TgxBarManagerCategories& categories = f.gxBarManager->Categories();
  categories.Rename(0, "File");
  const int catFile = 0, catEdit = categories.Add("Edit"), catView = categories.Add("View"),
            catOptions = categories.Add("Options"), catHelp = categories.Add("Help"),
            catHost = categories.Add("Host editor"), catEditor = categories.Add("Editor");

  auto button = [&f](TAction* action, int category, TgxBarPaintStyle style = TgxBarPaintStyle::psStandard) {
    auto* b = new TgxBarButton(&f);
    b->SetBarManager(f.gxBarManager);
    b->SetAction(action);
    b->SetPaintStyle(style);
    b->SetCategory(category);
    return b;
  };
  auto sub = [&f](const std::string& caption, int category) {
    auto* s = new TgxBarSubItem(&f);
    s->SetBarManager(f.gxBarManager);
    s->SetCaption(caption);
    s->SetCategory(category);
    return s;
  };
  auto add = [](TgxBarItemLinks& links, TgxBarItem* item, bool beginGroup = false) {
    links.AddItem(item)->SetBeginGroup(beginGroup);
  };

  TgxBarButton* bNew = button(f.actFileNew, catFile);
  TgxBarButton* bOpen = button(f.actFileOpen, catFile);
  TgxBarButton* bSave = button(f.actFileSave, catFile);
  TgxBarButton* bNewSelector = button(f.actEditNewSelector, catEdit);
  TgxBarButton* bWordWrap = button(f.actOptionsWordWrap, catOptions);
  bWordWrap->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bInspector = button(f.actViewInspector, catView);
  bInspector->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bPreview = button(f.actViewPreview, catView);
  bPreview->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  TgxBarButton* bHelp = button(f.actHelpContents, catHelp);
  TgxBarButton* bOrder = button(f.actHelpOrder, catHelp);

  TgxBarSubItem* file = sub("&File", catFile);
  add(file->ItemLinks(), bNew);
  add(file->ItemLinks(), bOpen);
  add(file->ItemLinks(), button(f.actFileClose, catFile), true);
  add(file->ItemLinks(), bSave, true);
  add(file->ItemLinks(), button(f.actFileSaveAs, catFile));
  add(file->ItemLinks(), button(f.actFileExit, catFile), true);
  TgxBarSubItem* edit = sub("&Edit", catEdit);
  add(edit->ItemLinks(), button(f.actEditUndo, catEdit));
  add(edit->ItemLinks(), button(f.actEditRedo, catEdit));
  TgxBarButton* bCut = button(f.actEditCut, catEdit);
  TgxBarButton* bCopy = button(f.actEditCopy, catEdit);
  TgxBarButton* bPaste = button(f.actEditPaste, catEdit);
  TgxBarButton* bSelectAll = button(f.actEditSelectAll, catEdit);
  add(edit->ItemLinks(), bCut, true);
  add(edit->ItemLinks(), bCopy);
  add(edit->ItemLinks(), bPaste);
  add(edit->ItemLinks(), bSelectAll, true);
  add(edit->ItemLinks(), bNewSelector, true);
  // Typing in a text box (an inspector cell) changes no editor state: Undo's state is read as the
  // menu opens.
  edit->OnPopup = [this](TObject*) { UpdateEditActions(); };
  TgxBarSubItem* view = sub("&View", catView);
  add(view->ItemLinks(), bPreview);
  add(view->ItemLinks(), bInspector);
  add(view->ItemLinks(), button(f.actViewToggleFocus, catView), true);
  TgxBarSubItem* options = sub("&Options", catOptions);
  add(options->ItemLinks(), bWordWrap);
  TgxBarButton* bOptions = button(f.actOptions, catOptions);
  bOptions->SetCaption("&Options...");
  add(options->ItemLinks(), bOptions, true);
  TgxBarSubItem* help = sub("&Help", catHelp);
  add(help->ItemLinks(), bHelp);
  add(help->ItemLinks(), button(f.actHelpHome, catHelp), true);
  add(help->ItemLinks(), bOrder);
  add(help->ItemLinks(), button(f.actHelpMarvaneNews, catHelp));
  add(help->ItemLinks(), button(f.actHelpAbout, catHelp), true);

  // Both bars stay as designed: no customizing, no reset, no recent-items layout (which would move a
  // truncated toolbar's entries around), the toolbar alone on a row of its own below the menu bar.
  f.gxBarManager->AllowReset = false;
  auto designed = [](TgxBar* bar) {
    bar->SetDockingStyle(dsTop);
    bar->AllowCustomizing = false;
    bar->SetAllowQuickCustomizing(false);
    bar->AllowReset = false;
    bar->SetUseRecentItems(false);
    bar->SetAllowClose(false);
    bar->NotDocking = dsLeft | dsRight;
  };
  f.barMainMenu = f.gxBarManager->Bars().Add();
  f.barMainMenu->SetName("barMainMenu");
  f.barMainMenu->SetCaption("Main Menu");
  f.barMainMenu->SetIsMainMenu(true);
  f.barMainMenu->SetMultiLine(true);
  f.barMainMenu->SetRow(0);
  designed(f.barMainMenu);
  for (TgxBarSubItem* s : {file, edit, view, options, help}) add(f.barMainMenu->ItemLinks(), s);

  f.barToolbar = f.gxBarManager->Bars().Add();
  f.barToolbar->SetName("barToolbar");
  f.barToolbar->SetCaption("Toolbar");
  f.barToolbar->SetRow(1);
  f.barToolbar->OneOnRow = true;
  f.barToolbar->SetWholeRow(true);
  designed(f.barToolbar);
  add(f.barToolbar->ItemLinks(), bNew);
  add(f.barToolbar->ItemLinks(), bOpen);
  add(f.barToolbar->ItemLinks(), bSave, true);
  add(f.barToolbar->ItemLinks(), button(f.actDone, catHost, TgxBarPaintStyle::psCaptionGlyph), true);
  add(f.barToolbar->ItemLinks(), button(f.actCancel, catHost, TgxBarPaintStyle::psCaptionGlyph), true);
  add(f.barToolbar->ItemLinks(), bNewSelector, true);
  add(f.barToolbar->ItemLinks(), bWordWrap, true);
  add(f.barToolbar->ItemLinks(), bInspector, true);
  add(f.barToolbar->ItemLinks(), bPreview);
  add(f.barToolbar->ItemLinks(), bOrder, true);
  add(f.barToolbar->ItemLinks(), bHelp, true);
  f.barToolbar->SetVisible(true);

  // The editor's popup menu.
  f.mnuPopupEdit = new TgxBarPopupMenu(&f);
  f.mnuPopupEdit->SetName("mnuPopupEdit");
  f.mnuPopupEdit->SetBarManager(f.gxBarManager);
  add(f.mnuPopupEdit->ItemLinks(), bCut);
  add(f.mnuPopupEdit->ItemLinks(), bCopy);
  add(f.mnuPopupEdit->ItemLinks(), bPaste);
  add(f.mnuPopupEdit->ItemLinks(), bSelectAll, true);
  add(f.mnuPopupEdit->ItemLinks(), button(f.actOptionsExpandAll, catEditor), true);
  add(f.mnuPopupEdit->ItemLinks(), button(f.actOptionsCollapseAll, catEditor));
  add(f.mnuPopupEdit->ItemLinks(), button(f.actToolsRuleFormatMultiple, catEditor), true);
  add(f.mnuPopupEdit->ItemLinks(), button(f.actToolsRuleFormatSingle, catEditor));
}

void TMainCommands::BindEditor() {
  if (StyleMemo)
    StyleMemo->OnPropertyClick = [this](TObject*, const std::string& property) { ShowPropertyHelpTopic(property); };
  form_.mnuPopupEdit->OnPopup = [this](TObject*) { PopupEditOpening(); };
}

// ---- Enabling ---------------------------------------------------------------------------------------------

void TMainCommands::UpdateEditActions() {
  if (!form_.IsInitialized() || !StyleMemo) return;
  form_.actEditUndo->SetEnabled(UndoableTextBox() || StyleMemo->Perform(EM_CANUNDO, 0, 0) != 0);
  switch (RedoOfTextBox(FocusedTextBox())) {
    case TBoxRedo::Box: form_.actEditRedo->SetEnabled(true); break;
    case TBoxRedo::Nothing: form_.actEditRedo->SetEnabled(false); break;
    case TBoxRedo::Sheet: form_.actEditRedo->SetEnabled(StyleMemo->Perform(SM_CANREDO, 0, 0) != 0); break;
  }
  bool selection = StyleMemo->GetSelLength() > 0;
  form_.actEditCut->SetEnabled(selection);
  form_.actEditCopy->SetEnabled(selection);
  form_.actEditPaste->SetEnabled(ClipboardHasText());
}

bool TMainCommands::ClipboardHasText() {
  // Every key brings the actions up to date, but the clipboard changes only when the system says so
  // (WM_CLIPBOARDUPDATE to the window): asked at every key it cost a call into the system each.
  HWND window = form_.HandleAllocated() ? form_.Handle() : nullptr;
  if (window != clipboardWatcher_) {
    clipboardKnown_ = false;
    clipboardWatcher_ = window && AddClipboardFormatListener(window) ? window : nullptr;
  }
  if (!clipboardKnown_) {
    clipboardText_ = IsClipboardFormatAvailable(CF_TEXT) != 0;
    // Without a listener nothing would tell of a change: asked each time.
    clipboardKnown_ = clipboardWatcher_ != nullptr;
  }
  return clipboardText_;
}

void TMainCommands::ClipboardChanged() {
  clipboardKnown_ = false;
  UpdateEditActions();
}

void TMainCommands::PopupEditOpening() {
  UpdateEditActions();
  const bool formatting = form_.EditMode() != emInline;
  const bool inRule = formatting && form_.CaretInsideRule();
  for (TAction* a : {form_.actToolsRuleFormatMultiple, form_.actToolsRuleFormatSingle}) {
    a->SetVisible(formatting);
    a->SetEnabled(inRule);
  }
  // Folding works on the whole sheet, wherever the click was (a comment, below the text).
  const bool folding = formatting && RuleCollapsingOn();
  for (TAction* a : {form_.actOptionsExpandAll, form_.actOptionsCollapseAll}) {
    a->SetVisible(folding);
    a->SetEnabled(folding);
  }
}

// ---- The document -----------------------------------------------------------------------------------------

void TMainCommands::SaveCommand() {
  if (form_.SaveDocument()) form_.SetStatusText(LoadResString(kDocumentSaved), 3);
}

// ---- Undo, redo and rules ------------------------------------------------------------------------------

void TMainCommands::UndoRedoCommand(bool redo) {
  if (!StyleMemo) return;
  if (HWND box = UndoableTextBox(); box && !redo) {
    // Typing in a text box not yet taken (an inspector cell) is taken back first, as Ctrl+Z there
    // does; undoing the sheet would reload the inspector and drop it. Once: the next Undo is the
    // sheet's. (An inspector cell empties its undo itself and keeps the typing for Redo.)
    SendMessageA(box, WM_UNDO, 0, 0);
    if (SendMessageA(box, EM_CANUNDO, 0, 0) != 0) SendMessageA(box, EM_EMPTYUNDOBUFFER, 0, 0);
    UpdateEditActions();
    return;
  }
  if (redo) {
    if (HWND box = FocusedTextBox(); RedoOfTextBox(box) != TBoxRedo::Sheet) {
      if (RedoOfTextBox(box) == TBoxRedo::Box) SendMessageA(box, EM_REDO, 0, 0);
      UpdateEditActions();
      return;
    }
  }
  const bool can = StyleMemo->Perform(redo ? static_cast<UINT>(SM_CANREDO) : static_cast<UINT>(EM_CANUNDO), 0, 0) != 0;
  int32_t group = 0;
  if (can) {
    // The group the step takes back (or does again): adding or reshaping a rule changes the tree.
    TUndoStack& log = StyleMemo->Document().UndoLog();
    int64_t value = 0;
    log.Navigate(unStart, value);
    if (log.Navigate(redo ? unPeekUp : unPeekDown, value)) group = static_cast<int32_t>(value);
    StyleMemo->Perform(redo ? static_cast<UINT>(SM_REDO) : static_cast<UINT>(WM_UNDO), 0, 0);
  }
  if (group == kGroupNewRule || group == kGroupReformatRule) form_.RefreshSelectorTree();
  UpdateEditActions();
  if (InspectorHasFocus()) form_.LoadRuleAtCaret();
  else if (can) form_.EditLoop().StepReplayed();
  // Undo is a key the user may hold down: the sheet's preview waits for the pause.
  form_.EditLoop().PreviewTyping();
}

void TMainCommands::FormatRuleCommand(int style) {
  if (!StyleMemo) return;
  StyleMemo->ReformatCurrentRule(style);
  UpdateEditActions();
  if (form_.PropertiesPageActive()) form_.LoadRuleAtCaret();
  form_.RefreshPreview();
}

void TMainCommands::FoldRulesCommand(bool expand) {
  if (!StyleMemo) return;
  if (expand)
    StyleMemo->ExpandAllRules();
  else
    StyleMemo->CollapseAllRules();
}

bool TMainCommands::RuleCollapsingOn() const { return StyleMemo && StyleMemo->AllowRuleCollapse(); }

// ---- Focus, view and options -----------------------------------------------------------------------------

bool TMainCommands::InspectorHasFocus() const {
  if (!form_.kqStyleInspector->HandleAllocated()) return false;
  HWND focus = GetFocus();
  HWND inspector = form_.kqStyleInspector->Handle();
  return focus && (focus == inspector || IsChild(inspector, focus));
}

void TMainCommands::ToggleFocusCommand() {
  if (StyleMemo && StyleMemo->Focused()) {
    if (!form_.InspectorVisible()) form_.SetInspectorVisible(true);
    if (form_.pgInspector->ActivePage() != form_.tbsPropertyInspector) {
      form_.pgInspector->SetActivePage(form_.tbsPropertyInspector);
      form_.LoadRuleAtCaret();
    }
    if (form_.kqStyleInspector->CanFocus()) form_.kqStyleInspector->SetFocus();
  } else {
    form_.FocusEditor();
  }
}

void TMainCommands::WordWrapCommand() {
  if (!StyleMemo) return;
  uint32_t options = static_cast<uint32_t>(StyleMemo->Perform(SM_OPTIONS, 0, 0));
  bool wrap = (options & smoWordWrap) == 0;
  StyleMemo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(wrap ? options | smoWordWrap : options & ~smoWordWrap));
  SetSetting(sidWordWrap, wrap);
  form_.actOptionsWordWrap->SetChecked(wrap);
}

void TMainCommands::OptionsCommand() {
  TfOptionsLite dialog(&form_);
  dialog.PreviewBrowser = form_.kqBrowsePreview;
  // The inspector's rule preview takes the quick-preview switch too, once it has its browser.
  dialog.RulePreviewBrowser = form_.kqStyleInspector->RulePreview();
  if (dialog.ShowModal() == mrCancel || !dialog.EditorChanged()) return;
  form_.ApplyEditorSettings();
}

// ---- Help and the maker's pages ---------------------------------------------------------------------

void TMainCommands::OpenMakerPage(const std::string& URL) {
  // Only the maker's own pages are opened, whatever a setting or a page may hold.
  const std::string site = std::string(kMakerWebSite) + "/";
  if (URL.compare(0, site.size(), site) != 0) return;
  CurrentShell().Open(URL);
}

void TMainCommands::OpenWebLink(int LinkId) {
  std::string url;
  WebSiteURL(LinkId, url);
  OpenMakerPage(url);
}

void TMainCommands::OpenNewsPage() {
  std::string url;
  WebViewURL(form_.HostName(), url);
  OpenMakerPage(url);
}

void TMainCommands::ShowPropertyHelpTopic(const std::string& Property) {
  std::string location = GetPropertyHelpLocation(Trim(AnsiLowerCase(Property)));
  if (location.empty())
    ShowTopic(kPropertyHelpFallbackTopic, "DefaultWin");
  else
    CurrentShell().OpenHelpPage(location, "DefaultWin");
}

void TMainCommands::ShowTopic(int Topic, const std::string& Window) {
  CurrentShell().OpenHelpTopic(Topic, Window);
}

// ---- The form's established names -----------------------------------------------------------------

void TfMVLiteMain::UpdateEditActions() { commands_->UpdateEditActions(); }
bool TfMVLiteMain::InspectorHasFocus() const { return commands_->InspectorHasFocus(); }
void TfMVLiteMain::ShowPropertyHelpTopic(const std::string& Property) { commands_->ShowPropertyHelpTopic(Property); }
