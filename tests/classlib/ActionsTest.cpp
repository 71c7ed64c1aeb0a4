// Shortcut texts and actions (windowless).
#include <gtest/gtest.h>

#include "classlib/ActnList.h"
#include "classlib/Menus.h"

namespace {

// Each case is checked both ways, shortcut to text and text back to shortcut, so each name in the
// table must map back to the exact key and modifier set it came from.
TEST(ShortCutTextTest, RoundTripsAndKnownNames) {
  struct Case {
    TShortCut sc;
    const char* text;
  } cases[] = {
      {ShortCut('J', ssCtrl), "Ctrl+J"},
      {ShortCut(0x74, ssShift | ssCtrl), "Shift+Ctrl+F5"},
      {ShortCut(0x2E, 0), "Del"},
      {ShortCut(0x0D, ssAlt), "Alt+Enter"},
      {ShortCut(0x21, ssCtrl | ssAlt), "Ctrl+Alt+PgUp"},
      {ShortCut('7', 0), "7"},
      {ShortCut(0x87, 0), "F24"},
      {ShortCut(0x6B, ssCtrl), "Ctrl+Num +"},
      {ShortCut(0xBE, ssCtrl), "Ctrl+."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
  }
}

TEST(ShortCutTextTest, ReadingIgnoresCaseAndBlanksAndRefusesUnknownText) {
  EXPECT_EQ(TextToShortCut("  ctrl+ shift+f2 "), ShortCut(0x71, ssCtrl | ssShift));
  EXPECT_EQ(TextToShortCut("alt+ctrl+del"), ShortCut(0x2E, ssCtrl | ssAlt));
  // Each bad text yields scNone: empty input, a modifier with no key, an unknown modifier, an
  // unknown key name, a function key past F24 and a repeated modifier.
  for (const char* bad : {"", "Ctrl+", "Hyper+X", "Ctrl+Banana", "F25", "Ctrl+Ctrl"})
    EXPECT_EQ(TextToShortCut(bad), scNone) << bad;
  // Both scNone and a key with no name turn into empty text, whatever modifiers are set.
  EXPECT_EQ(ShortCutToText(scNone), "");
  EXPECT_EQ(ShortCutToText(ShortCut(0xFF, ssCtrl)), "") << "a key without a name has no text";
  uint16_t key;
  TShiftState shift;
  // ShortCutToKey writes both outputs, which is why key and shift can be left uninitialised above.
  ShortCutToKey(ShortCut('Q', ssAlt | ssShift), key, shift);
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(shift, unsigned(ssAlt | ssShift));
}

// IsTextBoxKey is given the value that TextToShortCut returns, so these cases also depend on each
// name parsing.
TEST(ShortCutTextTest, ATextBoxKeepsItsOwnEditingKeys) {
  for (const char* text : {"Ctrl+A", "Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+Z", "Ctrl+Ins", "Shift+Ins", "Shift+Del", "Del",
                           "BkSp", "Home", "Shift+End", "Ctrl+Left", "Shift+Ctrl+Right", "Ctrl+BkSp"})
    EXPECT_TRUE(IsTextBoxKey(TextToShortCut(text))) << text;
  // The form's own commands stay shortcuts in a text box, and so do shortcuts made of a character key.
  for (const char* text : {"Shift+Q", "Ctrl+D", "Ctrl+S", "Shift+Ctrl+S", "Ctrl+N", "Ctrl+O", "Shift+Ctrl+Z", "Shift+Ctrl+A", "F4",
                           "F9", "F12", "Alt+X", "Alt+Left", "Ctrl+Space", "Ctrl+Alt+A", "Esc", "Enter", "Tab", "Up", "Ins"})
    EXPECT_FALSE(IsTextBoxKey(TextToShortCut(text))) << text;
}

// A client that records what its link tells it.
class RecordingLink : public TActionLink {
public:
  std::vector<std::string> log;
  void SetCaption(const std::string& v) override { log.push_back("caption " + v); }
  void SetEnabled(bool v) override { log.push_back(v ? "enabled" : "disabled"); }
  void SetChecked(bool v) override { log.push_back(v ? "checked" : "unchecked"); }
  void SetShortCut(TShortCut v) override { log.push_back("shortcut " + ShortCutToText(v)); }
};

class ActionListTest : public testing::Test {
protected:
  TComponent owner{nullptr};
  // The list is a raw pointer so that a test can delete it on its own, as the last test does.
  TActionList* list = new TActionList(&owner);
  // Each action is named and attached to the fixture's list, so list handlers and lookups can see
  // it.
  TAction* Make(const std::string& name) {
    auto* a = new TAction(&owner);
    a->SetName(name);
    a->SetActionList(list);
    return a;
  }
};

TEST_F(ActionListTest, LinksHearEveryChangeAndForgetAFreedAction) {
  TAction* a = Make("actSave");
  RecordingLink link;
  link.SetAction(a);
  a->SetCaption("&Save");
  a->SetCaption("&Save");  // no change, no news
  a->SetShortCut(ShortCut('S', ssCtrl));
  a->SetEnabled(false);
  // Three notifications arrive for four setter calls, in the order the setters were called.
  EXPECT_EQ(link.log, (std::vector<std::string>{"caption &Save", "shortcut Ctrl+S", "disabled"}));
  // Deleting the action must clear the link's pointer and remove the action from the list.
  delete a;
  EXPECT_EQ(link.Action(), nullptr);
  EXPECT_EQ(list->ActionCount(), 0);
}

TEST_F(ActionListTest, ExecuteAndUpdateGoThroughTheListFirst) {
  TAction* a = Make("actCopy");
  std::vector<std::string> log;
  a->OnExecute = [&](TObject*) { log.push_back("action"); };
  list->OnExecute = [&](TBasicAction* act, bool& handled) {
    log.push_back("list " + act->Name());
    // First Execute: log holds one entry, so handled is false and the action's own handler runs,
    // leaving two entries. Second Execute: the size reaches 3, so handled is true and the action
    // handler is skipped.
    handled = log.size() > 2;
  };
  EXPECT_TRUE(a->Execute());
  EXPECT_TRUE(a->Execute());  // the list handles this one itself
  EXPECT_EQ(log, (std::vector<std::string>{"list actCopy", "action", "list actCopy"}));

  // No update handler: enabled exactly when something executes it.
  list->OnExecute = nullptr;
  a->OnExecute = nullptr;
  // With neither handler set, the update leaves the action disabled.
  list->UpdateActions();
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(a->Execute()) << "a disabled action does not run";
  a->OnExecute = [&](TObject*) { log.push_back("again"); };
  // Once the action has an execute handler again, the update enables it.
  list->UpdateActions();
  EXPECT_TRUE(a->Enabled());

  // A suspended list must not report a shortcut as handled.
  list->State = TActionListState::asSuspended;
  EXPECT_FALSE(list->IsShortCut(a->ShortCut()));
}

TEST_F(ActionListTest, ShortcutRunsTheFirstEnabledActionWithIt) {
  TAction* first = Make("actA");
  TAction* second = Make("actB");
  int a = 0, b = 0;
  first->OnExecute = [&](TObject*) { ++a; };
  // The update turns first off before it can run, so the shortcut moves on to second: a stays 0
  // and b becomes 1.
  first->OnUpdate = [&](TObject*) { first->SetEnabled(false); };
  second->OnExecute = [&](TObject*) { ++b; };
  for (TAction* x : {first, second}) x->SetShortCut(ShortCut('F', ssCtrl));
  EXPECT_TRUE(list->IsShortCut(ShortCut('F', ssCtrl)));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // A shortcut that no action carries, and scNone, are not handled.
  EXPECT_FALSE(list->IsShortCut(ShortCut('G', ssCtrl)));
  EXPECT_FALSE(list->IsShortCut(scNone));
}

TEST_F(ActionListTest, GroupedActionsCheckOneAtATimeAndAutoCheckToggles) {
  TAction* left = Make("actLeft");
  TAction* right = Make("actRight");
  TAction* other = Make("actOther");
  // other keeps its default group.
  for (TAction* x : {left, right}) x->GroupIndex = 1;
  other->SetChecked(true);
  left->SetChecked(true);
  // Checking right unchecks left, its partner in group 1, but does not touch other.
  right->SetChecked(true);
  EXPECT_FALSE(left->Checked());
  EXPECT_TRUE(right->Checked());
  EXPECT_TRUE(other->Checked()) << "another group is left alone";

  // AutoCheck flips Checked on each Execute, so the checked action becomes unchecked; the empty
  // handler gives Execute something to run.
  other->AutoCheck = true;
  other->OnExecute = [](TObject*) {};
  other->Execute();
  EXPECT_FALSE(other->Checked());
}

TEST_F(ActionListTest, FreeingTheListLeavesTheActionsWithoutOne) {
  TAction* a = Make("actX");
  delete list;
  EXPECT_EQ(a->ActionList(), nullptr);
  EXPECT_EQ(a->Index(), -1);
  for (TActionList* l : TActionList::AllLists()) EXPECT_NE(l, list);
}

}  // namespace
