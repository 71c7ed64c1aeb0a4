// Mouse selection in a real memo window: clicks, Shift-clicks, drags, double and triple clicks and the
// gutter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/SourceMemo.h"

namespace {

class MemoMouse : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 260);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 400, 220);
    form->Show();
    memo->SetFocus();
    SendMessageA(memo->Handle(), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("body { color: red; }\r\np  em { margin: 0; }\r\nlast line"));
    gui::PumpUntilIdle();
  }
  // The client point of a character's left half.
  TPoint At(int32_t offset) {
    const TPoint p = memo->PointFromOffset(offset);
    return {p.X + 1, p.Y + memo->LineHeight() / 2};
  }
  std::pair<int32_t, int32_t> Sel() const { return {memo->Anchor(), memo->CaretOffset()}; }
  void Pause() { Sleep(GetDoubleClickTime() + 50); }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoMouse, ClickShiftClickAndDrag) {
  gui::Click(*memo, At(7));
  EXPECT_EQ(Sel(), std::make_pair(7, 7));
  Pause();
  gui::Click(*memo, At(24), TMouseButton::mbLeft, ssShift);
  EXPECT_EQ(Sel(), std::make_pair(7, 24));
  Pause();
  // Pressed at "c" of "color", held and moved to the next line, released.
  gui::MouseDown(*memo, At(7));
  gui::MouseMove(*memo, At(25));
  gui::MouseUp(*memo, At(25));
  EXPECT_EQ(Sel(), std::make_pair(7, 25));
  // A move without the button held selects nothing.
  gui::MouseMove(*memo, At(2));
  EXPECT_EQ(Sel(), std::make_pair(7, 25));
}

TEST_F(MemoMouse, ClickInsideTheSelectionAndReleasingPlacesTheCaret) {
  memo->SetSelection(0, 20);
  gui::Click(*memo, At(9));
  EXPECT_EQ(Sel(), std::make_pair(9, 9));
}

TEST_F(MemoMouse, DoubleClickSelectsAWordOrTheBlanksTripleClickTheLine) {
  gui::DoubleClick(*memo, At(9));  // in "color"
  EXPECT_EQ(Sel(), std::make_pair(7, 12));
  Pause();
  gui::DoubleClick(*memo, At(23));  // the two blanks between "p" and "em"
  EXPECT_EQ(Sel(), std::make_pair(22, 24));
  Pause();
  gui::DoubleClick(*memo, At(27));
  gui::Click(*memo, At(27));  // the third click on the same line: the line with its line end
  EXPECT_EQ(Sel(), std::make_pair(21, 42));
  Pause();
  // The gutter selects the whole line.
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoShowGutter));
  gui::PumpUntilIdle();
  gui::Click(*memo, {4, At(43).Y});
  EXPECT_EQ(Sel(), std::make_pair(42, 51));
}

TEST_F(MemoMouse, DoubleClickTakesAHyphenatedNameAsOneWord) {
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(".nav-item { font-family: a; }"));
  gui::DoubleClick(*memo, At(3));  // in "nav-item"
  EXPECT_EQ(Sel(), std::make_pair(1, 9));
  Pause();
  gui::DoubleClick(*memo, At(16));  // in "font-family"
  EXPECT_EQ(Sel(), std::make_pair(12, 23));
}

TEST_F(MemoMouse, TripleClickEventAndThirdClickOnAnotherLine) {
  int32_t tripled = -1;
  memo->OnTripleClick = [&](TObject*, TPoint, int32_t offset) { tripled = offset; };
  gui::DoubleClick(*memo, At(27));
  gui::Click(*memo, At(27));
  EXPECT_EQ(tripled, 27);
  Pause();
  // The third click of a quick cycle on another line only places the caret.
  memo->OnTripleClick = nullptr;
  gui::DoubleClick(*memo, At(27));
  gui::Click(*memo, At(44));
  EXPECT_EQ(Sel(), std::make_pair(44, 44));
}

TEST_F(MemoMouse, AQuickSecondPressFarFromTheFirstStartsANewClickCycle) {
  int tripled = 0;
  memo->OnTripleClick = [&](TObject*, TPoint, int32_t) { ++tripled; };
  // Three quick presses at one place: a triple click.
  for (int i = 0; i < 3; ++i) gui::Click(*memo, At(27));
  EXPECT_EQ(tripled, 1);
  Pause();
  // The second press lands outside the system's double-click rectangle around the first: it is a
  // first click again, so the third press is only a second one.
  gui::Click(*memo, At(2));
  gui::Click(*memo, At(30));
  gui::Click(*memo, At(30));
  EXPECT_EQ(tripled, 1);
  EXPECT_EQ(Sel(), std::make_pair(30, 30));
}

TEST_F(MemoMouse, DraggingPastTheEdgesScrollsAndExtends) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  gui::PumpUntilIdle();
  // The system's own pointer goes along, so that moves the system adds come from the same place.
  auto move = [&](TPoint p) {
    POINT s{p.X, p.Y};
    ClientToScreen(memo->Handle(), &s);
    SetCursorPos(s.x, s.y);
    gui::MouseMove(*memo, p);
  };
  gui::MouseDown(*memo, At(2));
  // Held below the window: one line a move.
  for (int i = 0; i < 5; ++i) move({40, memo->ClientHeight() + 10 + i});
  EXPECT_EQ(memo->TopLine(), 5);
  EXPECT_EQ(memo->Anchor(), 2);
  EXPECT_GE(memo->Store().LineOf(memo->CaretOffset()), memo->Model().VisibleLines() + 4);
  gui::CaptureToFile(*form, "memo-drag-autoscroll");
  // Above it: back up until the first line is on top, and no further.
  for (int i = 0; i < 8; ++i) move({40, -10 - i});
  EXPECT_EQ(memo->TopLine(), 0);
  gui::MouseUp(*memo, {40, -20});
  EXPECT_EQ(memo->CaretOffset(), 0);
  EXPECT_EQ(memo->Anchor(), 2);
}

TEST_F(MemoMouse, DraggingTheSelectionStartsTheDragWithItsEffects) {
  DWORD allowed = 0;
  DWORD result = DROPEFFECT_MOVE;
  int drags = 0;
  memo->OnDragSelection = [&](TObject*, DWORD effects) {
    ++drags;
    allowed = effects;
    EXPECT_TRUE(memo->Dragging());
    return result;
  };
  // Moved elsewhere: the selection's text leaves this memo.
  memo->SetSelection(7, 18);  // "color: red;"
  gui::MouseDown(*memo, At(9));
  gui::MouseMove(*memo, At(12));
  gui::MouseUp(*memo, At(12));
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  EXPECT_EQ(memo->GetText().substr(0, 10), "body {  }\r");
  EXPECT_FALSE(memo->Dragging());
  // A read-only memo offers a copy only; a copy leaves the text.
  memo->SetReadOnly(true);
  result = DROPEFFECT_COPY;
  memo->SetSelection(0, 4);
  Pause();
  gui::MouseDown(*memo, At(2));
  gui::MouseMove(*memo, At(3));
  gui::MouseUp(*memo, At(3));
  EXPECT_EQ(allowed, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(memo->GetText().substr(0, 4), "body");
  memo->SetReadOnly(false);
  // Without the drag option nothing is dragged, the move extends nothing and the cursor is the beam.
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() & ~smoDragSelection));
  drags = 0;
  memo->SetSelection(0, 4);
  Pause();
  gui::MouseMove(*memo, At(2));
  EXPECT_EQ(memo->Cursor(), crIBeam);
  gui::MouseDown(*memo, At(2));
  gui::MouseMove(*memo, At(3));
  EXPECT_EQ(drags, 0);
  gui::MouseUp(*memo, At(3));
  EXPECT_EQ(Sel(), std::make_pair(0, 4));
}

TEST_F(MemoMouse, GutterClicksAndGlyphs) {
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoShowGutter));
  gui::PumpUntilIdle();
  int32_t clicked = -1;
  memo->OnGutterClick = [&](TObject*, int32_t line) { clicked = line; };
  gui::Click(*memo, {4, At(43).Y});
  EXPECT_EQ(clicked, 3);
  // A line's glyph rectangle takes its own clicks and hovers.
  TLineNode* second = memo->Store().NodeAtLine(1);
  second->Flags |= lnfGlyphRect;
  second->MakeExtra().Bounds = {2, 0, 14, memo->LineHeight()};
  TLineNode* glyphLine = nullptr;
  int32_t glyphOffset = -1, hovers = 0;
  memo->OnGutterGlyphClick = [&](TObject*, TLineNode* line, int, int32_t offset) {
    glyphLine = line;
    glyphOffset = offset;
  };
  memo->OnGutterGlyphHover = [&](TObject*, TLineNode*, int, int32_t) { ++hovers; };
  Pause();
  clicked = -1;
  gui::Click(*memo, {6, At(25).Y});
  EXPECT_EQ(glyphLine, second);
  EXPECT_EQ(glyphOffset, 21);
  EXPECT_EQ(clicked, -1);
  EXPECT_GT(hovers, 0);
  Pause();
  gui::Click(*memo, {20, At(25).Y});  // beside the glyph: the line
  EXPECT_EQ(clicked, 2);
}

TEST_F(MemoMouse, TheRightMarginLineIsDragged) {
  TSM_Settings& settings = memo->Settings();
  settings.RightMargin = 30;
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoRightMargin));
  gui::PumpUntilIdle();
  const int x = memo->TextLeft() + 30 * memo->CharWidth();
  const int y = At(0).Y;
  gui::MouseMove(*memo, {x, y});
  EXPECT_TRUE(memo->OverMargin());
  EXPECT_EQ(memo->Cursor(), crHSplit);
  gui::MouseDown(*memo, {x, y});
  EXPECT_TRUE(memo->MarginDragging());
  gui::MouseMove(*memo, {x + 3 * memo->CharWidth(), y});
  gui::CaptureToFile(*form, "memo-margin-drag");
  gui::MouseUp(*memo, {x + 3 * memo->CharWidth(), y});
  EXPECT_FALSE(memo->MarginDragging());
  EXPECT_EQ(settings.RightMargin, 33);
  EXPECT_EQ(Sel(), std::make_pair(0, 0));  // the text was not clicked
  // Over text that reaches the margin's column there is no margin to take.
  settings.RightMargin = 5;
  gui::MouseMove(*memo, {memo->TextLeft() + 5 * memo->CharWidth(), y});
  EXPECT_FALSE(memo->OverMargin());
  EXPECT_EQ(memo->Cursor(), crIBeam);
}

TEST_F(MemoMouse, RangeObjectsUnderTheMouse) {
  memo->Store().SetRangeObjects(std::make_unique<TRangeObjectList>());
  TRangeObject* range = memo->Store().RangeObjects()->Add(7, 12, 1, 0);  // "color"
  std::string log;
  memo->OnRangeEnter = [&](TObject*, TShiftState, TRangeObject* r, int, int) { log += r == range ? "enter " : "? "; };
  memo->OnRangeLeave = [&](TObject*, TShiftState, TRangeObject* r, int, int) { log += r == range ? "leave " : "? "; };
  memo->OnRangeClick = [&](TObject*, TMouseButton, TShiftState, TRangeObject*, int, int) {
    log += "click ";
    return true;
  };
  memo->OnRangeDblClick = [&](TObject*, TMouseButton, TShiftState, TRangeObject*, int, int) {
    log += "double ";
    return true;
  };
  gui::MouseMove(*memo, At(2));
  gui::MouseMove(*memo, At(8));
  EXPECT_EQ(memo->Cursor(), crDefault);
  gui::MouseMove(*memo, At(10));
  gui::Click(*memo, At(10));
  gui::MouseMove(*memo, At(14));
  EXPECT_EQ(log, "enter click leave ");
  // The click was the event's: the caret did not move.
  EXPECT_EQ(Sel(), std::make_pair(0, 0));
  // Two quick clicks on the range: the second is a double click.
  log.clear();
  Pause();
  gui::MouseMove(*memo, At(9));
  gui::Click(*memo, At(9));
  gui::Click(*memo, At(9));
  EXPECT_EQ(log, "enter click double ");
  // Ctrl over a range with nothing selected selects it.
  memo->OnRangeClick = nullptr;
  memo->OnRangeDblClick = nullptr;
  gui::MouseMove(*memo, At(8), ssCtrl);
  EXPECT_EQ(Sel(), std::make_pair(7, 12));
  // A range whose text went is forgotten, not called.
  log.clear();
  memo->SetSelection(5, 14);
  memo->ReplaceSelection("");
  gui::MouseMove(*memo, At(2));
  EXPECT_EQ(log, "");
}

TEST_F(MemoMouse, HotTokensShowTheirCursorAndReportClicks) {
  // Token 5 ("red") in a hot style.
  TSM_Settings& settings = memo->Settings();
  TSM_Style hot = settings.GetStyle(0);
  hot.Defined = 1;
  hot.Hot = 1;
  settings.SetStyle(7, hot);
  settings.SetTokenStyle(5, 7);
  std::vector<char> tokens(21, 0);
  for (int i = 14; i < 17; ++i) tokens[static_cast<size_t>(i)] = 5;
  TMemoBuffer buffer{tokens.data(), static_cast<int32_t>(tokens.size())};
  TLineRange first{0, 0};
  memo->Perform(SM_SETTOKENS, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&buffer));
  int hovers = 0;
  std::string text;
  int token = -1;
  memo->OnHotTokenHover = [&](TObject*) { ++hovers; };
  memo->OnHotTokenClick = [&](TObject*, const std::string& t, uint8_t k) {
    text = t;
    token = k;
  };
  gui::MouseMove(*memo, At(15));
  EXPECT_TRUE(memo->OverHotToken());
  EXPECT_EQ(memo->Cursor(), memo->HotTokenCursor);
  EXPECT_GE(hovers, 1);
  EXPECT_EQ(memo->TokenUnderMouse(), 5);
  gui::Click(*memo, At(15));
  EXPECT_EQ(text, "red");
  EXPECT_EQ(token, 5);
  EXPECT_EQ(Sel(), std::make_pair(15, 15));
  // Off the token: the beam again; past a row's text no token is under the mouse.
  Pause();
  gui::MouseMove(*memo, At(3));
  EXPECT_FALSE(memo->OverHotToken());
  EXPECT_EQ(memo->Cursor(), crIBeam);
  EXPECT_EQ(memo->TokenAt(15), 5);
  gui::MouseMove(*memo, {memo->ClientWidth() - 10, At(3).Y});
  EXPECT_EQ(memo->TokenUnderMouse(), 255);
}
