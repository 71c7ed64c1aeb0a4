// The memo and the real (Wine) clipboard: copy and paste between two memos with the collapsed
// regions, plain text and HTML from other programs, malformed and oversized blocks, and a clipboard
// that another program holds open.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Clipboard.h"
#include "classlib/Forms.h"
#include "editor/MemoClipboard.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"

namespace {

class MemoClipboard : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 620, 360);
    a = new TCustomSourceMemo(form.get());
    a->SetParent(form.get());
    a->SetBounds(4, 4, 300, 320);
    b = new TCustomSourceMemo(form.get());
    b->SetParent(form.get());
    b->SetBounds(310, 4, 300, 320);
    form->Show();
    gui::PumpUntilIdle();
  }
  static void SetText(TCustomSourceMemo* memo, const char* text) {
    memo->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  // Puts raw blocks on the clipboard as another program would: the bytes exactly, no zero added.
  void Offer(std::initializer_list<std::pair<UINT, std::string>> blocks) {
    TClipboard clipboard(form->Handle());
    clipboard.Clear();
    for (const auto& [format, bytes] : blocks) clipboard.SetData(format, bytes, false);
  }
  static int RegionCount(TCustomSourceMemo* memo) {
    TEdObjectCollection* regions = memo->Store().Regions();
    return regions ? static_cast<int>(regions->Items.Count()) : 0;
  }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* a = nullptr;
  TCustomSourceMemo* b = nullptr;
};

}  // namespace

TEST_F(MemoClipboard, CopyAndPasteBetweenTwoMemosKeepTheRegions) {
  SetText(a, "a {\r\n  color: red;\r\n}\r\nb { }");
  ASSERT_NE(CollapseRegion(a->Document(), 4, 18, 7), nullptr);  // "  color: red;\r" hidden
  a->SetSelection(0, 19);
  a->CopyToClipboard();
  EXPECT_TRUE(TClipboard::HasFormat(CF_TEXT));
  EXPECT_TRUE(TClipboard::HasFormat(TCustomSourceMemo::CustomTextFormat()));
  {
    TClipboard clipboard;
    EXPECT_EQ(clipboard.GetText(), "a {\r\n  color: red;\r\n}");
  }
  SetText(b, "x\r\ny");
  b->SetSelection(2, 2);
  b->PasteFromClipboard();
  EXPECT_EQ(b->GetText(), "x\r\na {\r\n  color: red;\r\n}y");
  EXPECT_EQ(RegionCount(b), 1);
  EXPECT_EQ(b->CaretOffset(), 2 + 19);
  // One undo step, however many lines.
  b->Perform(EM_UNDO);
  EXPECT_EQ(b->GetText(), "x\r\ny");
  EXPECT_EQ(RegionCount(b), 0);

  // Cut: copied, then deleted in one step; with no plain-text option the private format still goes.
  a->ClipboardOptions = 0;
  a->SetSelection(20, 25);
  a->CutToClipboard();
  EXPECT_EQ(a->GetText(), "a {\r\n  color: red;\r\n}\r\n");
  EXPECT_FALSE(TClipboard::HasFormat(CF_TEXT));
  EXPECT_TRUE(TClipboard::HasFormat(TCustomSourceMemo::CustomTextFormat()));
  a->Perform(EM_UNDO);
  EXPECT_EQ(a->GetText(), "a {\r\n  color: red;\r\n}\r\nb { }");
}

TEST_F(MemoClipboard, TextFromOtherProgramsIsReadWithinItsBlock) {
  SetText(b, "[]");
  struct Case {
    const char* name;
    std::string block;
    std::string pasted;
  } cases[] = {
      {"terminated", std::string("one\r\ntwo\0", 9), "one\r\ntwo"},
      {"text after the zero", std::string("ab\0cd", 5), "ab"},
      {"line feeds only", std::string("a\nb\0", 4), "a\r\nb"},
      {"empty block", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(b, "[]");
    b->SetSelection(1, 1);
    Offer({{CF_TEXT, c.block}});
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetText(), "[" + c.pasted + "]");
  }
  // A block without a terminating zero (the system may convert CF_TEXT on the way): nothing from
  // beyond the block.
  SetText(b, "");
  Offer({{CF_TEXT, "abc"}});
  b->PasteFromClipboard();
  EXPECT_LE(b->GetText().size(), 3u);
  EXPECT_EQ(b->GetText(), std::string("abc").substr(0, b->GetText().size()));
  // The memo's own message and command go the same way.
  SetText(b, "");
  Offer({{CF_TEXT, std::string("z\0", 2)}});
  SendMessageA(b->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(b->GetText(), "z");
  b->SetReadOnly(true);
  b->PasteFromClipboard();
  EXPECT_EQ(b->GetText(), "z");
}

TEST_F(MemoClipboard, MalformedPrivateBlocksPasteNoMoreThanTheirText) {
  const UINT custom = TCustomSourceMemo::CustomTextFormat();
  const std::string cases[] = {
      "00000099;ab00000000;",                                         // a length past the text
      "FFFFFFFF;ab",                                                  // a huge length
      "7FFFFFFF;ab00000001;00000000000000000000000=9",
      "000002;ab1;00000000000002;ab00000001;00000000000000000000000=9",  // found by fuzzing
      "00000002;ab00000001;000000000000000200000000",                 // a region past the text
      "garbage",
      std::string("00000002;a\0b", 12),
  };
  for (const std::string& block : cases) {
    SCOPED_TRACE(testing::PrintToString(block));
    SetText(b, "xy");
    b->SetSelection(1, 1);
    Offer({{custom, block}, {CF_TEXT, std::string("plain\0", 6)}});
    b->PasteFromClipboard();
    const std::string text = b->GetText();
    // Whatever the reader made of it, the memo's own text is still around it, and nothing longer
    // than the block came in.
    EXPECT_EQ(text.front(), 'x');
    EXPECT_EQ(text.back(), 'y');
    EXPECT_LE(text.size(), 2 + block.size() * 2);
    b->Perform(EM_UNDO);
    EXPECT_EQ(b->GetText(), "xy");
  }
}

TEST_F(MemoClipboard, HtmlIsPastedWholeUnlessTheEventAsksForItsFragment) {
  const std::string html = "Version:0.9\r\n<html><!--StartFragment-->p{}<!--EndFragment--></html>";
  Offer({{TCustomSourceMemo::HtmlFormat(), html + std::string(1, '\0')}});
  SetText(b, "");
  b->PasteFromClipboard();
  EXPECT_EQ(b->GetText(), html);
  uint16_t seen = 0;
  b->OnPasteFormat = [&](TObject*, uint16_t& flags) {
    seen = flags;
    flags |= cpfHtmlFragment;
  };
  SetText(b, "");
  b->PasteFromClipboard();
  EXPECT_EQ(seen, cpfHtml | cpfAny);
  EXPECT_EQ(b->GetText(), "p{}");
}

TEST_F(MemoClipboard, AClipboardHeldByAnotherProgramIsReportedAfterABriefRetry) {
  SetText(a, "keep me");
  a->SetSelection(0, 4);
  std::atomic<int> state{0};  // 1: the other side holds the clipboard; 2: let it go
  std::thread other([&] {
    HWND owner = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (OpenClipboard(owner)) {
      state = 1;
      while (state != 2) Sleep(5);
      CloseClipboard();
    } else {
      state = -1;
    }
    DestroyWindow(owner);
  });
  while (state == 0) Sleep(5);
  ASSERT_EQ(state, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(a->CopyToClipboard(), EClipboardError);
  EXPECT_THROW(a->CutToClipboard(), EClipboardError);
  EXPECT_EQ(a->GetText(), "keep me");  // a cut that could not copy deletes nothing
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 3.0);
  // Through the window the error is reported by the application, not thrown at the sender.
  {
    MsgBoxScript boxes({mb::IdOK});
    SendMessageA(a->Handle(), WM_CUT, 0, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("clipboard"), std::string::npos);
  }
  EXPECT_EQ(a->GetText(), "keep me");
  state = 2;
  other.join();
  a->CopyToClipboard();
  TClipboard clipboard;
  EXPECT_EQ(clipboard.GetText(), "keep");
}

TEST_F(MemoClipboard, RtfGoesOnTheClipboardWhenAskedAndReadsBackInARichEditControl) {
  SetText(a, "/* {a} \\ b */\r\np { margin: 0 }\r\nq { }");
  a->SetSelection(0, 29);  // to the end of the second line
  a->CopyToClipboard();
  EXPECT_FALSE(TClipboard::HasFormat(a->RichTextFormat())) << "not without option bit 1";

  a->ClipboardOptions = 3;
  a->CopyToClipboard();
  std::string rtf;
  {
    TClipboard clipboard;
    ASSERT_TRUE(clipboard.GetData(a->RichTextFormat(), rtf));
    EXPECT_EQ(clipboard.GetText(), "/* {a} \\ b */\r\np { margin: 0 }");
  }
  EXPECT_TRUE(TClipboard::HasFormat(TCustomSourceMemo::CustomTextFormat()));
  EXPECT_EQ(rtf.rfind("{\\rtf1 ", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("/* \\{a\\} \\\\ b */"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("q {"), std::string::npos) << "only the selection";

  // Another program reads it: the system's rich edit control pastes the same text.
  ASSERT_NE(LoadLibraryA("riched20.dll"), nullptr);
  HWND rich = CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, form->Handle(), nullptr,
                              nullptr, nullptr);
  ASSERT_NE(rich, nullptr);
  SendMessageA(rich, EM_PASTESPECIAL, a->RichTextFormat(), 0);
  char text[256] = "";
  GETTEXTEX request{};
  request.cb = sizeof text;
  request.flags = GT_USECRLF;
  request.codepage = CP_ACP;
  SendMessageA(rich, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(text));
  std::string pasted = text;
  while (!pasted.empty() && (pasted.back() == '\r' || pasted.back() == '\n')) pasted.pop_back();
  EXPECT_EQ(pasted, "/* {a} \\ b */\r\np { margin: 0 }");
  DestroyWindow(rich);
}
