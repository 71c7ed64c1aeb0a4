// The memo when memory runs out while it loads a text: a text that does not fit is refused with its
// message and the editor keeps what it had, the store's blocks for the new text being taken before
// the old one goes. Large allocations are made to fail here instead of filling the address space.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/AnsiText.h"
#include "classlib/Forms.h"
#include "classlib/Guards.h"
#include "classlib/Streams.h"
#include "editor/SMExceptions.h"
#include "editor/TextDocument.h"
#include "editor/SourceMemo.h"

namespace {
// Allocations of at least this many bytes fail while it is not zero: the nothrow ones (with which the
// editor tries the room it needs) when memoNothrowFails is set, the others when memoThrowingFails is.
std::atomic<size_t> memoFailFrom{0};
std::atomic<bool> memoNothrowFails{false}, memoThrowingFails{false};
// The (throwing) allocations of at least memoCountFrom bytes, counted while that is not zero.
std::atomic<size_t> memoCountFrom{0};
std::atomic<int> memoLargeAllocations{0};

bool MemoAllocationFails(size_t n, bool nothrow) {
  const size_t from = memoFailFrom.load(std::memory_order_relaxed);
  return from != 0 && n >= from && (nothrow ? memoNothrowFails : memoThrowingFails).load(std::memory_order_relaxed);
}
}  // namespace

// Every allocation of this test program passes through these (the default ones take malloc too).
void* operator new(size_t n) {
  if (MemoAllocationFails(n, false)) throw std::bad_alloc();
  if (const size_t from = memoCountFrom.load(std::memory_order_relaxed); from != 0 && n >= from) ++memoLargeAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (MemoAllocationFails(n, true)) return nullptr;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return ::operator new(n, tag); }

namespace {

class MemoMemory : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 300);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 260);
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    memoFailFrom = 0;
    memoNothrowFails = memoThrowingFails = false;
    memoCountFrom = 0;
  }
  // Two megabytes of short lines: read and decoded in blocks below the limit the tests set (3 MB),
  // the block of its lines far above it.
  static std::string LargeSheet() {
    std::string s;
    while (s.size() < (2u << 20) - 8) s += "a{}\r\n";
    return s;
  }
  static constexpr size_t kLimit = 3u << 20;

  TempDir dir;
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoMemory, ATextThatDoesNotFitIsRefusedAndTheEditorKeepsItsText) {
  const std::string large = dir.Write("large.css", LargeSheet());
  memo->LoadFromFile(dir.Write("small.css", "h1 { color: red; }\r\n"));
  memo->FileName = "small.css";
  const std::string before = memo->GetText();
  // The room tried first is not there; and the file cannot even be read (a smaller limit).
  for (const size_t limit : {kLimit, size_t{1} << 20}) {
    memoFailFrom = limit;
    memoNothrowFails = memoThrowingFails = true;
    try {
      memo->LoadFromFile(large);
      ADD_FAILURE() << "the large file was loaded";
    } catch (const ENoMemoryForText& e) {
      EXPECT_NE(std::string(e.what()).find("large.css"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << e.what();
    }
  }
  // From a stream the same (no file's name in the message).
  memoFailFrom = 0;
  TMemoryStream stream;
  stream.LoadFromFile(large);
  stream.SetPosition(0);
  memoFailFrom = kLimit;
  EXPECT_THROW(memo->LoadFromStream(stream), ENoMemoryForText);
  memoFailFrom = 0;
  EXPECT_EQ(memo->GetText(), before);
  EXPECT_EQ(memo->FileName, "small.css");
  EXPECT_FALSE(memo->Modified());
  // Room again: the same file loads.
  memo->LoadFromFile(large);
  EXPECT_EQ(memo->GetTextLength(), static_cast<int32_t>(LargeSheet().size()));
}

TEST_F(MemoMemory, TheStoresBlocksAreTakenBeforeTheTextIsReplaced) {
  const std::string large = dir.Write("large.css", LargeSheet());
  memo->LoadFromFile(dir.Write("small.css", "h1 { color: red; }\r\n"));
  memo->FileName = "small.css";
  const std::string before = memo->GetText();
  // The room tried is there, but the store's own blocks fail (new ones: none kept from an earlier
  // load): they are taken beside the text, which stays as it was, with its file's name.
  TTextStore::FreeSpareBlocks();
  memoFailFrom = kLimit;
  memoThrowingFails = true;
  EXPECT_THROW(memo->LoadFromFile(large), ENoMemoryForText);
  memoFailFrom = 0;
  EXPECT_EQ(memo->GetText(), before);
  EXPECT_EQ(memo->FileName, "small.css");
  EXPECT_FALSE(memo->Modified());
  // The editor works on: typing and painting it is sound.
  memo->SetSelection(0, 0);
  memo->ReplaceSelection("a { }");
  memo->Repaint();
  gui::PumpUntilIdle();
  EXPECT_EQ(memo->GetText(), "a { }" + before);
}

TEST_F(MemoMemory, ATextThatFitsIsNotRefused) {
  // The room tried is what the load takes: the two blocks of the store, the largest of them its
  // lines (far below 20 MB for these 420,000), and the line index. Asking for the room of layout and
  // lexer states besides (which keep nothing of their own per line) would have refused it.
  const std::string large = dir.Write("large.css", LargeSheet());
  memoFailFrom = 20u << 20;
  memoNothrowFails = memoThrowingFails = true;
  ASSERT_NO_THROW(memo->LoadFromFile(large));
  memoFailFrom = 0;
  EXPECT_EQ(memo->GetTextLength(), static_cast<int32_t>(LargeSheet().size()));
}

TEST_F(MemoMemory, AFilesBytesAreReadAPieceAtATimeAndStoredOnce) {
  // Three megabytes of lines of a hundred characters, 7-bit and UTF-8: the file is read a piece at a
  // time and its characters go into the store's block, the one block as large as the text; the bytes
  // are never held whole besides it. (Nothing else of the load is as large: the lines' own block is
  // a quarter of it.) Pieces of an odd size cut characters of the UTF-8 lines at every byte.
  ASSERT_TRUE(TextIsUtf8()) << "the test program asks for UTF-8 as its code page";
  const size_t pieces = std::exchange(TCustomSourceMemo::LoadPieceBytes, 4099);
  TScopeExit restore([&] { TCustomSourceMemo::LoadPieceBytes = pieces; });
  for (const std::string rule : {".rule { margin: 0 auto; padding: 4px 8px; border: 1px solid #c0c0c0; color: #212529; }\r\n",
                                 ".r\xC3\xA9gle::after { content: \"\xE2\x86\x92\"; padding: 4px 8px; border: 1px solid #c0c0c0; }\r\n"}) {
    SCOPED_TRACE(rule);
    std::string sheet;
    while (sheet.size() < (3u << 20)) sheet += rule;
    const std::string file = dir.Write("lines.css", sheet);
    memoCountFrom = 5u << 19;
    memoLargeAllocations = 0;
    memo->LoadFromFile(file);
    memoCountFrom = 0;
    EXPECT_EQ(memoLargeAllocations.load(), 1);
    EXPECT_EQ(memo->GetText(), sheet);
  }
}

TEST(DocumentMemory, ManyLinesTakenOutOrPackedAgainNeedNoListOfThemAll) {
  // Four hundred thousand lines of two characters: a list of every line (a pointer or an index row
  // each) takes megabytes, the text itself less than one. Taking the lines out (unlogged: the log
  // would keep the text) and packing the line index again make no allocation of two megabytes;
  // such a list of a large text is memory taken fresh from the system for one change.
  std::string text;
  for (int i = 0; i < 400000; ++i) text += "a\r";
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(text);
  doc.UndoLog().Logging = false;
  const auto large = [](const auto& step) {
    memoCountFrom = 2u << 20;
    memoLargeAllocations = 0;
    step();
    memoCountFrom = 0;
    return memoLargeAllocations.load();
  };
  EXPECT_EQ(large([&] { doc.PackLineIndex(); }), 0) << "the line index packed again";
  EXPECT_EQ(store.NodeCount(), 400000);
  EXPECT_EQ(large([&] { doc.Delete(1, store.TextLength() - 1); }), 0) << "the lines taken out";
  EXPECT_EQ(store.NodeCount(), 1);
  EXPECT_EQ(store.GetText(), "a");
}
