// The memo's files and streams under Wine: round trips byte for byte, saves that fail without
// harming the file or the memo, the stream messages, and the memo's text as a list of lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Forms.h"
#include "classlib/Streams.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"

namespace {

// A memo whose RTF and HTML writer can be made to fail.
class TExportMemo : public TCustomSourceMemo {
public:
  using TCustomSourceMemo::TCustomSourceMemo;
  bool FailExport = false;
  void ExportSelection(TStream& stream, bool html) override {
    if (FailExport) throw ESourceMemo("the writer failed");
    TCustomSourceMemo::ExportSelection(stream, html);
  }
};

class MemoFile : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 360);
    memo = new TExportMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 320);
    form->Show();
    gui::PumpUntilIdle();
  }
  void Type(const std::string& text) {
    memo->SetFocus();
    gui::TypeText(*memo, text);
  }
  std::pair<int32_t, int32_t> Sel() const { return {memo->Anchor(), memo->CaretOffset()}; }
  bool CanUndo() { return memo->Perform(EM_CANUNDO) != 0; }

  TempDir dir;
  std::unique_ptr<TForm> form;
  TExportMemo* memo = nullptr;
};

// Takes at most a few bytes per call, and nothing at all after a given number of calls; counts
// the calls that took nothing.
class StingyStream : public TMemoryStream {
public:
  StingyStream(long long perCall, int refusals) : perCall_(perCall), refusals_(refusals) {}
  long long Write(const void* buffer, long long count) override {
    if (refusals_ > 0) {
      --refusals_;
      // A partial write, then nothing: the attempt falls short.
      if (!partialDone_) {
        partialDone_ = true;
        return TMemoryStream::Write(buffer, std::min(count, perCall_));
      }
      partialDone_ = false;
      return 0;
    }
    return TMemoryStream::Write(buffer, std::min(count, perCall_));
  }

private:
  long long perCall_;
  int refusals_;
  bool partialDone_ = false;
};

// Raises on the first write.
class BrokenStream : public TMemoryStream {
public:
  long long Write(const void*, long long) override { throw EWriteError("disk gone"); }
};

}  // namespace

TEST_F(MemoFile, UnchangedFilesComeBackByteForByte) {
  std::string longLine(10000, 'x');
  for (size_t i = 0; i < longLine.size(); i += 97) longLine[i] = ' ';
  // A CR LF pair across the first 8 KB block.
  std::string boundary(8191, 'a');
  boundary += "\r\nb\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"crlf", "a {\r\n  color: red;\r\n}\r\n"},
      {"lf", "a {\n  color: red;\n}\n"},
      {"cr", "a {\r  color: red;\r}\r"},
      {"lfcr", "a {\n\r}\n\r"},
      {"no final line end", "a {\r\n}\r\nb"},
      {"empty", ""},
      {"blank lines", "\r\n\r\n\r\n"},
      {"long line", "p {" + longLine + "}\r\n" + longLine},
      {"control characters", "a\x01\x07\x1b\tb\x7f\r\n\x0c"},
      {"nul bytes", std::string("a\0b\r\n\0\0\r\n", 9)},
      {"mixed line ends", "a\r\nb\nc\rd\r\n"},
      {"8 KB boundary", boundary},
      {"utf-8 mark", "\xEF\xBB\xBF" "a { content: \"\xC3\xA9\"; }\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.Write("in.css", c.bytes);
    const std::string out = dir.File("out.css");
    memo->LoadFromFile(in);
    EXPECT_FALSE(memo->Modified());
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    ASSERT_TRUE(memo->SaveToFile(out));
    EXPECT_EQ(ReadWholeFile(out), c.bytes);
  }
  // The 8 KB boundary holds one line end there, not two.
  memo->LoadFromFile(dir.Write("b.css", boundary));
  memo->Lines().LogicalLines = true;
  EXPECT_EQ(memo->Lines().Count(), 2);
  EXPECT_EQ(memo->Lines()[1], "b");
  // NUL bytes are loaded whole.
  memo->LoadFromFile(dir.Write("zero.css", std::string("a\0b", 3)));
  EXPECT_EQ(memo->GetText(), std::string("a\0b", 3));
}

TEST_F(MemoFile, SavedLineEndsFollowTheLoadedFileAndTheRawFlag) {
  memo->LoadFromFile(dir.Write("lf.css", "a\nb\n"));
  memo->SetSelection(1, 1);
  memo->ReplaceSelection("\r\nx");  // typed line ends are saved in the file's form too
  ASSERT_TRUE(memo->SaveToFile(dir.File("lf2.css")));
  EXPECT_EQ(ReadWholeFile(dir.File("lf2.css")), "a\nx\nb\n");

  // A file of mixed line ends that was changed takes its first line end's form throughout.
  memo->LoadFromFile(dir.Write("mixed.css", "a\nb\r\nc"));
  memo->SetSelection(0, 0);
  memo->ReplaceSelection("z");
  ASSERT_TRUE(memo->SaveToFile(dir.File("mixed2.css")));
  EXPECT_EQ(ReadWholeFile(dir.File("mixed2.css")), "za\nb\nc");

  memo->LoadFromFile(dir.Write("crlf.css", "a\r\nb\r\n"));
  memo->Store().SetRawText(true);
  ASSERT_TRUE(memo->SaveToFile(dir.File("raw.css")));
  EXPECT_EQ(ReadWholeFile(dir.File("raw.css")), "a\rb\r");
  memo->Store().SetRawText(false);
  memo->SaveFormat = msfSelectionCrLf;
  memo->LoadFromFile(dir.Write("lf3.css", "a\nb"));
  ASSERT_TRUE(memo->SaveToFile(dir.File("crlf2.css")));
  EXPECT_EQ(ReadWholeFile(dir.File("crlf2.css")), "a\r\nb");
}

TEST_F(MemoFile, FilesTheEditorCannotShowAreRefusedAndTheTextKept) {
  memo->LoadFromFile(dir.Write("keep.css", "kept"));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf16le.css", std::string("\xFF\xFE" "a\0{\0", 6)},
      {"utf16be.css", std::string("\xFE\xFF\0a\0{", 6)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    try {
      memo->LoadFromFile(path);
      ADD_FAILURE() << c.name << " was loaded";
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("UTF-16"), std::string::npos) << e.what();
    }
    EXPECT_EQ(memo->GetText(), "kept");
  }
  const std::string missing = dir.File("missing.css");
  try {
    memo->LoadFromFile(missing);
    ADD_FAILURE() << "a missing file was loaded";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "File '" + missing + "' cannot be opened for reading");
  }
  EXPECT_EQ(memo->GetText(), "kept");
}

TEST_F(MemoFile, AFailedSaveLeavesTheFileAndTheMemoAsTheyWere) {
  const std::string original = "original {\r\n  text: 1;\r\n}\r\n";
  struct Case {
    const char* name;
    int answer;  // of the message box that reports the failure
  } cases[] = {
      {"read-only target", mb::IdOK},
      {"target held open without sharing", mb::IdCancel},
      {"failing writer", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("target.css", original);
    memo->LoadFromFile(path);
    memo->SetSelection(3, 3);
    memo->ReplaceSelection("changed");
    memo->SetSelection(2, 5);
    ASSERT_TRUE(memo->Modified());
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.name == std::string("read-only target")) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    if (c.name == std::string("target held open without sharing"))
      held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (c.name == std::string("failing writer")) {
      // The RTF writer raises: the error goes to the caller before any file is touched.
      memo->SaveFormat = msfRtf;
      memo->FailExport = true;
      EXPECT_THROW(memo->SaveToFile(path), ESourceMemo);
      memo->FailExport = false;
      memo->SaveFormat = msfText;
    } else {
      MsgBoxScript boxes({c.answer});
      EXPECT_FALSE(memo->SaveToFile(path));
      EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_TRUE(memo->Modified());
    EXPECT_TRUE(CanUndo());
    EXPECT_EQ(Sel(), std::make_pair(2, 5));
    EXPECT_EQ(memo->Perform(SM_UPDATELOCK), 0);
    EXPECT_EQ(memo->GetText(), "orichangedginal {\r\n  text: 1;\r\n}\r\n");
  }
}

TEST_F(MemoFile, StreamsThatFallShortAreWrittenAgainFromTheSamePlace) {
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a {\r\n}\r\n"));
  memo->SetSelection(1, 2);
  // Two attempts fall short (a partial write, then nothing); the third succeeds in small steps.
  StingyStream flaky(3, 4);
  flaky.TMemoryStream::Write("head", 4);
  memo->SaveToStream(&flaky);
  EXPECT_EQ(flaky.DataString(), "heada {\r\n}\r\n");
  EXPECT_EQ(Sel(), std::make_pair(1, 2));

  // A stream that keeps falling short: reported, and the memo's log and selection are kept.
  memo->SetSelection(0, 0);
  memo->ReplaceSelection("x");
  memo->SetSelection(1, 2);
  StingyStream dead(3, 1000);
  try {
    memo->SaveToStream(&dead);
    ADD_FAILURE() << "no error";
  } catch (const EFileSaveError& e) {
    EXPECT_STREQ(e.what(), "Could not save text to stream");
  }
  EXPECT_EQ(dead.DataString(), "xa ");  // never a second copy after the first
  EXPECT_TRUE(memo->Modified());
  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(Sel(), std::make_pair(1, 2));

  BrokenStream broken;
  EXPECT_THROW(memo->SaveToStream(&broken), EWriteError);
  EXPECT_TRUE(CanUndo());
  try {
    memo->SaveToStream(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EFileSaveError& e) {
    EXPECT_STREQ(e.what(), "Bad TStream instance");
  }
  // An empty text writes nothing and raises nothing.
  memo->Clear();
  TMemoryStream empty;
  memo->SaveToStream(&empty);
  EXPECT_EQ(empty.Size(), 0);
}

TEST_F(MemoFile, ASaveClearsTheLogOrKeepsItWithItsSavePoint) {
  const std::string path = dir.File("s.css");
  memo->SetFocus();
  Type("ab");
  ASSERT_TRUE(memo->Modified());
  ASSERT_TRUE(memo->SaveToFile(path));
  EXPECT_FALSE(memo->Modified());
  EXPECT_FALSE(CanUndo());

  memo->KeepUndoOnSave = true;
  memo->SetSelection(2, 2);
  memo->ReplaceSelection("cd");
  ASSERT_TRUE(memo->SaveToFile(path));
  EXPECT_FALSE(memo->Modified());
  ASSERT_TRUE(CanUndo());
  memo->Perform(EM_UNDO);
  EXPECT_EQ(memo->GetText(), "ab");
  EXPECT_TRUE(memo->Modified());
  memo->Perform(SM_REDO);
  EXPECT_EQ(memo->GetText(), "abcd");
  EXPECT_FALSE(memo->Modified());
  EXPECT_EQ(ReadWholeFile(path), "abcd");
}

TEST_F(MemoFile, RtfAndHtmlSavesWriteTheWholeColouredText) {
  // A comment is one run: its characters come out together in both forms.
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("/* a<b & {c} */\r\np { margin: 0 }"));
  struct Case {
    int format;
    WPARAM flag;
    const char* head;
    const char* comment;
    const char* selected;
    const char* tail;
  } cases[] = {
      {msfRtf, swfRtf, "{\\rtf1 \\deff1", "/* a<b & \\{c\\} */", "<b & ", "}}"},
      {msfHtml, swfHtml, "<HTML><HEAD>", "/* a&lt;b &amp; {c} */", "&lt;b &amp; ", "</PRE></FONT></BODY></HTML>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    memo->SetSelection(4, 9);
    const std::string path = dir.File("export.out");
    memo->SaveFormat = c.format;
    ASSERT_TRUE(memo->SaveToFile(path));
    memo->SaveFormat = msfText;
    const std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.rfind(c.head, 0), 0u) << bytes;
    EXPECT_NE(bytes.find(c.comment), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("margin"), std::string::npos) << "the text after the selection too";
    EXPECT_GE(bytes.size(), std::strlen(c.tail));
    EXPECT_EQ(bytes.substr(bytes.size() - std::strlen(c.tail)), c.tail);
    EXPECT_FALSE(memo->Modified());
    EXPECT_EQ(Sel(), std::make_pair(4, 9)) << "the selection comes back";
    EXPECT_EQ(memo->Perform(SM_UPDATELOCK), 0);

    // The stream message writes only the selection in the same form.
    TMemoryStream out;
    EXPECT_GT(memo->Perform(SM_WRITESEL, c.flag, reinterpret_cast<LPARAM>(&out)), 0);
    const std::string selection = out.DataString();
    EXPECT_EQ(selection.rfind(c.head, 0), 0u);
    EXPECT_NE(selection.find(c.selected), std::string::npos) << selection;
    EXPECT_EQ(selection.find("/*"), std::string::npos) << selection;
    EXPECT_EQ(selection.find("margin"), std::string::npos) << selection;
  }
}

TEST_F(MemoFile, TheStreamMessagesInsertAndWriteTheSelection) {
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo"));
  memo->SetSelection(1, 2);
  // Inserted at the selection, line ends of any form, NUL kept, a CR LF across 8 KB one line end.
  std::string incoming(8191, 'q');
  incoming += std::string("\r\nx\ny\0z", 7);
  TMemoryStream in;
  in.Write(incoming.data(), static_cast<long long>(incoming.size()));
  in.SetPosition(0);
  memo->Perform(SM_INSERTSTREAM, 0, reinterpret_cast<LPARAM>(&in));
  EXPECT_EQ(memo->GetText(), "o" + std::string(8191, 'q') + std::string("\r\nx\r\ny\0z", 8) + "e\r\ntwo");
  EXPECT_EQ(Sel().first, Sel().second);
  EXPECT_EQ(Sel().first, 1 + 8191 + 1 + 2 + 3);
  // An empty stream deletes the selection.
  memo->SetSelection(0, 3);
  TMemoryStream none;
  memo->Perform(SM_INSERTSTREAM, 0, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(memo->Store().TextLength(), 1 + 8191 + 1 + 2 + 3 + 1 + 1 + 3 - 3);

  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\r\ncd\r\nef"));
  memo->SetSelection(1, 7);
  struct Case {
    WPARAM flags;
    std::string expected;
  } cases[] = {
      {0, "b\rcd\re"},
      {swfLineFeeds, "b\r\ncd\r\ne"},
      {swfCrLf, "b\r\ncd\r\ne"},
      {swfCrLf | swfLineFeeds, "b\r\ncd\r\ne"},
      {swfRegions, GetTextWithRegions(memo->Store(), 1, 7)},
  };
  for (const Case& c : cases) {
    TMemoryStream out;
    out.Write("<", 1);
    EXPECT_EQ(memo->Perform(SM_WRITESEL, c.flags, reinterpret_cast<LPARAM>(&out)),
              static_cast<LRESULT>(c.expected.size()));
    EXPECT_EQ(out.DataString(), "<" + c.expected) << c.flags;
  }
  // Stream pointers are taken only from Perform, never from a message through the window.
  TMemoryStream out;
  EXPECT_EQ(SendMessageA(memo->Handle(), SM_WRITESEL, 0, reinterpret_cast<LPARAM>(&out)), 0);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(SendMessageA(memo->Handle(), SM_INSERTSTREAM, 0, reinterpret_cast<LPARAM>(&in)), 0);
  EXPECT_EQ(memo->GetText(), "ab\r\ncd\r\nef");
}

TEST_F(MemoFile, LoadFromStreamReplacesTheTextWithTheRest) {
  memo->SetFocus();
  Type("typed");
  TMemoryStream in;
  in.Write("skip|a\nb", 8);
  in.SetPosition(5);
  memo->LoadFromStream(in);
  EXPECT_EQ(memo->GetText(), "a\r\nb");
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(memo->Modified());
  EXPECT_EQ(Sel(), std::make_pair(0, 0));
  TMemoryStream wide;
  wide.Write("\xFF\xFE" "a\0", 4);
  wide.SetPosition(0);
  EXPECT_THROW(memo->LoadFromStream(wide), ESourceMemo);
  EXPECT_EQ(memo->GetText(), "a\r\nb");
}

TEST_F(MemoFile, ALoadedSheetOnScreen) {
  memo->LoadFromFile(FixturePath("lexer/site.css"));
  gui::PumpUntilIdle();
  gui::CaptureToFile(*memo, "memo-file-loaded");
  EXPECT_GT(memo->Lines().Count(), 3);
}

// ---- The lines adapter. ----

TEST_F(MemoFile, LinesFollowTheStringListContract) {
  TSourceMemoStrings& lines = memo->Lines();
  EXPECT_EQ(lines.Count(), 0);
  lines.Add("a {");
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(memo->GetText(), "a {\r\n");
  lines.Add("}");
  EXPECT_EQ(lines.Text(), "a {\r\n}\r\n");
  lines.Insert(1, "  color: red;");
  EXPECT_EQ(memo->GetText(), "a {\r\n  color: red;\r\n}\r\n");
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], "  color: red;");
  lines.Put(1, "  color: blue;");
  EXPECT_EQ(lines[1], "  color: blue;");
  lines.Delete(1);
  EXPECT_EQ(memo->GetText(), "a {\r\n}\r\n");
  lines.Delete(7);  // no such line
  lines.Insert(-1, "x");
  EXPECT_EQ(memo->GetText(), "a {\r\n}\r\n");
  EXPECT_EQ(lines[9], "");

  // A text without a final line break: Add and Insert at the end start a line of their own.
  memo->Lines().SetText("a\r\nb");
  lines.Add("c");
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc");
  lines.Insert(lines.Count() + 5, "d");
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(lines.Count(), 4);
  // Deleting the last line keeps the line end before it.
  lines.Delete(3);
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc\r\n");

  // AddStrings appends, in one undo step.
  TStringList more{"d", "e"};
  lines.AddStrings(more);
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc\r\nd\r\ne\r\n");
  memo->Perform(EM_UNDO);
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc\r\n");
  // Through the base class too (Assign clears, then adds).
  TStrings& base = lines;
  TStringList other{"x", "y"};
  base.Assign(other);
  EXPECT_EQ(memo->GetText(), "x\r\ny\r\n");
  EXPECT_EQ(base.IndexOf("Y"), 1);
}

TEST_F(MemoFile, NoLineIsCutToAFixedLength) {
  const std::string longLine(5000, 'w');
  memo->Lines().SetText("a\r\n" + longLine + "\r\nb");
  TSourceMemoStrings& lines = memo->Lines();
  // Without word wrap, a line this long is held in pieces that the display lines count.
  lines.LogicalLines = true;
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], longLine);
  EXPECT_EQ(lines.Text(), "a\r\n" + longLine + "\r\nb");
  lines.Put(1, longLine + "!");
  EXPECT_EQ(lines[1], longLine + "!");
  lines.Insert(1, longLine + "?");
  EXPECT_EQ(lines[1], longLine + "?");
  EXPECT_EQ(lines[2], longLine + "!");
  lines.LogicalLines = false;
  std::string joined;
  for (int i = 0; i < lines.Count(); ++i) joined += lines[i];
  EXPECT_EQ(joined, "a" + longLine + "?" + longLine + "!" + "b");
}

TEST_F(MemoFile, LogicalLinesUnderWordWrap) {
  memo->OwnSettings().WrapColumn = 10;
  memo->Perform(SM_OPTIONS, smfSet, memo->Perform(SM_OPTIONS) | smoWordWrap);
  memo->Perform(SM_SETTINGSCHANGED);
  memo->Lines().SetText("one two three four five six\r\nb\r\n");
  TSourceMemoStrings& lines = memo->Lines();
  EXPECT_GT(lines.Count(), 2);  // display lines
  lines.LogicalLines = true;
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "one two three four five six");
  EXPECT_EQ(lines[1], "b");
  memo->SetSelection(28, 29);  // "b", after the first line
  lines.Put(0, "short");
  EXPECT_EQ(memo->GetText(), "short\r\nb\r\n");
  EXPECT_EQ(Sel(), std::make_pair(6, 7));  // moved with its text
  lines.Delete(0);
  EXPECT_EQ(memo->GetText(), "b\r\n");
}

TEST_F(MemoFile, SettingTheSameTextChangesNothingAndUpdatesHoldPainting) {
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  memo->Lines().SetText("a\nb");
  EXPECT_EQ(memo->GetText(), "a\r\nb");
  memo->SetFocus();
  memo->SetSelection(1, 1);
  Type("x");
  ASSERT_TRUE(CanUndo());
  changes = 0;
  memo->Lines().SetText("ax\rb");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(CanUndo());  // not reloaded

  memo->Lines().BeginUpdate();
  EXPECT_EQ(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);  // painting held
  memo->Lines().Add("c");
  memo->Lines().EndUpdate();
  EXPECT_NE(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(memo->GetText(), "ax\r\nb\r\nc");
}
