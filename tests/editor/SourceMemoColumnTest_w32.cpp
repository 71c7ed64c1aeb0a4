// Column (block) selection in a real memo window: Alt with a drag of the mouse and Alt+Shift with the
// arrow keys through the system's input, the block's copy, cut, deletion and typing, one undo step
// each, and the rectangle on screen past the ends of shorter lines.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Clipboard.h"
#include "classlib/Forms.h"
#include "editor/SourceMemo.h"

namespace {

class MemoColumns : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 480, 300);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 460, 260);
    form->Show();
    SetForegroundWindow(form->Handle());
    memo->SetFocus();
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoVirtualSpace));
    SetText(
        "h1 { color: red }\r\n"
        "p { margin: 0 }\r\n"
        "a\r\n"
        "em { font-style: italic }");
    gui::PumpUntilIdle();
  }
  void SetText(const std::string& text) {
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The screen point of a display line's column (the middle of its cell).
  TPoint Screen(int32_t line, int32_t column) {
    POINT p{memo->TextLeft() + (column - memo->LeftColumn()) * memo->CharWidth() + memo->CharWidth() / 2,
            (line - memo->TopLine()) * memo->LineHeight() + memo->LineHeight() / 2};
    ClientToScreen(memo->Handle(), &p);
    return {p.x, p.y};
  }
  static void Alt(bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_MENU;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
  }
  // Alt held, the left button pressed at one cell, moved to another and released there.
  void AltDrag(int32_t line0, int32_t column0, int32_t line1, int32_t column1) {
    Alt(true);
    gui::SendInputMouse(0, Screen(line0, column0));
    gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, Screen(line0, column0));
    gui::PumpUntilIdle();
    gui::SendInputMouse(0, Screen((line0 + line1) / 2, (column0 + column1) / 2));
    gui::SendInputMouse(0, Screen(line1, column1));
    gui::SendInputMouse(MOUSEEVENTF_LEFTUP, Screen(line1, column1));
    gui::PumpUntilIdle();
    Alt(false);
    gui::PumpUntilIdle();
  }
  static std::string ClipboardText() {
    std::string text;
    TClipboard clipboard(nullptr);
    if (!clipboard.GetData(CF_TEXT, text)) return "<none>";
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
  }
  void ExpectBlock(int32_t firstLine, int32_t lastLine, int32_t left, int32_t right) {
    ASSERT_TRUE(memo->ColumnSelecting());
    const TColumnBlock& b = memo->ColumnSelection();
    EXPECT_EQ(b.FirstLine(), firstLine);
    EXPECT_EQ(b.LastLine(), lastLine);
    EXPECT_EQ(b.LeftColumn(), left);
    EXPECT_EQ(b.RightColumn(), right);
  }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoColumns, OnlyAFixedPitchFontWithTheCaretBeyondLineEndsSelectsBlocks) {
  EXPECT_TRUE(memo->FixedPitch());
  EXPECT_TRUE(memo->CanColumnSelect());
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() & ~smoVirtualSpace));
  EXPECT_FALSE(memo->CanColumnSelect());
  EXPECT_FALSE(memo->SetColumnSelection({0, 0, 1, 2}));
  // Alt+Shift+Right then selects nothing of a block, and Alt and a drag an ordinary selection.
  gui::SendInputKey(VK_RIGHT, ssAlt | ssShift);
  EXPECT_FALSE(memo->ColumnSelecting());
  AltDrag(0, 1, 1, 4);
  EXPECT_FALSE(memo->ColumnSelecting());
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoVirtualSpace));
  // A proportional face the system has (a bare prefix maps the Windows names to fixed faces).
  for (const char* face : {"DejaVu Sans", "Liberation Sans", "Tahoma", "Arial"}) {
    memo->Font().SetName(face);
    gui::PumpUntilIdle();
    if (!memo->FixedPitch()) break;
  }
  if (memo->FixedPitch()) GTEST_SKIP() << "no proportional font on this system";
  EXPECT_FALSE(memo->CanColumnSelect());
  EXPECT_FALSE(memo->SetColumnSelection({0, 0, 1, 2}));
}

TEST_F(MemoColumns, AltAndADragOfTheMouseSelectAndCopyABlock) {
  // From column 2 of the first line to column 7 of the fourth, past the end of the short third line.
  AltDrag(0, 2, 3, 7);
  ExpectBlock(0, 3, 2, 7);
  gui::CaptureToFile(*form, "memo-column-selection");
  // The caret stands at the corner where the drag ended.
  EXPECT_EQ(memo->Store().LineOf(memo->CaretOffset()), 3);
  EXPECT_EQ(memo->CaretColumn(), 7);
  gui::SendInputKey('C', ssCtrl);
  EXPECT_EQ(ClipboardText(), " { co\r\n{ mar\r\n\r\n { fo") << "the block's lines, the short one empty";
  // The block is painted past the short line's end too: selection colour in its cell there.
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  const TColor selection = static_cast<TColor>(memo->Settings().SelBackColor < 0
                                                   ? GetSysColor(memo->Settings().SelBackColor & 0xFF)
                                                   : memo->Settings().SelBackColor);
  auto cell = [&](int32_t line, int32_t column) {
    return gui::PixelOf(shot, memo->TextLeft() + column * memo->CharWidth() + 1,
                        line * memo->LineHeight() + 1);
  };
  EXPECT_EQ(cell(2, 4), selection) << "line 3 past its end, inside the block";
  EXPECT_NE(cell(2, 8), selection) << "right of the block";
  EXPECT_NE(cell(2, 1), selection) << "left of the block";
  // A plain click ends the block.
  gui::SendInputClick(Screen(1, 1));
  EXPECT_FALSE(memo->ColumnSelecting());
  EXPECT_EQ(memo->SelStart(), memo->SelEnd());
}

TEST_F(MemoColumns, AltShiftArrowsGrowTheBlockFromTheCaretAndDeleteTakesItOutInOneStep) {
  memo->SetSelection(1, 1);  // line 1, column 1
  gui::SendInputKey(VK_RIGHT, ssAlt | ssShift);
  gui::SendInputKey(VK_RIGHT, ssAlt | ssShift);
  gui::SendInputKey(VK_RIGHT, ssAlt | ssShift);
  gui::SendInputKey(VK_DOWN, ssAlt | ssShift);
  ExpectBlock(0, 1, 1, 4);
  gui::SendInputKey(VK_LEFT, ssAlt | ssShift);
  ExpectBlock(0, 1, 1, 3);
  EXPECT_EQ(memo->ColumnSelectionText(), "1 \r\n {");
  const std::string before = memo->GetText();
  gui::SendInputKey(VK_DELETE);
  EXPECT_FALSE(memo->ColumnSelecting());
  EXPECT_EQ(memo->GetText(),
            "h{ color: red }\r\n"
            "p margin: 0 }\r\n"
            "a\r\n"
            "em { font-style: italic }");
  EXPECT_EQ(memo->CaretOffset(), 1) << "at the block's top left corner";
  // One undo brings every line back.
  memo->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(memo->GetText(), before);
  // A plain arrow key leaves the block.
  gui::SendInputKey(VK_DOWN, ssAlt | ssShift);
  EXPECT_TRUE(memo->ColumnSelecting());
  gui::SendInputKey(VK_RIGHT);
  EXPECT_FALSE(memo->ColumnSelecting());
}

TEST_F(MemoColumns, CutBackspaceTypingAndPasteTakeTheBlockOut) {
  const std::string sheet = "h1 { color: red }\r\np { margin: 0 }\r\na\r\nem { font-style: italic }";
  struct Case {
    const char* name;
    TColumnBlock block;
    std::function<void()> act;
    std::string text, clipboard;  // clipboard "": not asked
  };
  const Case cases[] = {
      {"cut", {3, 4, 0, 2}, [] { gui::SendInputKey('X', ssCtrl); },
       "h1 color: red }\r\np margin: 0 }\r\na\r\nem font-style: italic }", " {\r\n{ \r\n\r\n {"},
      {"backspace", {0, 1, 0, 4}, [] { gui::SendInputKey(VK_BACK); },
       "h color: red }\r\np { margin: 0 }\r\na\r\nem { font-style: italic }", ""},
      {"typing", {0, 1, 1, 4}, [this] { gui::TypeText(*memo, "#"); },
       "h# color: red }\r\npmargin: 0 }\r\na\r\nem { font-style: italic }", ""},
      {"paste", {1, 2, 0, 4}, [] {
         gui::PutClipboardText("X");
         gui::SendInputKey('V', ssCtrl);
       },
       "h1X color: red }\r\np margin: 0 }\r\na\r\nem { font-style: italic }", ""},
  };
  for (const Case& c : cases) {
    SetText(sheet);
    gui::PumpUntilIdle();
    ASSERT_TRUE(memo->SetColumnSelection(c.block)) << c.name;
    c.act();
    EXPECT_FALSE(memo->ColumnSelecting()) << c.name;
    EXPECT_EQ(memo->GetText(), c.text) << c.name;
    if (!c.clipboard.empty()) {
      EXPECT_EQ(ClipboardText(), c.clipboard) << c.name;
    }
    // Undo brings the text back (the typed or pasted text first, then the block).
    while (memo->Model().CanUndo() && memo->GetText() != sheet) memo->Perform(WM_UNDO, 0, 0);
    EXPECT_EQ(memo->GetText(), sheet) << c.name;
  }
}
