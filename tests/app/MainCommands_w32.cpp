// The main window's commands on a real desktop: the save question, opening (with the HTML warning),
// saving and saving under a new name without ever harming the user's file, closing and starting a
// new document, and the menu commands. Settings live in memory, the window placement under a
// scratch key. Dialogs are answered through the dialog seam here; the commands test at the end
// drives the system's own dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "GuiHarness.h"
#include "NestedRuleEdits.h"
#include "TestSupport.h"
#include "TestSettings.h"
#include "WhenShown.h"
#include "app/preview/CssWebBrowser.h"
#include "app/pickers/ColorPicker.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/LengthDialogs.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/window/OptionsLite.h"
#include "app/pickers/SelectorDlg.h"
#include "app/inspector/SelectorTree.h"
#include "app/widgets/StatusBar.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "app/window/AboutDlgs.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"
#include "core/InstalledDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"
#include "core/WebLinks.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"
#include "editor/TextDocument.h"
#include "grids/InplaceEdit.h"

namespace {

const std::string kMainCommandsTestBase = "Software\\Kellamy\\MarvaneTest\\MainCommands";

class MainCommands : public testing::Test {
protected:
  void SetUp() override {
    // The preview pane is not what these tests look at.
    SetSetting(sidShowPreview, false);
    quiet.AnswerAllWith(mb::IdOK);
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    ASSERT_TRUE(form->IsInitialized());
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(200);
    Application->CancelTerminate();
  }
  // Types into the editor as the user would: the document is modified.
  void Edit(const std::string& text) {
    StyleMemo->SetSelection(0, 0);
    StyleMemo->ReplaceSelection(text.c_str());
    ASSERT_TRUE(StyleMemo->Modified());
  }
  // A file dialog answer choosing a file name.
  static gui::DialogScript::Answer Choose(const std::string& name, TOpenDialog** seen = nullptr) {
    return [name, seen](TCommonDialog& d) {
      auto* file = dynamic_cast<TOpenDialog*>(&d);
      EXPECT_NE(file, nullptr);
      if (!file) return false;
      if (seen) *seen = file;
      file->FileName = name;
      return true;
    };
  }
  static gui::DialogScript::Answer Cancel() {
    return [](TCommonDialog&) { return false; };
  }
  MainWindowSettings settings{kMainCommandsTestBase};
  // The preview tells once per run that it uses the program's own page engine.
  MsgBoxScript quiet;
  std::unique_ptr<TfMVLiteMain> form;
};

}  // namespace

TEST_F(MainCommands, TheSaveQuestionAsksOnlyForUnsavedFileModeText) {
  TempDir dir;
  std::string file = dir.Write("a.css", "h1 { }\r\n");
  // Nothing changed: no question.
  {
    MsgBoxScript boxes;
    EXPECT_TRUE(form->QuerySaveChanges());
  }
  struct Case {
    bool named;
    int answer;
    bool result;
  } cases[] = {
      {false, mb::IdNo, true},
      {false, mb::IdCancel, false},
      {true, mb::IdNo, true},
      {true, mb::IdCancel, false},
      {true, mb::IdYes, true},  // saved
  };
  for (const Case& c : cases) {
    if (c.named) {
      MsgBoxScript none;
      ASSERT_TRUE(form->OpenDocument(file));
    } else {
      ASSERT_TRUE(form->NewDocument());
    }
    Edit("p { }\r\n");
    MsgBoxScript boxes({c.answer});
    EXPECT_EQ(form->QuerySaveChanges(), c.result) << c.answer;
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              c.named ? "Save changes to " + form->DocumentFileName() + "?" : "Save changes to this new document?");
    EXPECT_EQ(boxes.Boxes()[0].flags, mb::YesNoCancel | mb::IconQuestion);
    EXPECT_EQ(StyleMemo->Modified(), c.answer != mb::IdYes);
    StyleMemo->Document().UndoLog().MarkSaved();
  }
  EXPECT_EQ(ReadWholeFile(file), "p { }\r\nh1 { }\r\n");
  // A host's text is never offered for saving.
  Edit("div { }");
  for (uint8_t mode : {emInline, emBlock}) {
    form->SetEditMode(mode);
    MsgBoxScript boxes;
    EXPECT_TRUE(form->QuerySaveChanges());
  }
}

TEST_F(MainCommands, YesToTheQuestionOfAnUnnamedDocumentAsksForANameAndItsCancelStops) {
  TempDir dir;
  Edit("a { }");
  {
    MsgBoxScript boxes({mb::IdYes});
    gui::DialogScript dialogs({Cancel()});
    EXPECT_FALSE(form->QuerySaveChanges());
    EXPECT_EQ(dialogs.Shown(), 1);
    EXPECT_TRUE(StyleMemo->Modified());
  }
  MsgBoxScript boxes({mb::IdYes});
  gui::DialogScript dialogs({Choose(dir.File("new.css"))});
  EXPECT_TRUE(form->QuerySaveChanges());
  EXPECT_EQ(ReadWholeFile(dir.File("new.css")), "a { }");
  EXPECT_EQ(form->DocumentFileName(), dir.File("new.css"));
}

TEST_F(MainCommands, OpeningAFileShowsItAndLeavesAHostMode) {
  TempDir dir;
  std::string file = dir.Write("site.css", "body { color: red }\r\np { margin: 0 }\r\n");
  form->SetEditMode(emBlock);
  Edit("host { }");
  MsgBoxScript boxes;  // the host's text is not offered for saving
  ASSERT_TRUE(form->OpenDocument(file));
  EXPECT_EQ(form->EditMode(), emFile);
  EXPECT_EQ(StyleMemo->GetText(), "body { color: red }\r\np { margin: 0 }\r\n");
  EXPECT_FALSE(StyleMemo->Modified());
  EXPECT_EQ(StyleMemo->CaretOffset(), 0);
  EXPECT_EQ(form->DocumentFileName(), file);
  EXPECT_EQ(form->Caption(), "Marvane Lite 2.10 [" + file + "]");
  EXPECT_TRUE(form->barMainMenu->Visible());
  // A name that is not there changes nothing and says nothing.
  EXPECT_FALSE(form->OpenDocument(dir.File("gone.css")));
  EXPECT_EQ(form->DocumentFileName(), file);
}

TEST_F(MainCommands, TheOpenDialogOffersStyleSheetsFromTheLastFolder) {
  TempDir dir;
  std::string file = dir.Write("b.css", "b { }");
  SetSetting(sidCssFileDir, "C:\\styles\\");
  SetSetting(sidCssExtensions, "css;scss");
  TOpenDialog* seen = nullptr;
  std::string initialDir, filter, title;
  {
    gui::DialogScript dialogs({[&](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      initialDir = open.InitialDir;
      filter = open.Filter;
      title = open.Title;
      EXPECT_TRUE(open.FileName.empty());
      EXPECT_TRUE(open.Options & ofFileMustExist);
      EXPECT_FALSE(open.Options & ofAllowMultiSelect);
      open.FileName = file;
      seen = &open;
      return true;
    }});
    ASSERT_TRUE(form->OpenDocument(""));
  }
  EXPECT_EQ(seen, form->cdgOpen);
  EXPECT_EQ(initialDir, "C:\\styles\\");
  EXPECT_EQ(filter, "CSS Documents|*.css;*.scss|All Files (*.*)|*.*|");
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(GetSetting(sidCssFileDir).AsString(), dir.Path() + "\\");
  EXPECT_EQ(StyleMemo->GetText(), "b { }");
  // Cancel opens nothing.
  gui::DialogScript dialogs({Cancel()});
  EXPECT_FALSE(form->OpenDocument(""));
  EXPECT_EQ(form->DocumentFileName(), file);
}

TEST_F(MainCommands, AnHtmlFileIsOpenedOnlyWhenTheUserSaysSo) {
  TempDir dir;
  std::string page = dir.Write("page.htm", "<html></html>");
  {
    MsgBoxScript boxes({mb::IdNo});
    EXPECT_FALSE(form->OpenDocument(page));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "The file \"" + page +
                  "\" appears to be an HTML document.  Marvane is designed for editing style sheets, not HTML "
                  "documents.  It is recommended that you NOT use Marvane to edit files other than style sheets.  "
                  "Do you want to open this file anyway?");
    EXPECT_EQ(boxes.Boxes()[0].flags, mb::YesNo | mb::IconWarning);
    EXPECT_EQ(StyleMemo->GetText(), "");
  }
  {
    MsgBoxScript boxes({mb::IdYes});
    EXPECT_TRUE(form->OpenDocument(page));
    EXPECT_EQ(StyleMemo->GetText(), "<html></html>");
  }
  SetSetting(sidShowHtmlWarning, false);
  ASSERT_TRUE(form->NewDocument());
  MsgBoxScript boxes;
  EXPECT_TRUE(form->OpenDocument(page));
}

TEST_F(MainCommands, AFileTheEditorCannotTakeIsToldAndTheDocumentStays) {
  TempDir dir;
  std::string file = dir.Write("keep.css", "keep { }");
  ASSERT_TRUE(form->OpenDocument(file));
  Edit("x");
  // UTF-16 with its byte-order mark.
  std::string wide = dir.Write("wide.css", std::string("\xFF\xFE" "a\0{\0}\0", 8));
  MsgBoxScript boxes({mb::IdNo, mb::IdOK});
  EXPECT_FALSE(form->OpenDocument(wide));
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_NE(boxes.Boxes()[1].text.find(wide), std::string::npos);
  EXPECT_EQ(boxes.Boxes()[1].flags & 0xF0, mb::IconError);
  EXPECT_EQ(StyleMemo->GetText(), "xkeep { }");
  EXPECT_EQ(form->DocumentFileName(), file);
}

TEST_F(MainCommands, SavingWritesTheFileAndMarksTheDocumentSaved) {
  TempDir dir;
  // Line ends the user's file uses are kept.
  std::string file = dir.Write("unix.css", "a { }\nb { }\n");
  ASSERT_TRUE(form->OpenDocument(file));
  Edit("/* x */\n");
  form->actFileSave->Execute();
  EXPECT_EQ(ReadWholeFile(file), "/* x */\na { }\nb { }\n");
  EXPECT_FALSE(StyleMemo->Modified());
  EXPECT_EQ(form->StatusText(), "Document saved.");
  EXPECT_TRUE(form->tmrStatus->Enabled());
  EXPECT_EQ(form->tmrStatus->Interval(), 3000u);
}

TEST_F(MainCommands, AFailedSaveKeepsTheFileAndTheChanges) {
  TempDir dir;
  std::string file = dir.Write("locked.css", "old { }");
  ASSERT_TRUE(form->OpenDocument(file));
  Edit("new ");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    MsgBoxScript boxes;
    boxes.AnswerAllWith(mb::IdCancel);
    form->actFileSave->Execute();
    EXPECT_FALSE(boxes.Boxes().empty()) << "the failure is told";
  }
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(file), "old { }");
  EXPECT_TRUE(StyleMemo->Modified());
  EXPECT_EQ(form->StatusText(), "");
}

TEST_F(MainCommands, SaveOfAnUnnamedDocumentAsksForAName) {
  TempDir dir;
  SetSetting(sidCssFileDir, dir.Path() + "\\");
  Edit("u { }");
  {
    gui::DialogScript dialogs({Cancel()});
    EXPECT_FALSE(form->SaveDocument());
    EXPECT_EQ(dialogs.Shown(), 1);
    EXPECT_TRUE(StyleMemo->Modified());
    EXPECT_EQ(form->DocumentFileName(), "");
  }
  std::string filter, defaultExt, fileName;
  gui::DialogScript dialogs({[&](TCommonDialog& d) {
    auto& save = dynamic_cast<TOpenDialog&>(d);
    EXPECT_EQ(&save, form->cdgSave);
    filter = save.Filter;
    defaultExt = save.DefaultExt;
    fileName = save.FileName;
    EXPECT_FALSE(save.Options & ofAllowMultiSelect);
    save.FileName = dir.File("sub.css");
    return true;
  }});
  form->actFileSave->Execute();
  EXPECT_EQ(filter, "CSS Documents|*.css|HTML Documents|*.htm;*.html;*.zdm;*.zdml;*.asa;*.asp;*.inc;*.jsp;*.php;"
                    "*.php3;*.shtm;*.shtml;*.xhtml|All Files (*.*)|*.*|");
  EXPECT_EQ(defaultExt, "css");
  EXPECT_EQ(fileName, "");
  EXPECT_EQ(ReadWholeFile(dir.File("sub.css")), "u { }");
  EXPECT_EQ(form->DocumentFileName(), dir.File("sub.css"));
  EXPECT_EQ(Application->Title(), "sub.css - Marvane Lite");
  EXPECT_FALSE(StyleMemo->Modified());
}

TEST_F(MainCommands, SaveAsAsksBeforeReplacingAFile) {
  TempDir dir;
  std::string mine = dir.Write("mine.css", "mine { }");
  std::string other = dir.Write("other.css", "other { }");
  ASSERT_TRUE(form->OpenDocument(mine));
  Edit("changed ");
  {
    MsgBoxScript boxes({mb::IdNo});
    TOpenDialog* seen = nullptr;
    std::string offered;
    gui::DialogScript dialogs({[&](TCommonDialog& d) {
      auto& save = dynamic_cast<TOpenDialog&>(d);
      offered = save.FileName;
      seen = &save;
      save.FileName = other;
      return true;
    }});
    EXPECT_FALSE(form->SaveDocumentAs(""));
    EXPECT_EQ(offered, "mine.css") << "the document's bare name is offered";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, other + " already exists.  Do you want to replace it?");
    EXPECT_EQ(boxes.Boxes()[0].flags, mb::YesNo | mb::IconWarning);
  }
  EXPECT_EQ(ReadWholeFile(other), "other { }");
  EXPECT_EQ(form->DocumentFileName(), mine);
  MsgBoxScript boxes({mb::IdYes});
  EXPECT_TRUE(form->SaveDocumentAs(other));
  EXPECT_EQ(ReadWholeFile(other), "changed mine { }");
  EXPECT_EQ(ReadWholeFile(mine), "mine { }");
  EXPECT_EQ(form->DocumentFileName(), other);
  EXPECT_EQ(StyleMemo->FileName, other);
  EXPECT_FALSE(StyleMemo->Modified());
}

TEST_F(MainCommands, CloseAndNewEmptyTheDocumentUnlessTheQuestionIsCancelled) {
  TempDir dir;
  std::string file = dir.Write("c.css", "c { color: red }");
  for (TAction* action : {form->actFileClose, form->actFileNew}) {
    {
      MsgBoxScript none;
      ASSERT_TRUE(form->OpenDocument(file));
    }
    Edit("d { } ");
    {
      MsgBoxScript boxes({mb::IdCancel});
      action->Execute();
      EXPECT_EQ(StyleMemo->GetText(), "d { } c { color: red }") << action->Name();
      EXPECT_EQ(form->DocumentFileName(), file);
    }
    MsgBoxScript boxes({mb::IdNo});
    action->Execute();
    EXPECT_EQ(StyleMemo->GetText(), "") << action->Name();
    EXPECT_FALSE(StyleMemo->Modified());
    EXPECT_EQ(form->DocumentFileName(), "");
    EXPECT_EQ(form->Caption(), "Marvane Lite 2.10");
    EXPECT_FALSE(form->actEditUndo->Enabled());
    EXPECT_EQ(ReadWholeFile(file), "c { color: red }");
  }
}

TEST_F(MainCommands, UndoOfANewRuleRebuildsTheSelectorTree) {
  TempDir dir;
  std::string file = dir.Write("r.css", "h1 { color: red }\r\n");
  ASSERT_TRUE(form->OpenDocument(file));
  form->pgInspector->SetActivePage(form->tbsSelectors);
  form->RefreshSelectorTree();
  StyleMemo->SetSelection(5, 5);
  auto picked = WhenShown::Form<TfSelector>([](TfSelector& dlg) {
    dlg.txtCurSelector->SetText("p.note");
    dlg.btnOK->Click();
  });
  form->actEditNewSelector->Execute();
  EXPECT_TRUE(picked->Ran());
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n\r\np.note {\r\n\t\r\n}\r\n\r\n");
  EXPECT_TRUE(form->actEditUndo->Enabled());
  int rebuilt = form->kqSelectorTree->RebuildCount();
  form->actEditUndo->Execute();
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n");
  EXPECT_GT(form->kqSelectorTree->RebuildCount(), rebuilt) << "a rule went away: the tree follows";
  EXPECT_TRUE(form->actEditRedo->Enabled());
  rebuilt = form->kqSelectorTree->RebuildCount();
  form->actEditRedo->Execute();
  EXPECT_NE(StyleMemo->GetText().find("p.note {"), std::string::npos);
  EXPECT_GT(form->kqSelectorTree->RebuildCount(), rebuilt);
  // Plain typing undone leaves the tree alone.
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("x");
  rebuilt = form->kqSelectorTree->RebuildCount();
  form->actEditUndo->Execute();
  EXPECT_EQ(form->kqSelectorTree->RebuildCount(), rebuilt);
}

TEST_F(MainCommands, ACancelledSelectorDialogAddsNothing) {
  StyleMemo->SetText("a { }");
  auto cancel = WhenShown::Form<TfSelector>([](TfSelector& dlg) { dlg.btnCancel->Click(); });
  form->NewSelector("");
  EXPECT_TRUE(cancel->Ran());
  EXPECT_EQ(StyleMemo->GetText(), "a { }");
}

// The new rule's selector means what the dialog built: with the caret in a rule nested in a rule
// it goes after the outer rule (inside it, ".new2" would be ".card .new2"), and on a line between
// two rules of an @media block it stands there among them, indented as they are. Its body is one
// level in as the user's settings make a level (here three blanks).
TEST_F(MainCommands, NewSelectorPutsTheRuleWhereItsSelectorMeansWhatTheDialogBuilt) {
  SetSetting(sidUseTabs, false);
  SetSetting(sidTabWidth, 3);
  const struct {
    const char* sheet;
    const char* caretAt;  // the caret goes right before the first place of this text
    const char* result;
  } cases[] = {
      {".card {\r\n  padding: 1em;\r\n  & .title {\r\n    font-weight: bold;\r\n  }\r\n}\r\n", "bold",
       ".card {\r\n  padding: 1em;\r\n  & .title {\r\n    font-weight: bold;\r\n  }\r\n}\r\n\r\n.new2 {\r\n   \r\n}\r\n\r\n"},
      {"@media print {\r\n  .a { x: 1 }\r\n\r\n  .b { y: 2 }\r\n}\r\n", "\r\n  .b",
       "@media print {\r\n  .a { x: 1 }\r\n  .new2 {\r\n     \r\n  }\r\n\r\n  .b { y: 2 }\r\n}\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    StyleMemo->SetText(c.sheet);
    const int32_t at = StyleMemo->Model().FromExternal(static_cast<int32_t>(std::string(c.sheet).find(c.caretAt)));
    StyleMemo->SetSelection(at, at);
    auto picked = WhenShown::Form<TfSelector>([](TfSelector& dlg) {
      dlg.txtCurSelector->SetText(".new2");
      dlg.btnOK->Click();
    });
    form->actEditNewSelector->Execute();
    EXPECT_TRUE(picked->Ran());
    EXPECT_EQ(StyleMemo->GetText(), c.result);
    std::string selector;
    EXPECT_TRUE(StyleMemo->GetSelectorAtCaret(selector)) << "the caret waits in the new rule's body";
    EXPECT_EQ(selector, ".new2");
  }
}

TEST_F(MainCommands, RulesAreReformattedFromThePopupMenu) {
  StyleMemo->SetText("h1 { color: red; margin: 0 }\r\np { }");
  StyleMemo->SetSelection(6, 6);
  form->mnuPopupEdit->OnPopup(form->mnuPopupEdit);
  EXPECT_TRUE(form->actToolsRuleFormatMultiple->Visible());
  ASSERT_TRUE(form->actToolsRuleFormatMultiple->Enabled());
  form->actToolsRuleFormatMultiple->Execute();
  EXPECT_EQ(StyleMemo->GetText(), "h1 {\r\n\tcolor: red;\r\n\tmargin: 0\r\n}\r\np { }");
  form->actToolsRuleFormatSingle->Execute();
  EXPECT_EQ(StyleMemo->GetText().substr(0, 4), "h1 {");
  EXPECT_EQ(StyleMemo->GetText().find("\r\n\t"), std::string::npos) << StyleMemo->GetText();
  // Outside every rule the items are there but disabled; an inline style has none; rule folding is
  // not offered while the editor does not fold.
  StyleMemo->SetSelection(0, 0);
  form->mnuPopupEdit->OnPopup(form->mnuPopupEdit);
  EXPECT_TRUE(form->actToolsRuleFormatSingle->Visible());
  EXPECT_FALSE(form->actToolsRuleFormatSingle->Enabled());
  EXPECT_FALSE(form->actOptionsExpandAll->Visible());
  form->SetEditMode(emInline);
  form->mnuPopupEdit->OnPopup(form->mnuPopupEdit);
  EXPECT_FALSE(form->actToolsRuleFormatSingle->Visible());
  EXPECT_FALSE(form->actToolsRuleFormatMultiple->Visible());
}

// Expand All and Collapse All Rules are in the editor's menu on every right click while the editor
// folds rules, wherever the click is (in a rule, on a comment line, below the text), and they work
// from there; while it does not fold they are not offered.
TEST_F(MainCommands, FoldingIsOfferedOnEveryRightClickInTheEditor) {
  StyleMemo->SetText("/* the sheet */\r\na { color: red }\r\nb { top: 0 }\r\n");
  StyleMemo->SetAllowRuleCollapse(true);
  gui::PumpUntilIdle();
  form->mnuPopupEdit->OpenedByButton = true;  // no loop of its own: the test looks at the open menu
  const auto middleOf = [](int32_t offset) {
    const TPoint p = StyleMemo->PointFromOffset(offset);
    return TPoint{p.X + 2, p.Y + StyleMemo->LineHeight() / 2};
  };
  const std::string text = StoredRange(StyleMemo->Store(), 0, StyleMemo->Model().TextLength());
  // The captions the menu shows once opened by a right click at the point.
  const auto menuAt = [&](TPoint p) {
    gui::Click(*StyleMemo, p, TMouseButton::mbRight);
    gui::PumpUntilIdle(200);
    std::vector<std::string> shown;
    auto* menu = dynamic_cast<TgxBarSubMenuControl*>(form->mnuPopupEdit->ItemLinks().BarControl());
    if (!menu) return shown;
    for (TgxBarItemLink* link : form->mnuPopupEdit->ItemLinks().ShownLinks()) shown.push_back(link->Item()->Caption());
    menu->CloseMenu();
    gui::PumpUntilIdle(200);
    return shown;
  };
  const auto offers = [](const std::vector<std::string>& shown, const char* caption) {
    return std::find(shown.begin(), shown.end(), caption) != shown.end();
  };
  struct Case {
    const char* where;
    TPoint at;
  };
  const TPoint last = middleOf(static_cast<int32_t>(StyleMemo->Model().TextLength()));
  const Case cases[] = {
      {"in a rule", middleOf(static_cast<int32_t>(text.find("color")) + 1)},
      {"on a comment line", middleOf(3)},
      {"below the text", {last.X + 40, last.Y + 3 * StyleMemo->LineHeight()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::string> shown = menuAt(c.at);
    ASSERT_FALSE(shown.empty()) << "no menu opened";
    EXPECT_TRUE(offers(shown, "&Expand All Rules"));
    EXPECT_TRUE(offers(shown, "Collapse All Rules"));
    EXPECT_TRUE(form->actOptionsExpandAll->Enabled());
    EXPECT_TRUE(form->actOptionsCollapseAll->Enabled());
  }
  // Chosen after a click below the text, they fold and open every rule.
  form->actOptionsCollapseAll->Execute();
  EXPECT_EQ(StyleMemo->Store().Regions()->Items.Count(), 2u);
  form->actOptionsExpandAll->Execute();
  EXPECT_EQ(StyleMemo->Store().Regions()->Items.Count(), 0u);
  // An editor that does not fold offers neither.
  StyleMemo->SetAllowRuleCollapse(false);
  const std::vector<std::string> shown = menuAt(cases[0].at);
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(offers(shown, "&Expand All Rules"));
  EXPECT_FALSE(offers(shown, "Collapse All Rules"));
  form->mnuPopupEdit->OpenedByButton = false;
}

TEST_F(MainCommands, TheActionsCarryTheirCaptionsAndKeys) {
  struct Case {
    TAction* action;
    const char* caption;
    TShortCut key;
  } cases[] = {
      {form->actFileNew, "&New", scCtrl | 'N'},
      {form->actFileOpen, "&Open", scCtrl | 'O'},
      {form->actFileSave, "&Save", scCtrl | 'S'},
      {form->actFileSaveAs, "Save &As", scShift | scCtrl | 'S'},
      {form->actFileExit, "E&xit", scAlt | 'X'},
      {form->actEditUndo, "&Undo", scCtrl | 'Z'},
      {form->actEditRedo, "&Redo", scShift | scCtrl | 'Z'},
      {form->actEditSelectAll, "Se&lect All", scCtrl | 'A'},
      {form->actEditNewSelector, "New &Selector", scNone},
      {form->actViewPreview, "&Preview", VK_F12},
      {form->actViewInspector, "Style &Inspector", VK_F9},
      {form->actViewInsight, "Show I&nsight", scCtrl | VK_SPACE},
      {form->actViewToggleFocus, "&Toggle Editor/Inspector &Focus", VK_F4},
      {form->actOptions, "&Options", VK_F8},
      {form->actHelpHome, "&Marvane Online", scNone},
      {form->actHelpMarvaneNews, "Marvane &News Online", scNone},
      {form->actToolsRuleFormatSingle, "Format rule as &single line", scNone},
      {form->actToolsRuleFormatMultiple, "Format rule as &multiple lines", scNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action->Caption(), c.caption) << c.action->Name();
    EXPECT_EQ(c.action->ShortCut(), c.key) << c.action->Name();
  }
  // Every menu command but the completion list (no list is bound to the editor yet) can be used.
  for (TAction* a : {form->actFileClose, form->actFileSaveAs, form->actEditNewSelector, form->actOptions,
                     form->actHelpHome, form->actHelpOrder, form->actHelpMarvaneNews, form->actViewToggleFocus})
    EXPECT_TRUE(a->Enabled()) << a->Name();
}

TEST_F(MainCommands, TheWebCommandsOpenOnlyTheMakersPages) {
  ShellRecorder shell;
  form->actHelpHome->Execute();
  form->actHelpOrder->Execute();
  form->actHelpMarvaneNews->Execute();
  const std::vector<std::string>& opened = shell.Opened;
  ASSERT_EQ(opened.size(), 3u);
  const std::string site = std::string(kMakerWebSite) + "/";
  for (const std::string& url : opened) EXPECT_EQ(url.compare(0, site.size(), site), 0) << url;
  EXPECT_NE(opened[0].find("/redir.asp?id=1&"), std::string::npos);
  EXPECT_NE(opened[1].find("/redir.asp?id=2&"), std::string::npos);
  EXPECT_NE(opened[2].find("/marvane/app/webview.asp?ver="), std::string::npos);
}

TEST_F(MainCommands, PropertyHelpOpensTheReferencePageOrTheGeneralTopic) {
  ShellRecorder shell;
  form->ShowPropertyHelpTopic("  Color ");
  form->ShowPropertyHelpTopic("no-such-property");
  ASSERT_EQ(shell.HelpPages.size(), 1u);
  EXPECT_FALSE(shell.HelpPages[0].Page.empty());
  EXPECT_EQ(shell.HelpPages[0].Window, "DefaultWin");
  EXPECT_EQ(shell.HelpTopics, (std::vector<ShellRecorder::HelpTopic>{{2, "DefaultWin"}}));
}

TEST_F(MainCommands, ToggleFocusGoesBetweenEditorAndInspector) {
  // The caret in a rule: the inspector shows it (outside every rule it is empty and disabled).
  StyleMemo->SetText("h1 { color: red }");
  StyleMemo->SetSelection(6, 6);
  form->pgInspector->SetActivePage(form->tbsSelectors);
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  ASSERT_TRUE(StyleMemo->Focused());
  form->actViewToggleFocus->Execute();
  gui::PumpUntilIdle();
  EXPECT_EQ(form->pgInspector->ActivePage(), form->tbsPropertyInspector);
  EXPECT_TRUE(form->InspectorHasFocus());
  form->actViewToggleFocus->Execute();
  gui::PumpUntilIdle();
  EXPECT_TRUE(StyleMemo->Focused());
  // From a hidden inspector too.
  form->SetInspectorVisible(false);
  form->actViewToggleFocus->Execute();
  gui::PumpUntilIdle();
  EXPECT_TRUE(form->InspectorVisible());
  EXPECT_TRUE(form->actViewInspector->Checked());
}

TEST_F(MainCommands, WordWrapFollowsItsCommand) {
  bool before = form->actOptionsWordWrap->Checked();
  form->actOptionsWordWrap->Execute();
  EXPECT_NE(form->actOptionsWordWrap->Checked(), before);
  EXPECT_EQ((StyleMemo->Settings().Options & smoWordWrap) != 0, !before);
  EXPECT_EQ(GetSetting(sidWordWrap).AsBool(), !before);
  form->actOptionsWordWrap->Execute();
  EXPECT_EQ(form->actOptionsWordWrap->Checked(), before);
}

TEST_F(MainCommands, OptionsChangedOnOkReachTheEditorAndCancelChangesNothing) {
  SetSetting(sidTabWidth, 4);
  {
    auto cancel = WhenShown::Form<TfOptionsLite>([](TfOptionsLite& dlg) {
      dlg.txtTabWidth->SetText("7");
      dlg.btnCancel->Click();
    });
    form->actOptions->Execute();
    EXPECT_TRUE(cancel->Ran());
  }
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 4);
  EXPECT_EQ(StyleMemo->Settings().DefaultTabStop, 4);
  auto ok = WhenShown::Form<TfOptionsLite>([](TfOptionsLite& dlg) {
    dlg.pgOptions->SetActivePage(dlg.tbsEditor);
    dlg.chkLineNumbers->SetChecked(!dlg.chkLineNumbers->Checked());
    dlg.txtTabWidth->SetText("7");
    dlg.btnOK->Click();
  });
  bool lineNumbers = StyleMemo->LineNumbers;
  form->actOptions->Execute();
  EXPECT_TRUE(ok->Ran());
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 7);
  EXPECT_EQ(StyleMemo->Settings().DefaultTabStop, 7);
  EXPECT_NE(StyleMemo->LineNumbers, lineNumbers);
}

TEST_F(MainCommands, TheQuickPreviewSwitchReachesTheSheetAndTheRulePreview) {
  // The inspector's rule preview has its browser once it showed a rule.
  form->kqStyleInspector->SetPreviewVisible(true);
  StyleMemo->SetText("p { color: red }");
  StyleMemo->SetSelection(3, 3);
  form->LoadRuleAtCaret();
  form->kqStyleInspector->RefreshRulePreview();
  ASSERT_NE(form->kqStyleInspector->RulePreview(), nullptr);
  const bool before = GetSetting(sidAllowBrowseStr).AsBool();
  ASSERT_EQ(form->kqStyleInspector->RulePreview()->AllowBrowseStr(), before);
  auto ok = WhenShown::Form<TfOptionsLite>([](TfOptionsLite& dlg) {
    dlg.chkPreview_Quick->SetChecked(!dlg.chkPreview_Quick->Checked());
    dlg.btnOK->Click();
  });
  form->actOptions->Execute();
  EXPECT_TRUE(ok->Ran());
  EXPECT_EQ(GetSetting(sidAllowBrowseStr).AsBool(), !before);
  EXPECT_EQ(form->kqBrowsePreview->AllowBrowseStr(), !before);
  EXPECT_EQ(form->kqStyleInspector->RulePreview()->AllowBrowseStr(), !before) << "the rule preview takes it at once";
}

// ---- The value pickers behind the inspector's action entries ----

TEST_F(MainCommands, TheLengthAndPercentagePickersHandBackTheirValue) {
  std::string out = "stale";
  {
    auto run = WhenShown::Form<TfLengthDlg>([](TfLengthDlg& dlg) {
      EXPECT_EQ(dlg.txtLength->Text(), "12");
      dlg.txtLength->SetText("3");
      dlg.btnOK->Click();
    });
    ASSERT_TRUE(form->kqStyleDefinition->OnCustomAction);
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaLength, "12em", out);
    EXPECT_TRUE(run->Ran());
    EXPECT_EQ(out, "3em");
  }
  {
    auto run = WhenShown::Form<TfPercentageDlg>([](TfPercentageDlg& dlg) { dlg.btnCancel->Click(); });
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaPercentage, "50%", out);
    EXPECT_TRUE(run->Ran());
    EXPECT_EQ(out, "") << "cancelled: nothing chosen";
  }
  {
    auto run = WhenShown::Form<TfPercentageDlg>([](TfPercentageDlg& dlg) {
      dlg.txtValue->SetText("75");
      dlg.btnOK->Click();
    });
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaPercentage, "50%", out);
    EXPECT_EQ(out, "75%");
  }
  // The reserved kind does nothing.
  out = "x";
  form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaReserved, "1", out);
  EXPECT_EQ(out, "");
}

TEST_F(MainCommands, TheColourAndFontPickersStartFromTheValue) {
  std::string out;
  TColor shown = clNone;
  {
    auto run = WhenShown::Form<TfColorPicker>([&](TfColorPicker& picker) {
      shown = picker.PickedColor().Value;
      picker.SelectColor(static_cast<TColor>(0x00FF00));
      picker.OKClick();
    });
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaColor, "#0000ff", out);
    EXPECT_TRUE(run->Ran());
  }
  EXPECT_EQ(shown, static_cast<TColor>(0xFF0000)) << "blue in the TColor byte order";
  EXPECT_EQ(out, ColorToCssText(static_cast<TColor>(0x00FF00)));
  {
    auto run = WhenShown::Form<TfFontPicker>([&](TfFontPicker& picker) {
      EXPECT_EQ(picker.SelectedText(), "Arial, serif");
      picker.OKClick();
    });
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaFont, "Arial, serif", out);
    EXPECT_TRUE(run->Ran());
  }
  EXPECT_EQ(out, "Arial, serif");
}

TEST_F(MainCommands, AChosenUrlIsRelativeToTheDocument) {
  TempDir dir;
  CreateDirectoryA(dir.File("css").c_str(), nullptr);
  CreateDirectoryA(dir.File("img").c_str(), nullptr);
  std::string sheet = dir.Write("css\\site.css", "");
  std::string image = dir.Write("img\\logo.png", "");
  std::string out;
  SetSetting(sidURLDir, dir.Path() + "\\");
  // An unnamed document: a file address.
  {
    std::string filter, title, initial;
    gui::DialogScript dialogs({[&](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      filter = open.Filter;
      title = open.Title;
      initial = open.InitialDir;
      open.FileName = image;
      return true;
    }});
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaURL, "", out);
    EXPECT_EQ(title, "Select URL");
    EXPECT_EQ(initial, dir.Path() + "\\");
    EXPECT_EQ(filter.rfind("Image Files|", 0), 0u) << filter;
    EXPECT_NE(filter.find("|Cursor Files|*.cur;*.ani;|All Files|*.*"), std::string::npos) << filter;
  }
  std::string address = image;
  PathToFileURL(address);
  EXPECT_EQ(out, "url(" + address + ")");
  EXPECT_EQ(GetSetting(sidURLDir).AsString(), dir.Path() + "\\img\\");
  // A named one: relative, quoted when the settings say so.
  ASSERT_TRUE(form->OpenDocument(sheet));
  SetSetting(sidQuoteURLs, true);
  {
    gui::DialogScript dialogs({Choose(image)});
    form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaURL, "", out);
  }
  EXPECT_EQ(out, "url(\"../img/logo.png\")");
  gui::DialogScript dialogs({Cancel()});
  form->kqStyleDefinition->OnCustomAction(nullptr, TkqCustomStyleAction::csaURL, "", out);
  EXPECT_EQ(out, "");
}

// ---- Every command from its menu item, with the system's own dialogs ----

namespace {

// Answers the system's file dialog as a person would: the name typed into its file name box, then
// its OK button. Polled from a thread timer inside the dialog's own loop; the dialog is captured.
class RealFileDialog {
public:
  RealFileDialog(std::string name, std::string shot)
      : name_(std::move(name)), shot_(std::move(shot)), saved_(SetDialogHandler(nullptr)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 150, &RealFileDialog::Tick);
  }
  ~RealFileDialog() {
    if (timer_) KillTimer(nullptr, timer_);
    current_ = nullptr;
    SetDialogHandler(std::move(saved_));
  }
  bool Answered() const { return answered_; }
  const std::string& Title() const { return title_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    RealFileDialog* self = current_;
    if (!self || self->answered_) return;
    HWND dlg = GetActiveWindow();
    char cls[32] = {};
    if (!dlg || !GetClassNameA(dlg, cls, sizeof cls) || std::string(cls) != "#32770") return;
    HWND box = GetDlgItem(dlg, cmb13);
    if (!box) box = GetDlgItem(dlg, edt1);
    if (!box || !IsWindowVisible(dlg)) return;
    self->answered_ = true;
    KillTimer(nullptr, self->timer_);
    self->timer_ = 0;
    char title[128] = {};
    GetWindowTextA(dlg, title, sizeof title);
    self->title_ = title;
    gui::CaptureWindowToFile(dlg, self->shot_);
    HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
    SetWindowTextA(edit ? edit : box, self->name_.c_str());
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
  }
  std::string name_, shot_, title_;
  TDialogHandler saved_;
  UINT_PTR timer_ = 0;
  bool answered_ = false;
  static inline RealFileDialog* current_ = nullptr;
};

}  // namespace

class MainMenus : public MainCommands {
protected:
  TgxBarItemLink* LinkOf(TgxBarItemLinks& links, const std::string& caption) {
    for (TgxBarItemLink* l : links.ShownLinks())
      if (l->Item() && l->Item()->Caption() == caption) return l;
    return nullptr;
  }
  // Opens the menu from its entry on the menu bar and clicks the item, as a person does.
  void RunMenu(const std::string& menu, const std::string& item) {
    SCOPED_TRACE(menu + " / " + item);
    auto* bar = dynamic_cast<TgxBarControl*>(form->barMainMenu->Control());
    ASSERT_NE(bar, nullptr);
    TgxBarItemLink* top = LinkOf(form->barMainMenu->ItemLinks(), menu);
    ASSERT_NE(top, nullptr);
    auto* sub = dynamic_cast<TgxBarSubItem*>(top->Item());
    ASSERT_NE(sub, nullptr);
    const TRect& r = top->ItemRect;
    gui::Click(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    auto* list = dynamic_cast<TgxBarSubMenuControl*>(sub->ItemLinks().BarControl());
    ASSERT_NE(list, nullptr);
    TgxBarItemLink* entry = LinkOf(sub->ItemLinks(), item);
    ASSERT_NE(entry, nullptr);
    if (!shot_.empty()) {
      gui::CaptureWindowToFile(list->Handle(), shot_);
      shot_.clear();
    }
    const TRect& e = entry->ItemRect;
    gui::Click(*list, {(e.Left + e.Right) / 2, (e.Top + e.Bottom) / 2});
    gui::PumpUntilIdle(300);
  }
  std::string shot_;
};

TEST_F(MainMenus, EveryCommandRunsFromItsMenuItem) {
  TempDir dir;
  std::string first = dir.Write("first.css", "h1 { color: red }\r\n");
  SetSetting(sidCssFileDir, dir.Path() + "\\");
  gui::CaptureToFile(*form, "main-window-commands");

  // File > Open, through the system's open dialog.
  {
    RealFileDialog open(first, "main-open-dialog");
    shot_ = "main-menu-file";
    RunMenu("&File", "&Open");
    EXPECT_TRUE(open.Answered());
    EXPECT_EQ(open.Title(), "Open");
  }
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n");
  EXPECT_TRUE(EndsText("first.css", form->DocumentFileName()));

  // Edit > Select All, Copy, Paste, Undo, Redo, New Selector.
  RunMenu("&Edit", "Se&lect All");
  EXPECT_EQ(StyleMemo->GetSelLength(), static_cast<int32_t>(StyleMemo->GetText().size()));
  RunMenu("&Edit", "&Copy");
  StyleMemo->SetSelection(StyleMemo->Model().TextLength(), StyleMemo->Model().TextLength());
  RunMenu("&Edit", "&Paste");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\nh1 { color: red }\r\n");
  RunMenu("&Edit", "&Undo");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n");
  RunMenu("&Edit", "&Redo");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\nh1 { color: red }\r\n");
  RunMenu("&Edit", "&Undo");
  StyleMemo->SetSelection(6, 6);
  {
    auto picked = WhenShown::Form<TfSelector>([](TfSelector& dlg) {
      dlg.txtCurSelector->SetText("div#main");
      gui::CaptureToFile(dlg, "main-new-selector");
      dlg.btnOK->Click();
    });
    RunMenu("&Edit", "New &Selector");
    EXPECT_TRUE(picked->Ran());
  }
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n\r\ndiv#main {\r\n\t\r\n}\r\n\r\n");
  std::string whole = StyleMemo->GetText();
  StyleMemo->SetSelection(0, 3);
  RunMenu("&Edit", "Cu&t");
  EXPECT_EQ(StyleMemo->GetText(), whole.substr(3));
  RunMenu("&Edit", "&Undo");
  EXPECT_EQ(StyleMemo->GetText(), whole);

  // File > Save writes the file.
  RunMenu("&File", "&Save");
  EXPECT_EQ(ReadWholeFile(first), StyleMemo->GetText());
  EXPECT_EQ(form->StatusText(), "Document saved.");

  // File > Save As, through the system's save dialog.
  {
    RealFileDialog saveAs(dir.File("second.css"), "main-save-dialog");
    RunMenu("&File", "Save &As");
    EXPECT_TRUE(saveAs.Answered());
  }
  EXPECT_EQ(ReadWholeFile(dir.File("second.css")), StyleMemo->GetText());
  EXPECT_EQ(form->DocumentFileName(), dir.File("second.css"));

  // View > Preview and Style Inspector toggle their panes; Toggle focus moves the focus.
  {
    MsgBoxScript quiet;
    quiet.AnswerAllWith(mb::IdOK);
    RunMenu("&View", "&Preview");
    EXPECT_TRUE(form->PreviewPaneVisible());
    EXPECT_TRUE(form->actViewPreview->Checked());
    gui::PumpUntilIdle();
    gui::CaptureToFile(*form, "main-window-preview");
    RunMenu("&View", "&Preview");
    EXPECT_FALSE(form->PreviewPaneVisible());
  }
  RunMenu("&View", "Style &Inspector");
  EXPECT_FALSE(form->InspectorVisible());
  RunMenu("&View", "Style &Inspector");
  EXPECT_TRUE(form->InspectorVisible());
  StyleMemo->SetSelection(6, 6);
  form->LoadRuleAtCaret();
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  RunMenu("&View", "&Toggle Editor/Inspector &Focus");
  EXPECT_TRUE(form->InspectorHasFocus());

  // Options > Word wrap and Options...
  bool wrap = form->actOptionsWordWrap->Checked();
  RunMenu("&Options", "&Word wrap");
  EXPECT_NE(form->actOptionsWordWrap->Checked(), wrap);
  {
    // The dialog starts from the stored settings, which an earlier test may have left apart from
    // the editor's: what the user ticks is what must reach the editor.
    bool chosen = false;
    auto options = WhenShown::Form<TfOptionsLite>([&chosen](TfOptionsLite& dlg) {
      gui::CaptureToFile(dlg, "main-options");
      dlg.pgOptions->SetActivePage(dlg.tbsEditor);
      chosen = !dlg.chkShowGutter->Checked();
      dlg.chkShowGutter->SetChecked(chosen);
      dlg.btnOK->Click();
    });
    RunMenu("&Options", "&Options...");
    EXPECT_TRUE(options->Ran());
    EXPECT_EQ((StyleMemo->Settings().Options & smoShowGutter) != 0, chosen);
  }

  // Help: contents, the maker's pages, about.
  {
    ShellRecorder shell;
    RunMenu("&Help", "&Contents");
    RunMenu("&Help", "&Marvane Online");
    RunMenu("&Help", "&Order");
    RunMenu("&Help", "Marvane &News Online");
    EXPECT_EQ(shell.HelpTopics, (std::vector<ShellRecorder::HelpTopic>{{300, "DefaultWin"}}));
    EXPECT_EQ(shell.Opened.size(), 3u);
  }
  {
    auto about = WhenShown::Form<TfAboutDlg>([](TfAboutDlg& dlg) { dlg.SetModalResult(mrOk); });
    RunMenu("&Help", "&About");
    EXPECT_TRUE(about->Ran());
  }

  // File > New asks about the unsaved change; File > Close after an edit; File > Exit closes.
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("/* new */");
  {
    MsgBoxScript boxes({mb::IdNo});
    RunMenu("&File", "&New");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
  }
  EXPECT_EQ(StyleMemo->GetText(), "");
  EXPECT_EQ(form->DocumentFileName(), "");
  StyleMemo->ReplaceSelection("a { }");
  {
    MsgBoxScript boxes({mb::IdNo});
    RunMenu("&File", "&Close");
  }
  EXPECT_EQ(StyleMemo->GetText(), "");
  RunMenu("&File", "E&xit");
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(form->Visible());
}

// F1 with a menu open, pressed and let go as a person does (through the system's input and the
// menus' keyboard hook): the selected entry's topic, asked for once; an entry without a topic of
// its own opens the contents. Help asked for on a toolbar button gives the button's topic.
TEST_F(MainMenus, F1OnAMenuEntryOpensItsTopicOnceAndOtherwiseTheContents) {
  ShellRecorder shell;
  // The topics asked for, each in the main help window.
  auto topics = [&shell] {
    std::vector<int> asked;
    for (const ShellRecorder::HelpTopic& h : shell.HelpTopics) {
      asked.push_back(h.Topic);
      EXPECT_EQ(h.Window, "DefaultWin") << h.Topic;
    }
    return asked;
  };
  SetForegroundWindow(form->Handle());
  form->FocusEditor();
  gui::PumpUntilIdle();
  auto* bar = dynamic_cast<TgxBarControl*>(form->barMainMenu->Control());
  ASSERT_NE(bar, nullptr);
  auto pressF1 = [] {
    gui::RunSteps({[] { keybd_event(VK_F1, 0, 0, 0); }, [] { keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0); }}, 120);
    gui::PumpUntilIdle(300);
  };

  struct Case {
    const char* Menu;
    const char* Entry;
    int Topic;
  };
  const Case cases[] = {
      {"&File", "&New", 101},          {"&File", "Save &As", 101},     {"&Edit", "New &Selector", 102},
      {"&View", "Style &Inspector", 113}, {"&View", "&Preview", 117},   {"&Help", "&Order", 301},
      {"&Edit", "&Undo", 300},         {"&Help", "&About", 300},       {"&Options", "&Word wrap", 300},
  };
  bool shot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Menu) + " / " + c.Entry);
    shell.HelpTopics.clear();
    TgxBarItemLink* top = LinkOf(form->barMainMenu->ItemLinks(), c.Menu);
    ASSERT_NE(top, nullptr);
    auto* sub = dynamic_cast<TgxBarSubItem*>(top->Item());
    ASSERT_NE(sub, nullptr);
    const TRect& r = top->ItemRect;
    gui::Click(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    auto* list = dynamic_cast<TgxBarSubMenuControl*>(sub->ItemLinks().BarControl());
    ASSERT_NE(list, nullptr);
    TgxBarItemLink* entry = LinkOf(sub->ItemLinks(), c.Entry);
    ASSERT_NE(entry, nullptr);
    // The pointer rests on the entry: it is the selected one.
    const TRect& e = entry->ItemRect;
    gui::SendInputMouse(0, list->ClientToScreen({(e.Left + e.Right) / 2, (e.Top + e.Bottom) / 2}));
    ASSERT_TRUE(gui::PumpUntil([&] { return list->SelectedControl() == entry->Control(); }, 2000));
    if (!shot) {
      gui::CaptureWindowToFile(list->Handle(), "main-menu-help-entry");
      shot = true;
    }
    pressF1();
    EXPECT_EQ(topics(), std::vector<int>{c.Topic});
    EXPECT_EQ(ActiveBarControl(), nullptr);
    EXPECT_EQ(sub->ItemLinks().BarControl(), nullptr);
  }

  // F1 in the editor: the contents, once.
  shell.HelpTopics.clear();
  form->FocusEditor();
  gui::PumpUntilIdle();
  pressF1();
  EXPECT_EQ(topics(), std::vector<int>{300});

  // Help asked for on a toolbar button, as the system sends it to the window under the help
  // pointer: that button's topic; a button without one asks nothing.
  auto* toolbar = dynamic_cast<TgxBarControl*>(form->barToolbar->Control());
  ASSERT_NE(toolbar, nullptr);
  auto askOn = [&](const std::string& caption) {
    TgxBarItemLink* link = LinkOf(form->barToolbar->ItemLinks(), caption);
    ASSERT_NE(link, nullptr);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = toolbar->Handle();
    TPoint s = toolbar->ClientToScreen({link->ItemRect.Left + 3, link->ItemRect.Top + 3});
    info.MousePos = {s.X, s.Y};
    SendMessageA(toolbar->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  };
  shell.HelpTopics.clear();
  askOn("Style &Inspector");
  askOn("&Word wrap");
  askOn("&New");
  EXPECT_EQ(topics(), (std::vector<int>{113, 101}));

  // A request without a context (the customizing dialog's help button): the contents.
  shell.HelpTopics.clear();
  EXPECT_TRUE(RequestBarHelp(0, false, {}));
  EXPECT_TRUE(RequestBarHelp(117, false, {}));
  EXPECT_EQ(topics(), (std::vector<int>{300, 117}));
}


// ---- Undo in the real window ----------------------------------------------------------------------

namespace {

// The main window with its menus, and a user who puts the caret with the mouse, types in the
// editor and gives a value in an inspector cell with the keyboard.
class MainUndo : public MainMenus {
protected:
  void SetUp() override {
    MainMenus::SetUp();
    if (HasFatalFailure()) return;
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  // A click into the editor in front of the character at the offset, as the user puts the caret.
  void ClickAt(int32_t offset) {
    POINTL at{};
    StyleMemo->Perform(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), offset);
    gui::Click(*StyleMemo, {static_cast<int>(at.x) + 1, static_cast<int>(at.y) + 2});
    ASSERT_EQ(StyleMemo->CaretOffset(), offset);
    ASSERT_TRUE(gui::PumpUntil([this] { return form->EditLoop().Pending() == 0; }));
    gui::PumpUntilIdle();
  }
  static int32_t Find(const std::string& what) {
    return static_cast<int32_t>(StyleMemo->GetText().find(what));
  }
  // The property's cell of the inspector, in edit with the focus.
  TgxInplaceEdit* Cell(const std::string& property) {
    TkqStyleInspector& inspector = *form->kqStyleInspector;
    inspector.SetFocus();
    TgxInspectorRow* row = inspector.FindPropertyRow(property);
    EXPECT_NE(row, nullptr) << property;
    if (!row) return nullptr;
    inspector.SetFocusedNode(row->Node());
    gui::PumpUntilIdle();
    TgxInplaceEdit* cell = inspector.Editor();
    EXPECT_NE(cell, nullptr);
    if (!cell) return nullptr;
    cell->SetFocus();
    gui::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), cell->Handle());
    return cell;
  }
  // The value typed over the cell's text and taken with Return: written into the rule, the cell
  // still in edit.
  TgxInplaceEdit* EnterInCell(const std::string& property, const std::string& value) {
    TgxInplaceEdit* cell = Cell(property);
    if (!cell) return nullptr;
    cell->Perform(EM_SETSEL, 0, -1);
    gui::SendInputText(value);
    gui::SendInputKey(VK_RETURN);
    gui::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), cell->Handle()) << "the cell is still in edit";
    return cell;
  }
  static void CtrlZ() {
    gui::SendInputKey('Z', ssCtrl);
    gui::PumpUntilIdle();
  }
};

}  // namespace

// Undo of a change the inspector wrote leaves selected only what the user had selected (here
// nothing: the caret where the user left it), so the next key goes in at the caret and does not
// replace the rule's body; so for a changed value, an added property and six undos over mixed edits.
TEST_F(MainUndo, AnUndoneInspectorChangeLeavesNothingSelected) {
  const std::string sheet = "h1 { color: blue; margin: 0 }\r\np { color: red }\r\n";
  struct TEdit {
    const char* Property;  // an inspector edit; none: a blank typed in front of the rule's "}"
    const char* Value;
  };
  struct TCase {
    const char* Name;
    std::vector<TEdit> Edits;
  };
  const TCase cases[] = {
      {"a value changed", {{"color", "green"}}},
      {"a property added", {{"padding", "2px"}}},
      {"six undos over mixed edits",
       {{nullptr, " "}, {"color", "green"}, {nullptr, " "}, {"padding", "2px"}, {"margin", "5px"}, {nullptr, " "}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StyleMemo->SetText(sheet);
    // The text and the caret before each edit; the text after them all.
    std::vector<std::pair<std::string, int32_t>> before;
    for (const TEdit& e : c.Edits) {
      // Each edit from a click of its own, so typing does not join the step before.
      ClickAt(Find(e.Property ? "color" : " }"));
      before.push_back({StyleMemo->GetText(), StyleMemo->CaretOffset()});
      if (e.Property) {
        ASSERT_NE(EnterInCell(e.Property, e.Value), nullptr);
        ASSERT_NE(StyleMemo->GetText(), before.back().first) << e.Property;
      } else {
        gui::TypeText(*StyleMemo, e.Value);
      }
    }
    const std::string edited = StyleMemo->GetText();
    // Into the editor, then Ctrl+Z for every edit: each puts back the text and the caret before it.
    ClickAt(0);
    for (size_t i = before.size(); i-- > 0;) {
      SCOPED_TRACE("undo " + std::to_string(before.size() - i));
      CtrlZ();
      ASSERT_EQ(StyleMemo->GetText(), before[i].first);
      EXPECT_EQ(StyleMemo->GetSelLength(), 0) << StyleMemo->GetSelText();
      EXPECT_EQ(StyleMemo->CaretOffset(), before[i].second);
      // Once the keys pause, the inspector shows the rule the caret is back in, as it is now.
      ASSERT_TRUE(gui::PumpUntil([this] { return form->EditLoop().Pending() == 0; }));
      EXPECT_TRUE(form->kqStyleInspector->Enabled());
      const std::string& text = before[i].first;
      const size_t color = text.find("color: ") + 7;
      EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("color"),
                text.substr(color, text.find(';', color) - color));
    }
    // Redo leaves nothing selected either.
    for (size_t i = 0; i < before.size(); ++i) {
      gui::SendInputKey('Z', ssCtrl | ssShift);
      gui::PumpUntilIdle();
      EXPECT_EQ(StyleMemo->GetSelLength(), 0) << "redo " << i + 1 << ": " << StyleMemo->GetSelText();
    }
    EXPECT_EQ(StyleMemo->GetText(), edited);
    while (form->actEditUndo->Enabled()) CtrlZ();
    // The next key goes in at the caret; the rule keeps its body.
    gui::TypeText(*StyleMemo, "x");
    std::string typed = sheet;
    typed.insert(static_cast<size_t>(before.front().second), "x");
    EXPECT_EQ(StyleMemo->GetText(), typed);
  }
}

// Right after Return in an inspector cell (the cell still in edit), Ctrl+Z and Edit > Undo take back
// the change written into the sheet; typing in the cell that Return has not taken yet is the cell's
// own to undo.
TEST_F(MainUndo, UndoFromAnInspectorCellThatTookReturnUndoesTheSheet) {
  const std::string sheet = "h1 { color: blue; margin: 0 }\r\n";
  StyleMemo->SetText(sheet);
  ClickAt(Find("color"));
  TgxInplaceEdit* cell = EnterInCell("color", "#00ff00");
  ASSERT_NE(cell, nullptr);
  const std::string changed = "h1 { color: #00ff00; margin: 0 }\r\n";
  ASSERT_EQ(StyleMemo->GetText(), changed);
  EXPECT_TRUE(form->actEditUndo->Enabled());

  // Ctrl+Z in the cell: the sheet's change goes, and the cell shows the value back.
  CtrlZ();
  EXPECT_EQ(StyleMemo->GetText(), sheet);
  EXPECT_EQ(GetFocus(), cell->Handle());
  EXPECT_EQ(form->kqStyleInspector->Editor()->Text(), "blue");
  EXPECT_FALSE(form->actEditUndo->Enabled());

  // The same change again, taken back from the menu.
  cell = EnterInCell("color", "#00ff00");
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(StyleMemo->GetText(), changed);
  RunMenu("&Edit", "&Undo");
  EXPECT_EQ(StyleMemo->GetText(), sheet);
  EXPECT_EQ(form->kqStyleInspector->Editor()->Text(), "blue");

  // Typed in the cell and not taken yet: Ctrl+Z is the cell's, and the sheet stays.
  cell = Cell("color");
  ASSERT_NE(cell, nullptr);
  cell->Perform(EM_SETSEL, 0, -1);
  gui::SendInputText("#123456");
  ASSERT_EQ(cell->Text(), "#123456");
  CtrlZ();
  EXPECT_EQ(cell->Text(), "blue");
  EXPECT_EQ(StyleMemo->GetText(), sheet);
}

// Select All, Delete, a hundred keys typed, then Ctrl+Z down to the start: a sheet of a megabyte
// comes back byte for byte.
TEST_F(MainUndo, ASheetDeletedAndTypedOverComesBackByteForByte) {
  std::string sheet;
  for (int i = 0; sheet.size() < (size_t{1} << 20); ++i)
    sheet += ".c" + std::to_string(i) + " {\r\n  color: red;\r\n  margin: 0 4px;\r\n}\r\n";
  StyleMemo->SetText(sheet);
  form->FocusEditor();
  gui::PumpUntilIdle();
  gui::SendInputKey('A', ssCtrl);
  ASSERT_EQ(StyleMemo->GetSelLength(), static_cast<int32_t>(sheet.size()));
  gui::SendInputKey(VK_DELETE);
  ASSERT_EQ(StyleMemo->GetText(), "");
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += static_cast<char>('a' + i % 26);
  gui::TypeText(*StyleMemo, keys);
  ASSERT_EQ(StyleMemo->GetText(), keys);
  int undos = 0;
  while (form->actEditUndo->Enabled() && undos < 200) {
    CtrlZ();
    ++undos;
  }
  EXPECT_TRUE(StyleMemo->GetText() == sheet) << "length " << StyleMemo->GetText().size() << " of " << sheet.size();
  EXPECT_EQ(undos, 2) << "the typing, then the deletion";
  EXPECT_FALSE(StyleMemo->Modified());
}

// Edit > Undo with a value typed in an inspector cell and not yet taken takes back that typing, as
// Ctrl+Z in the cell does, and leaves the sheet as it is; the next Undo is the sheet's change before
// it (the cell's typing is not put back again). The menu offers Undo for the typing alone too.
TEST_F(MainUndo, EditUndoTakesBackACellsOwnTypingBeforeTheSheetsChange) {
  const std::string sheet = "h1 { color: blue; margin: 0 }\r\n";
  const std::string changed = "h1 { color: #00ff00; margin: 0 }\r\n";
  StyleMemo->SetText(sheet);
  ClickAt(Find("color"));
  auto typeInCell = [this](const std::string& property, const std::string& value) {
    TgxInplaceEdit* cell = Cell(property);
    if (!cell) return cell;
    cell->Perform(EM_SETSEL, 0, -1);
    gui::SendInputText(value);
    EXPECT_EQ(cell->Text(), value);
    return cell;
  };
  struct TWay {
    const char* Name;
    std::function<void()> Undo;
  };
  const TWay ways[] = {
      {"Edit > Undo", [this] { RunMenu("&Edit", "&Undo"); }},
      {"Ctrl+Z in the cell", [] { CtrlZ(); }},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    ASSERT_NE(EnterInCell("color", "#00ff00"), nullptr);
    ASSERT_EQ(StyleMemo->GetText(), changed);
    TgxInplaceEdit* cell = typeInCell("margin", "7px");
    ASSERT_NE(cell, nullptr);

    way.Undo();
    ASSERT_EQ(StyleMemo->GetText(), changed) << "the sheet as it was";
    ASSERT_EQ(GetFocus(), cell->Handle());
    EXPECT_EQ(cell->Text(), "0") << "the typing taken back";

    way.Undo();
    EXPECT_EQ(StyleMemo->GetText(), sheet) << "the sheet's change undone";
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("color"), "blue");
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("margin"), "0");
  }
  // Nothing left of the sheet to undo: the menu's Undo is there for the cell's typing.
  ASSERT_FALSE(StyleMemo->Perform(EM_CANUNDO, 0, 0));
  TgxInplaceEdit* cell = typeInCell("margin", "8px");
  ASSERT_NE(cell, nullptr);
  RunMenu("&Edit", "&Undo");
  EXPECT_EQ(cell->Text(), "0");
  EXPECT_EQ(StyleMemo->GetText(), sheet);
}

// Edit > Redo (and its keys) with an inspector cell focused. While the cell holds typing not yet
// taken, that typing is the newest change and has nothing to redo: Redo leaves it and the sheet as
// they are (the menu does not offer it); redoing the sheet would load the inspector again and drop
// the typing. After Undo took the typing back, Redo puts it back, as often as they alternate. With
// the cell as it was loaded (Escape), Redo is the sheet's again.
TEST_F(MainUndo, EditRedoKeepsACellsTypingAndPutsBackWhatItsUndoTookBack) {
  const std::string sheet = "h1 { color: blue; margin: 0 }\r\n";
  const std::string changed = "h1 { color: #00ff00; margin: 0 }\r\n";
  struct TWay {
    const char* Name;
    bool Menu;
    std::function<void()> Undo, Redo;
  };
  const TWay ways[] = {
      {"the Edit menu", true, [this] { RunMenu("&Edit", "&Undo"); }, [this] { RunMenu("&Edit", "&Redo"); }},
      {"the keys", false, [] { CtrlZ(); },
       [] {
         gui::SendInputKey('Z', ssCtrl | ssShift);
         gui::PumpUntilIdle();
       }},
  };
  // Whether the Edit menu offers Redo, read as the user sees it: with the menu open.
  auto redoOffered = [this] {
    auto* bar = dynamic_cast<TgxBarControl*>(form->barMainMenu->Control());
    TgxBarItemLink* edit = LinkOf(form->barMainMenu->ItemLinks(), "&Edit");
    if (!bar || !edit) return true;
    const TRect& r = edit->ItemRect;
    gui::Click(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    gui::PumpUntilIdle();
    const bool offered = form->actEditRedo->Enabled();
    gui::Click(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    gui::PumpUntilIdle();
    return offered;
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    StyleMemo->SetText(sheet);
    ClickAt(Find("color"));
    ASSERT_NE(EnterInCell("color", "#00ff00"), nullptr);
    ASSERT_EQ(StyleMemo->GetText(), changed);
    way.Undo();
    ASSERT_EQ(StyleMemo->GetText(), sheet) << "the sheet's change undone: it has a redo";

    TgxInplaceEdit* cell = Cell("margin");
    ASSERT_NE(cell, nullptr);
    cell->Perform(EM_SETSEL, 0, -1);
    gui::SendInputText("7px");
    ASSERT_EQ(cell->Text(), "7px");
    if (way.Menu) {
      EXPECT_FALSE(redoOffered()) << "typing not yet taken has nothing to redo";
    } else {
      // The key runs Redo as the window last enabled it (before the typing): it must keep the typing.
      way.Redo();
    }
    EXPECT_EQ(StyleMemo->GetText(), sheet);
    ASSERT_EQ(GetFocus(), cell->Handle());
    EXPECT_EQ(cell->Text(), "7px") << "the typing kept";

    for (int round = 0; round < 2; ++round) {
      way.Undo();
      EXPECT_EQ(cell->Text(), "0") << "the typing taken back";
      if (way.Menu) {
        EXPECT_TRUE(redoOffered());
      }
      way.Redo();
      EXPECT_EQ(cell->Text(), "7px") << "the typing put back";
      EXPECT_EQ(StyleMemo->GetText(), sheet);
      ASSERT_EQ(GetFocus(), cell->Handle());
    }
    // The typing put back is taken as typed.
    gui::SendInputKey(VK_RETURN);
    gui::PumpUntilIdle();
    EXPECT_EQ(StyleMemo->GetText(), "h1 { color: blue; margin: 7px }\r\n");

    // Typing undone and then dropped (Escape): nothing of it is put back; Redo is the sheet's.
    StyleMemo->SetText(sheet);
    ClickAt(Find("color"));
    ASSERT_NE(EnterInCell("color", "#00ff00"), nullptr);
    way.Undo();
    ASSERT_EQ(StyleMemo->GetText(), sheet);
    cell = Cell("margin");
    ASSERT_NE(cell, nullptr);
    cell->Perform(EM_SETSEL, 0, -1);
    gui::SendInputText("7px");
    way.Undo();
    ASSERT_EQ(cell->Text(), "0");
    gui::SendInputKey(VK_ESCAPE);
    gui::PumpUntilIdle();
    way.Redo();
    EXPECT_EQ(StyleMemo->GetText(), changed) << "the sheet's change done again";
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("margin"), "0");
  }
  // With nothing of the sheet's to redo the window's Redo is off and the cell takes the key itself:
  // Shift+Ctrl+Z puts its typing back (it took the typing back as Ctrl+Z does).
  StyleMemo->SetText(sheet);
  ClickAt(Find("color"));
  ASSERT_FALSE(StyleMemo->Perform(SM_CANREDO, 0, 0));
  TgxInplaceEdit* cell = Cell("margin");
  ASSERT_NE(cell, nullptr);
  ASSERT_FALSE(form->actEditRedo->Enabled());
  cell->Perform(EM_SETSEL, 0, -1);
  gui::SendInputText("7px");
  CtrlZ();
  ASSERT_EQ(cell->Text(), "0");
  gui::SendInputKey('Z', ssCtrl | ssShift);
  gui::PumpUntilIdle();
  EXPECT_EQ(cell->Text(), "7px");
  EXPECT_EQ(StyleMemo->GetText(), sheet);
}

namespace {
class MainInspectorMembers : public MainUndo {};
}  // namespace

// A member of a shorthand edited in the inspector has only its own part changed, every other part
// where it stood: those no member can take (var()) as written, those the members take by kind too
// (auto is a later member than the length). A member that no part can be told to be (the length of
// "var(--a)") says where its value may be, and a value given to it changes nothing. Read back from
// the sheet.
TEST_F(MainInspectorMembers, AMemberEditChangesOnlyItsOwnPartInTheSheet) {
  const struct {
    const char* sheet;
    const char* shorthand;
    const char* expected;  // nullptr: the sheet stays as it is
  } cases[] = {
      {".x { margin: var(--a) !important }\r\n", "margin", nullptr},
      {".x { margin: 1px var(--a) }\r\n", "margin", ".x { margin: 5px var(--a) }\r\n"},
      {".x { border: 1px solid var(--c) }\r\n", "border", ".x { border: 5px solid var(--c) }\r\n"},
      {".x { margin: 0 auto }\r\n", "margin", ".x { margin: 5px auto }\r\n"},
      {".x { margin: auto 1px }\r\n", "margin", ".x { margin: auto 5px }\r\n"},
      {".x { margin: auto 1px 2px !important }\r\n", "margin", ".x { margin: auto 5px 2px !important }\r\n"},
  };
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    StyleMemo->SetText(c.sheet);
    ClickAt(Find(c.shorthand));
    TgxInspectorRow* shorthand = inspector.FindPropertyRow(c.shorthand);
    ASSERT_NE(shorthand, nullptr);
    shorthand->Node()->Expand(false);
    gui::PumpUntilIdle();
    TgxInplaceEdit* cell = EnterInCell("(length)", "5px");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(StyleMemo->GetText(), c.expected ? c.expected : c.sheet);
    if (!c.expected) {
      EXPECT_EQ(cell->Text(), "") << "the cell shows the member's value again";
      // Out of edit, the row says where its value may be.
      TgxInspectorRow* length = inspector.FindPropertyRow("(length)");
      ASSERT_NE(length, nullptr);
      TBitmap image;
      image.SetSize(200, 20);
      std::string text;
      TColor color = clWindow;
      bool done = false;
      inspector.OnDrawValue(length, image.Canvas(), TRect(0, 0, 200, 20), text, image.Canvas().Font(), color, done);
      EXPECT_EQ(text, "(may be var(--a))");
      EXPECT_EQ(image.Canvas().Font().Color(), clGrayText);
    }
    shorthand->Node()->Collapse(false);
  }
}

// ---- The rule the inspector writes into -------------------------------------------------------------

namespace {
class MainInspectorRules : public MainUndo {};
}  // namespace

// With rules nested in rules, the inspector shows the rule whose own declarations hold the caret
// (before, between or after the rules nested in it, one and two levels deep, in an @media block
// inside a rule), and a value given in its cell is added, changed or cleared among those
// declarations: no rule nested in it, nor the rule around it, changes.
TEST_F(MainInspectorRules, AValueGivenInACellChangesOnlyTheRuleShown) {
  std::string sheet = ReadWholeFile(FixturePath("sheets\\nesting-declarations.css"));
  ASSERT_FALSE(sheet.empty());
  sheet.erase(std::remove(sheet.begin(), sheet.end(), '\r'), sheet.end());
  for (size_t p = sheet.find('\n'); p != std::string::npos; p = sheet.find('\n', p + 2)) sheet.replace(p, 1, "\r\n");
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  for (const TNestedRuleEdit& edit : NestedRuleEdits()) {
    SCOPED_TRACE(std::string(edit.caretIn) + ": " + edit.property + " = " + edit.value);
    StyleMemo->SetText(sheet);
    const size_t caret = NestedRuleCaret(sheet, edit, "\r\n");
    ASSERT_NE(caret, std::string::npos);
    const int32_t at = StyleMemo->Model().FromExternal(static_cast<int32_t>(caret));
    StyleMemo->SetSelection(at, at);
    StyleMemo->Perform(EM_SCROLLCARET, 0, 0);
    ClickAt(at);
    TgxInplaceEdit* cell = Cell(edit.property);
    ASSERT_NE(cell, nullptr);
    cell->Perform(EM_SETSEL, 0, -1);
    if (*edit.value) gui::SendInputText(edit.value);
    else gui::SendInputKey(VK_DELETE);
    gui::SendInputKey(VK_RETURN);
    gui::PumpUntilIdle();
    EXPECT_EQ(StyleMemo->GetText(), SheetAfterEdit(sheet, edit, "\r\n"));
    EXPECT_EQ(inspector.Model().Rule().GetValue(edit.property), edit.value) << "the inspector shows its edit";
    // The caret is left in the rule shown: a second edit goes there too.
    std::string body;
    int32_t open = 0, close = 0;
    ASSERT_TRUE(StyleMemo->FindRuleBounds(open, close, 0, body));
    EXPECT_EQ(body.find(std::string(edit.property) + ": " + edit.value) != std::string::npos, *edit.value != 0)
        << body;
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
  }
}
