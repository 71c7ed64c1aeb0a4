// The memo as an application's editor: the modified state across save, undo and redo, its events,
// update bracketing, the clipboard keys, right clicks and the scans around the caret.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Clipboard.h"
#include "classlib/Forms.h"
#include "editor/EditorBase.h"
#include "editor/FindReplace.h"
#include "editor/UndoStack.h"

namespace {

// The memo's search state, as the user's Find Next sees it.
class TSearchProbe : public TkqSourceMemoBase {
public:
  using TkqSourceMemoBase::TkqSourceMemoBase;
  const std::string& LastSearchText() { return Finder().LastSearchText; }
  int32_t LastFindPosition() { return Finder().LastFindPosition; }
};

class EditorBase : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 360);
    memo = new TSearchProbe(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 320);
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
    memo->OnModifyChanged = [this](TObject*) { modifyChanges.push_back(memo->Modified()); };
    memo->OnUndoHitLastSave = [this](TObject*) { ++hits; };
  }
  void Edit(int32_t at, const char* text) {
    memo->SetSelection(at, at);
    memo->InsertText(text, true);
  }

  TempDir dir;
  std::unique_ptr<TForm> form;
  TSearchProbe* memo = nullptr;
  std::vector<bool> modifyChanges;
  int hits = 0;
};

}  // namespace

TEST_F(EditorBase, ModifiedFollowsTheSavedTextAcrossUndoAndRedo) {
  memo->SetAllowUndoAfterSave(true);
  Edit(0, "a");
  EXPECT_TRUE(memo->Modified());
  ASSERT_TRUE(memo->SaveToFile(dir.File("a.css")));
  memo->MarkSaved();
  EXPECT_FALSE(memo->Modified());
  Edit(1, "b");
  EXPECT_TRUE(memo->Modified());
  // Back to the saved text: unmodified, and the event says the save point was reached.
  EXPECT_NE(memo->Undo(), 0);
  EXPECT_EQ(memo->GetText(), "a");
  EXPECT_FALSE(memo->Modified());
  EXPECT_EQ(hits, 1);
  EXPECT_NE(memo->Undo(), 0);
  EXPECT_EQ(memo->GetText(), "");
  EXPECT_TRUE(memo->Modified());
  memo->Redo();
  EXPECT_FALSE(memo->Modified());
  EXPECT_EQ(hits, 2);
  memo->Redo();
  EXPECT_TRUE(memo->Modified());
  // As many edits as at the save, but another text: modified (an edit count would say otherwise).
  memo->Undo();
  Edit(1, "c");
  EXPECT_EQ(memo->GetText(), "ac");
  EXPECT_TRUE(memo->Modified());
  EXPECT_EQ(modifyChanges, (std::vector<bool>{true, false, true, false, true, false, true, false, true}));

  // Without undo after saving, a save empties the log.
  memo->SetAllowUndoAfterSave(false);
  memo->MarkSaved();
  EXPECT_FALSE(memo->Modified());
  EXPECT_FALSE(memo->CanUndo());
  EXPECT_EQ(memo->Undo(), 0);
}

TEST_F(EditorBase, EventsAndUpdateBracketing) {
  int textChanges = 0, selectionChanges = 0;
  memo->OnTextChanged = [&](TObject*) { ++textChanges; };
  memo->OnSelectionChanged = [&](TObject*) { ++selectionChanges; };
  gui::TypeText(*memo, "ab");
  EXPECT_EQ(textChanges, 2);
  EXPECT_GE(selectionChanges, 2);
  textChanges = selectionChanges = 0;
  memo->SetSelection(0, 1);
  EXPECT_EQ(selectionChanges, 1);
  EXPECT_EQ(textChanges, 0);

  memo->EndUpdate();  // without a begin
  EXPECT_EQ(memo->UpdateCount(), 0);
  memo->BeginUpdate();
  memo->BeginUpdate();
  EXPECT_EQ(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
  memo->EndUpdate();
  EXPECT_EQ(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
  memo->EndUpdate();
  EXPECT_NE(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(memo->UpdateCount(), 0);

  // SetText: a new, unmodified text.
  memo->SetText("x {\r\n}");
  EXPECT_EQ(memo->GetText(), "x {\r\n}");
  EXPECT_FALSE(memo->Modified());
  EXPECT_FALSE(memo->ReportedModified());
}

TEST_F(EditorBase, KeysOfTheEditMenuAndSwallowedControls) {
  memo->SetText("one two");
  memo->SetSelection(0, 3);
  gui::PressKey(*memo, VK_INSERT, ssCtrl);
  {
    TClipboard clipboard;
    EXPECT_EQ(clipboard.GetText(), "one");
  }
  gui::PressKey(*memo, VK_DELETE, ssShift);
  EXPECT_EQ(memo->GetText(), " two");
  memo->SetSelection(4, 4);
  gui::PressKey(*memo, VK_INSERT, ssShift);
  EXPECT_EQ(memo->GetText(), " twoone");
  EXPECT_TRUE(memo->InsertMode());  // Shift+Insert does not toggle overwrite
  // Ctrl+I and Ctrl+M type nothing.
  gui::PressKey(*memo, 'I', ssCtrl);
  gui::PressKey(*memo, 'M', ssCtrl);
  EXPECT_EQ(memo->GetText(), " twoone");
  gui::TypeText(*memo, "!");
  EXPECT_EQ(memo->GetText(), " twoone!");

  memo->SelectAll();
  EXPECT_EQ(memo->SelStart(), 0);
  EXPECT_EQ(memo->SelEnd(), 8);
  memo->SetReadOnly(true);
  EXPECT_FALSE(memo->CanUndo());
  EXPECT_FALSE(memo->CanPaste());
}

TEST_F(EditorBase, RightClickKeepsTheSelectionOrMovesTheCaret) {
  memo->SetText("abcdefghij");
  memo->SetSelection(2, 6);
  const TPoint inside = memo->PointFromOffset(4);
  gui::Click(*memo, {inside.X + 1, inside.Y + 2}, TMouseButton::mbRight);
  EXPECT_EQ(memo->SelStart(), 2);
  EXPECT_EQ(memo->SelEnd(), 6);
  const TPoint outside = memo->PointFromOffset(8);
  gui::Click(*memo, {outside.X + 1, outside.Y + 2}, TMouseButton::mbRight);
  EXPECT_EQ(memo->SelStart(), 8);
  EXPECT_EQ(memo->SelEnd(), 8);

  // The wheel does not scroll while it is ignored.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "line\r\n";
  memo->SetText(many);
  SendMessageA(memo->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(memo->TopLine(), 0);
  memo->IgnoreWheelEvents = false;
  SendMessageA(memo->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_GT(memo->TopLine(), 0);
}

// The wheel as a person's mouse sends it, through the system's input: ignored while the switch says
// so, else the view moves by the system's wheel-scroll lines per notch.
TEST_F(EditorBase, TheWheelThroughTheSystemsInputScrollsUnlessIgnored) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "line\r\n";
  memo->SetText(many);
  SetForegroundWindow(form->Handle());
  memo->SetFocus();
  gui::PumpUntilIdle();
  auto wheel = [&](int notches) {
    RECT r{};
    GetWindowRect(memo->Handle(), &r);
    INPUT in = gui::MouseInputAt(MOUSEEVENTF_WHEEL, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    in.mi.mouseData = static_cast<DWORD>(-notches * WHEEL_DELTA);
    SendInput(1, &in, sizeof in);
    gui::PumpUntilIdle();
  };
  ASSERT_TRUE(memo->IgnoreWheelEvents) << "the control's own default";
  wheel(1);
  EXPECT_EQ(memo->TopLine(), 0);
  memo->IgnoreWheelEvents = false;
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  wheel(2);
  EXPECT_EQ(memo->TopLine(), static_cast<int32_t>(2 * lines));
  wheel(-1);
  EXPECT_EQ(memo->TopLine(), static_cast<int32_t>(lines));
}

TEST_F(EditorBase, ScansAroundTheCaret) {
  memo->SetText("a {  \r\n  color : red; }");
  memo->SetSelection(5, 5);  // after "a {  "
  EXPECT_EQ(memo->CharBeforeCaret(), ' ');
  int32_t position = -1;
  char c = 0;
  ASSERT_TRUE(memo->FindNonBlank(false, position, c));
  EXPECT_EQ(position, 2);
  EXPECT_EQ(c, '{');
  ASSERT_TRUE(memo->FindNonBlank(true, position, c));
  EXPECT_EQ(position, 8);
  EXPECT_EQ(c, 'c');
  std::bitset<256> set;
  set.set(';');
  ASSERT_TRUE(memo->FindCharInSet(set, true, position));
  EXPECT_EQ(position, 19);
  EXPECT_FALSE(memo->FindCharInSet(set, false, position));
  set.set(0);  // the text's edges count
  ASSERT_TRUE(memo->FindCharInSet(set, false, position));
  EXPECT_EQ(position, 0);
  memo->SetSelection(0, 0);
  EXPECT_EQ(memo->CharBeforeCaret(), '\0');
  EXPECT_EQ(memo->GetTextRange(2, 3), "{  ");
  EXPECT_EQ(memo->GetTextRange(2, 0), "");
  EXPECT_TRUE(TkqSourceMemoBase::IsWordChar('-'));
  EXPECT_TRUE(TkqSourceMemoBase::IsWordStart('#'));
  EXPECT_FALSE(TkqSourceMemoBase::IsWordStart('1'));
  EXPECT_FALSE(TkqSourceMemoBase::IsWordChar(':'));
}

TEST_F(EditorBase, InsertedTextAndCompletionEntries) {
  memo->SetText("ab");
  memo->SetSelection(0, 1);
  memo->InsertText("X", false);  // after the selection, which is kept out of it
  EXPECT_EQ(memo->GetText(), "aXb");
  memo->SetSelection(3, 3);
  memo->InsertInsightItem("color");
  EXPECT_EQ(memo->GetText(), "aXbcolor");
  EXPECT_EQ(memo->Undo(), ugCompletion);
  EXPECT_EQ(memo->GetText(), "aXb");
  memo->InsertInsightItem("");
  EXPECT_EQ(memo->GetText(), "aXb");

  // The completion list goes below the caret's line, or above it at the bottom of the work area.
  memo->SetSelection(0, 0);
  const TPoint below = memo->GetInsightPosition(100, 50);
  POINT caret{memo->PointFromOffset(0).X, memo->PointFromOffset(0).Y};
  ClientToScreen(memo->Handle(), &caret);
  EXPECT_EQ(below.X, caret.x);
  EXPECT_GT(below.Y, caret.y + memo->LineHeight());
  const TPoint above = memo->GetInsightPosition(100, 5000);
  EXPECT_LT(above.Y, caret.y);
}

// A text given to the editor keeps every byte, NUL bytes too (a host's text may hold them, as a file
// may); only a C string handed to WM_SETTEXT from outside ends at its first NUL.
TEST_F(EditorBase, TextsWithNulBytesGoInWhole) {
  const std::string text("p { content: \"a\0b\" }\r\nh1 { }\0", 29);
  memo->SetText(text);
  EXPECT_EQ(memo->GetText(), text);
  EXPECT_FALSE(memo->Modified());
  memo->SetSelection(4, 4);
  memo->InsertText(std::string("\0x", 2), true);
  EXPECT_EQ(memo->GetText(), text.substr(0, 4) + std::string("\0x", 2) + text.substr(4));
  memo->SetSelection(0, memo->GetTextLength());
  memo->ReplaceSelection(std::string("a\0b", 3));
  EXPECT_EQ(memo->GetText(), std::string("a\0b", 3));
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  EXPECT_EQ(memo->GetText(), "p { content: \"a");
}

TEST_F(EditorBase, ProgramSearchesLeaveTheUsersSearchAndShowNothing) {
  memo->SetText("a { color: red }\r\nb { color: blue }\r\nc { color: red }");
  memo->SetSelection(0, 0);
  // The user searched for "red" and found the first one.
  EXPECT_EQ(memo->Perform(SM_FIND, sfNow, reinterpret_cast<LPARAM>("red")), 11);
  ASSERT_EQ(memo->LastSearchText(), "red");
  ASSERT_EQ(memo->LastFindPosition(), 11);

  MsgBoxScript boxes;  // any box fails the test
  struct Case {
    const char* pattern;
    uint32_t options;
    bool found;
    int32_t position;
  } cases[] = {
      {"blue", 0, true, 28},
      {"COLOR", sfMatchCase, false, -1},
      {"col[a-z]+", sfRegExpr, true, 21},
      {"absent", 0, false, -1},
      {"a", sfWholeWord | sfBackward, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    memo->SetSelection(17, 17);
    int32_t position = -1;
    EXPECT_EQ(memo->FindText(c.pattern, position, c.options), c.found);
    if (c.found) {
      EXPECT_EQ(position, c.position);
      EXPECT_EQ(memo->SelStart(), c.position) << "the match is selected";
    } else {
      EXPECT_EQ(memo->SelStart(), 17);
    }
    EXPECT_EQ(memo->LastSearchText(), "red");
    EXPECT_EQ(memo->LastFindPosition(), 11);
  }
  // The memo's own not-found message is not shown either.
  EXPECT_EQ(memo->Perform(SM_FIND, sfNow, reinterpret_cast<LPARAM>("absent")), -1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(EditorBase, WordsOfStyleSheets) {
  // "#", "-" and the apostrophe belong to a word; a word starts with a letter, "_" or "#".
  struct Case {
    char c;
    bool word, start;
  } cases[] = {{'#', true, true},  {'-', true, false}, {'\'', true, false}, {'_', true, true}, {'7', true, false},
               {':', false, false}, {'.', false, false}, {'\xE9', true, true}, {'\xA1', true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.c));
    EXPECT_EQ(memo->IsWordChar(c.c), c.word);
    EXPECT_EQ(memo->IsWordStartChar(c.c), c.start);
  }
  // A double click takes an id selector and a hyphenated name whole.
  memo->SetText("nav #main-menu{ }");
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoDoubleClickWord));
  const TPoint p = memo->PointFromOffset(8);
  gui::DoubleClick(*memo, {p.X + 2, p.Y + memo->LineHeight() / 2});
  EXPECT_EQ(memo->SelStart(), 4);
  EXPECT_EQ(memo->SelEnd(), 14);
}

// A character beyond ASCII is a name character in a style sheet, and the text holds it as UTF-8: a
// double click takes a name holding such characters whole, whichever byte of which character it
// falls on, and Ctrl+Right and Ctrl+Left stop at the names' starts only, never inside a character
// or at a byte such as the second of "ß" (0x9F) or of "日" (0x97).
TEST_F(EditorBase, NamesBeyondAsciiAreWholeWords) {
  const std::string text = ".größe, #日本x, ü { }";
  memo->SetText(text);
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoDoubleClickWord));
  const auto at = [&](const char* what) { return static_cast<int32_t>(text.find(what)); };
  const struct {
    const char* on;  // the double click falls on the character that begins it
    const char* word;
  } clicks[] = {{"g", "größe"}, {"ö", "größe"}, {"ß", "größe"}, {"e,", "größe"},
                {"日", "#日本x"}, {"本", "#日本x"}, {"x", "#日本x"}, {"ü", "ü"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.on);
    const TPoint p = memo->PointFromOffset(at(c.on));
    gui::DoubleClick(*memo, {p.X + 2, p.Y + memo->LineHeight() / 2});
    EXPECT_EQ(memo->SelStart(), at(c.word));
    EXPECT_EQ(memo->SelEnd() - memo->SelStart(), static_cast<int32_t>(std::string(c.word).size()));
  }
  const std::vector<int32_t> starts = {at("g"), at("#"), at("ü"), static_cast<int32_t>(text.size())};
  memo->SetSelection(0, 0);
  std::vector<int32_t> right, left;
  for (size_t i = 0; i < starts.size(); ++i) {
    gui::PressKey(*memo, VK_RIGHT, ssCtrl);
    right.push_back(memo->CaretOffset());
  }
  EXPECT_EQ(right, starts);
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    gui::PressKey(*memo, VK_LEFT, ssCtrl);
    left.push_back(memo->CaretOffset());
  }
  EXPECT_EQ(left, std::vector<int32_t>(starts.rbegin() + 1, starts.rend()));
}
