// Stored forms: components written with their properties and children and read back; damaged forms
// give an error and leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StoredFormClasses.h"
#include "classlib/Exception.h"

using namespace storedform;

namespace {

// Bytes of a stored form, put together by hand.
struct TBytes {
  // Every form begins with these four signature bytes; the "another signature" case below swaps
  // only them and keeps the rest.
  std::string s = "MVF1";
  TBytes& Byte(int v) {
    s += static_cast<char>(v);
    return *this;
  }
  TBytes& U32(uint32_t v) {
    // Little-endian, lowest byte first: 0x7FFFFFFF is appended as FF FF FF 7F.
    for (int i = 0; i < 4; ++i) Byte(static_cast<int>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  TBytes& Short(const std::string& v) {
    // One length byte and then the text, so "Panel1" becomes the byte 6 followed by its six
    // letters.
    Byte(static_cast<int>(v.size()));
    s += v;
    return *this;
  }
  // An object record is tag 1, then its class and its name. Its properties follow and are closed
  // by End, then its children, also closed by End. In the "unknown class" case, the three End
  // calls after X close X's properties, X's children and F's children.
  TBytes& Object(const std::string& cls, const std::string& name) { return Byte(1).Short(cls).Short(name); }
  TBytes& Prop(const std::string& name) { return Byte(2).Short(name); }
  // Tag 3 followed by a 32-bit integer. The cases also write other tags straight through Byte, as
  // their names describe.
  TBytes& Int(int v) { return Byte(3).U32(static_cast<uint32_t>(v)); }
  TBytes& Str(const std::string& v) {
    Byte(5).U32(static_cast<uint32_t>(v.size()));
    s += v;
    return *this;
  }
  TBytes& End() { return Byte(0); }
};

class StoredForm : public ::testing::Test {
protected:
  // Registration comes before any read or write. The log is emptied so that each test sees only
  // the Loaded calls that its own reads cause.
  void SetUp() override {
    RegisterClasses();
    LoadedLog().clear();
  }

  // Form1 with two panels; the first sets every kind of property and holds two items, the second
  // keeps its defaults and holds one.
  static void MakeSample(TForm& form) {
    form.SetName("Form1");
    form.Color = 5;
    // The panels and items are created with the form as owner, which is what the read-back test
    // expects of the copy.
    auto* p1 = new TPanel(&form);
    p1->SetName("Panel1");
    p1->Width = 120;
    p1->Caption = "Top 'pane'";
    p1->Visible = false;
    p1->Align = sdRight;
    p1->Sides = (1u << sdTop) | (1u << sdBottom);
    p1->Big = 1LL << 40;
    // The second band has an empty caption. In the text form it shows as an item with no
    // properties.
    p1->Bands = {{80, "A"}, {50, ""}};
    p1->Heights = {1, -2, 3, 400000};
    // Three bytes: a zero, a one and 0xFF. This checks that an embedded NUL and a high byte
    // survive, and the text form shows them as {0001FF}.
    p1->Data = std::string("\0\x01\xff", 3);
    auto* p2 = new TPanel(&form);
    p2->SetName("Panel2");
    // Item1 and Item2 go under Panel1 and Item3 under Panel2, while the form stays their owner.
    // Item2's empty text is left out of the text form.
    for (auto [name, text, panel] : {std::tuple{"Item1", "one", p1}, {"Item2", "", p1}, {"Item3", "three", p2}}) {
      auto* item = new TItem(&form);
      item->SetName(name);
      item->Text = text;
      item->SetPanel(panel);
    }
  }

  // Writes a freshly made sample, so each test compares against the same reference bytes.
  static std::string SampleBytes() {
    TForm form(nullptr);
    MakeSample(form);
    return WriteComponentToString(form);
  }
};

TEST_F(StoredForm, ReadBackHoldsEveryPropertyChildAndParent) {
  const std::string bytes = SampleBytes();
  TForm copy(nullptr);
  // When an instance is given, the reader fills it and returns that same pointer. The third
  // argument is the root that owns every component read.
  EXPECT_EQ(ReadComponentFromString(bytes, &copy, &copy), &copy);

  EXPECT_EQ(copy.Name(), "Form1");
  EXPECT_EQ(copy.Color, 5);
  // Five components: the two panels and three items, all owned by the form.
  ASSERT_EQ(copy.ComponentCount(), 5);
  auto* p1 = dynamic_cast<TPanel*>(copy.FindComponent("Panel1"));
  auto* p2 = dynamic_cast<TPanel*>(copy.FindComponent("Panel2"));
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(p1->Width, 120);
  EXPECT_EQ(p1->Caption, "Top 'pane'");
  EXPECT_FALSE(p1->Visible);
  EXPECT_EQ(p1->Align, sdRight);
  EXPECT_EQ(p1->Sides, (1u << sdTop) | (1u << sdBottom));
  EXPECT_EQ(p1->Big, 1LL << 40);
  ASSERT_EQ(p1->Bands.size(), 2u);
  EXPECT_EQ(p1->Bands[0].Width, 80);
  EXPECT_EQ(p1->Bands[0].Caption, "A");
  EXPECT_EQ(p1->Bands[1].Width, 50);
  EXPECT_EQ(p1->Heights, (std::vector<int>{1, -2, 3, 400000}));
  EXPECT_EQ(p1->Data, std::string("\0\x01\xff", 3));
  // Panel2 was never changed, so it reads back with the defaults: width 100 and visible.
  EXPECT_EQ(p2->Width, 100);
  EXPECT_TRUE(p2->Visible);
  EXPECT_TRUE(p2->Bands.empty());

  // Items come back owned by the form, under the panel they were stored under, in order.
  ASSERT_EQ(p1->Items().size(), 2u);
  ASSERT_EQ(p2->Items().size(), 1u);
  EXPECT_EQ(p1->Items()[0]->Name(), "Item1");
  EXPECT_EQ(p1->Items()[0]->Text, "one");
  EXPECT_EQ(p1->Items()[1]->Name(), "Item2");
  EXPECT_EQ(p2->Items()[0]->Text, "three");
  EXPECT_EQ(p2->Items()[0]->Owner(), &copy);

  // Written again, the copy gives the same bytes.
  EXPECT_EQ(WriteComponentToString(copy), bytes);
}

TEST_F(StoredForm, LoadedRunsOnceEverythingIsReadAndValuesAreSetWhileLoading) {
  const std::string bytes = SampleBytes();
  TForm copy(nullptr);
  ReadComponentFromString(bytes, &copy, &copy);
  // The Loaded calls wait until the whole form is read and then run in reading order. That is why
  // Panel1 already counts its 2 items when its turn comes.
  EXPECT_EQ(LoadedLog(), (std::vector<std::string>{"form Form1", "panel Panel1 with 2 items", "item Item1 in Panel1",
                                                   "item Item2 in Panel1", "panel Panel2 with 1 items",
                                                   "item Item3 in Panel2"}));
  auto* item = dynamic_cast<TItem*>(copy.FindComponent("Item1"));
  ASSERT_NE(item, nullptr);
  // The item's Text was assigned while the loading state was still set.
  EXPECT_TRUE(item->TextSetWhileLoading);
  EXPECT_FALSE(copy.Loading());
  // After the read, the form and every component it owns have left the loading state.
  for (int i = 0; i < copy.ComponentCount(); ++i) EXPECT_FALSE(copy.Components(i)->Loading());
}

TEST_F(StoredForm, ReadWithoutInstanceMakesTheStoredClassThatOwnsTheRest) {
  // With no instance and no root, the reader makes an object of the stored class itself. The
  // caller then owns it, hence the unique_ptr.
  std::unique_ptr<TComponent> root(ReadComponentFromString(SampleBytes(), nullptr, nullptr));
  auto* form = dynamic_cast<TForm*>(root.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 5);
  EXPECT_EQ(form->Color, 5);
}

TEST_F(StoredForm, WritingAChildOfAnotherRootStoresWhatThatRootOwns) {
  // A panel written alone with the form as root carries the form's items under it.
  TForm form(nullptr);
  MakeSample(form);
  auto* p1 = static_cast<TPanel*>(form.FindComponent("Panel1"));
  // The second argument is the root. The children stored are the components that this root owns
  // and places under the panel.
  const std::string bytes = WriteComponentToString(*p1, &form);
  TForm other(nullptr);
  // The target is owned by other, and reading with other as root makes other the owner of the
  // items read.
  auto* target = new TPanel(&other);
  ReadComponentFromString(bytes, target, &other);
  EXPECT_EQ(target->Name(), "Panel1");
  ASSERT_EQ(target->Items().size(), 2u);
  EXPECT_EQ(target->Items()[1]->Owner(), &other);
  // Written with itself as root, the panel owns no items: none are stored.
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*p1)).find("Item1"), std::string::npos);
}

TEST_F(StoredForm, TextFormShowsTheStoredValues) {
  // Strings are single-quoted with inner quotes doubled. Sets appear in parentheses, collections
  // in angle brackets and binary data as hex in braces. Panel2 shows no properties because it
  // keeps its defaults.
  EXPECT_EQ(StoredFormToText(SampleBytes()),
            "object Form1: TTestForm\n"
            "  Color = 5\n"
            "  object Panel1: TTestPanel\n"
            "    Width = 120\n"
            "    Caption = 'Top ''pane'''\n"
            "    Visible = False\n"
            "    Align = sdRight\n"
            "    Sides = (sdTop sdBottom)\n"
            "    Big = 1099511627776\n"
            "    Bands = <\n"
            "      item\n"
            "        Width = 80\n"
            "        Caption = 'A'\n"
            "      end\n"
            "      item\n"
            "      end>\n"
            "    Heights = (1 -2 3 400000)\n"
            "    Data = {0001FF}\n"
            "    object Item1: TTestItem\n"
            "      Text = 'one'\n"
            "    end\n"
            "    object Item2: TTestItem\n"
            "    end\n"
            "  end\n"
            "  object Panel2: TTestPanel\n"
            "    object Item3: TTestItem\n"
            "      Text = 'three'\n"
            "    end\n"
            "  end\n"
            "end\n");
}

// Each damaged form fails with an error of the expected kind, and the form read into keeps no
// component of it.
TEST_F(StoredForm, DamagedFormsGiveAnErrorAndLeaveNothingBehind) {
  // 100000 list-begin bytes that never close. The test expects this to end in a read error.
  const std::string deepList = [] {
    TBytes b;
    b.Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Heights");
    for (int i = 0; i < 100000; ++i) b.Byte(9);
    return b.s;
  }();
  // Each form closes its properties, so the next object becomes its child. None of the 5000 child
  // lists is ever closed.
  const std::string deepObjects = [] {
    TBytes b;
    for (int i = 0; i < 5000; ++i) b.Object("TTestForm", "F" + std::to_string(i)).End();
    return b.s;
  }();
  enum TKind { kRead, kClass, kComponent };
  // Byte offsets in the messages count from 0. In "string for an integer", the signature takes 4
  // bytes, F's record 13, its End 1, P's record 14 and Prop("Width") 7, so the value tag sits at
  // 39. With Caption the property takes 9 bytes, so the tag is at 41, the length at 42 to 45, and
  // the text would start at 46.
  struct TCase {
    const char* what;
    std::string bytes;
    TKind kind;
    const char* message;  // the exact text, when given
  } cases[] = {
      {"nothing at all", "", kRead, "The stored form is not in a known format"},
      {"another signature", "MVF2" + TBytes().Object("TTestForm", "F").End().End().s.substr(4), kRead, nullptr},
      {"unknown class", TBytes().Object("TTestForm", "F").End().Object("TNoSuch", "X").End().End().End().s, kClass,
       "Class TNoSuch not found"},
      {"unknown property", TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Nope").Int(1).s,
       kRead, "Property Nope does not exist in P: TTestPanel"},
      {"string for an integer",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Width").Str("x").End().End().End().End().s,
       kRead, "Invalid value for property Width at byte 39 of the stored form"},
      {"64-bit value for an integer",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Width").Byte(4).U32(0).U32(1).End().End().End().End().s,
       kRead, nullptr},
      {"string length past the end",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Caption").Byte(5).U32(0xFFFFFFFF).s + "ab",
       kRead, "A length of 4294967295 bytes at byte 46 runs past the end of the stored form"},
      {"binary length past the end",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Data").Byte(10).U32(0x7FFFFFFF).s, kRead,
       nullptr},
      {"name length past the end", TBytes().Byte(1).Byte(200).s + "TTestForm", kRead, nullptr},
      {"unknown value tag",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Width").Byte(0x7E).End().End().End().End().s,
       kRead, "Unknown value tag 126 at byte 39 of the stored form"},
      {"unknown tag where an object begins", TBytes().Byte(0x41).s, kRead, nullptr},
      {"identifier not of the enumeration",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Align").Byte(8).Short("sdMiddle").End().End().End().End().s,
       kRead, nullptr},
      {"integer in a list of identifiers",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Sides").Byte(9).Int(1).End().End().End().End().End().s,
       kRead, nullptr},
      {"string in a list of integers",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Heights").Byte(9).Int(1).Str("2").End().End().End().End().End().s,
       kRead, nullptr},
      {"unknown property of a collection item",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").Prop("Bands").Byte(11).Byte(12).Prop("Height").Int(3).End().End().End().End().End().End().s,
       kRead, "Property Height does not exist in Bands"},
      {"list nested without end", deepList, kRead, nullptr},
      {"objects nested without end", deepObjects, kRead, nullptr},
      {"empty class name", TBytes().Byte(1).Byte(0).Byte(0).End().End().s, kRead, nullptr},
      {"empty property name", TBytes().Object("TTestForm", "F").Byte(2).Byte(0).Int(1).End().End().s, kRead, nullptr},
      {"error after a complete child",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P1").End().End().Object("TTestPanel", "P2").Prop("Width").Str("x").s,
       kRead, nullptr},
      {"error in an item after its panel",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").End().Object("TTestItem", "I").Prop("Text").Int(3).s,
       kRead, nullptr},
      {"two children of one name",
       TBytes().Object("TTestForm", "F").End().Object("TTestPanel", "P").End().End().Object("TTestPanel", "p").End().End().End().s,
       kComponent, "A component named p already exists"},
      {"another class than the instance", TBytes().Object("TTestPanel", "P").End().End().s, kRead,
       "The stored form holds a TTestPanel where a TTestForm was expected"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    std::string message;
    // The kind stays kRead unless one of the two more specific handlers catches the error.
    TKind kind = kRead;
    bool failed = false;
    try {
      ReadComponentFromString(c.bytes, &form, &form);
    } catch (const EReadError& e) {
      failed = true, message = e.what();
    } catch (const EClassNotFound& e) {
      failed = true, kind = kClass, message = e.what();
    } catch (const EComponentError& e) {
      failed = true, kind = kComponent, message = e.what();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(kind, c.kind);
    if (c.message) {
      EXPECT_EQ(message, c.message);
    }
    // Whatever fails, the form must own no component, be out of the loading state and have had no
    // Loaded call.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_FALSE(form.Loading());
    EXPECT_TRUE(LoadedLog().empty()) << "Loaded ran for a failed read";
  }
}

TEST_F(StoredForm, FormCutShortAnywhereIsAReadError) {
  const std::string bytes = SampleBytes();
  // Every prefix, from empty to one byte short, must fail both when read and when turned into
  // text.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    TForm form(nullptr);
    EXPECT_THROW(ReadComponentFromString(bytes.substr(0, n), &form, &form), EReadError);
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_THROW(StoredFormToText(bytes.substr(0, n)), EReadError);
  }
  EXPECT_TRUE(LoadedLog().empty());
}

TEST_F(StoredForm, AnyChangedByteReadsOrFailsCleanly) {
  const std::string bytes = SampleBytes();
  for (size_t at = 0; at < bytes.size(); ++at)
    for (int value : {0x00, 0x01, 0x7F, 0xFF, (static_cast<unsigned char>(bytes[at]) ^ 0x10)}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(value);
      TForm form(nullptr);
      try {
        // A successful read must write and read back to the same bytes. A failed read must leave
        // the form empty.
        ReadComponentFromString(changed, &form, &form);
        // Read: what was read is stored again and reads back the same.
        const std::string again = WriteComponentToString(form);
        TForm second(nullptr);
        ReadComponentFromString(again, &second, &second);
        EXPECT_EQ(WriteComponentToString(second), again) << "byte " << at;
      } catch (const Exception&) {
        EXPECT_EQ(form.ComponentCount(), 0) << "byte " << at;
      }
    }
}

TEST_F(StoredForm, WriterRefusesUnregisteredClassesAndEndlessChildLists) {
  class TUnregistered : public TComponent {
  public:
    using TComponent::TComponent;
  };
  // This class is never registered, so writing it fails with a message that names the component.
  TUnregistered lone(nullptr);
  lone.SetName("Lone");
  try {
    WriteComponentToString(lone);
    ADD_FAILURE() << "written";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Class of component Lone is not registered for storing");
  }

  // A panel that names itself among its children.
  class TLoop : public TPanel {
  public:
    using TPanel::TPanel;
    // The panel gives itself as its own child, so following children would never end. The writer
    // is expected to throw instead.
    void GetChildren(const TGetChildProc& Proc, TComponent*) override { Proc(this); }
  };
  RegisterComponentClass<TLoop>("TTestLoop");
  TLoop loop(nullptr);
  EXPECT_THROW(WriteComponentToString(loop), EWriteError);
  // The class is unregistered again. A failed EXPECT_THROW does not stop the test, so this line
  // still runs.
  UnregisterComponentClass("TTestLoop");
}

}  // namespace
