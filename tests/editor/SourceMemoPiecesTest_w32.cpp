// The memo reads a file a piece at a time. Whatever the size of the pieces, and so wherever their
// ends fall (inside a CR LF, a UTF-8 character, a byte-order mark, a run of NUL bytes), a load makes
// what a load of the file in one piece makes: the same text, lines and places of the lines in the
// load's block, the same form (encoding, line ends) and so the same bytes saved; and refuses what
// that refuses, keeping the text it had. A text that reads otherwise the second time is refused, and
// a file is not written by others while it is read.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Forms.h"
#include "classlib/Streams.h"
#include "editor/SourceMemo.h"

namespace {

// What a load made, read back from the memo.
struct TLoaded {
  std::string Error;  // the message of a refusal
  std::string Text;
  std::vector<std::string> Lines;         // each line's characters, its line end included
  std::vector<uint16_t> Flags;            // each line's flags
  std::vector<ptrdiff_t> Places;          // where each line's characters are in the load's block
  int32_t LoadLines = 0, RunEnd = 0, Longest = 0;
  TFileEncoding Encoding = TFileEncoding::Plain;
  std::string LineEnd;
  bool Uniform = true;
  std::string Saved;  // the bytes a save writes
  bool operator==(const TLoaded&) const = default;
};

// The pieces' size for as long as it lives.
class TPieceSize {
public:
  explicit TPieceSize(size_t bytes) : old_(TCustomSourceMemo::LoadPieceBytes) { TCustomSourceMemo::LoadPieceBytes = bytes; }
  ~TPieceSize() { TCustomSourceMemo::LoadPieceBytes = old_; }

private:
  size_t old_;
};

class MemoPieces : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 360);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 320);
    form->Show();
    gui::PumpUntilIdle();
  }

  // Loads the file in pieces of the size (after a text of its own, which a refusal keeps).
  TLoaded Load(const std::string& path, size_t pieceBytes) {
    Keep();
    const TPieceSize size(pieceBytes);
    TLoaded r;
    try {
      memo->LoadFromFile(path);
    } catch (const std::exception& e) {
      r.Error = e.what();
    }
    Read(r);
    return r;
  }

  void Read(TLoaded& r) {
    const TTextStore& store = memo->Store();
    r.Text = memo->GetText();
    const TLineNode* first = store.LoadNodes();
    for (const TLineNode* node = store.FirstNode(); node; node = node->Next()) {
      r.Lines.emplace_back(node->View());
      r.Flags.push_back(node->Flags);
      r.Places.push_back(first && node->Text ? node->Text.get() - first->Text.get() : -1);
    }
    r.LoadLines = store.LoadLines();
    r.RunEnd = store.LoadLines() > 0 ? store.LoadRunEnd(0, store.LoadLines() + 1) : 0;
    r.Longest = store.LongestLine();
    r.Encoding = memo->Encoding;
    r.LineEnd = memo->LineBreaks().Sequence;
    r.Uniform = memo->LineBreaks().Uniform;
    TMemoryStream saved;
    memo->SaveToStream(&saved);
    r.Saved = saved.DataString();
  }

  // A text of the memo's own, which a refused load keeps.
  void Keep() {
    TMemoryStream stream;
    stream.WriteBuffer("kept {}\r\n", 9);
    stream.SetPosition(0);
    memo->LoadFromStream(stream);
  }

  TempDir dir;
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

std::string Bytes(const char* s, size_t n) { return std::string(s, n); }

// Gives the bytes of the memory stream, and from its second reading from the start on the bytes
// that change makes of them.
class TSecondReadingStream : public TMemoryStream {
public:
  std::function<long long(char*, long long, long long)> Change;  // (buffer, bytes read, position)
  long long Read(void* buffer, long long count) override {
    const long long at = Position();
    if (at == 0) ++readings_;
    const long long n = TMemoryStream::Read(buffer, count);
    return readings_ >= 2 && Change ? Change(static_cast<char*>(buffer), n, at) : n;
  }

private:
  int readings_ = 0;
};

// The bytes of one text for the first reading; for the second, from a place on, those of another
// (where the rewrite reached the stream as it was read again). Its size is the first text's, or the
// one it claims (a text cut short while it was read).
class TRewrittenStream : public TStream {
public:
  TRewrittenStream(std::string before, std::string after, size_t from, size_t claimed = 0)
      : before_(std::move(before)), after_(std::move(after)), from_(from), claimed_(std::max(claimed, before_.size())) {}
  long long Read(void* buffer, long long count) override {
    if (pos_ == 0) ++readings_;
    long long n = 0;
    for (auto* out = static_cast<char*>(buffer); n < count; ++n, ++pos_) {
      const std::string& now = readings_ >= 2 && pos_ >= from_ ? after_ : before_;
      if (pos_ >= now.size()) break;
      out[n] = now[pos_];
    }
    return n;
  }
  long long Write(const void*, long long) override { return 0; }
  long long Seek(long long offset, TSeekOrigin origin) override {
    const long long base = origin == TSeekOrigin::soBeginning ? 0
                           : origin == TSeekOrigin::soCurrent ? static_cast<long long>(pos_)
                                                              : static_cast<long long>(claimed_);
    pos_ = static_cast<size_t>(std::max(0LL, base + offset));
    return static_cast<long long>(pos_);
  }
  void SetSize(long long) override {}

private:
  std::string before_, after_;
  size_t from_, claimed_, pos_ = 0;
  int readings_ = 0;
};

// A file held open for writing by another, as an editor that keeps its files open does.
class THeldFile {
public:
  explicit THeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~THeldFile() { CloseHandle(handle_); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void WriteAt(long long at, const std::string& bytes) {
    LARGE_INTEGER to;
    to.QuadPart = at;
    SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN);
    DWORD put = 0;
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  }
  // A time of last write long ago, so that any write now gives the file another.
  void DateBack() {
    SYSTEMTIME old{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME t;
    SystemTimeToFileTime(&old, &t);
    SetFileTime(handle_, nullptr, nullptr, &t);
  }

private:
  HANDLE handle_;
};

// The hook run between the two readings of a load, for as long as it lives.
class TBetweenReadings {
public:
  explicit TBetweenReadings(std::function<void()> run) { SetBetweenReadingsForTests(std::move(run)); }
  ~TBetweenReadings() { SetBetweenReadingsForTests(nullptr); }
};

}  // namespace

TEST_F(MemoPieces, EveryPieceSizeMakesWhatTheWholeFileMakes) {
  std::string manyLines;
  for (int i = 0; i < 140; ++i) manyLines += i % 3 ? "a{}\r\n" : "\tb\r\n";
  const std::string longLine = "p { margin: 0 auto; padding: 4px 8px; border: 1px solid #c0c0c0; }";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"crlf", "a {\r\n  color: red;\r\n}\r\n"},
      {"lone cr", "a {\r\r  b: c;\r}"},
      {"lf cr", "x {\n\ry\n\r\n\rz"},
      {"mixed line ends", "a {\r\nb\nc\rd\r\n\r\n\n"},
      {"ends in cr", "a {\r\nb\r"},
      {"no final line end", "a {\r\nbcd"},
      {"empty", ""},
      {"tabs", "\t\t{x\r\ny\tz\r\n\tw\t"},
      {"nul bytes", Bytes("a {\0b\r\n\0\0\r\n\0", 12)},
      {"long line", longLine + longLine + "\r\n" + longLine},
      {"many lines", manyLines},
      {"utf-8", "p::after { content: \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"; }\r\nq { x: \"\xC3\xBC\" }"},
      {"utf-8 mark", "\xEF\xBB\xBF" "a\xC3\xA9\r\n\xE2\x82\xAC\xF0\x9F\x98\x80\nb"},
      {"utf-8 mark alone", "\xEF\xBB\xBF"},
      {"utf-8 cut at the end", "a { b: c }\r\n\xE2\x82"},
      {"utf-8 stray continuation", "a { b: \x80\xC3\xA9 }\r\n"},
      {"ansi", "a { content: \"caf\xE9\" }\r\nb\r\n"},
      {"utf-16 le", Bytes("\xFF\xFE" "a\0{\0\x3D\xD8\x00\xDE\r\0\n\0}\0", 16)},
      {"utf-16 be", Bytes("\xFE\xFF\0a\0{\xD8\x3D\xDE\x00\0\r\0\n\0}", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("in.css", c.bytes);
    const TLoaded whole = Load(path, 1u << 20);
    if (std::string(c.name).starts_with("utf-16")) {
      EXPECT_NE(whole.Error.find("UTF-16"), std::string::npos) << whole.Error;
      EXPECT_EQ(whole.Text, "kept {}\r\n");
    } else {
      EXPECT_EQ(whole.Error, "");
      // A file that changed nothing saves as it came.
      EXPECT_EQ(whole.Saved, c.bytes);
    }
    // Pieces of every size up to 40 bytes put a piece's end at every place of the small files; the
    // longer ones get that in their first 40 bytes and at the multiples.
    for (size_t size = 1; size <= c.bytes.size(); size = size < 40 ? size + 1 : size + 37) {
      SCOPED_TRACE("pieces of " + std::to_string(size) + " bytes");
      EXPECT_EQ(Load(path, size), whole);
    }
  }
}

TEST_F(MemoPieces, TheFormsOfTheFilesAreTheOnesTheirBytesTell) {
  // What the whole-file load above compares against: line ends and encodings as the file has them.
  struct Case {
    std::string bytes;
    TFileEncoding encoding;
    std::string lineEnd;
    bool uniform;
    int lines;
  } cases[] = {
      {"a\r\nb\r\n", TFileEncoding::Plain, "\r\n", true, 2},
      {"a\n\rb\n\r", TFileEncoding::Plain, "\n\r", true, 2},
      {"a\rb\nc", TFileEncoding::Plain, "\r", false, 3},
      {"a\xC3\xA9\n", TFileEncoding::Utf8, "\n", true, 1},
      {"\xEF\xBB\xBF" "a\r\n\xF0\x9F\x98\x80", TFileEncoding::Utf8Bom, "\r\n", true, 2},
  };
  const TPieceSize pieces(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    memo->LoadFromFile(dir.Write("f.css", c.bytes));
    EXPECT_EQ(memo->Encoding, c.encoding);
    EXPECT_EQ(memo->LineBreaks().Sequence, c.lineEnd);
    EXPECT_EQ(memo->LineBreaks().Uniform, c.uniform);
    EXPECT_EQ(memo->Store().NodeCount(), c.lines);
  }
}

TEST_F(MemoPieces, ATextThatReadsOtherwiseTheSecondTimeIsRefusedAndTheTextKept) {
  Keep();
  const std::string sheet = "a { color: red }\r\nb { color: blue }\r\n";
  struct Case {
    const char* name;
    std::function<long long(char*, long long, long long)> change;
  } cases[] = {
      {"a line end more", [](char* b, long long n, long long) {
         for (long long i = 0; i < n; ++i)
           if (b[i] == ':') b[i] = '\n';
         return n;
       }},
      {"a byte fewer", [](char* b, long long n, long long at) {
         if (at != 0 || n < 2) return n;
         std::memmove(b, b + 1, static_cast<size_t>(n - 1));
         return n - 1;
       }},
      {"the end not reached", [](char*, long long n, long long at) { return std::max(0LL, std::min(n, 8 - at)); }},
  };
  for (const size_t size : {size_t{4}, size_t{1} << 20}) {
    const TPieceSize pieces(size);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size) + " bytes");
      TSecondReadingStream stream;
      stream.WriteBuffer(sheet.data(), static_cast<long long>(sheet.size()));
      stream.SetPosition(0);
      stream.Change = c.change;
      try {
        memo->LoadFromStream(stream);
        ADD_FAILURE() << "the changed text was loaded: " << memo->GetText();
      } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was being read"), std::string::npos) << e.what();
      }
      EXPECT_EQ(memo->GetText(), "kept {}\r\n");
      EXPECT_FALSE(memo->Modified());
    }
  }
  // Read the same twice, it loads.
  TSecondReadingStream stream;
  stream.WriteBuffer(sheet.data(), static_cast<long long>(sheet.size()));
  stream.SetPosition(0);
  memo->LoadFromStream(stream);
  EXPECT_EQ(memo->GetText(), sheet);
}

TEST_F(MemoPieces, ATextRewrittenWhileItIsReadIsRefusedWithTheEditorAsItWas) {
  // Each encoding the load knows: read a piece at a time, and recoded whole (the ANSI code page;
  // UTF-8 too where that is not the program's code page).
  const std::string sheet = "a { color: red }\r\nb { color: blue }\r\nc { margin: 0 }\r\n";
  struct Form {
    const char* name;
    std::string text;
  } forms[] = {
      {"7-bit", sheet},
      {"ansi", sheet + "d { content: \"caf\xE9\" }\r\n"},
      {"utf-8", sheet + "d { content: \"caf\xC3\xA9\" }\r\n"},
      {"utf-8 mark", "\xEF\xBB\xBF" + sheet},
  };
  const auto replaced = [](std::string text, const std::string& what, const std::string& by) {
    return text.replace(text.find(what), what.size(), by);
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> rewrite;
    size_t from;  // where the rewrite reaches the second reading
  } cases[] = {
      // Other characters with every line as long as it was.
      {"other characters, same lengths", [&](const std::string& t) { return replaced(t, "red", "tan"); }, 0},
      // Halfway through the second reading, inside a piece: the first half of one text and the
      // second of the other, each line as long as before.
      {"rewritten in the middle of a piece",
       [](std::string t) {
         for (char& c : t)
           if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
         return t;
       },
       21},
      {"the last piece other",
       [](std::string t) {
         t[t.size() - 3] = '|';
         return t;
       },
       0},
      {"grown", [&](const std::string& t) { return replaced(t, "b {", "x {}\r\nb {"); }, 0},
      {"shrunk", [&](const std::string& t) { return replaced(t, "b { color: blue }\r\n", ""); }, 0},
  };
  for (const size_t size : {size_t{8}, size_t{1} << 20}) {
    const TPieceSize pieces(size);
    for (const Form& form : forms) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(form.name) + ", " + c.name + ", pieces of " + std::to_string(size) + " bytes");
        // A text of the editor's own, changed and not saved.
        Keep();
        memo->SetSelection(0, 0);
        memo->ReplaceSelection("/* mine */ ");
        const std::string mine = memo->GetText();
        ASSERT_TRUE(memo->Modified());
        // A bookmark on the first line, a selection in it; and the form of the text as it was read.
        memo->SetBookmark(1);
        memo->SetSelection(3, 8);
        memo->Encoding = TFileEncoding::Raw;
        TRewrittenStream stream(form.text, c.rewrite(form.text), c.from);
        try {
          memo->LoadFromStream(stream);
          ADD_FAILURE() << "a text that was never in the stream was loaded: " << memo->GetText();
        } catch (const EReadError& e) {
          EXPECT_NE(std::string(e.what()).find("changed while it was being read"), std::string::npos) << e.what();
        }
        EXPECT_EQ(memo->GetText(), mine);
        EXPECT_TRUE(memo->Modified());
        EXPECT_EQ(memo->SelStart(), 3);
        EXPECT_EQ(memo->GetSelLength(), 5);
        EXPECT_EQ(memo->Store().FirstNode()->Bookmarks(), 1u << 1);
        EXPECT_EQ(memo->Encoding, TFileEncoding::Raw);
        memo->Perform(WM_UNDO, 0, 0);
        EXPECT_EQ(memo->GetText(), "kept {}\r\n");
      }
      SCOPED_TRACE(form.name);
      // Fewer bytes than the stream said it had, the same twice: cut short as it was read.
      Keep();
      TRewrittenStream cut(form.text, form.text, 0, form.text.size() + 5);
      try {
        memo->LoadFromStream(cut);
        ADD_FAILURE() << "a text cut short was loaded: " << memo->GetText();
      } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was being read"), std::string::npos) << e.what();
      }
      EXPECT_EQ(memo->GetText(), "kept {}\r\n");
      // Read the same twice (rewritten with what it held), it loads.
      TRewrittenStream same(form.text, form.text, 21);
      memo->LoadFromStream(same);
      EXPECT_FALSE(memo->Modified());
      memo->SaveFormat = msfText;
      TMemoryStream saved;
      memo->SaveToStream(&saved);
      EXPECT_EQ(saved.DataString(), form.text);
    }
  }
}

TEST_F(MemoPieces, AFileIsNotWrittenByOthersWhileItIsReadAndAChangeMeanwhileIsRefused) {
  const std::string sheet = "a { color: red }\r\nb { color: blue }\r\n";
  const std::string path = dir.Write("open.css", sheet);
  {
    // Nothing else holds it open: no other program can write it until it is read.
    bool refused = false;
    const TBetweenReadings hook([&] {
      const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      refused = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    });
    memo->LoadFromFile(path);
    EXPECT_TRUE(refused);
    EXPECT_EQ(memo->GetText(), sheet);
    // Once read, it can be written again.
    THeldFile after(path);
    EXPECT_TRUE(after.Valid());
  }
  // Held open for writing by another program, it is still opened, and what that program writes
  // between the two readings is seen.
  struct Case {
    const char* name;
    long long at;
    std::string bytes;
  } cases[] = {
      {"other characters, same lengths", 11, "tan"},
      {"grown at the end (the bytes read are the same twice)", static_cast<long long>(sheet.size()), "c {}\r\n"},
      {"written again with what it held (only its time of last write tells)", 0, sheet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("open.css", sheet);
    Keep();
    THeldFile other(path);
    ASSERT_TRUE(other.Valid());
    other.DateBack();
    const TBetweenReadings hook([&] { other.WriteAt(c.at, c.bytes); });
    try {
      memo->LoadFromFile(path);
      ADD_FAILURE() << "loaded: " << memo->GetText();
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), "File '" + path + "' changed while it was being read; it was not opened.");
    }
    EXPECT_EQ(memo->GetText(), "kept {}\r\n");
  }
  // Held open but not written, it loads.
  dir.Write("open.css", sheet);
  {
    THeldFile other(path);
    memo->LoadFromFile(path);
    EXPECT_EQ(memo->GetText(), sheet);
  }
  // Held by another that lets nobody read it: not opened, for the reason the system gives.
  Keep();
  const HANDLE locked = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  try {
    memo->LoadFromFile(path);
    ADD_FAILURE() << "loaded: " << memo->GetText();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(SysErrorMessage(ERROR_SHARING_VIOLATION)), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  CloseHandle(locked);
  EXPECT_EQ(memo->GetText(), "kept {}\r\n");
}
