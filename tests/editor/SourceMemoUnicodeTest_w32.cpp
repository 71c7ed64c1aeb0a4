// The memo with characters beyond 7 bits: files in the ANSI code page and in UTF-8 load as their
// characters and save back byte for byte, a character of several bytes is one column and one step
// of the caret, deletes and selections take it whole, typed characters arrive whole, and a save
// never loses a character.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/AnsiText.h"
#include "classlib/Forms.h"
#include "editor/SourceMemo.h"

namespace {

// a, 日 (3 bytes), é (2), an emoji (4), b.
const std::string kMixed = "a\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80" "b";

class MemoUnicode : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(TextIsUtf8()) << "the manifest makes UTF-8 the active code page";
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 300);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 260);
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  int32_t Column() {
    int32_t column = 0, line = 0;
    memo->Model().GetCaretLineCol(&column, &line);
    return column;
  }
  // Characters as a keyboard sends them: through the system's input queue as UTF-16.
  void TypeUnicode(const std::wstring& text) {
    SetForegroundWindow(form->Handle());
    memo->SetFocus();
    gui::PumpUntilIdle();
    std::vector<INPUT> in;
    for (wchar_t c : text)
      for (bool up : {false, true}) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
        in.push_back(i);
      }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    gui::PumpUntilIdle(300);
  }

  TempDir dir;
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoUnicode, FilesOfEveryFormLoadAsTheirCharactersAndSaveBackByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ansi sheet without a charset", "a { content: 'caf\xE9 \x93quoted\x94 \x80' }\r\n",
       "a { content: 'caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC' }\r\n"},
      {"utf-8 without a mark", "p:before { content: '\xE2\x80\x94' }\n", "p:before { content: '\xE2\x80\x94' }\r\n"},
      {"utf-8 with a mark", "\xEF\xBB\xBF@charset \"UTF-8\";\r\n" + kMixed + "\r\n",
       "@charset \"UTF-8\";\r\n" + kMixed + "\r\n"},
      {"bytes of no form", "\xEF\xBB\xBF\xFF\xFE\x81", "\xEF\xBB\xBF\xFF\xFE\x81"},
      {"nul bytes", std::string("a\0\xE9\r\n", 5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.Write("in.css", c.bytes);
    memo->LoadFromFile(in);
    if (!c.text.empty()) {
      EXPECT_EQ(memo->GetText(), c.text);
    }
    ASSERT_TRUE(memo->SaveToFile(dir.File("out.css")));
    EXPECT_EQ(ReadWholeFile(dir.File("out.css")), c.bytes);
  }
}

TEST_F(MemoUnicode, TypedCharactersAreSavedInAFormThatHoldsThem) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string typed;
    std::string saved;
  } cases[] = {
      // A sheet that says it is UTF-8 gets UTF-8, not the ANSI code page.
      {"ascii sheet saying utf-8", "@charset \"UTF-8\";\r\n", "\xC3\xA9", "@charset \"UTF-8\";\r\n\xC3\xA9"},
      {"utf-8 sheet", "a { content: '\xE2\x80\x94' }", "\xC3\xA9", "a { content: '\xE2\x80\x94' }\xC3\xA9"},
      {"ansi sheet, ansi character", "a { content: '\xE9' }", "\xC3\xA0", "a { content: '\xE9' }\xE0"},
      // A character the ANSI code page lacks turns the file into UTF-8 with its mark.
      {"ansi sheet, character beyond it", "a { content: '\xE9' }", "\xE6\x97\xA5",
       "\xEF\xBB\xBF" "a { content: '\xC3\xA9' }\xE6\x97\xA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memo->LoadFromFile(dir.Write("in.css", c.bytes));
    const int32_t end = memo->Model().TextLength();
    memo->SetSelection(end, end);
    memo->ReplaceSelection(c.typed.c_str());
    const std::string out = dir.File("out.css");
    ASSERT_TRUE(memo->SaveToFile(out));
    EXPECT_EQ(ReadWholeFile(out), c.saved);
    // Loaded again, the characters are the same.
    memo->LoadFromFile(out);
    const std::string text = memo->GetText();
    ASSERT_GE(text.size(), c.typed.size());
    EXPECT_EQ(text.substr(text.size() - c.typed.size()), c.typed);
  }
}

TEST_F(MemoUnicode, ACharacterIsOneColumnAndOneStepOfTheCaret) {
  memo->LoadFromFile(dir.Write("m.css", kMixed + "\r\nnext"));
  memo->SetSelection(0, 0);
  const int32_t starts[] = {0, 1, 4, 6, 10, 11};
  for (size_t i = 1; i < std::size(starts); ++i) {
    gui::PressKey(*memo, VK_RIGHT);
    EXPECT_EQ(memo->CaretOffset(), starts[i]) << i;
    EXPECT_EQ(Column(), static_cast<int32_t>(i) + 1);
  }
  for (size_t i = std::size(starts) - 1; i > 0; --i) {
    gui::PressKey(*memo, VK_LEFT);
    EXPECT_EQ(memo->CaretOffset(), starts[i - 1]);
  }
  // Down from after the emoji (column 4) to column 4 of "next", and up again to the same character.
  memo->SetSelection(10, 10);
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(memo->CaretOffset(), 12 + 4);  // the store keeps a line end as one character
  gui::PressKey(*memo, VK_UP);
  EXPECT_EQ(memo->CaretOffset(), 10);
  // A position inside a character is never taken: it goes to the character's start.
  memo->SetSelection(2, 3);
  EXPECT_EQ(memo->Anchor(), 1);
  EXPECT_EQ(memo->CaretOffset(), 1);
  // Shift+Right selects the character whole.
  memo->SetSelection(1, 1);
  gui::PressKey(*memo, VK_RIGHT, ssShift);
  EXPECT_EQ(memo->GetSelText(), "\xE6\x97\xA5");
  // A click on the right half of the emoji's cell puts the caret after it, never inside.
  const TPoint at = memo->PointFromOffset(6);
  gui::Click(*memo, TPoint{at.X + memo->CharWidth() * 3 / 4, at.Y + memo->LineHeight() / 2});
  EXPECT_EQ(memo->CaretOffset(), 10);
}

TEST_F(MemoUnicode, DeletesTakeTheWholeCharacter) {
  memo->LoadFromFile(dir.Write("d.css", kMixed));
  memo->SetSelection(4, 4);  // after 日
  gui::PressKey(*memo, VK_BACK);
  EXPECT_EQ(memo->GetText(), "a\xC3\xA9\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(memo->CaretOffset(), 1);
  gui::PressKey(*memo, VK_DELETE);  // é
  EXPECT_EQ(memo->GetText(), "a\xF0\x9F\x98\x80" "b");
  gui::PressKey(*memo, VK_DELETE);  // the emoji
  EXPECT_EQ(memo->GetText(), "ab");
  // Overwrite mode replaces a whole character with the typed one.
  memo->LoadFromFile(dir.Write("o.css", kMixed));
  memo->SetSelection(1, 1);
  gui::PressKey(*memo, VK_INSERT);
  gui::TypeText(*memo, "x");
  gui::PressKey(*memo, VK_INSERT);
  EXPECT_EQ(memo->GetText(), "ax\xC3\xA9\xF0\x9F\x98\x80" "b");
}

TEST_F(MemoUnicode, CharactersTypedOnTheKeyboardArriveWhole) {
  memo->LoadFromFile(dir.Write("t.css", "a { }"));
  memo->SetSelection(0, 0);
  for (const wchar_t* c : {L"\u00E9", L"\u2192", L"\u65E5"}) TypeUnicode(c);
  EXPECT_EQ(memo->GetText(), "\xC3\xA9\xE2\x86\x92\xE6\x97\xA5" "a { }");
  EXPECT_EQ(memo->CaretOffset(), 8);
}

TEST_F(MemoUnicode, EachCharacterIsDrawnInOneCell) {
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() & ~(smoShowGutter | smoWordWrap)));
  memo->LoadFromFile(dir.Write("p.css", "\xC3\xA9\xE2\x80\x94x"));
  memo->SetSelection(0, 0);
  memo->Repaint();
  gui::PumpUntilIdle();
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  ASSERT_TRUE(memo->FixedPitch());
  const TColor ground = static_cast<TColor>(ColorToRGB(memo->Settings().GetStyle(0).Background));
  auto ink = [&](int column) {
    int n = 0;
    const int left = memo->TextLeft() + column * memo->CharWidth();
    for (int y = 0; y < memo->LineHeight(); ++y)
      for (int x = left; x < left + memo->CharWidth(); ++x) n += gui::PixelOf(shot, x, y) != ground;
    return n;
  };
  // é, the dash and x in the first three cells; the five bytes drawn one by one would fill six.
  EXPECT_GT(ink(0), 0);
  EXPECT_GT(ink(1), 0);
  EXPECT_GT(ink(2), 0);
  EXPECT_EQ(ink(3), 0);
  EXPECT_EQ(ink(4), 0);
  gui::CaptureToFile(*form, "memo-unicode");
}

TEST_F(MemoUnicode, TheClipboardCarriesEveryCharacterToAndFromOtherPrograms) {
  memo->LoadFromFile(dir.Write("c.css", kMixed));
  memo->SetSelection(1, 10);  // 日é and the emoji
  memo->CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(block, nullptr);
  const std::wstring copied(static_cast<const wchar_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  CloseClipboard();
  EXPECT_EQ(copied, L"\u65E5\u00E9\U0001F600");
  // Another program puts UTF-16 text there.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::wstring theirs = L"\u2192 \u2605 \u65E5\u672C";
  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, (theirs.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(mine), theirs.c_str(), (theirs.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mine);
  SetClipboardData(CF_UNICODETEXT, mine);
  CloseClipboard();
  memo->SetSelection(0, 0);
  memo->PasteFromClipboard();
  EXPECT_EQ(memo->GetText().substr(0, 14), "\xE2\x86\x92 \xE2\x98\x85 \xE6\x97\xA5\xE6\x9C\xAC");
}
