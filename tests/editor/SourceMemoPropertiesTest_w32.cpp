// The memo's range objects through its own operations and events, its setters by name, the control
// messages it answers and the window option that makes its window again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"

namespace {

class MemoProperties : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 260);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 400, 200);
    form->Show();
    memo->SetFocus();
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0123456789\r\nabcdefghij"));
    memo->OnRangeDeleted = [this](TObject*, TRangeObject* r) { log.push_back("deleted " + Span(r)); };
    memo->OnRangeChanged = [this](TObject*, TRangeObject* r) { log.push_back("changed " + Span(r)); };
    gui::PumpUntilIdle();
  }
  static std::string Span(const TRangeObject* r) {
    return std::to_string(r->Start) + "-" + std::to_string(r->End) + ":" + std::to_string(r->Data);
  }
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(MemoProperties, RangeObjectsAreAddedFoundMovedAndDeleted) {
  TRangeObject* none = reinterpret_cast<TRangeObject*>(0x1);
  EXPECT_FALSE(memo->FindRangeObject(0, 5, none)) << "no list yet";
  EXPECT_EQ(none, reinterpret_cast<TRangeObject*>(0x1)) << "left as it was";
  TRangeObject* a = memo->AddRangeObject(2, 3, 7);  // 2-5
  TRangeObject* b = memo->AddRangeObject(9, -2, 8);  // a negative length is ordered: 7-9
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(memo->RangeStart(a), 2);
  EXPECT_EQ(memo->RangeEnd(a), 5);
  EXPECT_EQ(memo->RangeData(a), 7);
  EXPECT_EQ(Span(b), "7-9:8");
  EXPECT_EQ(a->Kind, 0) << "ranges of the memo's callers are of kind 0";
  struct Find {
    int32_t start, length;
    TRangeObject* found;
  };
  for (const Find& f : {Find{3, 0, a}, Find{0, 3, a}, Find{5, 1, nullptr}, Find{6, 2, b}, Find{10, 5, nullptr}}) {
    TRangeObject* r = nullptr;
    EXPECT_EQ(memo->FindRangeObject(f.start, f.length, r), f.found != nullptr) << f.start << "+" << f.length;
    EXPECT_EQ(r, f.found) << f.start << "+" << f.length;
  }
  // Moving an end orders the two again.
  memo->SetRangeEnd(a, 1);
  EXPECT_EQ(Span(a), "1-2:7");
  memo->SetRangeStart(a, 4);
  EXPECT_EQ(Span(a), "2-4:7");
  EXPECT_TRUE(log.empty()) << "the caller's own moves are not reported";
  memo->DeleteRangeObject(b);
  EXPECT_EQ(log, std::vector<std::string>{"deleted 7-9:8"});
  TRangeObject* found = nullptr;
  EXPECT_FALSE(memo->FindRangeObject(7, 2, found));
  memo->ClearRangeObjects();
  EXPECT_EQ(memo->Store().RangeObjects(), nullptr);
  EXPECT_EQ(log.size(), 1u) << "clearing tells nothing";
}

TEST_F(MemoProperties, EditsMoveRangesAndTellTheMemosEvents) {
  memo->AddRangeObject(2, 3, 1);   // 2-5
  memo->AddRangeObject(6, 2, 2);   // 6-8
  memo->AddRangeObject(12, 4, 3);  // "abcd" on the second line
  // Typed at the start of the first: it moves along.
  memo->SetSelection(2, 2);
  memo->ReplaceSelection("xx");
  EXPECT_EQ(log, (std::vector<std::string>{"changed 4-7:1", "changed 8-10:2", "changed 14-18:3"}));
  // Deleting exactly the second one's text deletes it, once; the one after moves back.
  log.clear();
  memo->SetSelection(8, 10);
  memo->ReplaceSelection("");
  EXPECT_EQ(log, (std::vector<std::string>{"deleted 8-10:2", "changed 12-16:3"}));
  TRangeObject* r = nullptr;
  EXPECT_FALSE(memo->FindRangeObject(8, 1, r));
  // Typed at the end of the first: it grows.
  log.clear();
  memo->SetSelection(7, 7);
  memo->ReplaceSelection("y");
  EXPECT_EQ(log, (std::vector<std::string>{"changed 4-8:1", "changed 13-17:3"}));
}

TEST_F(MemoProperties, ColoursOptionsAndStepsByName) {
  memo->SetTextColor(0x123456);
  memo->SetTextBackColor(0x654321);
  memo->SetBackColor(0x0000FF);
  memo->SetSelTextColor(0x00FF00);
  memo->SetSelBackColor(0xFF0000);
  const TSM_Settings& s = memo->Settings();
  EXPECT_EQ(s.GetStyle(0).Foreground, 0x123456);
  EXPECT_EQ(s.GetStyle(0).Background, 0x654321);
  EXPECT_EQ(s.BackColor, 0x0000FF);
  EXPECT_EQ(s.SelTextColor, 0x00FF00);
  EXPECT_EQ(s.SelBackColor, 0xFF0000);
  gui::PumpUntilIdle();
  // The text's colours are on screen.
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  EXPECT_EQ(gui::PixelOf(shot, memo->ClientWidth() - 30, 3), static_cast<TColor>(0x654321));

  memo->SetWordWrap(true);
  EXPECT_TRUE(memo->GetWordWrap());
  EXPECT_TRUE(memo->Model().Options() & smoWordWrap);
  memo->SetWordWrap(false);
  EXPECT_FALSE(memo->GetWordWrap());
  // The option set: one member per flag of the mask, the others of the mask kept.
  const uint32_t set = memo->GetOptions();
  for (size_t i = 0; i < TCustomSourceMemo::kMemoOptionFlags.size(); ++i)
    EXPECT_EQ((set >> i) & 1u, (memo->Model().Options() & TCustomSourceMemo::kMemoOptionFlags[i]) ? 1u : 0u) << i;
  const size_t wrap = 8;  // 0x400 is bit 10, the ninth member (bit 3 is not one)
  ASSERT_EQ(TCustomSourceMemo::kMemoOptionFlags[wrap], smoWordWrap);
  memo->SetOptions(set | (1u << wrap));
  EXPECT_TRUE(memo->GetWordWrap());
  memo->SetOptions(set);
  EXPECT_EQ(memo->GetOptions(), set);

  memo->SetDefaultTabStop(8);
  EXPECT_EQ(memo->GetDefaultTabStop(), 8);
  EXPECT_THROW(memo->SetDefaultTabStop(0), ESourceMemo);
  EXPECT_EQ(memo->GetDefaultTabStop(), 8);
  for (int step : {0, 20, -1}) memo->SetBlockIndent(step);
  EXPECT_EQ(s.BlockIndent, 1) << "outside 1..19 ignored";
  memo->SetBlockIndent(3);
  EXPECT_EQ(s.BlockIndent, 3);
  memo->SetWrapColumn(20);
  EXPECT_EQ(s.WrapColumn, 20);
  EXPECT_EQ(memo->GetGutterFont(), memo->GutterFont());
  EXPECT_EQ(&memo->GetUndoStack(), &memo->Document().UndoLog());
  EXPECT_EQ(memo->GetTextLength(), 22) << "a line end counts two";
}

TEST_F(MemoProperties, EnterBelongsToTheMemoNotToTheDialogsDefaultButton) {
  int pressed = 0;
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->SetBounds(10, 210, 80, 24);
  ok->SetDefault(true);
  ok->OnClick = [&](TObject*) { ++pressed; };
  memo->SetFocus();
  memo->SetSelection(0, 0);
  gui::PumpUntilIdle();
  gui::PressKey(*memo, VK_RETURN);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(memo->GetText().substr(0, 2), "\r\n") << "a line break typed";
  // A memo that takes no line breaks leaves Enter to the dialog.
  memo->SetWantReturns(false);
  gui::PressKey(*memo, VK_RETURN);
  EXPECT_EQ(pressed, 1);
}

TEST_F(MemoProperties, TheRecreateOptionAndTheLookMakeTheWindowAgainKeepingItsState) {
  memo->SetSelection(3, 6);
  memo->ReplaceSelection("x");
  const HWND before = memo->Handle();
  memo->SetRecreateOption(true);
  EXPECT_TRUE(memo->RecreateOption());
  gui::PumpUntilIdle();
  const HWND after = memo->Handle();
  EXPECT_NE(after, before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(memo->GetText(), "012x6789\r\nabcdefghij");
  EXPECT_EQ(memo->CaretOffset(), 4);
  EXPECT_TRUE(memo->Model().CanUndo());
  memo->SetRecreateOption(true);  // unchanged: the same window
  EXPECT_EQ(memo->Handle(), after);
  // A change of the look swaps the sunken edge for the plain border, in a new window.
  EXPECT_TRUE(GetWindowLongA(memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  memo->SetCtl3D(false);
  gui::PumpUntilIdle();
  EXPECT_NE(memo->Handle(), after);
  EXPECT_FALSE(GetWindowLongA(memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(memo->GetText(), "012x6789\r\nabcdefghij");
}
