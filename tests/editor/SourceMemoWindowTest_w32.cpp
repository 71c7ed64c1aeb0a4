// The memo as a real window under Wine: messages and typed keys against the text, selection, caret
// and view; undo and redo through the window; a coloured sheet on screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <string>
#include <thread>

#include <dlgs.h>

#include <functional>

#include "GuiHarness.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/Report.h"
#include "editor/SchemeBuilder.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

class MemoWindow : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 360);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 320);
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void SetText(const std::string& text) { SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }
  std::string Text() const { return memo->GetText(); }
  // The selection as the edit-control messages give it.
  std::pair<int, int> Sel() {
    DWORD a = 0, c = 0;
    SendMessageA(memo->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&c));
    return {static_cast<int>(a), static_cast<int>(c)};
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(memo->Handle(), msg, w, l); }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoWindow, TextMessagesCountLineEndsAsTheEditControlDoes) {
  SetText("ab\r\nc");
  EXPECT_EQ(Text(), "ab\r\nc");
  EXPECT_EQ(Send(WM_GETTEXTLENGTH), 5);
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(Send(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_STREQ(buffer, "ab");
  // No room at all: nothing is written, not even the terminating zero.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(memo->Perform(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], 'x');
  memo->Store().SetRawText(true);
  EXPECT_EQ(Send(WM_GETTEXTLENGTH), 4);
  memo->Store().SetRawText(false);

  SetText("abc\r\ndef\r\nabcd");
  struct Case {
    UINT msg;
    WPARAM w;
    LRESULT result;
  } cases[] = {
      {EM_LINELENGTH, 1, 3},     // in a line ending in CR
      {EM_LINELENGTH, 9, 4},     // in the last line, without line end
      {EM_GETLINECOUNT, 0, 3},
      {EM_LINEINDEX, 1, 4},      // store offsets: a line end is one
      {EM_LINEINDEX, 7, 12},     // past the end: the text length
      {EM_LINEFROMCHAR, 5, 1},
      {EM_LINEFROMCHAR, 12, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.msg, c.w), c.result) << std::hex << c.msg << " " << c.w;

  // EM_GETLINE: the capacity in the first word, no terminating zero.
  std::memset(buffer, 'x', sizeof buffer);
  *reinterpret_cast<WORD*>(buffer) = 2;
  EXPECT_EQ(Send(EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_EQ(std::string(buffer, 3), "abx");
  EXPECT_EQ(Send(EM_GETLINE, 3, reinterpret_cast<LPARAM>(buffer)), 0);  // no such line
}

TEST_F(MemoWindow, SelectionMessagesFollowTheEditControl) {
  SetText("ab\r\ncd");
  Send(EM_SETSEL, 0, -1);
  EXPECT_EQ(Sel(), std::make_pair(0, 5));  // store offsets: the line end is one
  EXPECT_EQ(memo->GetSelLength(), 6);      // the external length counts it twice
  EXPECT_EQ(memo->GetSelText(), "ab\r\ncd");
  // Reading the length and writing it back changes nothing.
  Send(EM_SETSEL, 1, 4);
  memo->SetSelLength(memo->GetSelLength());
  EXPECT_EQ(Sel(), std::make_pair(1, 4));
  // A start of -1 takes the selection away and leaves the caret.
  Send(EM_SETSEL, 1, 4);
  Send(EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Sel(), std::make_pair(4, 4));
  // The private message keeps its own meaning: an anchor of -1 selects everything.
  TSelectionPair all{-1, 0};
  memo->Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(Sel(), std::make_pair(0, 5));
  // Out of range ends are clamped; an anchor after the caret stays so.
  Send(EM_SETSEL, 99, 2);
  EXPECT_EQ(Sel(), std::make_pair(5, 2));
  TSelectionPair got;
  memo->Perform(SM_SELECTION, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.Anchor, 5);
  EXPECT_EQ(got.Caret, 2);
  // Replacing through the standard message, which the system carries across processes.
  Send(EM_SETSEL, 1, 4);
  Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("X"));
  EXPECT_EQ(Text(), "aXd");
  EXPECT_EQ(Sel(), std::make_pair(2, 2));
}

TEST_F(MemoWindow, PrivateMessagesWithPointersAreOnlyTakenFromPerform) {
  SetText("hello world");
  memo->SetSelection(0, 5);
  // Through the window procedure (here from this thread, as any thread or process could): refused.
  TSelectionPair pair{7, 7};
  Send(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&pair));
  EXPECT_EQ(Sel(), std::make_pair(0, 5));
  Send(SM_REPLACESEL, 0, reinterpret_cast<LPARAM>("bye"));
  EXPECT_EQ(Text(), "hello world");
  TTextStore* store = nullptr;
  Send(SM_DOCUMENT, 0, reinterpret_cast<LPARAM>(&store));
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(Send(SM_VERSION), 0);
  // From another thread: refused as well.
  std::atomic<bool> done{false};
  HWND window = memo->Handle();
  std::thread other([&] {
    TSelectionPair elsewhere{3, 3};
    SendMessageA(window, SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&elsewhere));
    done = true;
  });
  gui::PumpUntil([&] { return done.load(); });
  other.join();
  EXPECT_EQ(Sel(), std::make_pair(0, 5));
  // Messages without pointers still answer through the window.
  EXPECT_EQ(Send(SM_TOPLINE), 0);
  // Perform is the owner's own call: honoured.
  memo->Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&pair));
  EXPECT_EQ(Sel(), std::make_pair(7, 7));
  memo->Perform(SM_DOCUMENT, 0, reinterpret_cast<LPARAM>(&store));
  EXPECT_EQ(store, &memo->Store());
  EXPECT_STREQ(reinterpret_cast<const char*>(memo->Perform(SM_VERSION)), "<TSourceMemo>:4.00.00.19_sm");
}

TEST_F(MemoWindow, BuffersGetTheirSize) {
  SetText("line one\r\nline two");
  memo->SetSelection(0, 12);
  // The size is told without a buffer; a short buffer gets what fits and its terminating zero.
  EXPECT_EQ(memo->Perform(SM_SELTOBUFFER, 1, 0), 13);
  char bytes[8];
  std::memset(bytes, 'x', sizeof bytes);
  TMemoBuffer small{bytes, 6};
  EXPECT_EQ(memo->Perform(SM_SELTOBUFFER, 1, reinterpret_cast<LPARAM>(&small)), 13);
  EXPECT_STREQ(bytes, "line ");
  EXPECT_EQ(bytes[6], 'x');
  // Token bytes in and out: a line that does not fit whole is not touched.
  std::vector<char> tokens(9, 7);
  TMemoBuffer in{tokens.data(), static_cast<int32_t>(tokens.size())};
  TLineRange both{0, 1};
  memo->Perform(SM_SETTOKENS, reinterpret_cast<WPARAM>(&both), reinterpret_cast<LPARAM>(&in));
  std::vector<char> out(20, 'x');
  TMemoBuffer back{out.data(), static_cast<int32_t>(out.size())};
  memo->Perform(SM_GETTOKENS, reinterpret_cast<WPARAM>(&both), reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(std::string(out.data(), 9), std::string(9, '\7'));  // the first line (8 + line end)
  EXPECT_EQ(std::string(out.data() + 9, 8), std::string(8, '\0'));  // the second: no cache
  EXPECT_EQ(out[17], 'x');
}

TEST_F(MemoWindow, TypedKeysEditTheTextAtTheCaret) {
  gui::TypeText(*memo, "ab");
  gui::PressKey(*memo, VK_RETURN);
  gui::TypeText(*memo, "cd");
  EXPECT_EQ(Text(), "ab\r\ncd");
  EXPECT_EQ(Sel(), std::make_pair(5, 5));
  gui::PressKey(*memo, VK_LEFT);
  gui::PressKey(*memo, VK_LEFT, ssShift);
  EXPECT_EQ(Sel(), std::make_pair(4, 3));
  gui::TypeText(*memo, "X");
  EXPECT_EQ(Text(), "ab\r\nXd");
  gui::PressKey(*memo, VK_BACK);
  EXPECT_EQ(Text(), "ab\r\nd");
  gui::PressKey(*memo, VK_BACK);  // joins the lines
  EXPECT_EQ(Text(), "abd");
  EXPECT_EQ(Sel(), std::make_pair(2, 2));
  gui::PressKey(*memo, VK_DELETE);
  EXPECT_EQ(Text(), "ab");
  gui::PressKey(*memo, VK_HOME);
  EXPECT_EQ(Sel(), std::make_pair(0, 0));
  gui::PressKey(*memo, VK_END, ssShift);
  EXPECT_EQ(Sel(), std::make_pair(0, 2));
  // Control characters are not typed; overwrite mode replaces but never a line end.
  gui::TypeText(*memo, std::string("\x01", 1));
  EXPECT_EQ(Text(), "ab");
  SetText("ab\r\ncd");
  gui::PressKey(*memo, VK_INSERT);
  EXPECT_FALSE(memo->InsertMode());
  memo->SetSelection(1, 1);
  gui::TypeText(*memo, "XYZ");
  EXPECT_EQ(Text(), "aXYZ\r\ncd");
  gui::PressKey(*memo, VK_INSERT);
  EXPECT_TRUE(memo->InsertMode());
  // The caret follows, on screen too: after the "Z".
  const TPoint caret = memo->PointFromOffset(memo->CaretOffset());
  POINT shown{};
  GetCaretPos(&shown);
  EXPECT_EQ(shown.x, caret.X);
  EXPECT_EQ(shown.y, caret.Y);
  EXPECT_EQ(caret.X, memo->TextLeft() + 4 * memo->CharWidth());
}

TEST_F(MemoWindow, UndoAndRedoAfterTypingPastingAndDeleting) {
  gui::TypeText(*memo, "ab");
  gui::PutClipboardText("XY\r\nZ", memo->Handle());
  gui::PressKey(*memo, 'V', ssCtrl);
  EXPECT_EQ(Text(), "abXY\r\nZ");
  gui::PressKey(*memo, VK_BACK);
  EXPECT_EQ(Text(), "abXY\r\n");
  EXPECT_EQ(Send(EM_CANUNDO), 1);
  EXPECT_EQ(memo->Perform(SM_CANREDO), 0);
  // The typed "ab" goes and comes back in one step.
  const char* steps[] = {"abXY\r\nZ", "ab", ""};
  for (const char* expected : steps) {
    gui::PressKey(*memo, 'Z', ssCtrl);
    EXPECT_EQ(Text(), expected);
  }
  EXPECT_EQ(memo->Perform(SM_CANREDO), 1);
  // Redo by its key and by message, back to the end.
  gui::PressKey(*memo, 'Z', ssCtrl | ssShift);
  EXPECT_EQ(Text(), "ab");
  memo->Perform(SM_REDO);
  EXPECT_EQ(Text(), "abXY\r\nZ");
  EXPECT_EQ(Sel(), std::make_pair(6, 6));
  memo->Perform(SM_REDO);
  EXPECT_EQ(Text(), "abXY\r\n");
  EXPECT_EQ(memo->Perform(SM_CANREDO), 0);
  // Cut is one step as well.
  memo->SetSelection(0, 2);
  gui::PressKey(*memo, 'X', ssCtrl);
  EXPECT_EQ(Text(), "XY\r\n");
  Send(EM_UNDO);
  EXPECT_EQ(Text(), "abXY\r\n");
  EXPECT_EQ(Sel(), std::make_pair(0, 2));
}

TEST_F(MemoWindow, SelectAllDeleteAndTypingOverALargeSheetAreUndoneByteForByte) {
  // The undo log as the main window sets it up.
  memo->Document().UndoLog().MemoryLimit = kMainUndoMemory;
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += static_cast<char>('a' + i % 26);
  for (size_t size : {size_t{1} << 20, size_t{50} << 20}) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string sheet;
    sheet.reserve(size + 64);
    for (int i = 0; sheet.size() < size; ++i)
      sheet += ".c" + std::to_string(i) + " {\r\n  color: red;\r\n  margin: 0 4px;\r\n}\r\n";
    SetText(sheet);
    // An older step first: typed at the start.
    memo->SetSelection(0, 0);
    gui::TypeText(*memo, "ab");
    const std::string typed = "ab" + sheet;
    ASSERT_TRUE(Text() == typed);
    // Select all as the main window's command does, then Delete, a hundred keys and Ctrl+Z down to
    // the start, as the user presses them.
    Send(EM_SETSEL, 0, -1);
    gui::PressKey(*memo, VK_DELETE);
    ASSERT_EQ(Send(WM_GETTEXTLENGTH), 0);
    gui::TypeText(*memo, keys);
    ASSERT_EQ(Text(), keys);
    std::vector<size_t> lengths;
    while (Send(EM_CANUNDO) && lengths.size() < 10) {
      gui::PressKey(*memo, 'Z', ssCtrl);
      lengths.push_back(static_cast<size_t>(Send(WM_GETTEXTLENGTH)));
    }
    // The typing, the deletion, the older typing.
    EXPECT_EQ(lengths, (std::vector<size_t>{0, typed.size(), sheet.size()}));
    EXPECT_TRUE(Text() == sheet) << "length " << Send(WM_GETTEXTLENGTH) << " of " << sheet.size();
    // Redo does it all again; undo brings the sheet back once more.
    while (Send(SM_CANREDO)) gui::PressKey(*memo, 'Z', ssCtrl | ssShift);
    EXPECT_EQ(Text(), keys);
    while (Send(EM_CANUNDO)) Send(EM_UNDO);
    EXPECT_TRUE(Text() == sheet);
  }
}

TEST_F(MemoWindow, ScrollingKeepsTheViewInsideTheText) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetText(text);
  memo->Perform(SM_TOPLINE, smfSet, 500);
  EXPECT_EQ(memo->TopLine(), 99);
  memo->Perform(SM_TOPLINE, smfSet, -5);
  EXPECT_EQ(memo->TopLine(), 0);
  // Only the tracking position moves the view.
  Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40));
  EXPECT_EQ(memo->TopLine(), 0);
  Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40));
  EXPECT_EQ(memo->TopLine(), 40);
  Send(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(memo->TopLine(), 41);
  Send(EM_LINESCROLL, 0, -11);
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 30);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(memo->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, 30);
  EXPECT_EQ(si.nMax, 100);
  // The caret brought into view moves the view with it.
  memo->SetSelection(0, 0);
  EXPECT_EQ(memo->TopLine(), 0);
  // Points: over the gutter or below the window there is no character.
  const int x = memo->TextLeft() + 2;
  POINTL inside{x, 1}, gutter{memo->GutterWidth() - 1, 1}, below{x, memo->ClientHeight() + 5};
  EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), 0) << memo->TextLeft() << " " << memo->LeftColumn() << " " << memo->OffsetFromPoint({x, 1}) << " " << memo->Model().Metrics().GutterWidth;
  if (memo->GutterWidth() > 0) {
    EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&gutter)), -1);
  }
  EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&below)), -1);
  // Offsets and points map back to each other.
  memo->Perform(SM_TOPLINE, smfSet, 10);
  for (int offset : {0, 3, 77, 120, 150}) {
    POINTL p{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), offset);
    const int32_t line = static_cast<int32_t>(Send(EM_LINEFROMCHAR, offset));
    if (line < 10) {
      EXPECT_EQ(p.y, -1) << offset;
      continue;
    }
    EXPECT_EQ(memo->OffsetFromPoint({static_cast<int>(p.x), static_cast<int>(p.y)}), offset) << offset;
  }
}

TEST_F(MemoWindow, TypingPastTheRightEdgeScrollsEightColumnsAtOnce) {
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Settings().Options & ~smoWordWrap));
  memo->SetBounds(4, 4, 200, 120);
  gui::PumpUntilIdle();
  const int columns = (memo->ClientWidth() - memo->TextLeft()) / memo->CharWidth();
  gui::TypeText(*memo, std::string(static_cast<size_t>(columns), 'w'));
  gui::PumpUntil([&] { return memo->CaretOffset() == columns; });
  EXPECT_EQ(memo->GetText(), std::string(static_cast<size_t>(columns), 'w'));
  EXPECT_EQ(memo->LeftColumn(), 8);
  gui::PressKey(*memo, VK_HOME);
  EXPECT_EQ(memo->LeftColumn(), 0);
}

TEST_F(MemoWindow, LargeDocumentsScaleTheScrollBar) {
  std::string text;
  text.reserve(300000);
  for (int i = 0; i < 100000; ++i) text += "x\r\n";
  SetText(text);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(memo->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, 100000 / 4);
  Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, si.nMax));
  EXPECT_GE(memo->TopLine(), 99990);
}

TEST_F(MemoWindow, ColouredSheetWithWordWrap) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  memo->SetParser(1, &parser);
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Settings().Options | smoWordWrap | smoShowGutter));
  SetText(
      "/* Site styles: a comment that runs on\r\n   over two lines */\r\n"
      "@media screen and (min-width: 40em) {\r\n"
      "  body { margin: 0; padding: 1.5em 2em; font-family: \"Trebuchet MS\", Verdana, sans-serif; color: #333; }\r\n"
      "}\r\n"
      "h1.title, #main > p:first-child {\r\n"
      "\tbackground: url(images/header.png) no-repeat;\r\n"
      "\tborder-bottom: 1px solid rgb(200, 200, 200) !important;\r\n"
      "\tfont-weight: bold; text-decoration: underline; letter-spacing: 0.05em; word-spacing: 0.1em;\r\n"
      "}\r\n"
      "a:hover { color: red; }\r\n");
  memo->SetSelection(0, 0);
  gui::PumpUntilIdle();
  // Word wrap cut the long declarations into rows.
  EXPECT_GT(Send(EM_GETLINECOUNT), 11);
  // Every line is coloured: more than three text colours on screen.
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  std::set<uint32_t> colours;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = memo->TextLeft(); x < shot.Width(); ++x) colours.insert(static_cast<uint32_t>(gui::PixelOf(shot, x, y)));
  EXPECT_GT(colours.size(), 4u);
  gui::CaptureToFile(*form, "memo-coloured-wrapped");
  memo->SetSelection(40, 120);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "memo-selection");
  memo->SetParser(1, nullptr);
}

// Lines far from the top keep no token bytes after loading: painted, they are lexed again from
// their stored start state and look as the same lines at the top do.
TEST_F(MemoWindow, RowsFarDownAreColouredAsTheSameRowsAtTheTop) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  memo->SetParser(1, &parser);
  const std::string unit =
      "/* a note that runs\r\n   over two lines */\r\n"
      "body { margin: 0; color: #333; font-family: \"Trebuchet MS\"; }\r\n"
      "a:hover, #main > p { background: url(x.png) no-repeat !important; }\r\n";
  std::string text;
  for (int i = 0; i < 2500; ++i) text += unit;
  SetText(text);
  // The caret at the end, out of both views.
  memo->SetSelection(static_cast<int32_t>(memo->Model().TextLength()), static_cast<int32_t>(memo->Model().TextLength()));
  Send(EM_LINESCROLL, 0, -100000);
  gui::PumpUntilIdle();
  ASSERT_EQ(memo->TopLine(), 0);
  TBitmap top;
  gui::CaptureToBitmap(*memo, top);
  const int32_t farLine = 4 * 1500;
  Send(EM_LINESCROLL, 0, farLine);
  gui::PumpUntilIdle();
  ASSERT_EQ(memo->TopLine(), farLine);
  EXPECT_EQ(memo->Model().Store().NodeAtLine(farLine + 300)->Tokens(), nullptr);  // beyond the rows kept
  TBitmap down;
  gui::CaptureToBitmap(*memo, down);
  ASSERT_EQ(down.Width(), top.Width());
  std::set<uint32_t> colours;
  int differing = 0;
  for (int y = 0; y < top.Height(); ++y)
    for (int x = memo->TextLeft(); x < top.Width(); ++x) {
      const auto pixel = static_cast<uint32_t>(gui::PixelOf(down, x, y));
      colours.insert(pixel);
      differing += pixel != static_cast<uint32_t>(gui::PixelOf(top, x, y)) ? 1 : 0;
    }
  EXPECT_GT(colours.size(), 4u);
  EXPECT_EQ(differing, 0);
  gui::CaptureToFile(*form, "memo-far-rows-coloured");
  memo->SetParser(1, nullptr);
}

TEST_F(MemoWindow, WordLineAndIndentCommandsByKey) {
  SetText("body { color: red; }\r\np { margin: 0; }\r\nlast");
  memo->SetSelection(9, 9);  // inside "color"
  gui::PressKey(*memo, VK_LEFT, ssCtrl);
  EXPECT_EQ(Sel(), std::make_pair(7, 7));
  gui::PressKey(*memo, VK_LEFT, ssCtrl);  // over "{ " to "body"
  EXPECT_EQ(Sel(), std::make_pair(0, 0));
  gui::PressKey(*memo, VK_RIGHT, ssCtrl | ssShift);
  EXPECT_EQ(Sel(), std::make_pair(0, 7));
  memo->SetSelection(12, 12);  // after "color"
  gui::PressKey(*memo, VK_BACK, ssCtrl);
  EXPECT_EQ(Text(), "body { : red; }\r\np { margin: 0; }\r\nlast");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(Text(), "body { color: red; }\r\np { margin: 0; }\r\nlast");
  // Ctrl+Y takes the caret's line with its line end.
  memo->SetSelection(23, 23);
  gui::PressKey(*memo, 'Y', ssCtrl);
  EXPECT_EQ(Text(), "body { color: red; }\r\nlast");
  // Ctrl+K I and Ctrl+K U indent and unindent the selected lines by the settings' step.
  memo->SetSelection(0, 22);
  gui::PressKey(*memo, 'K', ssCtrl);
  EXPECT_TRUE(memo->Settings().KeyBindings().Keys().Waiting());
  gui::PressKey(*memo, 'I');
  EXPECT_EQ(Text(), " body { color: red; }\r\n last");
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, 'U');
  EXPECT_EQ(Text(), "body { color: red; }\r\nlast");
}

TEST_F(MemoWindow, FlatScrollBarsWhereOfferedAndThePlainOnesOtherwise) {
  EXPECT_FALSE(memo->FlatScrollBars());
  EXPECT_EQ(memo->FlatScrollStyle(), 1);
  EXPECT_FALSE(memo->FlatScrollBarsInUse());
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetText(text);
  const HWND before = memo->Handle();
  memo->SetFlatScrollBars(true);
  gui::PumpUntilIdle();
  // The window is made again, with flat bars when the common controls give them.
  EXPECT_NE(memo->Handle(), before);
  EXPECT_TRUE(memo->ScrollBarShown(SB_VERT));
  const int bar = memo->FlatScrollBarsInUse() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  EXPECT_EQ(memo->TextAreaWidth(), memo->ClientWidth() - bar);
  // Either way the bar follows the view, and the view the bar.
  memo->Perform(SM_TOPLINE, smfSet, 30);
  gui::PumpUntilIdle();
  int pos = 0;
  if (memo->FlatScrollBarsInUse()) {
    auto get = reinterpret_cast<int(WINAPI*)(HWND, int)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("comctl32.dll"), "FlatSB_GetScrollPos")));
    ASSERT_NE(get, nullptr);
    pos = get(memo->Handle(), SB_VERT);
  } else {
    pos = GetScrollPos(memo->Handle(), SB_VERT);
  }
  EXPECT_EQ(pos, 30);
  // The strip a flat bar leaves outside the text area shows the text's ground.
  if (bar > 0) {
    TBitmap shot;
    memo->Repaint();
    gui::PumpUntilIdle();
    gui::CaptureToBitmap(*memo, shot);
    const auto ground = static_cast<TColor>(ColorToRGB(memo->Settings().GetStyle(0).Background));
    EXPECT_EQ(gui::PixelOf(shot, memo->ClientWidth() - 2, memo->ClientHeight() / 2), ground);
    gui::CaptureToFile(*form, "memo-flat-scroll-bars");
  }
  Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40));
  EXPECT_EQ(memo->TopLine(), 40);
  // The style is kept, within its three values; off again, the plain bars.
  memo->SetFlatScrollStyle(7);
  EXPECT_EQ(memo->FlatScrollStyle(), 2);
  memo->SetFlatScrollBars(false);
  gui::PumpUntilIdle();
  EXPECT_FALSE(memo->FlatScrollBarsInUse());
  EXPECT_EQ(memo->TextAreaWidth(), memo->ClientWidth());
  EXPECT_EQ(Text(), text);
}

namespace {

// A sheet of about the given size, of rules on lines of their own.
std::string SheetOfSize(size_t size, const char* colour) {
  std::string sheet;
  sheet.reserve(size + 64);
  for (int i = 0; sheet.size() < size; ++i)
    sheet += ".c" + std::to_string(i) + " {\r\n  color: " + colour + ";\r\n  margin: 0 4px;\r\n}\r\n";
  return sheet;
}

}  // namespace

// The user's sequences over a large sheet, as they press the keys, paste, drag and replace: Ctrl+Z
// takes each step back down to the sheet as loaded, and Ctrl+Shift+Z brings each one again up to
// the last, byte for byte, with the undo log as the main window sets it up. None of the steps is
// dropped, so nothing is reported.
TEST_F(MemoWindow, EverySequenceOverALargeSheetIsUndoneToTheStartAndRedoneToTheEnd) {
  memo->Document().UndoLog().MemoryLimit = kMainUndoMemory;
  std::vector<std::string> reports;
  TReportHandler savedReport = SetReportHandler([&](TObject*, const std::string& text, TReportKind) {
    reports.push_back(text);
    return false;
  });
  TDialogHandler savedDialogs = SetDialogHandler(nullptr);
  const auto deleteAll = [&] {
    Send(EM_SETSEL, 0, -1);
    gui::PressKey(*memo, VK_DELETE);
  };
  const auto pasteOverAll = [&](const std::string& text) {
    gui::PutClipboardText(text, memo->Handle());
    Send(EM_SETSEL, 0, -1);
    gui::PressKey(*memo, 'V', ssCtrl);
  };
  const auto replaceAll = [&](const char* what, const char* by) {
    memo->SetSelection(0, 0);
    memo->Perform(SM_REPLACEDIALOG, 0, 0);
    HWND w = memo->ReplaceDialog()->Handle();
    ASSERT_NE(w, nullptr);
    SetDlgItemTextA(w, edt1, what);
    SetDlgItemTextA(w, edt2, by);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(psh2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, psh2)));
    memo->ReplaceDialog()->CloseDialog();
    gui::PumpUntilIdle();
  };
  // Most of the sheet dragged to its start with the mouse (OLE drops at once where the pointer is).
  const auto dragToStart = [&] {
    const int32_t from = static_cast<int32_t>(memo->Perform(EM_LINEINDEX, 3));
    memo->SetSelection(static_cast<int32_t>(Send(WM_GETTEXTLENGTH)), from);
    const TPoint p = memo->PointFromOffset(1);
    POINT q{p.X + 1, p.Y + memo->LineHeight() / 2};
    ClientToScreen(memo->Handle(), &q);
    SetCursorPos(q.x, q.y);
    gui::PumpUntilIdle();
    EXPECT_EQ(memo->StartOleDrag(DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_MOVE));
  };
  struct Sequence {
    const char* Name;
    std::vector<std::function<void(const std::string& other)>> Steps;
  };
  const Sequence sequences[] = {
      {"delete all, paste another text, delete all, one key",
       {[&](const std::string&) { deleteAll(); }, [&](const std::string& other) { pasteOverAll(other); },
        [&](const std::string&) { deleteAll(); }, [&](const std::string&) { gui::TypeText(*memo, "k"); }}},
      {"two pastes over everything, then keys",
       {[&](const std::string& other) { pasteOverAll(other); },
        [&](const std::string& other) { pasteOverAll("/* " + other.substr(0, other.size() / 2) + " */"); },
        [&](const std::string&) { gui::TypeText(*memo, "abc"); }}},
      {"a replace-all of every match, then a key",
       {[&](const std::string&) { replaceAll("color", "colour"); },
        [&](const std::string&) { gui::TypeText(*memo, "k"); }}},
      {"a drag of most of the sheet, then typing",
       {[&](const std::string&) { dragToStart(); }, [&](const std::string&) { gui::TypeText(*memo, "typed"); }}},
  };
  // Sheets of 50 MB take half a minute to a minute for each sequence under Wine; the test above
  // deletes one and types over it.
  for (const size_t size : {size_t{300} << 10, size_t{1} << 20}) {
    const std::string sheet = SheetOfSize(size, "red");
    const std::string other = SheetOfSize(size, "blue");
    for (const Sequence& sequence : sequences) {
      SCOPED_TRACE(std::string(sequence.Name) + ", size " + std::to_string(size));
      SetText(sheet);
      memo->SetSelection(0, 0);
      std::vector<std::string> states{Text()};
      for (const auto& step : sequence.Steps) {
        step(other);
        states.push_back(Text());
        ASSERT_FALSE(states.back() == states[states.size() - 2]) << "step " << states.size() - 1 << " changed nothing";
      }
      for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(Send(EM_CANUNDO)) << "step " << i;
        gui::PressKey(*memo, 'Z', ssCtrl);
        ASSERT_TRUE(Text() == states[i - 1]) << "after undoing step " << i << ": " << Send(WM_GETTEXTLENGTH)
                                             << " characters";
      }
      EXPECT_FALSE(Send(EM_CANUNDO));
      EXPECT_FALSE(Send(EM_GETMODIFY));
      for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(Send(SM_CANREDO)) << "step " << i;
        gui::PressKey(*memo, 'Z', ssCtrl | ssShift);
        ASSERT_TRUE(Text() == states[i]) << "after redoing step " << i;
      }
      EXPECT_FALSE(Send(SM_CANREDO));
    }
  }
  gui::PumpUntilIdle();
  EXPECT_TRUE(reports.empty());
  SetDialogHandler(std::move(savedDialogs));
  SetReportHandler(std::move(savedReport));
}

// A log that outgrows its memory drops its oldest steps, keeps the newest, and the user is told
// once, after the key that dropped them, not at every key after it; a new text's log tells again.
TEST_F(MemoWindow, DroppedUndoStepsAreToldOnce) {
  std::vector<std::string> reports;
  TReportHandler saved = SetReportHandler([&](TObject*, const std::string& text, TReportKind kind) {
    EXPECT_EQ(kind, TReportKind::rkWarning);
    reports.push_back(text);
    return false;
  });
  TUndoStack& log = memo->Document().UndoLog();
  for (int round = 1; round <= 2; ++round) {
    SetText("p { color: red }");
    log.MemoryLimit = 3000;
    for (int i = 0; i < 20; ++i) {
      // Each key a step of its own: the caret goes back to the start between them.
      memo->SetSelection(0, 0);
      gui::TypeText(*memo, "x");
    }
    gui::PumpUntilIdle();
    EXPECT_GT(log.DroppedSteps(), 0);
    ASSERT_EQ(reports.size(), static_cast<size_t>(round));
    EXPECT_EQ(reports.back(),
              "The undo history has outgrown the memory it may take: its oldest steps were dropped and can no longer be "
              "undone.");
  }
  // What is left is undone: the newest steps, not the text as loaded.
  int undos = 0;
  while (Send(EM_CANUNDO)) {
    Send(EM_UNDO);
    ++undos;
  }
  EXPECT_GT(undos, 0);
  EXPECT_LT(undos, 20);
  EXPECT_NE(Text(), "p { color: red }");
  log.MemoryLimit = -1;
  SetReportHandler(std::move(saved));
}
