// The container base and the hashed dictionary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "classlib/StringList.h"
#include "core/Containers.h"

namespace {

// Runs f and returns the code of a thrown ECtContainerError, or 0 if nothing is thrown. Other
// exceptions pass through.
int Code(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const ECtContainerError& e) {
    if (message) *message = e.what();
    return e.Code;
  }
  return 0;
}

// Collects node names in iteration order. The action returns true to go on to the next node.
std::vector<std::string> ContainersNames(TCtDictionary& d) {
  std::vector<std::string> out;
  d.Iterate([&](TCtDictionary&, TCtDictNode* n, void*) {
    out.push_back(n->Name);
    return true;
  });
  return out;
}

// This counter is global, so the tests that read it reset it first.
int gDisposed = 0;
void CountDispose(void*) { ++gDisposed; }

TEST(Containers, AddAndLookUpIgnoreCase) {
  TCtDictionary d(15);
  int red = 1, other = 2;
  d.Add("Red", &red);
  void* found = nullptr;
  EXPECT_TRUE(d.Exists("RED", found));
  EXPECT_EQ(found, &red);
  EXPECT_FALSE(d.Exists("Reds", found));
  std::string msg;
  // The duplicate is found regardless of case and rejected with code 54.
  EXPECT_EQ(Code([&] { d.Add("red", &other); }, &msg), 54);
  EXPECT_EQ(msg, "Attempt to add duplicate node to TCtTree");
  EXPECT_EQ(d.Count(), 1);
  EXPECT_TRUE(d.Exists("red", found));
  EXPECT_EQ(found, &red);  // the failed add changed nothing
}

TEST(Containers, SizeErrorsAndDefaultCompare) {
  std::string msg;
  // A size of 0 is rejected with code 53, and so is SetHashSize(-1), which leaves the size at 3.
  EXPECT_EQ(Code([] { TCtDictionary d(0); }, &msg), 53);
  EXPECT_EQ(msg, "Bad size parameter");
  TCtDictionary d(3);
  EXPECT_EQ(Code([&] { d.SetHashSize(-1); }), 53);
  EXPECT_EQ(d.HashSize(), 3);
  // Without OnCompare, DoCompare fails with code 51. Once it is set, its result is returned
  // unchanged.
  EXPECT_EQ(Code([&] { d.DoCompare(nullptr, nullptr); }, &msg), 51);
  EXPECT_EQ(msg, "Compare property must be set");
  d.OnCompare = [](TObject*, void*, void*) { return 7; };
  EXPECT_EQ(d.DoCompare(nullptr, nullptr), 7);
}

TEST(Containers, HashOfBytes) {
  const struct {
    std::string text;
    unsigned size, expected;
  } cases[] = {
      {"", 1, 0},
      {"", 139, 0},
      {"A", 1000, 65},
      {"AB", 1000, 65 ^ (66 << 1)},
      {"AB", 27, (65 ^ (66 << 1)) % 27},
      // index 32 rotates by 0 again
      {std::string(32, '\0') + "A", 1000, 65},
      // a high bit rotated out at the top comes back at the bottom
      {std::string(31, '\0') + "\x03", 0xFFFFFFFFu, 0x80000001u},
  };
  // Judging by these cases, byte i is rotated left by i mod 32 and the results are XORed, then
  // taken mod size. For "AB", 65 ^ 132 = 197, and 197 mod 27 = 8. A 3 at index 31 rotates to
  // 0x80000001.
  for (const auto& c : cases)
    EXPECT_EQ(TCtDictionary::HashBytes(c.text, c.size), c.expected) << c.text.size();
  // The default hash ignores case.
  EXPECT_EQ(TCtDictionary::DefaultHash("red", 139), TCtDictionary::DefaultHash("RED", 139));
}

TEST(Containers, MoveToFrontAndResizeKeepEverything) {
  gDisposed = 0;
  // With a single bucket all names share one chain. New nodes go to the front, and a node that is
  // found moves to the front.
  TCtDictionary d(1);
  d.SetDisposeProc(&CountDispose);
  int a = 1, b = 2, c = 3;
  d.Add("a", &a);
  d.Add("b", &b);
  d.Add("c", &c);
  EXPECT_EQ(ContainersNames(d), (std::vector<std::string>{"c", "b", "a"}));
  void* found = nullptr;
  ASSERT_TRUE(d.Exists("A", found));
  EXPECT_EQ(ContainersNames(d), (std::vector<std::string>{"a", "c", "b"}));

  // Resizing rehashes every node without disposing any.
  d.SetHashSize(139);
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(gDisposed, 0);
  for (auto [name, data] : {std::pair<const char*, int*>{"a", &a}, {"b", &b}, {"c", &c}}) {
    ASSERT_TRUE(d.Exists(name, found)) << name;
    EXPECT_EQ(found, data);
  }
  d.Clear();
  EXPECT_EQ(gDisposed, 3);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.Exists("a", found));
}

TEST(Containers, IterateStopsAndMayReenter) {
  TCtDictionary d(7);
  int calls = 0;
  // On an empty dictionary, the action never runs and Iterate returns nullptr.
  EXPECT_EQ(d.Iterate([&](TCtDictionary&, TCtDictNode*, void*) { return ++calls, true; }), nullptr);
  EXPECT_EQ(calls, 0);

  for (const char* n : {"one", "two", "three"}) d.Add(n, nullptr);
  int extra = 5;
  TCtDictNode* stop = d.Iterate(
      [](TCtDictionary& self, TCtDictNode* node, void* other) {
        void* data;
        // The lock is re-entrant: an action may use the dictionary.
        EXPECT_TRUE(self.Exists(node->Name, data));
        EXPECT_EQ(*static_cast<int*>(other), 5);
        // Returning false stops the walk, and Iterate returns that node. The third argument to
        // Iterate reaches each action call.
        return node->Name != "two";
      },
      &extra);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->Name, "two");
}

TEST(Containers, DestructorDisposesEveryNode) {
  gDisposed = 0;
  {
    TCtDictionary d(5);
    d.SetDisposeProc(&CountDispose);
    d.Add("x", nullptr);
    d.Add("y", nullptr);
  }
  EXPECT_EQ(gDisposed, 2);
}

TEST(Containers, Assign) {
  TCtDictionary src(3), dst(11);
  int v1 = 1, v2 = 2;
  src.Add("alpha", &v1);
  src.Add("beta", &v2);
  dst.Add("old", nullptr);
  // Assign replaces the old contents rather than adding to them.
  dst.Assign(src);
  void* found;
  EXPECT_EQ(dst.Count(), 2);
  EXPECT_FALSE(dst.Exists("old", found));
  ASSERT_TRUE(dst.Exists("BETA", found));
  EXPECT_EQ(found, &v2);

  TStringList list;
  TObject obj;
  list.Add("red");
  list.AddObject("blue", &obj);
  // From a string list, each string becomes a name and its object becomes the data. "red" has no
  // object.
  dst.Assign(list);
  EXPECT_EQ(dst.Count(), 2);
  ASSERT_TRUE(dst.Exists("Blue", found));
  EXPECT_EQ(found, &obj);
}

void StoreInt(TCtWriter& w, void* data) { w.WriteInteger(*static_cast<int*>(data)); }
// LoadInt allocates, so FreeInt must be the dispose procedure for loaded data.
void* LoadInt(TCtReader& r) { return new int(r.ReadInteger()); }
void FreeInt(void* data) { delete static_cast<int*>(data); }

TEST(Containers, StreamRoundTrip) {
  TMemoryStream stream;
  {
    TCtDictionary d(27);
    d.StoreData = &StoreInt;
    d.SetDisposeProc(&FreeInt);
    d.Add("width", new int(10));
    d.Add(std::string(300, 'n'), new int(-4));
    d.StoreToStream(stream);
  }
  stream.SetPosition(0);
  // The dictionary is made with size 3, but after loading it has the stored size of 27.
  TCtDictionary back(3);
  back.LoadData = &LoadInt;
  back.SetDisposeProc(&FreeInt);
  back.LoadFromStream(stream);
  EXPECT_EQ(back.HashSize(), 27);
  EXPECT_EQ(back.Count(), 2);
  void* found;
  ASSERT_TRUE(back.Exists("WIDTH", found));
  EXPECT_EQ(*static_cast<int*>(found), 10);
  ASSERT_TRUE(back.Exists(std::string(300, 'N'), found));
  EXPECT_EQ(*static_cast<int*>(found), -4);
}

// What a stored stream may say that the loader must refuse, each with its code.
TEST(Containers, StreamErrors) {
  // Builds a minimal stream by hand: container class name, node class name, the integer 5, and an
  // empty list.
  auto stored = [](const std::string& cls, const std::string& nodeCls) {
    auto s = std::make_unique<TMemoryStream>();
    TCtWriter w(*s);
    w.WriteString(cls);
    w.WriteString(nodeCls);
    w.WriteInteger(5);
    w.WriteListBegin();
    w.WriteListEnd();
    s->SetPosition(0);
    return s;
  };
  TCtContainer::RegisterClassName("TMyDictionary");
  std::string msg;
  TCtDictionary d(3);
  EXPECT_EQ(Code([&] { d.LoadFromStream(*stored("TNobody", "TCtDictNode")); }, &msg), 57);
  EXPECT_EQ(msg, "Container class name TNobody read from stream is unregistered");
  // TMyDictionary is a registered name but not this container's class, which gives 61.
  EXPECT_EQ(Code([&] { d.LoadFromStream(*stored("TMyDictionary", "TCtDictNode")); }), 61);
  EXPECT_EQ(Code([&] { d.LoadFromStream(*stored("TCtDictionary", "TNoNode")); }, &msg), 58);
  EXPECT_EQ(msg, "Node class name TNoNode read from stream is unregistered");
  // TCtNode is registered but is not this dictionary's node class, which gives 62.
  EXPECT_EQ(Code([&] { d.LoadFromStream(*stored("TCtDictionary", "TCtNode")); }), 62);

  TMemoryStream out;
  d.Add("x", nullptr);
  // With a node to store and no StoreData, storing fails with code 59.
  EXPECT_EQ(Code([&] { d.StoreToStream(out); }, &msg), 59);
  EXPECT_EQ(msg, "Container's StoreData property is unassigned");
  d.StoreData = &StoreInt;
  int v = 3;
  TCtDictionary e(3);
  e.StoreData = &StoreInt;
  e.Add("x", &v);
  TMemoryStream good;
  e.StoreToStream(good);
  good.SetPosition(0);
  TCtDictionary f(3);
  // The stream is valid, but f has no LoadData, which gives 60.
  EXPECT_EQ(Code([&] { f.LoadFromStream(good); }, &msg), 60);
  EXPECT_EQ(msg, "Container's LoadData property is unassigned");
}

TEST(Containers, TruncatedOrBrokenStreamIsAReadError) {
  TMemoryStream full;
  {
    TCtDictionary d(3);
    d.StoreData = &StoreInt;
    int v = 1;
    d.Add("abc", &v);
    d.StoreToStream(full);
  }
  const std::string bytes = full.DataString();
  // Every proper prefix of a valid stream must throw.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream part;
    part.WriteBuffer(bytes.data(), static_cast<long long>(cut));
    part.SetPosition(0);
    TCtDictionary d(3);
    d.LoadData = &LoadInt;
    d.SetDisposeProc(&FreeInt);
    EXPECT_THROW(d.LoadFromStream(part), Exception) << cut;
  }
  // A string claiming to be longer than the stream.
  TMemoryStream huge;
  // A tag byte followed by the little-endian length 0x7FFFFFFF, with no text after it.
  const unsigned char head[] = {12, 0xFF, 0xFF, 0xFF, 0x7F};
  huge.WriteBuffer(head, sizeof head);
  huge.SetPosition(0);
  TCtDictionary d(3);
  EXPECT_THROW(d.LoadFromStream(huge), EReadError);
}

}  // namespace
