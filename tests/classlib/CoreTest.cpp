// Format, Variant, streams and components.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>
#include <functional>

#include "TestSupport.h"
#include "classlib/Component.h"
#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "classlib/Variant.h"

TEST(Format, Directives) {
  EXPECT_EQ(Format("File %s is in use.", {"a.css"}), "File a.css is in use.");
  EXPECT_EQ(Format("Error #%d.  Unable to save file %s.", {5, "x"}), "Error #5.  Unable to save file x.");
  EXPECT_EQ(Format("%5d|%-4s|%03d|%x|%X|%%", {42, "ab", 7, 255, 255}), "   42|ab  |007|ff|FF|%");
  EXPECT_EQ(Format("%.1f", {2.25}), "2.2");
  // Wrong kinds are converted, missing arguments print nothing, unknown directives stay.
  EXPECT_EQ(Format("%d and %s", {"12", 3}), "12 and 3");
  EXPECT_EQ(Format("%s %s %d", {"only"}), "only  ");
  EXPECT_EQ(Format("100%q %", {}), "100%q %");
}

TEST(Format, StringTableTexts) {
  EXPECT_EQ(FmtLoadStr(60001, {3}), "List index out of bounds (3)");
  EXPECT_EQ(FmtLoadStr(60006, {"a.css", "gone"}), "Cannot open file \"a.css\". gone");
  EXPECT_EQ(LoadResString(1), "");
}

// A text cut up once and filled in place gives what Format gives, with fewer, as many and more
// arguments than places; a text with any other directive is left to Format.
TEST(Format, TextTemplateFillsAsFormatDoes) {
  const char* const usable[] = {
      "%s is not a valid value for %s", "Value for %s is empty", "\"%s\" is not a valid length unit",
      "Length values other than zero require a unit.", "", "%s", "%s%s", "100%% of %s", "%%s is %s", "a %s b %s c %s",
  };
  const std::vector<std::vector<std::string>> argLists = {{}, {"x"}, {"-moz-auto", "margin"}, {"a", "", "c"}, {"", "%s"}};
  for (const char* fmt : usable) {
    const TTextTemplate text(fmt);
    EXPECT_TRUE(text.Usable()) << fmt;
    std::string out = "left from before";
    for (const auto& args : argLists) {
      SCOPED_TRACE(std::string(fmt) + " with " + std::to_string(args.size()) + " arguments");
      std::string expected;
      switch (args.size()) {
        case 0: expected = Format(fmt, {}); text.Into(out, {}); break;
        case 1: expected = Format(fmt, {args[0]}); text.Into(out, {args[0]}); break;
        case 2: expected = Format(fmt, {args[0], args[1]}); text.Into(out, {args[0], args[1]}); break;
        default: expected = Format(fmt, {args[0], args[1], args[2]}); text.Into(out, {args[0], args[1], args[2]}); break;
      }
      EXPECT_EQ(out, expected);
    }
  }
  for (const char* fmt : {"%d items", "%5s|", "%-s", "%.2s", "%x", "100%q", "ends in %", "%"})
    EXPECT_FALSE(TTextTemplate(fmt).Usable()) << fmt;
  EXPECT_FALSE(TTextTemplate().Usable());
}

TEST(Variant, Conversions) {
  EXPECT_EQ(Variant(true).AsString(), "-1");
  EXPECT_EQ(Variant(false).AsInt(), 0);
  EXPECT_TRUE(Variant("-1").AsBool());
  EXPECT_TRUE(Variant("True").AsBool());
  EXPECT_FALSE(Variant("0").AsBool());
  EXPECT_EQ(Variant("abc").AsInt(7), 7);
  EXPECT_EQ(Variant(" 12 ").AsInt(), 12);
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_FALSE(Variant(1) == Variant("1"));
  EXPECT_TRUE(Variant("x") == Variant(std::string("x")));
}

TEST(SysUtils, Numbers) {
  int v = 0;
  EXPECT_TRUE(TryStrToInt("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(TryStrToInt("$FF", v));
  EXPECT_EQ(v, 255);
  EXPECT_FALSE(TryStrToInt("", v));
  EXPECT_FALSE(TryStrToInt("12a", v));
  EXPECT_FALSE(TryStrToInt("99999999999", v));
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(CompareText("ABC", "abd") < 0, true);
}

// A stream that gives at most three bytes a read, as a pipe or a network file may.
class TTrickleStream : public TMemoryStream {
public:
  long long Read(void* buffer, long long count) override { return TMemoryStream::Read(buffer, std::min(count, 3LL)); }
};

TEST(Streams, ReadUpToGoesOnAfterShortReadsUntilTheStreamEnds) {
  TTrickleStream s;
  s.WriteBuffer("abcdefg", 7);
  s.SetPosition(0);
  char buf[16] = {};
  EXPECT_EQ(s.ReadUpTo(buf, 5), 5);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(s.ReadUpTo(buf + 5, 10), 2);
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_EQ(s.ReadUpTo(buf, 4), 0);
}

TEST(Streams, MemoryStreamReadsAreChecked) {
  TMemoryStream m;
  const char data[] = "hello";
  m.WriteBuffer(data, 5);
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  m.ReadBuffer(buf, 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  // Writing past the end grows the stream.
  m.Seek(7, TSeekOrigin::soBeginning);
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.Size(), 8);
}

TEST(Streams, FileStreamRoundTrip) {
  TempDir tmp;
  std::string path = tmp.File("s.bin");
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abc", 3);
  }
  TFileStream f(path, fmOpenRead);
  EXPECT_EQ(f.Size(), 3);
  TMemoryStream m;
  m.CopyFrom(f, 0);
  EXPECT_EQ(m.DataString(), "abc");
  EXPECT_THROW(TFileStream(tmp.File("missing"), fmOpenRead), EFOpenError);
}

// Sizes and positions beyond what memory can hold are errors, never truncated into a small block.
TEST(Streams, MemoryStreamRefusesPositionsItCannotHold) {
  std::vector<long long> farPositions = {LLONG_MAX - 1};
  if (sizeof(size_t) < 8) farPositions.push_back((1LL << 32) + 2);  // wraps to 2 in a 32-bit size_t
  for (long long pos : farPositions) {
    SCOPED_TRACE(pos);
    TMemoryStream m;
    m.WriteBuffer("ab", 2);
    m.Seek(pos, TSeekOrigin::soBeginning);
    EXPECT_THROW(m.WriteBuffer("xyz", 3), EWriteError);
    EXPECT_EQ(m.DataString(), "ab");
    if (static_cast<unsigned long long>(pos) > std::vector<uint8_t>().max_size()) {
      EXPECT_THROW(m.SetSize(pos), EStreamError);
      EXPECT_EQ(m.Size(), 2);
    }
  }
}

// A seek whose target does not fit in 64 bits is an error, not a wrapped position.
TEST(Streams, MemoryStreamSeekThatOverflowsIsAnError) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.Seek(2, TSeekOrigin::soBeginning);
  EXPECT_THROW(m.Seek(LLONG_MAX, TSeekOrigin::soCurrent), EStreamError);
  EXPECT_THROW(m.Seek(LLONG_MAX - 1, TSeekOrigin::soEnd), EStreamError);
  EXPECT_THROW(m.Seek(LLONG_MIN, TSeekOrigin::soCurrent), EStreamError);
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(m.Seek(LLONG_MAX - 3, TSeekOrigin::soEnd), LLONG_MAX);
}

// A write far past the end is refused at once instead of allocating and zeroing the whole gap; a
// small gap is still filled with zeros.
TEST(Streams, MemoryStreamRefusesWritesFarPastItsEnd) {
  TMemoryStream m;
  m.WriteBuffer("ab", 2);
  m.Seek(1LL << 31, TSeekOrigin::soBeginning);
  EXPECT_THROW(m.WriteBuffer("x", 1), EWriteError);
  EXPECT_EQ(m.Size(), 2);
  m.Seek(4096, TSeekOrigin::soEnd);
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Size(), 2 + 4096 + 1);
  EXPECT_EQ(m.Bytes()[2 + 4095], 0);
}

namespace {
// Claims a size and records the largest read asked of it, without touching the buffer.
struct HugeStream : TStream {
  long long size, pos = 0, largestRead = 0;
  explicit HugeStream(long long size) : size(size) {}
  long long Read(void*, long long count) override {
    if (count > largestRead) largestRead = count;
    return 0;
  }
  long long Write(const void*, long long) override { return 0; }
  long long Seek(long long offset, TSeekOrigin origin) override {
    pos = (origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos : size) + offset;
    return pos;
  }
  void SetSize(long long) override {}
};
}  // namespace

TEST(Streams, LoadingMoreThanMemoryHoldsFailsBeforeReading) {
  if (sizeof(size_t) >= 8) GTEST_SKIP() << "only a 32-bit size_t truncates such a size";
  const std::vector<std::pair<const char*, std::function<void(TStream&)>>> loaders = {
      {"memory stream", [](TStream& s) { TMemoryStream().LoadFromStream(s); }},
      {"string list", [](TStream& s) { TStringList().LoadFromStream(s); }},
  };
  for (const auto& [what, load] : loaders) {
    SCOPED_TRACE(what);
    HugeStream source((1LL << 32) + 16);
    EXPECT_THROW(load(source), EReadError);
    EXPECT_EQ(source.largestRead, 0);  // no read into a block of the truncated size
  }
}

namespace {
struct Probe : TComponent {
  explicit Probe(TComponent* owner, std::vector<std::string>* log = nullptr) : TComponent(owner), log(log) {}
  ~Probe() override {
    if (log) log->push_back("free " + Name());
  }
  TComponent* watched = nullptr;
  std::vector<std::string>* log;

protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove && c == watched) watched = nullptr;
  }
};
}  // namespace

TEST(Component, OwnerFreesItsComponentsInReverseOrder) {
  std::vector<std::string> log;
  {
    Probe owner(nullptr);
    auto* a = new Probe(&owner, &log);
    a->SetName("a");
    auto* b = new Probe(&owner, &log);
    b->SetName("b");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.FindComponent("A"), a);
    EXPECT_THROW(b->SetName("a"), EComponentError);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"free b", "free a"}));
}

TEST(Component, FreeNotificationClearsPointers) {
  Probe owner(nullptr);
  auto* target = new Probe(&owner);
  Probe other(nullptr);  // not owned by the same owner
  other.watched = target;
  target->FreeNotification(&other);
  delete target;  // a component deleted early leaves its owner's list
  EXPECT_EQ(other.watched, nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  // The watcher may also go first: the watched one must not call it afterwards.
  auto* target2 = new Probe(&owner);
  {
    Probe watcher(nullptr);
    watcher.watched = target2;
    target2->FreeNotification(&watcher);
  }
  delete target2;
}

TEST(Component, RemovalFromOwnerDropsFreeNotificationBothWays) {
  // b leaves the owner; a hears of it and forgets b. b must forget a as well, or freeing b after a
  // would call into the freed a.
  Probe owner(nullptr);
  auto* a = new Probe(&owner);
  auto* b = new Probe(&owner);
  a->watched = b;
  b->FreeNotification(a);
  owner.RemoveComponent(b);
  EXPECT_EQ(a->watched, nullptr);
  delete a;
  delete b;
}
