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
