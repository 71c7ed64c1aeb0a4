// The main window's two previews as the user meets them: the inspector's rule preview after the
// inspector pane was docked elsewhere, and the sheet preview kept up to date while typing in a rule
// only when the user asks for it (an inspector change always refreshes it).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewView.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/widgets/SpeedButton.h"
#include "app/inspector/SelectorTree.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/InstalledDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "editor/SourceMemo.h"
#include "grids/TreeListLayout.h"

namespace {

const std::string kMainPreviewsTestBase = "Software\\Kellamy\\MarvaneTest\\MainPreviews";

class MainPreviewsTest : public testing::Test {
protected:
  void SetUp() override {
    backend.AppFolder = FixturePath("..\\..\\data\\");
    SetSettingsBackend(&backend);
    SetSettingsBaseKey(kMainPreviewsTestBase);
    RegRemoveKey(kMainPreviewsTestBase);
    FreeStyleDefinitionCaches();
    SetSetting(sidMVLiteFirstRun, false);
    // The previews tell once per run that the program's own page engine shows them.
    quiet.AnswerAllWith(mb::IdOK);
  }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(200);
    Application->CancelTerminate();
    SetSettingsBaseKey(kSettingsBaseKey);
    SetSettingsBackend(nullptr);
    RegRemoveKey(kMainPreviewsTestBase);
    FreeStyleDefinitionCaches();
  }
  void Create() {
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    ASSERT_TRUE(form->IsInitialized());
    form->Show();
    gui::PumpUntilIdle();
  }
  // The sheet in the editor with the caret inside the rule that begins at Rule.
  void Edit(const std::string& sheet, const std::string& rule) {
    StyleMemo->SetText(sheet);
    const size_t brace = sheet.find('{', sheet.find(rule));
    // As the program puts the caret: the editor follows it into the rule.
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)));
    form->LoadRuleAtCaret();
    gui::PumpUntilIdle();
  }
  // The view that shows the sheet preview's page.
  preview::TPreviewView* SheetView() const {
    for (int i = 0; i < form->kqBrowsePreview->ControlCount(); ++i)
      if (auto* view = dynamic_cast<preview::TPreviewView*>(form->kqBrowsePreview->Controls(i))) return view;
    return nullptr;
  }
  TMemorySettingsBackend backend;
  MsgBoxScript quiet;
  std::unique_ptr<TfMVLiteMain> form;
};

// Every item laid out on the view's page, its boxes walked depth first.
std::vector<const preview::TLineItem*> LaidOutItems(const preview::TPreviewView& view) {
  std::vector<const preview::TLineItem*> items;
  std::vector<const preview::TLayoutBox*> boxes{view.Layout().Root.get()};
  while (!boxes.empty()) {
    const preview::TLayoutBox* box = boxes.back();
    boxes.pop_back();
    for (const preview::TLineItem& item : box->Items) items.push_back(&item);
    for (const auto& child : box->Children) boxes.push_back(child.get());
  }
  return items;
}

TEST_F(MainPreviewsTest, TheRulePreviewShowsTheRuleAgainWhereverTheInspectorIsDocked) {
  SetSetting(sidShowInspectorPreview, true);
  Create();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  ASSERT_TRUE(inspector.PreviewVisible());
  Edit("h1 { color: red; margin: 0 }\r\n", "h1");
  ASSERT_NE(inspector.RulePreview(), nullptr);
  int shown = 0;
  inspector.OnBrowserComplete = [&](TObject*) { ++shown; };

  // Docked on the other side, floated, and docked back: each time the preview shows the rule again.
  struct Step {
    const char* what;
    std::function<void()> move;
  } steps[] = {
      {"docked left", [&] { form->kqAlignInspector->DockInto(*form->kqDockLeft); }},
      {"floating", [&] { form->kqAlignInspector->FloatNow(); }},
      {"docked right", [&] { form->kqAlignInspector->DockInto(*form->kqDockRight); }},
  };
  for (const Step& step : steps) {
    const int before = shown;
    step.move();
    gui::PumpUntilIdle();
    EXPECT_GT(shown, before) << step.what;
    ASSERT_NE(inspector.RulePreview(), nullptr) << step.what;
    EXPECT_TRUE(inspector.RulePreview()->HasBrowserEngine()) << step.what;
    EXPECT_TRUE(inspector.RulePreview()->Showing()) << step.what;
  }
  EXPECT_EQ(form->kqAlignInspector->HostDockSite(), form->kqDockRight);
  gui::CaptureToFile(*form, "main-rule-preview-docked-back");

  // Hidden, it is left alone by a move.
  gui::Click(*form->spdInspectorPreview, {5, 5});
  ASSERT_FALSE(inspector.PreviewVisible());
  const int before = shown;
  form->kqAlignInspector->DockInto(*form->kqDockLeft);
  gui::PumpUntilIdle();
  EXPECT_EQ(shown, before);
}

TEST_F(MainPreviewsTest, TypingInARuleRefreshesTheSheetPreviewOnlyWhenAskedToButAnInspectorChangeAlways) {
  for (bool autoUpdate : {false, true}) {
    SCOPED_TRACE(autoUpdate ? "auto-update on" : "auto-update off");
    SetSetting(sidAutoUpdatePreview, autoUpdate);
    SetSetting(sidShowPreview, true);
    Create();
    ASSERT_TRUE(form->PreviewPaneVisible());
    Edit("h1 { color: red; margin: 0 }\r\np { color: green }\r\n", "h1");
    int refreshed = 0;
    form->kqBrowsePreview->OnDocumentComplete = [&](TObject*, const std::string&) { ++refreshed; };

    // A value typed into the declaration of "margin" and ended with ";": the rule at the caret
    // changed in the text.
    const std::string sheet = StyleMemo->GetText();
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(sheet.find("0 }") + 1)));
    gui::PumpUntilIdle();
    gui::TypeText(*StyleMemo, "5;");
    ASSERT_NE(StyleMemo->GetText().find("margin: 05; }"), std::string::npos);
    // The panes follow once the typing pauses.
    ASSERT_TRUE(gui::PumpUntil([&] { return form->EditLoop().Pending() == 0; }));
    gui::PumpUntilIdle();
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("margin"), "05") << "the inspector follows the text";
    if (autoUpdate) EXPECT_GE(refreshed, 1);
    else EXPECT_EQ(refreshed, 0);

    // A change made in the inspector always shows.
    TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
    ASSERT_NE(row, nullptr);
    const int before = refreshed;
    form->kqStyleInspector->Model().PropertyValueChanged(*row, "blue");
    gui::PumpUntilIdle();
    EXPECT_NE(StyleMemo->GetText().find("blue"), std::string::npos);
    EXPECT_EQ(refreshed, before + 1);
    form.reset();
    gui::PumpUntilIdle(200);
  }
}

TEST_F(MainPreviewsTest, ThePreviewsNoticeGoesToTheStatusBarAndTheTypedKeysToTheEditor) {
  // A fresh run: the notice of the page engine is still to be told.
  TkqWebBrowser::ForgetReportedErrors();
  MsgBoxScript boxes;  // any box at all fails the test
  SetSetting(sidShowPreview, true);
  SetSetting(sidAutoUpdatePreview, true);
  Create();
  StyleMemo->SetText("");
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  // The preview has something to show first while the rule is being typed.
  gui::TypeText(*StyleMemo, "a {");
  gui::TypeText(*StyleMemo, "color: red;");
  // The preview follows once the typing pauses.
  ASSERT_TRUE(gui::PumpUntil([&] { return form->EditLoop().Pending() == 0; }));
  gui::PumpUntilIdle();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_NE(StyleMemo->GetText().find("color: red;"), std::string::npos) << StyleMemo->GetText();
  EXPECT_NE(form->StatusText().find("own page engine"), std::string::npos) << form->StatusText();
  EXPECT_TRUE(StyleMemo->Focused());
}

}  // namespace

// Into a rule nested in another too: its sample is listed with its parent's selector put in.
TEST_F(MainPreviewsTest, TheSheetPreviewFollowsTheRuleAtTheCaret) {
  SetSetting(sidShowPreview, true);
  SetSetting(sidPreviewHeight, 150);
  Create();
  std::string sheet;
  // Each rule with a rule nested in it, previewed as ".c7 .t7" (and "p.x7 .t7").
  for (int i = 0; i < 60; ++i)
    sheet += ".c" + std::to_string(i) + ", p.x" + std::to_string(i) + " {\r\n\tcolor: red;\r\n\t& .t" + std::to_string(i) +
             " {\r\n\t\tcolor: blue;\r\n\t}\r\n}\r\n";
  StyleMemo->SetText(sheet);
  form->RefreshPreview();
  gui::PumpUntilIdle();
  preview::TPreviewView* view = SheetView();
  ASSERT_NE(view, nullptr);
  ASSERT_GT(view->Layout().Height, view->ClientHeight() * 3) << "a page longer than the view";
  // The top of the sample line of a class, in the page.
  auto sampleTop = [&](const std::string& cls) {
    for (const preview::TLineItem* item : LaidOutItems(*view))
      if (item->Text == cls || item->Text == "Class " + cls || item->Text == "Contextual " + cls) return item->Rect.Y;
    return -1;
  };
  const struct {
    const char* rule;  // the caret goes right behind its "{"
    const char* sample;
  } cases[] = {{".c40,", "c40"},          {".c7,", "c7"},          {"& .t52 {", ".c52 .t52"}, {".c59,", "c59"},
               {"& .t3 {", ".c3 .t3"}, {".c0,", "c0"}, {"& .t30 {", ".c30 .t30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const size_t brace = sheet.find('{', sheet.find(c.rule));
    StyleMemo->SetFocus();
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)));
    ASSERT_TRUE(gui::PumpUntil([&] { return form->EditLoop().Pending() == 0; }));
    gui::PumpUntilIdle();
    const int top = sampleTop(c.sample);
    ASSERT_GE(top, 0);
    // The sample is in view, at the top unless the page ends before.
    EXPECT_GE(top, view->ScrollY());
    EXPECT_LT(top + 10, view->ScrollY() + view->ClientHeight());
    if (view->ScrollY() < view->Layout().Height - view->ClientHeight()) { EXPECT_LT(top - view->ScrollY(), 20); }
  }
  // A new page of the sheet keeps showing the rule at the caret.
  const size_t brace = sheet.find('{', sheet.find(".c33,"));
  StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)));
  ASSERT_TRUE(gui::PumpUntil([&] { return form->EditLoop().Pending() == 0; }));
  form->RefreshPreview();
  gui::PumpUntilIdle();
  EXPECT_GE(sampleTop("c33"), view->ScrollY());
  EXPECT_LT(sampleTop("c33") - view->ScrollY(), 20);
  gui::CaptureToFile(*form, "main-preview-follows-caret");
}

namespace {

// How wide the ink of a text is in a rectangle of a capture: from its first column with a pixel
// other than the background to its last; 0 with none.
int CapturedInkWidth(const TBitmap& shot, const TRect& r, TColor background) {
  int left = r.Right, right = r.Left - 1;
  const TColor paper = static_cast<TColor>(ColorToRGB(background));
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, shot.Height()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, shot.Width()); ++x)
      if (gui::PixelOf(shot, x, y) != paper) left = std::min(left, x), right = std::max(right, x);
  return right >= left ? right - left + 1 : 0;
}

// The first such column; r.Right with none.
int CapturedInkLeft(const TBitmap& shot, const TRect& r, TColor background) {
  const TColor paper = static_cast<TColor>(ColorToRGB(background));
  int left = r.Right;
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, shot.Height()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, shot.Width()); ++x)
      if (gui::PixelOf(shot, x, y) != paper) left = std::min(left, x);
  return left;
}

// The same for the characters drawn by the system's wide call in a font.
int WideInkWidth(HFONT font, const std::wstring& text) {
  TBitmap b;
  b.SetSize(400, 60);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect({0, 0, 400, 60});
  HDC dc = b.Canvas().Handle();
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, old);
  GdiFlush();
  return CapturedInkWidth(b, {0, 0, 400, 60}, clWhite);
}


// Selectors in other letters than English ones show as the editor shows them: the selector tree's
// rows and the preview's samples draw the sheet's characters, not their bytes one by one.
TEST_F(MainPreviewsTest, SelectorsOfAnyLettersShowAsWrittenInTheTreeAndThePreview) {
  ASSERT_TRUE(TextIsUtf8()) << "the program's text is UTF-8 (its manifest)";
  SetSetting(sidShowPreview, true);
  Create();
  form->pgInspector->SetActivePage(form->tbsSelectors);
  const std::string sheet =
      ".t\xC3\xA9st { margin: 0 }\r\n.\xE6\x97\xA5\xE6\x9C\xAC { margin: 0 }\r\n.plain { margin: 0 }\r\n";
  StyleMemo->SetText(sheet);
  form->RefreshSelectorTree();
  form->RefreshPreview();
  form->kqSelectorTree->GoToSelector("");
  gui::PumpUntilIdle();
  const struct {
    const char* selector;
    const wchar_t* shown;
  } cases[] = {{".t\xC3\xA9st", L".t\u00E9st"}, {".\xE6\x97\xA5\xE6\x9C\xAC", L".\u65E5\u672C"}};

  // The tree: each row's text as wide as its characters drawn in the column's font. The texts start
  // where that of a selector in English letters starts.
  TkqSelectorTree& tree = *form->kqSelectorTree;
  tree.Invalidate();
  gui::PumpUntilIdle();
  TBitmap treeShot;
  gui::CaptureToBitmap(tree, treeShot);
  const int cellLeft = TreeListCellRect(tree, tree.Layout(), 0, 0).Left;
  ASSERT_NE(tree.ClassesRoot(), nullptr);
  HFONT treeFont = tree.Columns(0)->Font().Handle();
  auto inkRight = [&](const std::string& selector) {
    for (int i = 0; i < tree.ClassesRoot()->Count(); ++i) {
      TgxTreeListNode* node = tree.ClassesRoot()->Items(i);
      if (node->Strings(0) != selector) continue;
      TRect row = tree.GetNodeRowRect(node);
      row.Left = cellLeft;
      const int width = CapturedInkWidth(treeShot, row, tree.Color());
      return width > 0 ? CapturedInkLeft(treeShot, row, tree.Color()) + width : -1;
    }
    return -1;
  };
  const int textLeft = inkRight(".plain") - WideInkWidth(treeFont, L".plain");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_NEAR(inkRight(c.selector) - textLeft, WideInkWidth(treeFont, c.shown), 1);
  }
  gui::CaptureToFile(tree, "selector-tree-any-letters");

  // The preview: each sample's class name laid out and drawn as wide as its characters.
  preview::TPreviewView* view = SheetView();
  ASSERT_NE(view, nullptr);
  gui::CaptureToFile(*form, "preview-any-letters");
  TBitmap pageShot;
  gui::CaptureToBitmap(*view, pageShot);
  preview::TGdiTextMeasurer fonts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    const std::string name = std::string(c.selector).substr(1);
    const preview::TLineItem* word = nullptr;
    for (const preview::TLineItem* item : LaidOutItems(*view))
      if (!word && item->Kind == preview::TLineItem::ikText && (item->Text == name || item->Text == "Class " + name))
        word = item;
    ASSERT_NE(word, nullptr) << "the sample of the class";
    const std::wstring shown = (word->Text == name ? L"" : L"Class ") + std::wstring(c.shown).substr(1);
    HFONT font = fonts.Font(word->Style->Font);
    SIZE size{};
    {
      TWindowDC dc(nullptr);
      HGDIOBJ old = SelectObject(dc.Handle(), font);
      GetTextExtentPoint32W(dc.Handle(), shown.c_str(), static_cast<int>(shown.size()), &size);
      SelectObject(dc.Handle(), old);
    }
    EXPECT_EQ(word->Rect.W, size.cx) << "laid out";
    const TRect at(word->Rect.X - view->ScrollX(), word->Rect.Y - view->ScrollY(),
                   word->Rect.X - view->ScrollX() + word->Rect.W + 40, word->Rect.Y - view->ScrollY() + word->Rect.H);
    EXPECT_NEAR(CapturedInkWidth(pageShot, at, gui::PixelOf(pageShot, 0, 0)), WideInkWidth(font, shown), 1) << "drawn";
  }
  gui::CaptureToFile(*form, "preview-any-letters");
}

// Samples that are form controls carry their text in the control: it shows there, whatever text of
// the page was drawn before it. A list shows the text of the selector it stands for, never the
// "Element OPTION" of a plain list before it.
TEST_F(MainPreviewsTest, FormControlSamplesShowTheirText) {
  SetSetting(sidShowPreview, true);
  SetSetting(sidPreviewHeight, 400);
  Create();
  StyleMemo->SetText(
      "p { margin: 0 }\r\nselect { }\r\ninput { }\r\nselect.big { }\r\nselect option { }\r\n.select select { }\r\n");
  form->RefreshPreview();
  gui::PumpUntilIdle();
  preview::TPreviewView* view = SheetView();
  ASSERT_NE(view, nullptr);
  gui::CaptureToFile(*form, "preview-form-controls");
  TBitmap shot;
  gui::CaptureToBitmap(*view, shot);
  std::vector<const preview::TLineItem*> controls;
  for (const preview::TLineItem* item : LaidOutItems(*view))
    if (item->Kind == preview::TLineItem::ikAtomic) controls.push_back(item);
  std::sort(controls.begin(), controls.end(), [](auto* a, auto* b) { return a->Rect.Y < b->Rect.Y; });
  const struct {
    const char* tag;
    const wchar_t* text;
  } cases[] = {{"select", L"Element OPTION"},
               {"input", L"Element INPUT"},
               {"select", L"Element select.big"},
               {"select", L"Contextual select option"},
               {"select", L"Contextual .select select"}};
  ASSERT_EQ(controls.size(), std::size(cases));
  preview::TGdiTextMeasurer fonts;
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    const preview::TLineItem& item = *controls[i];
    ASSERT_EQ(item.Node->Tag(), cases[i].tag);
    // Inside the control's frame, left of a drop-down button.
    TRect inside(item.Rect.X - view->ScrollX() + 3, item.Rect.Y - view->ScrollY() + 3,
                 item.Rect.X - view->ScrollX() + item.Rect.W - 3, item.Rect.Y - view->ScrollY() + item.Rect.H - 3);
    if (std::string(cases[i].tag) == "select") inside.Right -= 18;
    EXPECT_NEAR(CapturedInkWidth(shot, inside, clWhite), WideInkWidth(fonts.Font(item.Style->Font), cases[i].text), 1);
  }
}

// A line break or a tab between two compound selectors is a descendant combinator: the sample nests
// one element in the other and its text names both, with a blank between them.
TEST_F(MainPreviewsTest, ASelectorWrittenOverLinesIsPreviewedAsTheDescendantItIs) {
  SetSetting(sidShowPreview, true);
  SetSetting(sidPreviewHeight, 300);
  Create();
  StyleMemo->SetText(".menu\r\n.item { color: red }\r\nul\tli { margin: 0 }\r\ndiv\r\n>\r\np { }\r\n");
  form->RefreshPreview();
  gui::PumpUntilIdle();
  preview::TPreviewView* view = SheetView();
  ASSERT_NE(view, nullptr);
  gui::CaptureToFile(*form, "preview-line-break-combinators");
  // The words of each line of the page as laid out, joined by blanks, with the elements around them.
  struct Line {
    std::string text;
    std::vector<std::string> elements;  // from the text's own element out to the body
    std::vector<TColor> colors;         // of its words
  };
  std::map<int, Line> lines;
  std::vector<const preview::TLineItem*> words;
  for (const preview::TLineItem* item : LaidOutItems(*view))
    if (item->Kind == preview::TLineItem::ikText && !Trim(item->Text).empty()) words.push_back(item);
  std::sort(words.begin(), words.end(), [](auto* a, auto* b) { return a->Rect.X < b->Rect.X; });
  for (const preview::TLineItem* word : words) {
    Line& line = lines[word->Baseline];
    line.text += (line.text.empty() ? "" : " ") + Trim(word->Text);
    line.colors.push_back(word->Style->Color);
    if (line.elements.empty())
      for (const preview::THtmlNode* n = word->Node; n && n->IsElement() && n->Tag() != "body"; n = n->Parent())
        line.elements.push_back(n->Tag() + (n->HasAttribute("class") ? "." + n->Attribute("class") : ""));
  }
  const std::map<std::string, std::vector<std::string>> wanted = {
      {"Contextual .menu .item", {"span.item", "span.menu"}},
      {"Contextual ul li", {"li", "ol", "li", "ul"}},
      {"Child div>p", {"p", "div"}},
  };
  std::map<std::string, Line> seen;
  for (const auto& [baseline, line] : lines) seen[line.text] = line;
  for (const auto& [text, elements] : wanted) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(seen.count(text)) << "the sample's text as laid out";
    EXPECT_EQ(seen[text].elements, elements);
  }
  // The nested sample takes the descendant rule: its text is red.
  for (TColor color : seen["Contextual .menu .item"].colors) EXPECT_EQ(color, static_cast<TColor>(0x0000FF));
}

}  // namespace
