// What the user sees of the main window with a real sheet: the toolbar's hints, the editor's font
// against the one the options name, the preview letting go of a closed sheet, the selector tree
// bringing a rule up near the top, and help shown where the system's help viewer cannot.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "MainWindowFixture.h"
#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/pickers/FontPicker.h"
#include "app/window/HelpViewer.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/window/OptionsLite.h"
#include "app/inspector/SelectorTree.h"
#include "app/widgets/StatusBar.h"
#include "app/inspector/StyleInspector.h"
#include "app/preview/PreviewView.h"
#include "bars/BarControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/ActnList.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Report.h"
#include "classlib/StdCtrls.h"
#include "core/StyleDefs.h"
#include "editor/HelpTopics.h"
#include "editor/KeyBindings.h"
#include "editor/SourceMemo.h"
#include "editor/InsightPopup.h"
#include "editor/StyleMemo.h"

namespace {

const std::string kMainLookTestBase = "Software\\Kellamy\\MarvaneTest\\MainLook";

// The words of a page as the page engine holds them.
std::string TextOf(const preview::THtmlNode& node) {
  if (node.IsText()) return node.Text();
  std::string text;
  for (const auto& child : node.Children()) text += TextOf(*child);
  return text;
}

preview::TPreviewView* PageViewIn(TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    if (auto* view = dynamic_cast<preview::TPreviewView*>(parent.Controls(i))) return view;
    if (auto* inner = dynamic_cast<TWinControl*>(parent.Controls(i)))
      if (auto* view = PageViewIn(*inner)) return view;
  }
  return nullptr;
}

class MainLookTest : public MainWindowFixture {
protected:
  MainLookTest() : MainWindowFixture(kMainLookTestBase) {}
};

}  // namespace

TEST_F(MainLookTest, ToolbarButtonsShowTheirCommandAsHint) {
  Create();
  auto* bar = dynamic_cast<TgxBarControl*>(form->barToolbar->Control());
  ASSERT_NE(bar, nullptr);
  const struct {
    TAction* action;
    const char* hint;
  } cases[] = {
      {form->actFileOpen, "Open"},
      {form->actFileSave, "Save"},
      {form->actEditNewSelector, "New Selector"},
      {form->actViewPreview, "Preview"},
      {form->actHelpContents, "Contents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    TgxBarItemLink* link = nullptr;
    for (TgxBarItemLink* l : form->barToolbar->ItemLinks().ShownLinks())
      if (l->Item() && l->Item()->Action() == c.action) link = l;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Item()->Hint(), c.hint);
    // The pointer comes to rest on the button: its hint shows after the delay.
    const TRect& r = link->ItemRect;
    gui::MouseMove(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    ASSERT_TRUE(gui::PumpUntil([] { return BarHintWindow() && BarHintWindow()->HintShowing(); }, 3000));
    EXPECT_EQ(BarHintWindow()->HintText(), c.hint);
    if (c.action == form->actFileOpen) gui::CaptureToFile(*BarHintWindow(), "main-toolbar-hint");
    gui::MouseMove(*bar, {r.Right + 400, r.Bottom + 40});
    form->gxBarManager->ActivateHint(false);
    gui::PumpUntilIdle(500);
  }
  // An action's own hint stays its own.
  EXPECT_EQ(form->actDone->Hint(), "Return to editor");
}

TEST_F(MainLookTest, ASaveIsToldOnTheStatusBarForAWhile) {
  TempDir dir;
  const std::string file = dir.Write("site.css", "h1 { color: red }\r\n");
  Create();
  ASSERT_TRUE(form->OpenDocument(file));
  gui::TypeText(*StyleMemo, "p{}");
  // The first preview of a run tells its notice on the bar: that is not what this test is about.
  gui::PumpUntilIdle();
  form->SetStatusText("", 0);
  gui::PumpUntilIdle();
  auto darkPixels = [&] {
    TBitmap shot;
    gui::CaptureToBitmap(*form->staMain, shot);
    int dark = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < std::min(shot.Width(), 300); ++x)
        if ((gui::PixelOf(shot, x, y) & 0xFF) < 80) ++dark;
    return dark;
  };
  EXPECT_EQ(darkPixels(), 0) << "nothing to tell yet";
  form->actFileSave->Execute();
  gui::PumpUntilIdle();
  EXPECT_EQ(form->StatusText(), "Document saved.");
  EXPECT_GT(darkPixels(), 20) << "the text is drawn on the bar";
  gui::CaptureToFile(*form, "main-status-saved");
  // It goes after three seconds.
  EXPECT_TRUE(gui::PumpUntil([&] { return form->StatusText().empty(); }, 5000));
  gui::PumpUntilIdle();
  EXPECT_EQ(darkPixels(), 0);
}

TEST_F(MainLookTest, TheEditorDrawsTheFontTheOptionsName) {
  // The face a font handle gets on screen (the named one, or the system's stand-in for a missing one).
  auto drawnFace = [](HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::string(face);
  };
  const struct {
    const char* name;
    const char* size;
  } cases[] = {
      {nullptr, nullptr},  // as installed: Arial, 9 points
      {"Courier New", "12"},
      {"Tahoma", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "default");
    if (c.name) {
      SetSetting(sidFontName, c.name);
      SetSetting(sidFontSize, c.size);
    }
    Create();
    const std::string name = GetSetting(sidFontName).AsString();
    const int size = GetSetting(sidFontSize).AsInt();
    if (!c.name) {
      EXPECT_EQ(name, "Arial");
      EXPECT_EQ(size, 9);
    }
    // The editor asks for the font of the settings...
    EXPECT_EQ(StyleMemo->Settings().FontName, name);
    EXPECT_EQ(StyleMemo->Settings().FontSize, size);
    LOGFONTA lf{};
    ASSERT_NE(GetObjectA(StyleMemo->TextFont(), sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, name.c_str());
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(lf.lfHeight, -MulDiv(size, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    // ...and the options name the face it draws.
    const std::string face = drawnFace(StyleMemo->TextFont());
    {
      TfOptionsLite options(form.get());
      EXPECT_EQ(options.pnlEditFont->Caption(), " " + face + " " + std::to_string(size) + "pt");
      if (!c.name) gui::CaptureToFile(*options.pnlEditFont, "main-options-editor-font");
    }
    if (!c.name) {
      StyleMemo->SetText("h1 {\r\n\tcolor: red;\r\n\tfont-family: Verdana, sans-serif;\r\n}\r\n");
      gui::PumpUntilIdle();
      gui::CaptureToFile(*form, "main-editor-font");
    }
    form.reset();
    gui::PumpUntilIdle(200);
  }
}

TEST_F(MainLookTest, TheFontPickerShowsItsControlsWhole) {
  Create();
  std::string chosen;
  bool checked = false;
  gui::RunSteps({
      [&] { form->ShowValuePicker(nullptr, TkqCustomStyleAction::csaFont, "Verdana, sans-serif", chosen); },
      [&] {
        // On a busy machine the picker may take longer than a step to come up.
        TfFontPicker* picker = nullptr;
        gui::PumpUntil([&] { return (picker = FontPicker(false)) != nullptr && picker->Visible(); }, 5000);
        if (!picker || !picker->Visible()) return;
        checked = true;
        gui::CaptureWindowToFile(picker->Handle(), "main-font-picker");
        const TRect client{0, 0, picker->ClientWidth(), picker->ClientHeight()};
        for (TControl* c : std::initializer_list<TControl*>{picker->kqFontList, picker->txtSelectedFonts,
                                                             picker->btnGroups, picker->btnOK, picker->btnCancel}) {
          SCOPED_TRACE(c->Name());
          EXPECT_GE(c->Left(), 0);
          EXPECT_GE(c->Top(), 0);
          EXPECT_LE(c->Left() + c->Width(), client.Right);
          EXPECT_LE(c->Top() + c->Height(), client.Bottom);
        }
        // The buttons show their captions whole.
        for (TButton* b : {picker->btnOK, picker->btnCancel}) {
          HDC dc = GetDC(b->Handle());
          HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(b->Handle(), WM_GETFONT, 0, 0)));
          SIZE size{};
          GetTextExtentPoint32A(dc, b->Caption().c_str(), static_cast<int>(b->Caption().size()), &size);
          SelectObject(dc, old);
          ReleaseDC(b->Handle(), dc);
          EXPECT_LE(size.cx + 8, b->Width()) << b->Caption();
        }
        picker->btnCancel->Click();
      },
  }, 400);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(chosen.empty());
  FreeFontPicker();
}

// The value list of a font-family member, dropped down by the keyboard, runs the font picker; what is
// picked there keeps the declaration a valid list of families (it read "Arial sans-serif, serif").
TEST_F(MainLookTest, TheFontPickerFromAMembersDropDownKeepsTheFamiliesAValidList) {
  TempDir dir;
  const std::string file = dir.Write("site.css", "body {\r\n  font-family: Arial, sans-serif;\r\n}\r\n");
  Create();
  ASSERT_TRUE(form->OpenDocument(file));
  StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(StyleMemo->GetText().find("Arial"))));
  // The inspector follows the caret once it rests.
  ASSERT_TRUE(gui::PumpUntil([this] { return form->EditLoop().Pending() == 0; }));
  gui::PumpUntilIdle();
  TkqStyleInspector* inspector = form->kqStyleInspector;
  TgxInspectorRow* family = inspector->FindPropertyRow("font-family");
  ASSERT_NE(family, nullptr);
  family->Node()->Expand(false);
  TgxInspectorNode* generic = nullptr;
  for (int i = 0; i < family->Node()->Count(); ++i) {
    auto* member = static_cast<TgxInspectorRowNode*>(family->Node()->Items(i));
    if (member->Row->GetEditText() == "sans-serif") generic = member;
  }
  ASSERT_NE(generic, nullptr);
  inspector->SetFocusedNode(generic);
  inspector->SetFocus();
  gui::PumpUntilIdle();
  ASSERT_NE(inspector->Editor(), nullptr);
  bool picked = false;
  gui::RunSteps({
      [&] {
        gui::PressKey(*inspector->Editor(), VK_DOWN, ssAlt);
        gui::PressKey(*inspector->Editor(), VK_HOME);
        gui::PressKey(*inspector->Editor(), VK_RETURN);  // "Font...": the picker, until it closes
      },
      [&] {
        TfFontPicker* picker = nullptr;
        gui::PumpUntil([&] { return (picker = FontPicker(false)) != nullptr && picker->Visible(); }, 5000);
        if (!picker || !picker->Visible()) return;
        const int serif = picker->kqFontList->Items().IndexOf("serif");
        if (serif < 0) return;
        const TRect r = picker->kqFontList->ItemRect(serif);
        gui::Click(*picker->kqFontList, {5, r.Top + r.Height() / 2});
        picked = picker->SelectedText() == "sans-serif, serif";
        picker->btnOK->Click();
      },
  }, 400);
  gui::PumpUntilIdle();
  EXPECT_TRUE(picked) << "the picker came up with the member's value and took the click";
  EXPECT_EQ(family->GetEditText(), "Arial, sans-serif, serif");
  EXPECT_NE(StyleMemo->GetText().find("font-family: Arial, sans-serif, serif;"), std::string::npos) << StyleMemo->GetText();
  FreeFontPicker();
}

// The completion list's "Font..." entry on a font-family value: the picker starts from the families
// there are, and its choice takes their place (put in at the caret, it ran into the old list).
TEST_F(MainLookTest, TheCompletionsFontEntryReplacesTheFamiliesItWasOpenedOn) {
  TempDir dir;
  const std::string file = dir.Write("site.css", "a {\r\n  font-family: Arial, sans-serif;\r\n}\r\n");
  Create();
  ASSERT_TRUE(form->OpenDocument(file));
  StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(StyleMemo->GetText().find("Arial"))));
  gui::PumpUntilIdle();
  StyleMemo->ShowInsight();
  gui::PumpUntilIdle();
  TkqInsightBase* list = StyleMemo->Insight();
  ASSERT_NE(list, nullptr);
  int font = -1;
  for (int i = 0; i < list->Count(); ++i) {
    TkqInsightRecord record;
    if (list->GetItemRecord(i, record) && record.Text == "Font...") font = i;
  }
  ASSERT_GE(font, 0) << "the value list of font-family offers the font picker";
  list->SetItemIndex(font);
  std::string given;
  gui::RunSteps({
      [&] { list->TakeSelected(); },  // the picker, until it closes
      [&] {
        TfFontPicker* picker = nullptr;
        gui::PumpUntil([&] { return (picker = FontPicker(false)) != nullptr && picker->Visible(); }, 5000);
        if (!picker || !picker->Visible()) return;
        given = picker->SelectedText();
        const int serif = picker->kqFontList->Items().IndexOf("serif");
        if (serif >= 0) {
          const TRect r = picker->kqFontList->ItemRect(serif);
          gui::Click(*picker->kqFontList, {5, r.Top + r.Height() / 2});
        }
        picker->btnOK->Click();
      },
  }, 400);
  gui::PumpUntilIdle();
  EXPECT_EQ(given, "Arial, sans-serif") << "the picker starts from the families there are";
  EXPECT_NE(StyleMemo->GetText().find("  font-family: Arial, sans-serif, serif;\r\n}"), std::string::npos) << StyleMemo->GetText();
  FreeFontPicker();
}

TEST_F(MainLookTest, ClosingTheSheetEmptiesThePreviewAndTheSelectorTree) {
  SetSetting(sidShowPreview, true);
  TempDir dir;
  const std::string file = dir.Write("site.css", "h1 { color: red }\r\n.note { margin: 0 }\r\n");
  Create();
  ASSERT_TRUE(form->OpenDocument(file));
  form->pgInspector->SetActivePage(form->tbsSelectors);
  form->RefreshSelectorTree();
  gui::PumpUntilIdle();
  preview::TPreviewView* view = PageViewIn(*form->kqBrowsePreview);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(TextOf(view->Document().Root()).find("Element h1"), std::string::npos);
  ASSERT_GT(form->kqSelectorTree->ElementsRoot() ? form->kqSelectorTree->ElementsRoot()->Count() : 0, 0);

  form->actFileClose->Execute();
  gui::PumpUntilIdle();
  EXPECT_TRUE(StyleMemo->GetText().empty());
  view = PageViewIn(*form->kqBrowsePreview);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TextOf(view->Document().Root()).find("Element h1"), std::string::npos) << "the closed sheet is gone";
  EXPECT_EQ(TextOf(view->Document().Root()).find("Class note"), std::string::npos);
  EXPECT_TRUE(!form->kqSelectorTree->ElementsRoot() || form->kqSelectorTree->ElementsRoot()->Count() == 0)
      << "no selector of the closed sheet is listed";
}

TEST_F(MainLookTest, AHugeSheetOpensWithThePreviewShowingItsFirstSamplesAndTheTextWhole) {
  // A sheet of several megabytes whose selectors end in the same few elements, the kind that made
  // the preview match every sample against every rule: each line a selector of its own.
  std::string sheet;
  for (int i = 0; sheet.size() < (3u << 20); ++i)
    sheet += "#nav-" + std::to_string(i) + " a, table.d" + std::to_string(i) + " td { color: #" +
             std::to_string(100000 + i % 800000) + "; }\r\n";
  SetSetting(sidShowPreview, true);
  TempDir dir;
  const std::string file = dir.Write("huge.css", sheet);
  Create();
  ASSERT_TRUE(form->OpenDocument(file));
  gui::PumpUntilIdle();
  EXPECT_EQ(StyleMemo->GetText(), sheet) << "the editor has the whole sheet";
  preview::TPreviewView* view = PageViewIn(*form->kqBrowsePreview);
  ASSERT_NE(view, nullptr);
  const std::string shown = TextOf(view->Document().Root());
  // The first samples are there, styled by the sheet; the page stops at the limit and says so.
  EXPECT_NE(shown.find("Contextual #nav-0 a"), std::string::npos);
  const int limit = SheetPreviewSampleLimit(sheet.size());
  ASSERT_LT(limit, kSheetPreviewSamples);
  EXPECT_NE(shown.find("Contextual table.d" + std::to_string(limit / 2 - 1) + " td"), std::string::npos);
  EXPECT_EQ(shown.find("Contextual #nav-" + std::to_string(limit / 2) + " a"), std::string::npos);
  EXPECT_NE(shown.find("not shown: the preview shows the first " + std::to_string(limit)), std::string::npos);
  // The whole sheet reached the styles: the rule of the page's last sample is among them. The page's
  // style text is let go once its rules are read (the page holds the sheet whole).
  EXPECT_TRUE(view->Document().StyleTexts().empty());
  const std::string lastClass = "d" + std::to_string(limit / 2 - 1);
  bool lastRuleKept = false;
  for (const preview::TStyleRule& rule : view->Styles().Rules())
    lastRuleKept = lastRuleKept || (rule.Parts.size() == 2 && rule.Parts[0].Type == "table" &&
                                    rule.Parts[0].Classes == std::vector<std::string>{lastClass} &&
                                    rule.Parts[1].Type == "td");
  EXPECT_TRUE(lastRuleKept) << "table." << lastClass << " td";
  // Of its rules, the page keeps those of its samples (one of each pair has a sample), not the
  // hundred thousand others that match nothing in it.
  size_t pageRules = 0;
  for (const preview::TStyleRule& rule : view->Styles().Rules()) pageRules += rule.UserAgent ? 0 : 1;
  EXPECT_GE(pageRules, static_cast<size_t>(limit));
  EXPECT_LE(pageRules, static_cast<size_t>(2 * limit));
}

TEST_F(MainLookTest, ThePreviewIsResizedByItsSplitterWithTheMouse) {
  SetSetting(sidShowPreview, true);
  SetSetting(sidPreviewHeight, 150);
  Create();
  StyleMemo->SetText("h1 { color: red }\r\n");
  form->RefreshPreview();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  TkqAlignPanel& preview = *form->kqAlignPreview;
  ASSERT_TRUE(preview.Visible());
  TPanel* strip = preview.SplitterStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->Visible());
  ASSERT_GT(strip->Height(), 0);
  // The strip is what lies under the pointer at the preview's top edge: nothing covers it.
  const TPoint grip = strip->ClientToScreen({strip->Width() / 2, strip->Height() / 2});
  EXPECT_EQ(WindowFromPoint(POINT{grip.X, grip.Y}), strip->Handle());
  const int before = preview.Height();
  gui::SendInputMouse(0, grip);
  gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, grip);
  gui::PumpUntilIdle(200);
  gui::SendInputMouse(0, {grip.X, grip.Y - 40});
  gui::PumpUntilIdle(200);
  gui::SendInputMouse(0, {grip.X, grip.Y - 80});
  gui::PumpUntilIdle(200);
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {grip.X, grip.Y - 80});
  gui::PumpUntilIdle();
  EXPECT_EQ(preview.Height(), before + 80);
  // The status bar stays below it, and the new height is what the next start takes.
  EXPECT_EQ(form->staMain->Top() + form->staMain->Height(), form->ClientHeight());
  gui::CaptureToFile(*form, "main-preview-resized");
  form.reset();
  EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), before + 80);
}

TEST_F(MainLookTest, TheSelectorTreeBringsTheRuleUpNearTheTop) {
  std::string sheet;
  for (int i = 0; i < 80; ++i) sheet += ".c" + std::to_string(i) + " {\r\n\tcolor: red;\r\n}\r\n\r\n";
  Create();
  StyleMemo->SetText(sheet);
  form->pgInspector->SetActivePage(form->tbsSelectors);
  form->RefreshSelectorTree();
  gui::PumpUntilIdle();
  TgxTreeListNode* classes = form->kqSelectorTree->ClassesRoot();
  ASSERT_NE(classes, nullptr);
  const struct {
    const char* selector;
    int ruleLine;
  } cases[] = {{".c60", 240}, {".c20", 80}, {".c0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    TgxTreeListNode* node = nullptr;
    for (int i = 0; i < classes->Count(); ++i)
      if (classes->Items(i)->Strings(0) == c.selector) node = classes->Items(i);
    ASSERT_NE(node, nullptr);
    node->SetFocused(true);
    gui::PumpUntilIdle();
    const int32_t caretLine = static_cast<int32_t>(StyleMemo->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(caretLine, c.ruleLine);
    // The rule stands one line below the top, not at the bottom edge.
    EXPECT_EQ(StyleMemo->TopLine(), std::max(0, c.ruleLine - 1));
  }
  gui::CaptureToFile(*form, "main-selector-tree-jump");
}

TEST_F(MainLookTest, HelpIsShownByTheProgramWhereTheSystemViewerCannot) {
  // Wine here has no HTML engine: HTML Help cannot show pages.
  ASSERT_FALSE(HtmlHelpCanShowPages());
  // The help folder of the build holds the compiled help file.
  const char* bin = std::getenv("MV_BINARY_DIR");
  if (!bin) GTEST_SKIP() << "the build folder is not known";
  std::string helpDir = std::string(bin) + "/help/";
  if (helpDir[0] == '/') helpDir = "Z:" + helpDir;
  for (char& ch : helpDir)
    if (ch == '/') ch = '\\';
  SetSetting(sidHelpRootDir, helpDir);
  std::vector<std::string> reports;
  TReportHandler saved = SetReportHandler([&](TObject*, const std::string& text, TReportKind) {
    reports.push_back(text);
    return false;
  });
  InstallHelpViewer();
  // Help goes through the program's shell, as it does in the program.
  TProgramShell programShell;
  TShellScope shellScope(programShell);
  Create();
  const std::string helpFile = helpDir + kHelpFileName;
  std::string page, whyNot;
  if (!ReadHelpFilePage(helpFile, "index.html", page, whyNot)) {
    SetHelpPageViewer(nullptr);
    SetReportHandler(std::move(saved));
    GTEST_SKIP() << whyNot;
  }
  form->actHelpContents->Execute();
  gui::PumpUntilIdle();
  TfHelpViewer* viewer = HelpViewer();
  EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
  EXPECT_TRUE(viewer->Visible());
  EXPECT_EQ(viewer->Page(), "Marvane Lite/index.html");
  EXPECT_FALSE(TextOf(viewer->View->Document().Root()).empty());
  gui::CaptureToFile(*viewer, "main-help-contents");

  // A link of the page leads to the page it names.
  viewer->FollowLink("../2.%20Editing%20Style%20Sheets/FontPicker.html#top");
  EXPECT_EQ(viewer->Page(), "2. Editing Style Sheets/FontPicker.html");
  EXPECT_NE(viewer->Caption().find("Choosing fonts"), std::string::npos) << viewer->Caption();

  // A page the help file does not have is told with its reason; nothing offers a download.
  OpenHelpFile("no-such-page.html", "");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("no-such-page.html"), std::string::npos) << reports[0];
  EXPECT_TRUE(quiet.Boxes().empty());
  SetHelpPageViewer(nullptr);
  FreeHelpViewer();
  SetReportHandler(std::move(saved));
}

namespace {

// The help folder of the build (with the compiled help file and its pages); empty when the build
// folder is not known.
std::string BuiltHelpDir() {
  const char* bin = std::getenv("MV_BINARY_DIR");
  if (!bin) return {};
  std::string helpDir = std::string(bin) + "/help/";
  if (helpDir[0] == '/') helpDir = "Z:" + helpDir;
  for (char& ch : helpDir)
    if (ch == '/') ch = '\\';
  return helpDir;
}

// The first text of a link on the page shown whose words begin with the given text, as the view
// lays it out; null when there is none.
const preview::TLineItem* LinkText(preview::TPreviewView& view, const std::string& words) {
  const preview::TLineItem* found = nullptr;
  std::function<void(const preview::TLayoutBox&)> walk = [&](const preview::TLayoutBox& box) {
    for (const preview::TLineItem& item : box.Items) {
      if (!found && item.Kind == preview::TLineItem::ikText && item.Node && item.Node->Tag() == "a" &&
          item.Text.rfind(words, 0) == 0)
        found = &item;
      if (item.Block) walk(*item.Block);
    }
    for (const auto& child : box.Children) walk(*child);
  };
  if (view.Layout().Root) walk(*view.Layout().Root);
  return found;
}

// Clicks the link as a user does: scrolled into view, the mouse on its words.
bool ClickLink(preview::TPreviewView& view, const std::string& words) {
  const preview::TLineItem* item = LinkText(view, words);
  if (!item) return false;
  view.ScrollTo(0, item->Rect.Y - 40);
  gui::PumpUntilIdle();
  gui::Click(view, TPoint{item->Rect.X + item->Rect.W / 2 - view.ScrollX(), item->Rect.Y + item->Rect.H / 2 - view.ScrollY()});
  gui::PumpUntilIdle();
  return true;
}

}  // namespace

TEST_F(MainLookTest, TheHelpContentsLeadToTheTopicsAndBackReturnsByButtonAndKeys) {
  ASSERT_FALSE(HtmlHelpCanShowPages());
  const std::string helpDir = BuiltHelpDir();
  if (helpDir.empty()) GTEST_SKIP() << "the build folder is not known";
  SetSetting(sidHelpRootDir, helpDir);
  std::vector<std::string> reports;
  TReportHandler saved = SetReportHandler([&](TObject*, const std::string& text, TReportKind) {
    reports.push_back(text);
    return false;
  });
  InstallHelpViewer();
  TProgramShell programShell;
  TShellScope shellScope(programShell);
  Create();
  std::string probe, whyNot;
  if (!ReadHelpFilePage(helpDir + kHelpFileName, "index.html", probe, whyNot)) {
    SetHelpPageViewer(nullptr);
    SetReportHandler(std::move(saved));
    GTEST_SKIP() << whyNot;
  }
  // Help > Contents: the contents page, a link for every topic.
  form->actHelpContents->Execute();
  gui::PumpUntilIdle();
  TfHelpViewer* viewer = HelpViewer();
  preview::TPreviewView& view = *viewer->View;
  ASSERT_TRUE(viewer->Visible());
  EXPECT_EQ(viewer->Page(), "Marvane Lite/index.html");
  EXPECT_FALSE(viewer->BackButton->Enabled()) << "nothing to go back to yet";
  for (const char* topic : {"Getting started", "The style inspector", "Choosing fonts", "The preview pane",
                            "Keyboard shortcuts", "Using Marvane Lite with HTML editors", "CSS reference"})
    EXPECT_NE(LinkText(view, topic), nullptr) << topic;
  gui::CaptureToFile(*viewer, "help-contents");

  // A click on a link shows its page; Back (the button) comes back to the contents where it was.
  ASSERT_TRUE(ClickLink(view, "Keyboard shortcuts"));
  EXPECT_EQ(viewer->Page(), "Appendix/KeyboardShortcuts.html");
  EXPECT_NE(TextOf(view.Document().Root()).find("Delete current line"), std::string::npos);
  EXPECT_TRUE(viewer->BackButton->Enabled());
  gui::CaptureToFile(*viewer, "help-keyboard");
  gui::Click(*viewer->BackButton, TPoint{10, 10});
  gui::PumpUntilIdle();
  EXPECT_EQ(viewer->Page(), "Marvane Lite/index.html");
  EXPECT_GT(view.ScrollY(), 0) << "scrolled as it was when the link was clicked";
  EXPECT_FALSE(viewer->BackButton->Enabled());

  // Alt+Left and Backspace go back too, wherever the focus is in the window.
  ASSERT_TRUE(ClickLink(view, "Previewing styles"));
  EXPECT_EQ(viewer->Page(), "3. Previewing Styles/index.html");
  ASSERT_TRUE(ClickLink(view, "The preview's document type"));
  EXPECT_EQ(viewer->Page(), "3. Previewing Styles/DocType.html");
  gui::PressKey(view, VK_LEFT, ssAlt);
  EXPECT_EQ(viewer->Page(), "3. Previewing Styles/index.html");
  gui::PressKey(*viewer->ContentsButton, VK_BACK);
  EXPECT_EQ(viewer->Page(), "Marvane Lite/index.html");
  // The Contents button from any page.
  ASSERT_TRUE(ClickLink(view, "The preview pane"));
  EXPECT_EQ(viewer->Page(), "3. Previewing Styles/InternalPreviewer.html");
  gui::Click(*viewer->ContentsButton, TPoint{10, 10});
  gui::PumpUntilIdle();
  EXPECT_EQ(viewer->Page(), "Marvane Lite/index.html");
  EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
  SetHelpPageViewer(nullptr);
  FreeHelpViewer();
  SetReportHandler(std::move(saved));
}

// The keyboard page lists the keys as the program has them: each key of its tables does what the
// row says (the main window's command of that caption, the editor's command of that name), and
// every command of the main window and of the editor that has a key is listed (the bookmarks are
// told in a sentence).
TEST_F(MainLookTest, TheKeyboardPageListsTheKeysAsTheProgramHasThem) {
  Create();
  const std::string html = ReadWholeFile(FixturePath("../../resources/help/Appendix/KeyboardShortcuts.html"));
  ASSERT_FALSE(html.empty());
  // The rows of the two tables: Window, then Editor.
  std::vector<std::vector<std::pair<std::string, std::string>>> tables;
  for (size_t t = html.find("<table"); t != std::string::npos; t = html.find("<table", t + 1)) {
    tables.emplace_back();
    const size_t end = html.find("</table>", t);
    for (size_t r = html.find("<tr><th>", t); r != std::string::npos && r < end; r = html.find("<tr><th>", r + 1)) {
      const size_t keyEnd = html.find("</th><td>", r);
      const size_t textEnd = html.find("</td>", keyEnd);
      tables.back().emplace_back(html.substr(r + 8, keyEnd - r - 8), html.substr(keyEnd + 9, textEnd - keyEnd - 9));
    }
  }
  ASSERT_EQ(tables.size(), 2u);
  auto plain = [](std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
  };
  // The main window's commands.
  std::set<TCustomAction*> listedActions;
  for (const auto& [key, text] : tables[0]) {
    const TShortCut shortCut = TextToShortCut(key);
    ASSERT_NE(shortCut, scNone) << key;
    TCustomAction* found = nullptr;
    for (int i = 0; i < form->aclMain->ActionCount(); ++i)
      if (auto* a = dynamic_cast<TCustomAction*>(form->aclMain->Actions(i)); a && a->ShortCut() == shortCut) found = a;
    ASSERT_NE(found, nullptr) << key << " is no key of the main window";
    EXPECT_EQ(text.rfind(plain(found->Caption()), 0), 0u) << key << ": " << text << " / " << found->Caption();
    listedActions.insert(found);
  }
  for (int i = 0; i < form->aclMain->ActionCount(); ++i)
    if (auto* a = dynamic_cast<TCustomAction*>(form->aclMain->Actions(i)); a && a->ShortCut() != scNone) {
      EXPECT_TRUE(listedActions.count(a)) << a->Caption() << " is not listed";
    }
  // The editor's commands, by their names.
  const TKeyboardActionContoller& keys = StyleMemo->Settings().KeyBindings();
  std::set<int> listedCommands;
  for (const auto& [key, text] : tables[1]) {
    const size_t comma = key.find(", ");
    const TShortCut first = TextToShortCut(key.substr(0, comma));
    const TShortCut second = comma == std::string::npos ? scNone : TextToShortCut(key.substr(comma + 2));
    ASSERT_NE(first, scNone) << key;
    int command = -1;
    for (const TKeyStore::Binding& b : keys.Keys().Bindings())
      if (b.First == first && b.Second == second) command = b.Command;
    ASSERT_GE(command, 0) << key << " is no key of the editor";
    EXPECT_EQ(text, keys.CommandName(command)) << key;
    listedCommands.insert(command);
  }
  for (const TKeyStore::Binding& b : keys.Keys().Bindings())
    if (b.Command < 20 || b.Command > 39) { EXPECT_TRUE(listedCommands.count(b.Command)) << keys.CommandName(b.Command); }
  // No promise of keys that do nothing.
  for (const char* missing : {">Ctrl+F<", ">Ctrl+H<", ">F3<"}) EXPECT_EQ(html.find(missing), std::string::npos) << missing;
}

TEST(HelpLinks, LinksOfAPageLeadToPagesOfTheHelpFile) {
  const struct {
    const char* from;
    const char* href;
    const char* page;
  } cases[] = {
      {"index.html", "Marvane%20Lite/index.html", "Marvane Lite/index.html"},
      {"2. Editing Style Sheets/Colors.html", "../help.css", "help.css"},
      {"2. Editing Style Sheets/Colors.html", "FontPicker.html#list", "2. Editing Style Sheets/FontPicker.html"},
      {"a/b.html", "./c.html", "a/c.html"},
      {"a/b.html", "/index.html", "index.html"},
      {"a/b.html", "#part", "a/b.html"},
      {"index.html", "../../outside.html", ""},
      {"index.html", "http://example.com/", ""},
      {"index.html", "C:/Windows/win.ini", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveHelpLink(c.from, c.href), c.page) << c.from << " + " << c.href;
}
