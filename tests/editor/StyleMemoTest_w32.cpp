// The style-sheet editor as a real window under Wine with the shipped "CSS Level 2" definition: the
// rule under the caret tracked, marked and selected as the caret moves; rules added, reformatted and
// found by selector; rule blocks folded and unfolded; "{" completed; properties and declarations
// validated as they are typed; links under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/AnsiText.h"
#include "classlib/Forms.h"
#include "classlib/Guards.h"
#include "core/SettingIds.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "editor/InsightPopup.h"
#include "editor/LineLayout.h"
#include "editor/Regions.h"
#include "editor/RuleScanner.h"
#include "editor/SchemeBuilder.h"
#include "editor/StyleMemo.h"
#include "editor/UndoStack.h"

namespace {

const char* const kStyleMemoSheet =
    "/* Site styles */\r\n"
    "body {\r\n"
    "  margin: 0;\r\n"
    "  color: #333;\r\n"
    "}\r\n"
    "h1.title, h2 {\r\n"
    "  background: url(images/head.png) no-repeat;\r\n"
    "  font-weight: bold;\r\n"
    "}\r\n"
    "@media print {\r\n"
    "  p { margin: 1em; }\r\n"
    "}\r\n"
    "a:hover { color: red; }\r\n";

struct Validation {
  std::string property, value, error;
  bool valid;
};

class StyleMemoWindow : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 380);
    memo = new TkqStyleMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 540, 340);
    parser = std::make_unique<TSourceMemoParser>(nullptr);
    LoadStyleSheetScheme(*parser);
    memo->SetParser(1, parser.get());
    definition = std::make_unique<TkqStyleDefinition>(nullptr);
    ASSERT_TRUE(definition->LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
    memo->SetStyleDefinition(definition.get());
    memo->OnEnterRule = [this](TObject*, int32_t s, int32_t e) { events.push_back("enter " + std::to_string(s) + "-" + std::to_string(e)); };
    memo->OnExitRule = [this](TObject*) { events.push_back("exit"); };
    memo->OnRuleUpdated = [this](TObject*) { events.push_back("updated"); };
    memo->OnRulesChanged = [this](TObject*) { events.push_back("rules changed"); };
    memo->OnNewSelector = [this](TObject*, const std::string& s) { events.push_back("new " + s); };
    memo->OnValidate = [this](TObject*, const std::string& p, const std::string& v, const std::string& e, bool ok) {
      validations.push_back({p, v, e, ok});
    };
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    if (memo) memo->SetParser(1, nullptr);
  }
  void FormatsNestedAndIndentedRules(const std::string& unit);
  void Load(const std::string& text) {
    memo->SetText(text);
    gui::PumpUntilIdle();
    events.clear();
  }
  int32_t Offset(const std::string& what, int32_t from = 0) const {
    const std::string stored = StoredRange(memo->Store(), 0, memo->Model().TextLength());
    const size_t at = stored.find(what, static_cast<size_t>(from));
    EXPECT_NE(at, std::string::npos) << what;
    return static_cast<int32_t>(at);
  }
  // The middle of the character at an offset, in client coordinates.
  TPoint At(int32_t offset) const {
    const TPoint p = memo->PointFromOffset(offset);
    return {p.X + memo->CharWidth() / 2, p.Y + memo->LineHeight() / 2};
  }
  std::string Stored() const { return StoredRange(memo->Store(), 0, memo->Model().TextLength()); }
  int32_t LineColor(int32_t line) const { return memo->Store().NodeAtLine(line)->LineColor(); }
  size_t Folds() const { return memo->Store().Regions()->Items.Count(); }
  // Typed one character at a time, each handled before the next comes.
  void Type(const std::string& text) {
    for (char c : text) gui::TypeText(*memo, std::string(1, c));
  }
  void ShowGutter() {
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Settings().Options | smoShowGutter));
    gui::PumpUntilIdle();
  }
  void WordWrap(bool on) {
    const uint32_t options = memo->Settings().Options;
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(on ? options | smoWordWrap : options & ~smoWordWrap));
    gui::PumpUntilIdle();
  }
  // A cell of a row as a reader of the screen finds it in a fixed-pitch font: every character one
  // cell (one of several bytes too), a folded rule its marker "{ + }", five cells.
  struct ShownCell {
    int x = 0, y = 0, width = 0;  // client pixels
    int32_t offset = 0;          // its first character (a marker: its fold's start)
    int32_t after = 0;           // where a key goes after a click on its middle: after the character,
                                 // or, for a marker, after its rule's "{"
    bool marker = false;
    char first = 0;
  };
  // The cells of the rows shown, those wholly inside the text area; widest: the widest row's pixels.
  std::vector<ShownCell> ShownCells(int* widest = nullptr) const {
    const TTextStore& store = memo->Store();
    const std::string text = Stored();
    const int cw = memo->CharWidth(), lh = memo->LineHeight();
    std::vector<ShownCell> cells;
    if (widest) *widest = 0;
    int y = 0;
    for (int32_t line = memo->TopLine(); line < store.NodeCount() && y + lh <= memo->ClientHeight(); ++line) {
      const TLineNode* n = store.NodeAtLine(line);
      if (n->Flags & lnfInRegion) continue;
      const int32_t start = store.LineStart(line);
      const int left = memo->TextLeft() - memo->LeftColumn() * cw;
      int x = left;
      for (int32_t at = start; at < start + n->Length;) {
        ShownCell c;
        c.x = x;
        c.y = y;
        c.width = cw;
        c.offset = at;
        c.first = text[static_cast<size_t>(at)];
        if (n->Hidden() && n->Hidden()[at - start]) {
          const TEdObjectItem* fold = store.Regions()->Items.FindAt(at, true);
          EXPECT_TRUE(fold && fold->Start() == at) << "a row shows the inside of a fold at " << at;
          if (!fold) break;
          c.marker = true;
          c.width = 5 * cw;
          c.after = static_cast<int32_t>(text.find('{', static_cast<size_t>(at))) + 1;
          at = fold->End();
        } else if (c.first == '\r') {
          break;
        } else {
          at = static_cast<int32_t>(NextCharStart(text, static_cast<size_t>(at)));
          c.after = at;
        }
        x += c.width;
        if (c.x >= memo->TextLeft() && c.x + c.width <= memo->ClientWidth()) cells.push_back(c);
      }
      if (widest) *widest = std::max(*widest, x - left);
      y += lh;
    }
    return cells;
  }
  // The tops of the rows the cells stand on, top to bottom.
  static std::vector<int> RowsOf(const std::vector<ShownCell>& cells) {
    std::vector<int> rows;
    for (const ShownCell& c : cells)
      if (std::find(rows.begin(), rows.end(), c.y) == rows.end()) rows.push_back(c.y);
    return rows;
  }
  // The sheet with its rules folded (Collapse All Rules), word wrap on or off.
  void LoadFolded(const std::string& sheet, bool wrap) {
    WordWrap(wrap);
    Load(sheet);
    memo->CollapseAllRules();
    gui::PumpUntilIdle();
  }
  // A folding memo in its fixed-pitch font, as the tests of cells count it.
  void FoldingInFixedPitch() {
    ShowGutter();
    memo->SetAllowRuleCollapse(true);
    ASSERT_TRUE(memo->FixedPitch());
  }
  // Pixels of the window that differ from a full repaint of it.
  int DiffersFromAFreshPaint(const std::string& name) {
    HWND wnd = memo->Handle();
    TBitmap shown, fresh;
    gui::PumpUntilIdle();
    HideCaret(wnd);
    gui::CaptureToBitmap(*memo, shown);
    ShowCaret(wnd);
    memo->Repaint();
    gui::PumpUntilIdle();
    HideCaret(wnd);
    gui::CaptureToBitmap(*memo, fresh);
    ShowCaret(wnd);
    int n = 0;
    for (int y = 0; y < memo->ClientHeight(); ++y)
      for (int x = 0; x < memo->ClientWidth(); ++x) n += gui::PixelOf(shown, x, y) != gui::PixelOf(fresh, x, y);
    if (n) {
      shown.SaveToFile(gui::CaptureToFile(*memo, name + "-fresh") + ".stale.bmp");
    }
    return n;
  }

  std::unique_ptr<TForm> form;
  TkqStyleMemo* memo = nullptr;
  std::unique_ptr<TSourceMemoParser> parser;
  std::unique_ptr<TkqStyleDefinition> definition;
  std::vector<std::string> events;
  std::vector<Validation> validations;
};

}  // namespace

TEST_F(StyleMemoWindow, TheRuleUnderTheCaretIsReportedAsTheCaretMoves) {
  Load(kStyleMemoSheet);
  EXPECT_TRUE(events.empty());  // replacing the text reports nothing
  const int32_t body = Offset("body {") + 5, bodyEnd = Offset("}");
  gui::Click(*memo, At(Offset("margin")));
  ASSERT_EQ(events, std::vector<std::string>{"enter " + std::to_string(body) + "-" + std::to_string(bodyEnd)});
  EXPECT_TRUE(memo->InsideRule());
  events.clear();
  // Moving inside the rule reports nothing; End and Home are never checked.
  gui::PressKey(*memo, VK_DOWN);
  gui::PressKey(*memo, VK_END);
  EXPECT_TRUE(events.empty());
  // Down to the end of the "}" line: out of the rule.
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(events, std::vector<std::string>{"exit"});
  // Down onto the end of "h1.title, h2 {": after its "{", into the rule.
  const int32_t h1 = Offset("{", Offset("h1.title")), h1End = Offset("}", h1);
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(events, (std::vector<std::string>{"exit", "enter " + std::to_string(h1) + "-" + std::to_string(h1End)}));
  // A click elsewhere in the same rule is no new entry; straight into another rule is one, without
  // an exit between.
  events.clear();
  gui::Click(*memo, At(Offset("bold")));
  EXPECT_TRUE(events.empty());
  gui::Click(*memo, At(Offset("red")));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("enter ", 0), 0u);
  // Typing letters inside the rule: one update when the caret moves away, and no new entry.
  events.clear();
  gui::PressKey(*memo, 'X');
  gui::PressKey(*memo, VK_LEFT);
  EXPECT_EQ(events, std::vector<std::string>{"updated"});
  // The caret set by the program is checked too.
  events.clear();
  memo->SetCaretPosition(0);
  EXPECT_EQ(events, std::vector<std::string>{"exit"});
  // A right click places the caret and reports the rule it lands in; inside the selection it keeps
  // the selection (for the context menu).
  events.clear();
  const TPoint colour = memo->PointFromOffset(Offset("#333"));
  gui::Click(*memo, {colour.X + 1, colour.Y + memo->LineHeight() / 2}, TMouseButton::mbRight);
  EXPECT_EQ(memo->CaretOffset(), Offset("#333"));
  EXPECT_EQ(events, std::vector<std::string>{"enter " + std::to_string(body) + "-" + std::to_string(bodyEnd)});
  memo->SetSelection(Offset("h1.title"), Offset("bold"));
  gui::Click(*memo, At(Offset("url")), TMouseButton::mbRight);
  EXPECT_EQ(memo->SelStart(), Offset("h1.title"));
  EXPECT_EQ(memo->SelEnd(), Offset("bold"));
}

TEST_F(StyleMemoWindow, MarkSelectAndFindRules) {
  Load(kStyleMemoSheet);
  memo->SetCaretPosition(Offset("font-weight"));
  memo->MarkCurrentRule();
  ASSERT_TRUE(memo->RuleMarked());
  EXPECT_EQ(memo->MarkFirstLine(), 6);
  EXPECT_EQ(memo->MarkLastLine(), 9);
  for (int32_t line = 0; line < 12; ++line)
    EXPECT_EQ(LineColor(line), line >= 5 && line <= 8 ? static_cast<int32_t>(memo->RuleMarkColor()) : -1) << line;
  // A new colour re-colours the marked lines (the info colour is white on this Wine); any key takes
  // the mark away.
  memo->SetRuleMarkColor(0x00C0FFC0);
  EXPECT_EQ(LineColor(6), 0x00C0FFC0);
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  const int markedY = memo->PointFromOffset(Offset("font-weight")).Y + 2;
  EXPECT_EQ(gui::PixelOf(shot, memo->ClientWidth() - 40, markedY), static_cast<TColor>(0x00C0FFC0));
  // The marked lines keep their syntax colours: the selector is drawn in its own colour, not black.
  const auto selectorColour =
      static_cast<TColor>(ColorToRGB(static_cast<TColor>(memo->Settings().GetStyle(cssStyleSelectors).Foreground)));
  ASSERT_NE(selectorColour, static_cast<TColor>(0));
  bool selectorDrawn = false;
  const TPoint head = memo->PointFromOffset(Offset("h1.title"));
  for (int x = head.X; x < head.X + 8 * memo->CharWidth() && !selectorDrawn; ++x)
    for (int y = head.Y; y < head.Y + memo->LineHeight() && !selectorDrawn; ++y)
      selectorDrawn = gui::PixelOf(shot, x, y) == selectorColour;
  EXPECT_TRUE(selectorDrawn);
  EXPECT_EQ(gui::PixelOf(shot, memo->ClientWidth() - 40, memo->PointFromOffset(Offset("@media")).Y + 2),
            static_cast<TColor>(0x00FFFFFF));
  gui::CaptureToFile(*form, "style-memo-marked-rule");
  gui::PressKey(*memo, VK_RIGHT);
  EXPECT_FALSE(memo->RuleMarked());
  EXPECT_EQ(LineColor(6), -1);

  // Selecting the rule takes "{" to "}"; with the whole rule selected the bounds are the selection's.
  ASSERT_TRUE(memo->SelectCurrentRule());
  const int32_t open = Offset("{", Offset("h1.title")), close = Offset("}", open);
  EXPECT_EQ(memo->SelStart(), open);
  EXPECT_EQ(memo->SelEnd(), close + 1);
  int32_t s = 0, e = 0;
  std::string body;
  ASSERT_TRUE(memo->FindRuleBounds(s, e, 0, body));
  EXPECT_EQ(s, open);
  EXPECT_EQ(e, close);
  EXPECT_EQ(body.rfind("background: url(images/head.png)", 0), 0u);

  // A triple click selects the rule too.
  memo->SetCaretPosition(0);
  const TPoint p = At(Offset("margin"));
  gui::Click(*memo, p);
  gui::Click(*memo, p);
  gui::Click(*memo, p);
  EXPECT_EQ(memo->SelStart(), Offset("{"));
  EXPECT_EQ(memo->SelEnd(), Offset("}") + 1);

  // Going to a selector's rule: selected from the selector, or marked with the caret after "{".
  ASSERT_TRUE(memo->GotoSelectorRule("a:hover", true));
  EXPECT_EQ(memo->SelStart(), Offset("a:hover"));
  EXPECT_EQ(memo->SelEnd(), Offset("}", Offset("a:hover")) + 1);
  ASSERT_TRUE(memo->GotoSelectorRule("body", false));
  EXPECT_EQ(memo->CaretOffset(), Offset("body {") + 6);
  EXPECT_TRUE(memo->RuleMarked());
  // "h2" only appears after a comma: not the start of a rule. The selection stays.
  memo->SetSelection(3, 7);
  EXPECT_FALSE(memo->GotoSelectorRule("h2", true));
  EXPECT_FALSE(memo->GotoSelectorRule("nothing", true));
  EXPECT_EQ(memo->SelStart(), 3);
  EXPECT_EQ(memo->SelEnd(), 7);
}

// Formatting a rule keeps its indentation; on multiple lines each rule nested in it goes one unit of
// the user's indentation deeper, its "}" under its first character, on a single line the rules nested
// in it stay as they are written, each on lines of its own. A new rule goes after the rule at the caret
// (past its nested rules), indented as that rule is.
TEST_F(StyleMemoWindow, NestedAndIndentedRulesAreFormattedAndFollowedInTheirPlace) {
  // The user's indentation: a tab, or two blanks.
  TMemorySettingsBackend blanks;
  blanks.WriteString(SettingLocation(sidUseTabs).Key, SettingLocation(sidUseTabs).ValueName, "0");
  blanks.WriteString(SettingLocation(sidTabWidth).Key, SettingLocation(sidTabWidth).ValueName, "2");
  TMemorySettingsBackend tabs;
  tabs.WriteString(SettingLocation(sidUseTabs).Key, SettingLocation(sidUseTabs).ValueName, "-1");
  TScopeExit restore([] { SetSettingsBackend(nullptr); });
  for (TMemorySettingsBackend* settings : {&tabs, &blanks}) {
    SetSettingsBackend(settings);
    const std::string unit = settings == &tabs ? "\t" : "  ";
    SCOPED_TRACE(settings == &tabs ? "tabs" : "blanks");
    FormatsNestedAndIndentedRules(unit);
  }
  SetSettingsBackend(nullptr);
  const std::string card = ".card {\r  padding: 1em;\r  & .title { font-weight: bold; color: red }\r  &:hover {\r    color: blue;\r  }\r}\r";
  // A new rule among an @media block's rules is indented as they are.
  Load("@media print {\r  p { margin: 1em; }\r}\r");
  memo->SetCaretPosition(Offset("margin"));
  memo->AddNewRule(".new", "");
  EXPECT_EQ(Stored(), "@media print {\r  p { margin: 1em; }\r\r  .new {\r  \t\r  }\r\r}\r");
  EXPECT_EQ(memo->CaretOffset(), Offset(".new {") + 10);
  // From a rule's own declarations, after the rule, not inside it after a nested rule.
  Load(card);
  memo->SetCaretPosition(Offset("padding"));
  memo->AddNewRule(".next", "");
  EXPECT_EQ(Stored(), card + "\r.next {\r\t\r}\r\r");
}

void StyleMemoWindow::FormatsNestedAndIndentedRules(const std::string& unit) {
  const std::string card =
      ".card {\r  padding: 1em;\r  & .title { font-weight: bold; color: red }\r  &:hover {\r    color: blue;\r  }\r}\r";
  const struct {
    const char* at;
    int style;
    const char* rule;  // the formatted rule's head: the caret goes behind its "{"
    std::string result;
  } cases[] = {
      {"font-weight", 2, "& .title {",
       ".card {\r  padding: 1em;\r  & .title {\r  " + unit + "font-weight: bold;\r  " + unit +
           "color: red\r  }\r  &:hover {\r    color: blue;\r  }\r}\r"},
      {"padding", 1, ".card {",
       ".card {\r" + unit + "padding: 1em;\r" + unit + "& .title { font-weight: bold; color: red }\r" + unit +
           "&:hover {\r" + unit + "  color: blue;\r" + unit + "}\r}\r"},
      {"padding", 2, ".card {",
       ".card {\r" + unit + "padding: 1em;\r" + unit + "& .title {\r" + unit + unit + "font-weight: bold;\r" + unit +
           unit + "color: red\r" + unit + "}\r" + unit + "&:hover {\r" + unit + unit + "color: blue;\r" + unit + "}\r}\r"},
      {"color: blue", 1, "&:hover {", ".card {\r  padding: 1em;\r  & .title { font-weight: bold; color: red }\r  &:hover { color: blue; }\r}\r"},
  };
  for (const auto& c : cases) {
    Load(card);
    memo->SetCaretPosition(Offset(c.at) + 2);
    memo->ReformatCurrentRule(c.style);
    EXPECT_EQ(Stored(), c.result) << c.at << " " << c.style;
    if (c.result != card) {
      EXPECT_EQ(memo->CaretOffset(), Offset(c.rule) + static_cast<int32_t>(std::strlen(c.rule))) << c.at << " " << c.style;
    }
  }
  // An @media block's rule: its declarations one level in from it, its "}" under it.
  Load("@media print {\r  p { margin: 1em; color: red }\r}\r");
  memo->SetCaretPosition(Offset("margin"));
  memo->ReformatCurrentRule(2);
  EXPECT_EQ(Stored(), "@media print {\r  p {\r  " + unit + "margin: 1em;\r  " + unit + "color: red\r  }\r}\r");
}

TEST_F(StyleMemoWindow, AddReformatAndCompleteRules) {
  Load("body {\r\n  margin: 0;\r\n}\r\n");
  // Inside a rule, the new rule goes after it, the caret at the end of its declarations.
  memo->SetCaretPosition(Offset("margin"));
  events.clear();
  memo->AddNewRule(".note", "color: red;");
  EXPECT_EQ(Stored(), "body {\r  margin: 0;\r}\r\r.note {\r\tcolor: red;\r}\r\r");
  EXPECT_EQ(memo->CaretOffset(), Offset("color: red;") + 11);
  EXPECT_EQ(events, std::vector<std::string>{"enter " + std::to_string(Offset(".note {") + 6) + "-" +
                                             std::to_string(Offset("}", Offset(".note")))});
  memo->AddNewRule("", "x: y");  // no selector, nothing
  // One undo takes the whole rule away.
  memo->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(Stored(), "body {\r  margin: 0;\r}\r");

  memo->SetCaretPosition(Offset("margin"));
  memo->ReformatCurrentRule(1);
  EXPECT_EQ(Stored(), "body { margin: 0; }\r");
  EXPECT_EQ(memo->CaretOffset(), Offset("{") + 1);
  // A reformat is one undo step of its own: the caller is told which it took back or did again.
  EXPECT_EQ(memo->Undo(), ugReformatRule);
  EXPECT_EQ(Stored(), "body {\r  margin: 0;\r}\r");
  EXPECT_EQ(memo->Redo(), ugReformatRule);
  EXPECT_EQ(Stored(), "body { margin: 0; }\r");

  // Typing "{" completes the rule, with the caret on the tab's line.
  memo->AutoCompleteBraces = true;
  memo->SetCaretPosition(memo->Model().TextLength());
  events.clear();
  Type("h1 {");
  EXPECT_EQ(Stored(), "body { margin: 0; }\rh1 {\r\t\r}");
  EXPECT_EQ(memo->CaretOffset(), Offset("h1 {") + 6);
  EXPECT_EQ(events, (std::vector<std::string>{"new h1", "updated"}));
  // Undo takes the completion, then the brace.
  memo->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(Stored(), "body { margin: 0; }\rh1 {");
  // Without completion only the brace is typed; a text without "|" leaves the caret after it.
  memo->AutoCompleteBraces = false;
  Type("\r{");
  EXPECT_EQ(Stored(), "body { margin: 0; }\rh1 {\r{");
  memo->AutoCompleteBraces = true;
  memo->AutoCompleteBraceStr = " }";
  Type("{");
  EXPECT_EQ(Stored(), "body { margin: 0; }\rh1 {\r{{ }");
  EXPECT_EQ(memo->CaretOffset(), memo->Model().TextLength());
}

TEST_F(StyleMemoWindow, ATypedClosingBraceTakesThePlaceOfTheCompletedOne) {
  struct Case {
    const char* braceText;  // the completion text, "|" where the caret goes
    const char* typed;      // "<" stands for the Left key
    const char* result;
  } cases[] = {
      // The "}" right after the last declaration: the brace moves up under it.
      {"\r\t|\r}", "a {color: red;}", "a {\r\tcolor: red;\r}"},
      // After Enter the caret's line holds only its indentation: that line goes.
      {"\r\t|\r}", "a {color: red;\r}", "a {\r\tcolor: red;\r}"},
      {"\r\t|\r}", "a {color: red;  }", "a {\r\tcolor: red;\r}"},
      {"\r\t|\r}", "a {}", "a {\r}"},
      // Two rules typed one after the other: each ends with one brace.
      {"\r\t|\r}", "a {x: 1;}\rb {y: 2;}", "a {\r\tx: 1;\r}\rb {\r\ty: 2;\r}"},
      // The brace on the caret's line: stepped over.
      {" | }", "a {color: red;}", "a { color: red; }"},
      // Text between the caret and the brace: the typed brace is a brace of its own.
      {"\r\t|\r}", "a {x: 1;<<}", "a {\r\tx: }1;\r}"},
  };
  memo->AutoCompleteBraces = true;
  for (const Case& c : cases) {
    Load("");
    memo->AutoCompleteBraceStr = c.braceText;
    for (const char* p = c.typed; *p; ++p) {
      if (*p == '<') gui::PressKey(*memo, VK_LEFT);
      else Type(std::string(1, *p));
    }
    EXPECT_EQ(Stored(), c.result) << c.typed;
    if (std::string(c.typed).find('<') == std::string::npos) {
      EXPECT_EQ(memo->CaretOffset(), memo->Model().TextLength()) << c.typed;
    }
  }
  // Once the caret went elsewhere with the mouse, a "}" is only typed.
  Load("");
  memo->AutoCompleteBraceStr = "\r\t|\r}";
  Type("a {x: 1;");
  const int32_t caret = memo->CaretOffset();
  gui::Click(*memo, At(0));
  memo->SetCaretPosition(caret);
  Type("}");
  EXPECT_EQ(Stored(), "a {\r\tx: 1;}\r}");
  // Taking back the typed brace brings back the one that was overtyped.
  Load("");
  Type("a {x: 1;}");
  ASSERT_EQ(Stored(), "a {\r\tx: 1;\r}");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Stored(), "a {\r\t\r}");
  EXPECT_EQ(memo->CaretOffset(), 5);
}

TEST_F(StyleMemoWindow, UndoTakesBackTypingInJoinedSteps) {
  const std::string sheet = "p {\r\n\t\r\n}\r\n";
  Load(sheet);
  const int32_t start = Offset("\t") + 1;
  memo->SetCaretPosition(start);
  // A run of typing, line breaks and all, is one step; so is a run of Backspaces.
  Type("color: red;\r\tmargin: 0;");
  const std::string typed = Stored();
  gui::PressKey(*memo, VK_BACK);
  gui::PressKey(*memo, VK_BACK);
  gui::PressKey(*memo, VK_BACK);
  ASSERT_EQ(Stored().size(), typed.size() - 3);
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Stored(), typed);
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Stored(), "p {\r\t\r}\r");
  EXPECT_EQ(memo->CaretOffset(), start);
  // Redo brings the run back in one step as well.
  gui::PressKey(*memo, 'Z', ssCtrl | ssShift);
  EXPECT_EQ(Stored(), typed);
  // Moving the caret between two runs keeps them apart.
  Load(sheet);
  memo->SetCaretPosition(start);
  Type("ab");
  gui::PressKey(*memo, VK_LEFT);
  Type("X");
  ASSERT_EQ(Stored(), "p {\r\taXb\r}\r");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Stored(), "p {\r\tab\r}\r");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Stored(), "p {\r\t\r}\r");
}

TEST_F(StyleMemoWindow, PropertiesAndValuesAreValidatedAsTyped) {
  Load("h1 {\r\n\r\n}\r\n");
  memo->SetCaretPosition(Offset("\r", 4) + 1);
  Type("  colour:");
  ASSERT_EQ(validations.size(), 1u);
  EXPECT_EQ(validations[0].property, "colour");
  EXPECT_FALSE(validations[0].valid);
  EXPECT_EQ(validations[0].error, "Property colour does not exist in this definition.");
  // A declaration is judged at its ";"; the flagged value is marked by whoever listens.
  memo->OnValidate = [this](TObject*, const std::string& p, const std::string& v, const std::string& e, bool ok) {
    validations.push_back({p, v, e, ok});
    std::string name, value;
    int32_t start = 0, end = 0;
    if (!ok && memo->GetDeclarationAtCaret(name, value, true, start, end)) memo->AddOwnedRange(start, end);
  };
  Type(" red;\r  color: nosuchcolour;");
  ASSERT_EQ(validations.size(), 4u);
  EXPECT_EQ(validations[1].property, "colour");  // still unknown at its ";"
  EXPECT_FALSE(validations[1].valid);
  EXPECT_EQ(validations[2].property, "color");  // known at its ":"
  EXPECT_TRUE(validations[2].valid);
  EXPECT_EQ(validations[3].property, "color");
  EXPECT_EQ(validations[3].value, "nosuchcolour");
  EXPECT_FALSE(validations[3].valid);
  EXPECT_FALSE(validations[3].error.empty());
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "style-memo-flagged-value");
  // The flag covers the declaration; the next key press takes it away.
  ASSERT_NE(memo->Store().RangeObjects(), nullptr);
  ASSERT_EQ(memo->Store().RangeObjects()->Count(), 1u);
  const TRangeObject* flag = memo->Store().RangeObjects()->Head();
  EXPECT_EQ(StoredRange(memo->Store(), flag->Start, flag->End - flag->Start), "color: nosuchcolour;");
  // A good one is reported as good; without AutoValidate nothing is reported.
  Type("\r  margin: 0;");
  EXPECT_EQ(memo->Store().RangeObjects()->Count(), 0u);
  ASSERT_EQ(validations.size(), 6u);
  EXPECT_TRUE(validations[5].valid);
  memo->AutoValidate = false;
  Type("\r  bogus: 1;");
  EXPECT_EQ(validations.size(), 6u);

}

TEST_F(StyleMemoWindow, DeletingBracesReportsChangedRules) {
  Load("a { x: 1 }\r\nb { y: 2 }\r\n");
  struct Case {
    int32_t anchor, caret;
    WORD key;
    bool reported;
  } cases[] = {
      {2, 2, VK_DELETE, true},    // the "{" alone, by Delete
      {10, 10, VK_BACK, true},    // the "}" alone, by Backspace
      {4, 4, VK_DELETE, false},   // an ordinary character
      {4, 7, VK_DELETE, false},   // a selection without braces
      {0, 14, VK_BACK, true},     // a selection holding braces
  };
  for (const Case& c : cases) {
    Load("a { x: 1 }\r\nb { y: 2 }\r\n");
    memo->SetSelection(c.anchor, c.caret);
    gui::PressKey(*memo, c.key);
    EXPECT_EQ(!events.empty() && events.back() == "rules changed", c.reported) << c.anchor << "-" << c.caret;
  }
}

TEST_F(StyleMemoWindow, PastingOrCuttingARuleReportsChangedRules) {
  struct Case {
    const char* clipboard;
    bool reported;
  } cases[] = {
      {"p { margin: 0 }", true},
      {"margin: 0", false},
      {"p {", false},  // half a rule changes no rule list
  };
  for (const Case& c : cases) {
    Load("a { x: 1 }\r\n");
    memo->SetSelection(12, 12);
    gui::PutClipboardText(c.clipboard, memo->Handle());
    SendMessageA(memo->Handle(), WM_PASTE, 0, 0);
    gui::PumpUntilIdle();
    EXPECT_EQ(!events.empty() && events.back() == "rules changed", c.reported) << c.clipboard;
  }
  // A cut rule leaves the clipboard holding it.
  Load("a { x: 1 }\r\nb { y: 2 }\r\n");
  memo->SetSelection(11, 21);
  SendMessageA(memo->Handle(), WM_CUT, 0, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(memo->GetText(), "a { x: 1 }\r\n\r\n");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "rules changed");
  // What counts is the text the paste put in, not what else the clipboard holds: a rule copied
  // without plain text (the private format alone) changes the rules where it is pasted, and
  // nothing pasted into a read-only editor changes any.
  memo->ClipboardOptions = 0;
  Load("a { x: 1 }\r\nb { y: 2 }\r\n");
  memo->SetSelection(11, 21);
  SendMessageA(memo->Handle(), WM_COPY, 0, 0);
  ASSERT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  memo->SetSelection(0, 0);
  SendMessageA(memo->Handle(), WM_PASTE, 0, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(memo->GetText(), "b { y: 2 }a { x: 1 }\r\nb { y: 2 }\r\n");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "rules changed");
  gui::PutClipboardText("p { margin: 0 }", memo->Handle());
  Load("a { x: 1 }\r\n");
  memo->SetReadOnly(true);
  SendMessageA(memo->Handle(), WM_PASTE, 0, 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(memo->GetText(), "a { x: 1 }\r\n");
  EXPECT_TRUE(events.empty() || events.back() != "rules changed");
  memo->SetReadOnly(false);
  memo->ClipboardOptions = 1;
}

TEST_F(StyleMemoWindow, RulesFoldAndUnfold) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  Load(kStyleMemoSheet);
  memo->CollapseAllRules();
  gui::PumpUntilIdle();
  // Every rule, the one inside the media block too, but never the media block itself.
  EXPECT_EQ(Folds(), 4u);
  EXPECT_EQ(memo->GetText(), kStyleMemoSheet);  // folding hides, it never changes the text
  EXPECT_EQ(memo->CaretOffset(), 0);
  gui::CaptureToFile(*form, "style-memo-folded-rules");
  // The marker click unfolds its rule.
  const int32_t bodyLine = 1;
  const TEdObjectItem* first = memo->Store().Regions()->Items[0];
  const TPoint marker{first->MarkerX + 4, memo->PointFromOffset(memo->Store().LineStart(bodyLine)).Y + 4};
  gui::Click(*memo, marker);
  EXPECT_EQ(Folds(), 3u) << first->MarkerX << " " << first->MarkerWidth << " " << marker.X << "," << marker.Y;
  // The gutter glyph folds it again, and unfolds it.
  const int glyphX = TkqStyleMemo::kGlyphLeft + 4;
  const int y = memo->PointFromOffset(memo->Store().LineStart(bodyLine)).Y + 4;
  gui::Click(*memo, {glyphX, y});
  EXPECT_EQ(Folds(), 4u);
  gui::Click(*memo, {glyphX, y});
  EXPECT_EQ(Folds(), 3u);
  // A comment line and the media line carry no glyph: a click there folds nothing.
  gui::Click(*memo, {glyphX, memo->PointFromOffset(0).Y + 4});
  EXPECT_EQ(Folds(), 3u);
  // Turning folding off unfolds everything; the text never changed.
  memo->SetAllowRuleCollapse(false);
  EXPECT_EQ(Folds(), 0u);
  EXPECT_EQ(memo->GetText(), kStyleMemoSheet);
}

TEST_F(StyleMemoWindow, FoldingWithTheBraceOnItsOwnLineKeepsTheSelectorLine) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  Load("h1\r\n{\r\n  margin: 0;\r\n}\r\np { }\r\n");
  memo->SetCaretPosition(0);
  ASSERT_TRUE(memo->CollapseNextRule());
  const TEdObjectItem* region = memo->Store().Regions()->Items[0];
  EXPECT_EQ(region->Start(), 2);  // after "h1"
  EXPECT_EQ(StoredRange(memo->Store(), region->Start(), region->Length()), "\r{\r  margin: 0;\r}\r");
  // Delete at the end of the head line unfolds the block before deleting.
  memo->SetCaretPosition(2);
  gui::PressKey(*memo, VK_DELETE);
  EXPECT_EQ(Folds(), 0u);
  EXPECT_EQ(Stored(), "h1{\r  margin: 0;\r}\rp { }\r");
}

// A folded rule hides its block and the line breaks after its "}": the head row shows the selector and
// the marker, and the place after the fold is the next line's start. End on the head row and a click
// right of its marker open the rule and put the caret after its "{", where the row then ends: a key
// typed there goes into the block, never into the selector nor into the line after the fold. Down
// from a longer line above passes the fold as the caret passes every fold: it lands after it, at the
// start of the next row, where a typed key shows.
TEST_F(StyleMemoWindow, TheEndOfAFoldedRulesHeadRowOpensTheRule) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  enum Move { End, ClickRight, ClickFarRight, DownFromAbove };
  struct Case {
    const char* name;
    const char* sheet;
    const char* head;  // the folded rule's head line begins with it
    Move move;
    const char* typed;  // the text after typing "W", line ends as stored
  };
  const char* const sheet =
      "html, body, main, section, article { margin: 0; }\r\n"
      ":root {\r\n"
      "  --a: 1;\r\n"
      "  --b: 2;\r\n"
      "}\r\n"
      "/* Themes */ :root { --c: 3; }\r\n";
  const char* const opened =
      "html, body, main, section, article { margin: 0; }\r:root {W\r  --a: 1;\r  --b: 2;\r}\r"
      "/* Themes */ :root { --c: 3; }\r";
  const char* const oneLine = "html, body, main, section, article { margin: 0; }\r\na { color: red; }\r\nb { top: 0; }\r\n";
  const char* const braceBelow = "h1\r\n{\r\n  margin: 0;\r\n}\r\np { }\r\n";
  const Case cases[] = {
      {"End", sheet, ":root", End, opened},
      {"a click right of the marker", sheet, ":root", ClickRight, opened},
      {"a click far right of the marker", sheet, ":root", ClickFarRight, opened},
      {"End on a rule of one line", oneLine, "a {", End,
       "html, body, main, section, article { margin: 0; }\ra {W color: red; }\rb { top: 0; }\r"},
      {"a click right of the marker of a rule of one line", oneLine, "a {", ClickRight,
       "html, body, main, section, article { margin: 0; }\ra {W color: red; }\rb { top: 0; }\r"},
      {"End with the brace on the line below", braceBelow, "h1", End, "h1\r{W\r  margin: 0;\r}\rp { }\r"},
      {"Down from the line above", sheet, ":root", DownFromAbove,
       "html, body, main, section, article { margin: 0; }\r:root {\r  --a: 1;\r  --b: 2;\r}\r"
       "W/* Themes */ :root { --c: 3; }\r"},
      {"Down onto a rule of one line", oneLine, "a {", DownFromAbove,
       "html, body, main, section, article { margin: 0; }\ra { color: red; }\rWb { top: 0; }\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.sheet);
    const int32_t head = Offset(c.head);
    memo->SetCaretPosition(head);
    ASSERT_TRUE(memo->CollapseNextRule());
    memo->SetCaretPosition(0);
    gui::PumpUntilIdle();
    ASSERT_EQ(Folds(), 1u);
    const TEdObjectItem* fold = memo->Store().Regions()->Items[0];
    const int32_t foldEnd = fold->End();
    const int y = memo->PointFromOffset(head).Y + memo->LineHeight() / 2;
    switch (c.move) {
      case End:
        memo->SetCaretPosition(head);
        gui::PressKey(*memo, VK_END);
        break;
      case ClickRight:
        gui::Click(*memo, {fold->MarkerX + fold->MarkerWidth + memo->CharWidth() / 2, y});
        break;
      case ClickFarRight:
        gui::Click(*memo, {fold->MarkerX + fold->MarkerWidth + 20 * memo->CharWidth(), y});
        break;
      case DownFromAbove:
        memo->SetCaretPosition(Offset(" }\r") + 2);  // the end of the long first line
        gui::PressKey(*memo, VK_DOWN);
        break;
    }
    const std::string expected = c.typed;
    const int32_t caret = static_cast<int32_t>(expected.find('W'));
    if (c.move == DownFromAbove) {
      // After the fold, shown at the start of the row below the head.
      EXPECT_EQ(memo->CaretOffset(), foldEnd);
      EXPECT_EQ(memo->PointFromOffset(memo->CaretOffset()).Y, memo->PointFromOffset(head).Y + memo->LineHeight());
    } else {
      // Open, the caret after the "{", at the end of the row it stands on.
      EXPECT_EQ(Folds(), 0u);
      EXPECT_EQ(memo->CaretOffset(), caret);
      EXPECT_EQ(StoredRange(memo->Store(), caret - 1, 1), "{");
    }
    const TPoint shown = memo->PointFromOffset(memo->CaretOffset());
    Type("W");
    EXPECT_EQ(Stored(), expected);
    // The key shows where the caret stood.
    EXPECT_EQ(memo->PointFromOffset(caret).Y, shown.Y);
    EXPECT_EQ(memo->PointFromOffset(caret).X, shown.X);
    memo->ExpandAllRules();
  }
  gui::CaptureToFile(*form, "style-memo-typed-after-opening-a-fold");
}

// Delete and Backspace beside a folded rule: one that reaches into the fold (Delete before it,
// Backspace after it) opens the rule and takes one character; one that takes a character of the
// head's own text leaves the rule folded.
TEST_F(StyleMemoWindow, DeletingBesideAFoldTakesOneCharacter) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  const char* const sheet = "a {\r\n  top: 0;\r\n}\r\nb { }\r\n";
  struct Case {
    const char* name;
    int32_t caret;  // 0: the fold's start, 1: the fold's end
    WORD key;
    const char* result;
    size_t folds;
  };
  const Case cases[] = {
      {"Delete before the fold", 0, VK_DELETE, "a{\r  top: 0;\r}\rb { }\r", 0},
      {"Backspace before the fold", 0, VK_BACK, " {\r  top: 0;\r}\rb { }\r", 1},
      {"Backspace after the fold", 1, VK_BACK, "a {\r  top: 0;\r}b { }\r", 0},
      {"Delete after the fold", 1, VK_DELETE, "a {\r  top: 0;\r}\r { }\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(sheet);
    memo->SetCaretPosition(0);
    ASSERT_TRUE(memo->CollapseNextRule());
    const TEdObjectItem* fold = memo->Store().Regions()->Items[0];
    ASSERT_EQ(StoredRange(memo->Store(), fold->Start(), fold->Length()), " {\r  top: 0;\r}\r");
    memo->SetCaretPosition(c.caret == 0 ? fold->Start() : fold->End());
    gui::PressKey(*memo, c.key);
    EXPECT_EQ(Stored(), c.result);
    EXPECT_EQ(Folds(), c.folds);
    memo->ExpandAllRules();
  }
}

// The last rule of a sheet folds into one row, as every rule does, whether a line end follows its "}"
// or not (one is added then, which the fold holds): the line of its "}" is no row of its own. The
// place after the fold is the row below the head, where the caret goes past the fold and where a key
// typed there shows; Down from the head goes there, and Up from there goes back to the head.
TEST_F(StyleMemoWindow, TheLastRuleOfASheetFoldsIntoOneRow) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  enum Fold { CollapseAll, Glyph };
  struct Case {
    const char* name;
    const char* sheet;
    Fold fold;
    const char* folded;  // the text once folded, line ends as stored
  };
  const char* const rules = "a { top: 0; }\r\nb {\r\n  left: 0;\r\n}";
  const std::string ended = std::string(rules) + "\r\n", blank = ended + "\r\n";
  const char* const stored = "a { top: 0; }\rb {\r  left: 0;\r}\r";
  const Case cases[] = {
      {"no line end after the last rule, Collapse All Rules", rules, CollapseAll, stored},
      {"no line end after the last rule, its glyph", rules, Glyph, stored},
      {"a line end after the last rule, Collapse All Rules", ended.c_str(), CollapseAll, stored},
      {"a line end after the last rule, its glyph", ended.c_str(), Glyph, stored},
      {"a blank line after the last rule", blank.c_str(), CollapseAll, "a { top: 0; }\rb {\r  left: 0;\r}\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.sheet);
    const int32_t head = Offset("b {");
    const int headY = memo->PointFromOffset(head).Y;
    if (c.fold == CollapseAll) memo->CollapseAllRules();
    else gui::Click(*memo, {memo->GlyphLeft() + 4, headY + memo->LineHeight() / 2});
    gui::PumpUntilIdle();
    EXPECT_EQ(Stored(), c.folded);
    ASSERT_GE(Folds(), 1u);
    const TEdObjectItem* fold = memo->Store().Regions()->Items[Folds() - 1];
    EXPECT_EQ(fold->Start(), head + 1);
    // Every line after the head is hidden in the fold, and nothing is drawn on the row below it.
    const TTextStore& store = memo->Store();
    for (int32_t line = store.LineOf(head) + 1; line < store.NodeCount(); ++line)
      EXPECT_NE(store.NodeAtLine(line)->Flags & lnfInRegion, 0) << "line " << line;
    TBitmap shot;
    gui::CaptureToBitmap(*memo, shot);
    const int below = headY + memo->LineHeight();
    const TColor back = gui::PixelOf(shot, memo->ClientWidth() - 4, below + 2);
    int ink = 0;
    for (int y = below; y < below + memo->LineHeight(); ++y)
      for (int x = memo->TextLeft(); x < memo->ClientWidth() - 4; ++x) ink += gui::PixelOf(shot, x, y) != back;
    EXPECT_EQ(ink, 0) << "drawn on the row below the folded rule";
    // Past the fold: the row below the head.
    memo->SetCaretPosition(fold->Start());
    gui::PressKey(*memo, VK_RIGHT);
    EXPECT_EQ(memo->CaretOffset(), memo->Model().TextLength());
    EXPECT_EQ(memo->PointFromOffset(memo->CaretOffset()).Y, below);
    EXPECT_EQ(memo->PointFromOffset(memo->CaretOffset()).X, memo->TextLeft());
    gui::PressKey(*memo, VK_UP);
    EXPECT_EQ(memo->PointFromOffset(memo->CaretOffset()).Y, headY);
    EXPECT_LE(memo->CaretOffset(), fold->Start());
    gui::PressKey(*memo, VK_DOWN);
    EXPECT_EQ(memo->CaretOffset(), memo->Model().TextLength());
    Type("p");
    EXPECT_EQ(Stored(), std::string(c.folded) + "p");
    EXPECT_EQ(memo->PointFromOffset(memo->Model().TextLength() - 1).Y, below);
    EXPECT_EQ(Folds(), c.fold == CollapseAll ? 2u : 1u);
    // Backspace takes the typed character and nothing more: no line end comes in its place, and
    // Delete before a character typed there does the same.
    gui::PressKey(*memo, VK_BACK);
    EXPECT_EQ(Stored(), c.folded);
    EXPECT_EQ(memo->CaretOffset(), memo->Model().TextLength());
    Type("q");
    gui::PressKey(*memo, VK_LEFT);
    gui::PressKey(*memo, VK_DELETE);
    EXPECT_EQ(Stored(), c.folded);
    EXPECT_EQ(Folds(), c.fold == CollapseAll ? 2u : 1u);
    gui::CaptureToFile(*form, "style-memo-last-rule-folded");
  }
}

// A line too long for one row (a sheet written on one line) is cut into rows, and a fold is never
// split between two of them: Collapse All Rules, a rule folded and one opened cut the rows again, so
// no row begins inside a fold (it showed a stray character of the hidden text, and its rule's fold
// stood on two rows) and no opened row is longer than a row may be.
TEST_F(StyleMemoWindow, FoldsOfALineTooLongForOneRowStayWhole) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  std::string sheet;
  for (int i = 0; sheet.size() < 9000; ++i) {
    sheet += ".c" + std::to_string(i) + "{margin:0 0 1rem;color:red}";
    // A rule whose block is longer than a row: its fold fills a row of its own.
    if (i == 40)
      for (sheet += ".long{"; sheet.size() < 4000;) sheet += "--v:1234567890abcdefghij;";
    if (i == 40) sheet += "}";
  }
  Load(sheet + "\r\n");
  const TTextStore& store = memo->Store();
  ASSERT_GT(store.NodeCount(), 3);  // one line, cut into rows
  auto rowsWhole = [&](const char* step) {
    SCOPED_TRACE(step);
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      const int32_t start = store.NodeStart(n);
      if (n->Hidden() && n->Hidden()[0]) {
        const TEdObjectItem* fold = store.Regions()->Items.FindAt(start, true);
        ASSERT_NE(fold, nullptr);
        EXPECT_EQ(fold->Start(), start) << "a row begins inside the fold at " << fold->Start();
        EXPECT_EQ(n->Flags & lnfInRegion, 0) << "the row of the fold at " << start << " is shown";
      } else if (!n->Hidden()) {
        EXPECT_LE(n->Length, TLineLayout::kMaxSegment) << "the row at " << start;
      }
    }
  };
  memo->CollapseAllRules();
  gui::PumpUntilIdle();
  ASSERT_GT(Folds(), 150u);
  rowsWhole("Collapse All Rules");
  memo->ExpandAllRules();
  rowsWhole("Expand All Rules");
  // Folds opened one by one, from the last: the rows are cut as the open text needs.
  memo->CollapseAllRules();
  for (const size_t all = Folds(); Folds() > all - 40;) {
    const int32_t start = store.Regions()->Items[Folds() - 1]->Start();
    memo->SetCaretPosition(start);
    gui::PressKey(*memo, VK_DELETE);  // opens the fold and takes its "{"
    ASSERT_EQ(Stored().substr(static_cast<size_t>(start), 6), "margin");
  }
  rowsWhole("rules opened one by one");
  // And folded one by one again from the start.
  memo->ExpandAllRules();
  memo->SetCaretPosition(0);
  for (int i = 0; i < 40 && memo->CollapseNextRule(); ++i) memo->SetCaretPosition(store.Regions()->Items[Folds() - 1]->End());
  rowsWhole("rules folded one by one");
  gui::CaptureToFile(*form, "style-memo-long-line-folded");
}

// A click on a folded rule's marker opens the rule and puts the caret after its "{", wherever the caret
// stood before (before "@charset", on a rule far above, at the end): the next key goes into the rule
// clicked.
TEST_F(StyleMemoWindow, AClickOnAFoldsMarkerOpensTheRuleWithTheCaretAfterItsBrace) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  std::string rules;
  for (int i = 0; i < 30; ++i) rules += ".button.is-" + std::to_string(i) + " {\r\n  color: red;\r\n}\r\n";
  const std::string charset = "@charset \"UTF-8\";\r\n" + rules;
  const std::string minified = "@charset \"UTF-8\";:root{--a:1}.b{c:d}.e{f:g}\r\n";
  struct Case {
    const char* name;
    const std::string& sheet;
    const char* caret;  // the caret stands before it (none: at the end)
    const char* rule;   // the rule whose marker is clicked
  };
  const Case cases[] = {
      {"the caret before @charset, the next rule", charset, "@charset", ".button.is-0 {"},
      {"the caret on a rule, a rule 17 rows below", rules, ".button.is-1 ", ".button.is-18 {"},
      {"the rule on the first line, the caret at the end (scrolled back to the top)", rules, nullptr, ".button.is-0 {"},
      {"a sheet on one line, the caret before @charset", minified, "@charset", ".e{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.sheet);
    memo->CollapseAllRules();
    const std::string before = Stored();
    const int32_t rule = Offset(c.rule);
    memo->SetCaretPosition(c.caret ? Offset(c.caret) : memo->Model().TextLength());
    memo->Perform(SM_TOPLINE, smfSet, 0);
    gui::PumpUntilIdle();
    const size_t folds = Folds();
    const TEdObjectItem* fold = memo->Store().Regions()->Items.FindAt(rule + static_cast<int32_t>(std::strlen(c.rule)) - 1, true);
    ASSERT_NE(fold, nullptr);
    ASSERT_GT(fold->MarkerWidth, 0) << "the marker is drawn";
    const int y = memo->PointFromOffset(fold->Start()).Y + memo->LineHeight() / 2;
    gui::Click(*memo, {fold->MarkerX + fold->MarkerWidth / 2, y});
    EXPECT_EQ(Folds(), folds - 1);
    const int32_t brace = static_cast<int32_t>(before.find('{', static_cast<size_t>(rule))) + 1;
    EXPECT_EQ(memo->CaretOffset(), brace);
    EXPECT_EQ(memo->PointFromOffset(brace).Y, y - memo->LineHeight() / 2) << "the caret on the clicked row";
    Type("W");
    std::string expected = before;
    expected.insert(static_cast<size_t>(brace), "W");
    EXPECT_EQ(Stored(), expected);
  }
  gui::CaptureToFile(*form, "style-memo-typed-after-a-marker-click");
}

// A sheet on one line, its 40 rules folded (Collapse All Rules), with and without word wrap: its rows
// are clicked where they show their characters and markers, a fold as wide as its marker and its
// hidden characters taking no room, also scrolled sideways. A key typed after each click lands right
// after the character drawn under the click (after the "{" of a clicked marker's rule, which opens);
// the view stays where it was unless the caret leaves it; and the window shows what a full repaint
// shows, with no characters left over from before a key.
TEST_F(StyleMemoWindow, ClicksOnALineOfFoldedRulesLandWhereItsRowsShowThem) {
  FoldingInFixedPitch();
  std::string sheet;
  for (int i = 0; i < 40; ++i)
    sheet += ".r" + std::to_string(i) + (i % 7 == 3 ? " .whit\xE2\x82\xAC" "e" : " .item") + "{color:red;margin:0 " +
             std::to_string(i) + "px;padding:1px 2px 3px 4px}";
  ASSERT_GT(sheet.size(), static_cast<size_t>(TLineLayout::kMaxSegment));  // a line too long for one row
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "word wrap" : "no word wrap");
    LoadFolded(sheet + "\r\n", wrap);
    ASSERT_EQ(Folds(), 40u);
    std::string expected = Stored();
    int widest = 0;
    ShownCells(&widest);
    const int32_t columns = (memo->ClientWidth() - memo->TextLeft()) / memo->CharWidth();
    int markers = 0, characters = 0;
    for (int step = 0; step < 36; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Sideways through the rows as far as they reach, in steps that are no multiple of a cell run.
      if (!wrap) memo->Perform(SM_LEFTCOLUMN, smfSet, (step * 23) % std::max(1, widest / memo->CharWidth() - columns / 2));
      gui::PumpUntilIdle();
      const std::vector<ShownCell> cells = ShownCells(&widest);
      // Every row in turn; on it a marker or a character that is no blank.
      const std::vector<int> rows = RowsOf(cells);
      ASSERT_FALSE(rows.empty());
      const int row = rows[static_cast<size_t>(step) % rows.size()];
      std::vector<ShownCell> wanted, others;
      const bool wantMarker = (step / static_cast<int>(rows.size())) % 2 == 1 || step % 5 == 0;
      for (const ShownCell& c : cells)
        if (c.y == row && c.first != ' ') (c.marker == wantMarker ? wanted : others).push_back(c);
      if (wanted.empty()) wanted = others;
      ASSERT_FALSE(wanted.empty());
      const ShownCell target = wanted[static_cast<size_t>(step * 31) % wanted.size()];
      (target.marker ? markers : characters) += 1;
      if (target.marker) {
        const TEdObjectItem* fold = memo->Store().Regions()->Items.FindAt(target.offset, true);
        ASSERT_NE(fold, nullptr);
        EXPECT_EQ(fold->MarkerX, target.x) << "the marker is drawn where the row shows it";
      }
      const int32_t left = memo->LeftColumn();
      gui::Click(*memo, {target.x + target.width / 2, target.y + memo->LineHeight() / 2});
      ASSERT_EQ(memo->CaretOffset(), target.after)
          << (target.marker ? "marker" : "character") << " at " << target.offset << ", x " << target.x;
      // The caret after the character, on its row (the end of a row cut inside a word is the next
      // row's start).
      if (const TPoint caret = memo->PointFromOffset(target.after);
          !target.marker && memo->LeftColumn() == left && caret.Y == target.y) {
        EXPECT_EQ(caret.X, target.x + target.width) << "the caret after the character";
      }
      Type("Q");
      expected.insert(static_cast<size_t>(target.after), "Q");
      ASSERT_EQ(Stored(), expected);
      if (wrap) {
        EXPECT_EQ(memo->LeftColumn(), 0) << "wrapped rows fit the window: no scrolling sideways";
      }
      if (step % 4 == 3) {
        EXPECT_EQ(DiffersFromAFreshPaint("style-memo-folded-line-step-" + std::to_string(step)), 0);
      }
    }
    EXPECT_GT(markers, 6);
    EXPECT_GT(characters, 12);
    // Back to the start: what the window shows is what a full repaint shows.
    gui::PressKey(*memo, VK_HOME, ssCtrl);
    EXPECT_EQ(DiffersFromAFreshPaint("style-memo-folded-line-home"), 0);
    gui::CaptureToFile(*form, std::string("style-memo-clicked-folded-line") + (wrap ? "-wrapped" : ""));
  }
  WordWrap(false);
}

// Up and Down on a line of folded rules, cut into rows or not, keep the caret's x as the rows show it:
// the caret lands at an edge of the cell drawn under its x on the row above or below (a marker's
// fold is passed, to the marker's far edge), not at the same count of characters, hidden ones included.
TEST_F(StyleMemoWindow, UpAndDownKeepTheCaretsXOnRowsWithFolds) {
  FoldingInFixedPitch();
  std::string sheet;
  for (int i = 0; i < 60; ++i)
    sheet += ".r" + std::to_string(i) + (i % 3 ? " .item" : " p") + "{color:red;margin:0 " + std::to_string(i) +
             "px;padding:1px}" + (i % 5 == 2 ? ".e{}" : "");
  ASSERT_GT(sheet.size(), static_cast<size_t>(TLineLayout::kMaxSegment));  // two rows without word wrap
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "word wrap" : "no word wrap");
    LoadFolded(sheet + "\r\n", wrap);
    int moves = 0;
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const std::vector<ShownCell> cells = ShownCells();
      const std::vector<int> rows = RowsOf(cells);
      ASSERT_GE(rows.size(), 2u);
      const bool down = step % 2 == 0;
      const size_t from = down ? static_cast<size_t>(step / 2) % (rows.size() - 1) : 1 + static_cast<size_t>(step / 2) % (rows.size() - 1);
      const int rowY = rows[from], toY = rows[down ? from + 1 : from - 1];
      // The cells of the row moved to, and a character to click whose x that row shows well inside it.
      std::vector<ShownCell> to, start;
      for (const ShownCell& c : cells) (c.y == toY ? to : start).push_back(c);
      ASSERT_GE(to.size(), 4u);
      const int reach = to[to.size() - 3].x;
      std::vector<ShownCell> row, clickable;
      for (const ShownCell& c : start)
        if (c.y == rowY) row.push_back(c);
      for (size_t i = 0; i + 2 < row.size(); ++i)
        if (!row[i].marker && row[i].x + row[i].width <= reach) clickable.push_back(row[i]);
      if (clickable.empty()) continue;
      const ShownCell target = clickable[static_cast<size_t>(step * 37) % clickable.size()];
      gui::Click(*memo, {target.x + target.width / 2, target.y + memo->LineHeight() / 2});
      ASSERT_EQ(memo->CaretOffset(), target.after);
      const int x = memo->PointFromOffset(memo->CaretOffset()).X;
      ASSERT_EQ(x, target.x + target.width);
      gui::PressKey(*memo, down ? VK_DOWN : VK_UP);
      const TPoint caret = memo->PointFromOffset(memo->CaretOffset());
      EXPECT_EQ(caret.Y, toY) << "to the next row shown";
      // The cell drawn under x on that row: the caret stands at one of its edges.
      const auto under = std::find_if(to.begin(), to.end(), [&](const ShownCell& c) { return x >= c.x && x < c.x + c.width; });
      ASSERT_NE(under, to.end());
      if (under->marker) {
        EXPECT_EQ(caret.X, down ? under->x + under->width : under->x) << "a marker under x at " << under->offset;
      } else {
        EXPECT_TRUE(caret.X == under->x || caret.X == under->x + under->width)
            << "x " << x << ", the caret at " << caret.X << ", the cell at " << under->x << " (" << under->offset << ")";
      }
      ++moves;
    }
    EXPECT_GT(moves, 12);
  }
  WordWrap(false);
}

// In a proportional font a row is drawn where clicks and the caret measure it, also where its
// brackets are drawn in bold (the default colours): the ink of a row of many rules ends at the
// place after its last character, and a click on the last character's right half goes after it.
TEST_F(StyleMemoWindow, InAProportionalFontARowIsDrawnWhereItIsClicked) {
  for (const char* face : {"DejaVu Sans", "Liberation Sans", "Tahoma", "Arial"}) {
    memo->Font().SetName(face);
    gui::PumpUntilIdle();
    if (!memo->FixedPitch()) break;
  }
  if (memo->FixedPitch()) GTEST_SKIP() << "no proportional font on this system";
  std::string row;
  for (int i = 0; i < 12; ++i) row += ".a{}";
  row += " WW";
  Load(row + "\r\n");
  memo->SetCaretPosition(0);
  gui::PumpUntilIdle();
  const int32_t last = static_cast<int32_t>(row.size()) - 1;
  const int from = memo->PointFromOffset(last).X, to = memo->PointFromOffset(last + 1).X;
  ASSERT_LT(to, memo->ClientWidth() - 20);
  TBitmap shown;
  HideCaret(memo->Handle());
  gui::CaptureToBitmap(*memo, shown);
  ShowCaret(memo->Handle());
  const int top = memo->PointFromOffset(0).Y;
  const auto ground = gui::PixelOf(shown, memo->ClientWidth() - 5, top + 1);
  int ink = -1;
  for (int y = top; y < top + memo->LineHeight(); ++y)
    for (int x = memo->TextLeft() + 3; x < memo->ClientWidth() - 5; ++x)
      if (gui::PixelOf(shown, x, y) != ground) ink = std::max(ink, x);
  EXPECT_GT(ink, from) << "the last character is drawn in its place";
  EXPECT_LE(ink, to + 1) << "the last character is drawn at " << from << " to " << to;
  gui::Click(*memo, {to - 2, top + memo->LineHeight() / 2});
  EXPECT_EQ(memo->CaretOffset(), last + 1);
}

// The right margin line is taken by the mouse only past a row's end as the row is drawn: a folded
// rule's row ends after its marker, however many characters its fold hides.
TEST_F(StyleMemoWindow, TheRightMarginIsTakenPastARowAsItIsDrawn) {
  memo->SetAllowRuleCollapse(true);
  Load(".a{}\r\n.long{color:red;margin:0;padding:0}\r\nplain\r\n");
  memo->CollapseAllRules();
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Settings().Options | smoRightMargin));
  gui::PumpUntilIdle();
  ASSERT_EQ(Folds(), 2u);
  struct Case {
    const char* row;
    int column;
    bool margin;
  };
  const Case cases[] = {
      {".a{}", 5, false},     // over the marker, past the row's four characters
      {".a{}", 9, true},      // past the marker
      {".long{", 20, true},   // past the marker, over characters the fold hides
      {".long{", 8, false},   // over the marker
      {"plain", 4, false},    // a row without a fold
      {"plain", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " at column " + std::to_string(c.column));
    memo->Settings().RightMargin = c.column;
    const int y = memo->PointFromOffset(Offset(c.row)).Y + memo->LineHeight() / 2;
    gui::MouseMove(*memo, {memo->TextLeft() + c.column * memo->CharWidth(), y});
    EXPECT_EQ(memo->OverMargin(), c.margin);
  }
}

// A fold mark stands on a rule's head alone: of a selector list over several lines, on the line that
// its "{" follows, which holds the fold. After Collapse All Rules each head shows the folded mark and
// the lines above it none; a head's mark opens its own rule. When the rules go (select all, Delete)
// the lines typed afterwards carry no mark.
TEST_F(StyleMemoWindow, FoldMarksStandOnRuleHeadsAlone) {
  ShowGutter();
  form->SetBounds(20, 20, 560, 900);
  memo->SetBounds(4, 4, 540, 860);
  memo->SetAllowRuleCollapse(true);
  const std::string sheet = ReadWholeFile(FixturePath("sheets/meyer-reset.css"));
  ASSERT_FALSE(sheet.empty());
  Load(sheet);
  memo->CollapseAllRules();
  gui::PumpUntilIdle();
  ASSERT_EQ(Folds(), 8u);
  const TTextStore& store = memo->Store();
  auto isHead = [](const TLineNode* node) { return node->View().find('{') != std::string_view::npos; };
  POINT origin{0, 0};
  ClientToScreen(memo->Handle(), &origin);
  RECT outer{};
  GetWindowRect(memo->Handle(), &outer);
  // The glyph's pixels on the row of a line, as the window shows them.
  auto glyph = [&](const TBitmap& shot, int32_t line) {
    const int top = memo->PointFromOffset(store.LineStart(line)).Y + (memo->LineHeight() - TkqStyleMemo::kGlyphSize) / 2;
    std::vector<TColor> pixels;
    for (int y = 0; y < TkqStyleMemo::kGlyphSize; ++y)
      for (int x = 0; x < TkqStyleMemo::kGlyphSize; ++x)
        pixels.push_back(gui::PixelOf(shot, origin.x - outer.left + memo->GlyphLeft() + x, origin.y - outer.top + top + y));
    return pixels;
  };
  TBitmap folded;
  gui::CaptureToBitmap(*memo, folded);
  std::vector<int32_t> heads;
  std::vector<TColor> blank;
  for (int32_t line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    if (node->Flags & lnfInRegion) continue;  // hidden in a fold
    SCOPED_TRACE(std::string(node->View()));
    EXPECT_EQ(memo->IsCollapsibleRuleLine(node), isHead(node));
    EXPECT_EQ((node->Flags & lnfGlyphRect) != 0, isHead(node)) << "drawn";
    if (isHead(node)) heads.push_back(line);
    else if (blank.empty() && node->View().find(',') != std::string_view::npos) blank = glyph(folded, line);
  }
  ASSERT_EQ(heads.size(), 8u);
  ASSERT_FALSE(blank.empty());
  // Every head shows the same mark, the folded one: no selector line above it shows any.
  for (int32_t line : heads) {
    EXPECT_EQ(glyph(folded, line), glyph(folded, heads[0])) << "line " << line;
    EXPECT_NE(glyph(folded, line), blank) << "line " << line;
  }
  gui::CaptureToFile(*form, "style-memo-fold-marks-of-selector-lists");
  // The first head's mark opens its own rule: its mark changes, the others stay.
  const int y = memo->PointFromOffset(store.LineStart(heads[0])).Y + memo->LineHeight() / 2;
  gui::Click(*memo, {memo->GlyphLeft() + 4, y});
  EXPECT_EQ(Folds(), 7u);
  EXPECT_EQ(StoredRange(store, store.LineStart(heads[0]) + store.NodeAtLine(heads[0])->Length, 11), "\tmargin: 0;");
  TBitmap opened;
  gui::CaptureToBitmap(*memo, opened);
  EXPECT_NE(glyph(opened, heads[0]), glyph(folded, heads[0]));
  EXPECT_NE(glyph(opened, heads[0]), blank);

  // The rules of a big sheet go; plain words typed after them carry no mark.
  std::string big;
  for (int i = 0; i < 40; ++i) big += sheet;
  Load(big);
  memo->CollapseAllRules();
  gui::PumpUntilIdle();
  memo->SetSelection(0, memo->Model().TextLength());  // all of it
  gui::PressKey(*memo, VK_DELETE);
  ASSERT_EQ(memo->Model().TextLength(), 0);
  EXPECT_EQ(Folds(), 0u);
  for (const char* word : {"hello", "world", "again"}) {
    Type(word);
    gui::PressKey(*memo, VK_RETURN);
  }
  gui::PumpUntilIdle();
  memo->Repaint();
  gui::PumpUntilIdle();
  for (const TLineNode* node = store.FirstNode(); node; node = node->Next()) {
    SCOPED_TRACE(std::string(node->View()));
    EXPECT_FALSE(memo->IsCollapsibleRuleLine(node));
    EXPECT_EQ(node->Flags & lnfGlyphRect, 0);
  }
  gui::CaptureToFile(*form, "style-memo-no-marks-on-typed-lines");
}

// A statement among a rule's declarations that reaches "{" first is a rule nested in it, coloured and
// marked as one: its head carries the fold mark (whatever it begins with: "&", ">", a name, ":",
// "*"), the lines of its block none, and after it the rule's own declarations are declarations
// again. A head whose "{" follows after a comment carries it too, and its mark folds and opens its
// rule. A comment line, a declaration and a lone "{" carry none.
TEST_F(StyleMemoWindow, NestedRulesAndRulesBeforeACommentCarryTheFoldMark) {
  ShowGutter();
  form->SetBounds(20, 20, 560, 700);  // every line in view
  memo->SetBounds(4, 4, 540, 660);
  memo->SetAllowRuleCollapse(true);
  Load(".card {\r\n"        // 0
       "  padding: 1em;\r\n"  // 1
       "  & .title {\r\n"   // 2
       "    color: red;\r\n"  // 3
       "  }\r\n"              // 4
       "  p {\r\n"            // 5
       "    margin: 0;\r\n"   // 6
       "  }\r\n"              // 7
       "  :hover {\r\n"       // 8
       "    color: blue;\r\n" // 9
       "  }\r\n"              // 10
       "  * {\r\n"            // 11
       "    margin: 0;\r\n"   // 12
       "  }\r\n"              // 13
       "  > li {\r\n"         // 14
       "    margin: 0;\r\n"   // 15
       "  }\r\n"              // 16
       "  margin: 0;\r\n"     // 17
       "}\r\n"                // 18
       "ul /* a list */\r\n"  // 19
       "{\r\n"                // 20
       "  margin: 0;\r\n"     // 21
       "}\r\n"                // 22
       "ol\r\n"               // 23
       "/* a list */\r\n"     // 24
       "{\r\n"                // 25
       "  margin: 0;\r\n"     // 26
       "}\r\n"                // 27
       "/* the end */\r\n");  // 28
  const std::vector<int> heads = {0, 2, 5, 8, 11, 14, 19, 23};
  const TTextStore& store = memo->Store();
  for (int line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    SCOPED_TRACE(std::to_string(line) + ": " + std::string(node->View()));
    const bool head = std::find(heads.begin(), heads.end(), line) != heads.end();
    EXPECT_EQ(memo->IsCollapsibleRuleLine(node), head);
    EXPECT_EQ((node->Flags & lnfGlyphRect) != 0, head) << "drawn";
  }
  // The rule's own declaration after the nested rules is a declaration again, its name a property's.
  const uint8_t* tokens = memo->Model().LineTokens(store.NodeAtLine(17));
  EXPECT_EQ(tokens[2], kStylePropertyKind);
  gui::CaptureToFile(*form, "style-memo-fold-marks-of-nested-rules");
  // Each mark of a nested rule and of a head before a comment folds that rule's block, and opens it.
  for (int line : {2, 5, 8, 11, 14, 19, 23}) {
    SCOPED_TRACE(line);
    const int y = memo->PointFromOffset(store.LineStart(line)).Y + memo->LineHeight() / 2;
    gui::Click(*memo, {memo->GlyphLeft() + 4, y});
    ASSERT_EQ(Folds(), 1u);
    const TEdObjectItem* fold = store.Regions()->Items[0];
    const std::string folded = StoredRange(store, fold->Start(), fold->Length());
    EXPECT_EQ(folded.find('{'), folded.find_first_not_of(" \r")) << folded;
    EXPECT_EQ(folded.find('}'), folded.find_last_not_of("\r")) << folded;
    gui::Click(*memo, {memo->GlyphLeft() + 4, y});
    EXPECT_EQ(Folds(), 0u);
  }
}

// A selector that begins with a character beyond ASCII, after "." or "#" or as an element name, is
// a selector to the lexer like any other: its line gets the fold mark, and the mark folds it.
TEST_F(StyleMemoWindow, RulesNamedBeyondAsciiCarryTheFoldMark) {
  ShowGutter();
  memo->SetAllowRuleCollapse(true);
  Load(".日本 { margin: 0; }\r\n"
       ".café { margin: 0; }\r\n"
       "#ünï { margin: 0; }\r\n"
       "日本 { margin: 0; }\r\n"
       "é, p { margin: 0; }\r\n"
       "/* 日本 { } */\r\n");
  const int rules = 5;
  for (int line = 0; line <= rules; ++line) {
    const TLineNode* node = memo->Store().NodeAtLine(line);
    SCOPED_TRACE(std::string(node->View()));
    const bool rule = line < rules;
    EXPECT_EQ(memo->IsCollapsibleRuleLine(node), rule);
    // Drawn by the painting: the glyph's place is kept with the line.
    EXPECT_EQ((node->Flags & lnfGlyphRect) != 0, rule);
  }
  gui::CaptureToFile(*form, "style-memo-fold-marks-beyond-ascii");
  // Each mark folds its rule.
  for (int line = 0; line < rules; ++line) {
    const int y = memo->PointFromOffset(memo->Store().LineStart(line)).Y + memo->LineHeight() / 2;
    gui::Click(*memo, {memo->GlyphLeft() + 4, y});
    EXPECT_EQ(Folds(), static_cast<size_t>(line + 1)) << "line " << line;
  }
}

TEST_F(StyleMemoWindow, LinksUnderTheMouse) {
  Load(kStyleMemoSheet);
  std::vector<std::string> urls, hovers, properties;
  memo->OnURLClick = [&](TObject*, const std::string& url) { urls.push_back(url); };
  memo->OnURLHover = [&](TObject*, const std::string& url) { hovers.push_back(url); };
  memo->OnPropertyClick = [&](TObject*, const std::string& p) { properties.push_back(p); };
  const TPoint url = At(Offset("images/head.png") + 3);
  gui::MouseMove(*memo, url);
  EXPECT_EQ(hovers, std::vector<std::string>{"images/head.png"});
  EXPECT_EQ(memo->Cursor(), crHandPoint);
  gui::Click(*memo, url);
  EXPECT_EQ(urls, std::vector<std::string>{"images/head.png"});

  // Ctrl over a property name with help turns it into a link; a click reports the property.
  memo->HasPropertyHelp = [](const std::string& p) { return p == "font-weight"; };
  const int32_t name = Offset("font-weight");
  memo->Perform(WM_KEYDOWN, VK_CONTROL, 0);
  gui::MouseMove(*memo, At(name + 2), ssCtrl);
  ASSERT_TRUE(memo->HelpLinkShown());
  EXPECT_EQ(memo->KindAt(name), kPropertyLinkKind);
  EXPECT_EQ(memo->Cursor(), crPropertyHelp);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "style-memo-property-link");
  gui::Click(*memo, At(name + 2));
  EXPECT_EQ(properties, std::vector<std::string>{"font-weight"});
  EXPECT_FALSE(memo->HelpLinkShown());
  EXPECT_EQ(memo->KindAt(name), kStylePropertyKind);
  // No help for the name: no link.
  memo->Perform(WM_KEYDOWN, VK_CONTROL, 0);
  gui::MouseMove(*memo, At(Offset("margin") + 2), ssCtrl);
  EXPECT_FALSE(memo->HelpLinkShown());
}

TEST_F(StyleMemoWindow, ADefinitionIsHeldOnlyWhileItLives) {
  Load("a { color: red; }");
  // Another object of the same name is taken: the first one may go now.
  auto second = std::make_unique<TkqStyleDefinition>(nullptr);
  ASSERT_TRUE(second->LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
  memo->SetStyleDefinition(second.get());
  EXPECT_EQ(memo->StyleDefinition(), second.get());
  definition.reset();
  memo->SetCaretPosition(Offset(";"));
  EXPECT_TRUE(memo->ValidateDeclarationAtCaret());
  // When the definition held goes, the memo forgets it and validates nothing.
  second.reset();
  EXPECT_EQ(memo->StyleDefinition(), nullptr);
  EXPECT_FALSE(memo->ValidateDeclarationAtCaret());
}

TEST_F(StyleMemoWindow, TheCompletionListOffersWhatTheCaretStandsAfter) {
  auto list = std::make_unique<TkqStyleInsight>(nullptr);
  list->SetStyleDefinition(definition.get());
  list->SetDelay(250);
  memo->SetInsight(list.get());
  Load("h1 { color:  }\r\np {  }\r\n");
  // After ":" the values of the property before it; after "{" the properties.
  memo->SetCaretPosition(Offset("color:") + 7);
  memo->ShowInsight();
  EXPECT_TRUE(list->Showing());
  EXPECT_EQ(list->Mode(), TkqStyleInsightModel::smValues);
  EXPECT_EQ(list->PropertyName(), "color");
  list->Hide();
  memo->SetCaretPosition(Offset("p {") + 4);
  memo->ShowInsight();
  EXPECT_TRUE(list->Showing());
  EXPECT_EQ(list->Mode(), TkqStyleInsightModel::smProperties);
  // A property taken: its values follow after the delay. A value taken: the rule was edited.
  int colour = -1;
  for (int i = 0; i < list->Count() && colour < 0; ++i) {
    TkqInsightRecord record;
    if (list->GetItemRecord(i, record) && record.Text == "color") colour = i;
  }
  ASSERT_GE(colour, 0);
  list->SetItemIndex(colour);
  events.clear();
  list->TakeSelected();
  EXPECT_TRUE(list->Waiting());
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(gui::PumpUntil([&] { return list->Showing(); }, 5000));
  EXPECT_EQ(list->Mode(), TkqStyleInsightModel::smValues);
  list->SetItemIndex(list->Count() - 1);
  list->TakeSelected();
  EXPECT_EQ(events, std::vector<std::string>{"updated"});
  memo->SetInsight(nullptr);
}

// The name typed before the caret narrows the list that opens to it, whole: a name holding characters
// beyond ASCII is one name, so that no list opens where no entry begins with it (not the properties
// narrowed to the "e" after "ß", nor a list of another kind after a value's last character).
TEST_F(StyleMemoWindow, TheCompletionListIsNarrowedToTheWholeNameBeforeTheCaret) {
  auto list = std::make_unique<TkqStyleInsight>(nullptr);
  list->SetStyleDefinition(definition.get());
  memo->SetInsight(list.get());
  Load("h1 { --größe }\r\np { colé }\r\nq { color: rotü }\r\nr { bac }\r\ns { color: re }\r\n");
  const struct {
    const char* after;
    bool shows;
  } cases[] = {{"--größe", false}, {"colé", false}, {"rotü", false}, {"bac", true}, {"re", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    memo->SetCaretPosition(Offset(std::string(c.after) + " }") + static_cast<int32_t>(std::strlen(c.after)));
    memo->ShowInsight();
    EXPECT_EQ(list->Showing(), c.shows);
    list->Hide();
  }
  memo->SetInsight(nullptr);
}

// The font entry among a font-family's values replaces the whole list there, which the completion
// selects to replace: the undo puts the list back with the caret where the user had it and nothing
// selected (the next key would replace the list).
TEST_F(StyleMemoWindow, AnUndoneCompletionLeavesSelectedOnlyWhatTheUserSelected) {
  auto list = std::make_unique<TkqStyleInsight>(nullptr);
  list->SetStyleDefinition(definition.get());
  memo->SetInsight(list.get());
  definition->OnCustomAction = [](TObject*, TkqCustomStyleAction action, const std::string& in, std::string& out) {
    if (action == TkqCustomStyleAction::csaFont && in == "Arial, serif") out = "Verdana, sans-serif";
  };
  const std::string sheet = "p { font-family: Arial, serif; }\r\n";
  Load(sheet);
  const int32_t caret = Offset("Arial");
  memo->SetCaretPosition(caret);
  memo->ShowInsight();
  ASSERT_TRUE(list->Showing());
  ASSERT_EQ(list->PropertyName(), "font-family");
  int font = -1;
  for (int i = 0; i < list->Count() && font < 0; ++i) {
    TkqInsightRecord record;
    if (list->GetItemRecord(i, record) && record.Text.rfind("Font...", 0) == 0) font = i;
  }
  ASSERT_GE(font, 0);
  list->SetItemIndex(font);
  list->TakeSelected();
  ASSERT_EQ(memo->GetText(), "p { font-family: Verdana, sans-serif; }\r\n");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(memo->GetText(), sheet);
  EXPECT_EQ(memo->SelStart(), memo->SelEnd()) << memo->GetSelText();
  EXPECT_EQ(memo->CaretOffset(), caret);
  memo->SetInsight(nullptr);
  definition->OnCustomAction = nullptr;
}

TEST_F(StyleMemoWindow, OnlyASecondPressNearTheFirstMakesADoubleClick) {
  Load(kStyleMemoSheet);
  std::vector<std::string> urls;
  memo->OnURLClick = [&](TObject*, const std::string& url) { urls.push_back(url); };
  const TPoint url = At(Offset("images/head.png") + 3);
  struct Case {
    const char* what;
    TPoint first;
    size_t reports;  // URL clicks reported by the two quick clicks
  };
  const Case cases[] = {
      {"a quick click elsewhere is a click of its own", At(Offset("margin") + 2), 1},
      {"a quick second press on the link is a double click", url, 1},
      {"within the system's double-click rectangle", {url.X + GetSystemMetrics(SM_CXDOUBLECLK) / 2, url.Y}, 1},
      {"beyond it", {url.X, url.Y - GetSystemMetrics(SM_CYDOUBLECLK) / 2 - 1}, 2},
  };
  // Clicks handled at once, one right after the other: well within the double-click time.
  auto quickClick = [this](TPoint p) {
    const LPARAM at = MAKELPARAM(p.X, p.Y);
    memo->Perform(WM_MOUSEMOVE, 0, at);
    memo->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    memo->Perform(WM_LBUTTONUP, 0, at);
  };
  for (const Case& c : cases) {
    Sleep(GetDoubleClickTime() + 50);
    urls.clear();
    quickClick(c.first);
    quickClick(url);
    EXPECT_EQ(urls.size(), c.reports) << c.what;
  }
}

TEST_F(StyleMemoWindow, ArrowKeysMoveInAShownCompletionListAndLeaveTheRulesAlone) {
  auto list = std::make_unique<TkqStyleInsight>(nullptr);
  list->SetStyleDefinition(definition.get());
  list->SetDelay(5000);
  memo->SetInsight(list.get());
  Load("h1 { color:  }\r\np { }\r\n");
  memo->SetCaretPosition(Offset("color:") + 7);
  gui::PumpUntilIdle();
  // A letter typed and taken back: an edit of the rule waits to be reported.
  gui::PressKey(*memo, 'L');
  gui::PressKey(*memo, VK_BACK);
  ASSERT_TRUE(memo->RuleEditPending());
  events.clear();
  memo->ShowInsight();
  ASSERT_TRUE(list->Showing());
  EXPECT_EQ(list->PropertyName(), "color");
  const int first = list->ItemIndex();
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_NE(list->ItemIndex(), first) << "the key went to the list";
  EXPECT_TRUE(events.empty()) << events.front();
  EXPECT_TRUE(memo->RuleEditPending());
  // Hidden again, the same key moves the caret and reports the edited rule and the move.
  list->Hide();
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(events, (std::vector<std::string>{"updated", "exit"}));
  memo->SetInsight(nullptr);
}

TEST_F(StyleMemoWindow, LineNumbersStayClearOfTheFoldGlyphs) {
  ShowGutter();
  memo->LineNumbers = true;
  memo->SetAllowRuleCollapse(true);
  // Rows of comment lines carry no glyph: anything drawn in the glyph column there is a number.
  auto sheet = [](int lines) {
    std::string text = "a { margin: 0; }\r\n";
    for (int i = 1; i < lines; ++i) text += "/* " + std::to_string(i) + " */\r\n";
    return text + "b { margin: 0; }";
  };
  auto inkIn = [&](int line, int from, int to) {
    TBitmap shot;
    gui::CaptureToBitmap(*memo, shot);
    const int top = memo->PointFromOffset(memo->Store().LineStart(line)).Y;
    const TColor face = gui::PixelOf(shot, 0, top);
    int ink = 0;
    for (int y = top; y < top + memo->LineHeight(); ++y)
      for (int x = from; x < to; ++x) ink += gui::PixelOf(shot, x, y) != face;
    return ink;
  };
  struct Case {
    int lines;
    bool wider;
  };
  for (const Case c : {Case{40, false}, Case{1200, true}}) {
    Load(sheet(c.lines));
    // The last lines, whose numbers are the widest, in view.
    memo->SetCaretPosition(memo->Model().TextLength());
    gui::PumpUntilIdle();
    const int gutter = memo->GutterWidth();
    EXPECT_EQ(gutter > 36, c.wider) << c.lines << " lines: gutter " << gutter;
    EXPECT_EQ(memo->GlyphLeft(), gutter - 12);
    EXPECT_EQ(memo->PointFromOffset(memo->Store().LineStart(memo->Store().NodeCount() - 1)).X, memo->TextLeft());
    const int32_t last = memo->Store().NodeCount() - 2;  // a comment line
    EXPECT_GT(inkIn(last, 0, memo->GlyphLeft() - 2), 0) << "its number is drawn";
    EXPECT_EQ(inkIn(last, memo->GlyphLeft() - 2, gutter - 2), 0) << c.lines << " lines";
    // The glyph of the last rule, where it now stands, folds it.
    const int32_t head = memo->Store().NodeCount() - 1;
    const int y = memo->PointFromOffset(memo->Store().LineStart(head)).Y + memo->LineHeight() / 2;
    gui::Click(*memo, {memo->GlyphLeft() + 4, y});
    EXPECT_EQ(Folds(), 1u) << c.lines << " lines";
    gui::CaptureToFile(*form, "style-memo-numbered-folds-" + std::to_string(c.lines));
  }
  // Lines added past a power of ten widen the gutter as they come; the text moves with it.
  Load(sheet(998));
  const int before = memo->GutterWidth();
  memo->SetCaretPosition(0);
  gui::PressKey(*memo, VK_RETURN);
  gui::PressKey(*memo, VK_RETURN);
  EXPECT_GT(memo->GutterWidth(), before);
  EXPECT_EQ(memo->PointFromOffset(memo->Store().LineStart(5)).X, memo->TextLeft());
}
