// The bar models without windows: the manager's options, categories and item bookkeeping, items and
// their links, recent items, bars and groups. A fake view stands in for a bar window.
#include <gtest/gtest.h>

#include <memory>

#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"
#include "classlib/ActnList.h"
#include "classlib/Exception.h"
#include "classlib/MsgBox.h"

namespace {

// A bar window without a window: counts what the models ask of it.
class FakeView : public TgxBarControlView {
public:
  // Keeps a reference to the links, so the links must outlive the view; the manager is reached
  // through them, not stored.
  FakeView(TgxBarItemLinks& links, TgxBarViewKind kind) : links_(links), kind_(kind) {}
  TgxBarViewKind ViewKind() const override { return kind_; }
  TgxBarItemLinks* ViewLinks() const override { return &links_; }
  TgxCustomBarManager* ViewManager() const override { return links_.BarManager(); }
  // Each override that the models call for layout, repaint or closing only bumps a public counter,
  // so a test can read how often it was asked.
  void Relayout() override { ++Relayouts; }
  void PostRelayout() override { ++PostedRelayouts; }
  void RepaintControl(TgxBarItemControl*) override { ++Repaints; }
  bool ViewDestroying() const override { return false; }
  bool ViewShowing() const override { return true; }
  bool IsDocked() const override { return Docked; }
  TgxBarItemControl* SelectedControl() const override { return selected_; }
  void SetSelectedControl(TgxBarItemControl* c) override { selected_ = c; }
  // Clears the selection only when the destroyed control is the selected one, as the link tests
  // expect after an item is hidden or freed.
  void ControlDestroyed(TgxBarItemControl* c) override {
    if (selected_ == c) selected_ = nullptr;
    ++ControlsDestroyed;
  }
  void CloseChain() override { ++Closes; }
  bool AcceptsClick(TgxBarItemControl*) const override { return true; }
  TgxBarControlView* ParentView() const override { return Parent; }
  // Public counters start at zero for every view, so a test compares against a value read earlier,
  // as ControlsLiveExactlyWhileTheirLinkIsShownInAWindow does with ControlsDestroyed.
  int Relayouts = 0, PostedRelayouts = 0, Repaints = 0, ControlsDestroyed = 0, Closes = 0;
  bool Docked = true;
  // Null means a top-level view; RecentCountFromUseCounts sets it to hang a sub-menu view under a
  // toolbar view.
  TgxBarControlView* Parent = nullptr;

private:
  TgxBarItemLinks& links_;
  TgxBarViewKind kind_;
  TgxBarItemControl* selected_ = nullptr;
};

// Each test gets a fresh form that owns its manager and every item made through Button, so
// TearDown frees them all at once by resetting the form.
class BarModel : public testing::Test {
protected:
  // The form is made before the manager because the manager is given the form as its owner and is
  // looked up through it.
  void SetUp() override {
    form = std::make_unique<TComponent>(nullptr);
    manager = new TgxCustomBarManager(form.get());
    // Windowless here; the window tests of the same executable get their factory back afterwards.
    savedFactory = BarViewFactory();
    BarViewFactory() = {};
  }
  // The form goes first, so the manager, bars and items are freed while the empty factory and any
  // test handler are still in place; the factory is restored only afterwards.
  void TearDown() override {
    form.reset();
    BarViewFactory() = savedFactory;
    // Clearing the handler keeps a later test from calling a lambda that captured a local of a
    // finished test, as the click test's handler does.
    SetBarExceptionHandler(nullptr);
  }
  TgxBarViewFactory savedFactory;
  // The button is owned by the form, so it registers with the form's manager; category 0 is the
  // Default category every new manager has.
  TgxBarButton* Button(const std::string& caption, int category = 0) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->SetCategory(category);
    return b;
  }
  // Collects the captions of the links the list currently shows, in their shown order, so a test
  // can compare them as one vector.
  std::vector<std::string> Shown(TgxBarItemLinks& links) {
    std::vector<std::string> out;
    for (auto* l : links.ShownLinks()) out.push_back(l->Caption());
    return out;
  }
  // The manager pointer is not owned by the fixture: the form frees it, and a test that deletes it
  // sets it to null or replaces it.
  std::unique_ptr<TComponent> form;
  TgxCustomBarManager* manager = nullptr;
};

// ---- Manager ----

TEST_F(BarModel, ASecondManagerOnTheSameFormIsRefusedAndLeavesNoTrace) {
  // SetUp already put one manager on the form, so this construction is the second and must throw.
  int before = BarManagerCount();
  try {
    new TgxCustomBarManager(form.get());
    FAIL() << "a second manager was accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "A Form should contain only a single TgxBarManager");
  }
  // After the refused construction the global count, the form's component count and the form's
  // manager are all as before: the failed object left nothing registered.
  EXPECT_EQ(BarManagerCount(), before);
  EXPECT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(TgxCustomBarManager::ManagerOfForm(form.get()), manager);
}

// Deleting the manager directly, not through the form, must still take it out of the global list
// and out of the form lookup.
TEST_F(BarModel, AFreedManagerLeavesTheListAndItsFormMayGetANewOne) {
  int before = BarManagerCount();
  delete manager;
  EXPECT_EQ(BarManagerCount(), before - 1);
  EXPECT_EQ(TgxCustomBarManager::ManagerOfForm(form.get()), nullptr);
  // The replacement is owned by the form again, so TearDown frees it like the first.
  manager = new TgxCustomBarManager(form.get());
  EXPECT_EQ(BarManagerCount(), before);
}

TEST_F(BarModel, OptionsAndMetrics) {
  // 150 is clamped to 100, and 100 percent gives a threshold of 0; 99 gives 100 and 95 gives 20.
  manager->SetMostRecentItemsPercents(150);
  EXPECT_EQ(manager->MostRecentItemsPercents(), 100);
  EXPECT_EQ(manager->RecentThreshold(), 0);
  manager->SetMostRecentItemsPercents(99);
  EXPECT_EQ(manager->RecentThreshold(), 100);
  manager->SetMostRecentItemsPercents(95);
  EXPECT_EQ(manager->RecentThreshold(), 20);
  // An arrow width of 1 comes back as 9; with width 10 and large icons the metrics report an arrow
  // of 21 and glyphs of 32, and the flat style then reports 20.
  manager->SetButtonArrowWidth(1);
  EXPECT_EQ(manager->ButtonArrowWidth(), 9);
  manager->SetButtonArrowWidth(10);
  manager->SetLargeIcons(true);
  EXPECT_EQ(manager->SizeMetricsOf().ArrowWidth, 21);
  EXPECT_EQ(manager->SizeMetricsOf().GlyphSize, 32);
  manager->SetStyle(TgxBarManagerStyle::bmsFlat);
  EXPECT_EQ(manager->SizeMetricsOf().ArrowWidth, 20);
  EXPECT_EQ(manager->StyleMetricsOf().MetricC, 8);
  // A negative docking wait is not kept: it reads back as 21.
  manager->SetWaitForDockingTime(-5);
  EXPECT_EQ(manager->WaitForDockingTime(), 21);
}

// ---- Categories ----

TEST_F(BarModel, ANewManagerHasTheDefaultCategoryAndDeletingItBringsItBack) {
  // Deleting the only category also frees the item that was in it, and the list is refilled with a
  // new "Default" so a manager never has no category.
  ASSERT_EQ(manager->Categories().Count(), 1);
  EXPECT_EQ(manager->Categories()[0], "Default");
  Button("a", 0);
  manager->Categories().Delete(0);
  EXPECT_EQ(manager->ItemCount(), 0);
  ASSERT_EQ(manager->Categories().Count(), 1);
  EXPECT_EQ(manager->Categories()[0], "Default");
}

// Trace: Default, File, Edit with a in 0, b in 1, c in 2; each later list change must move the
// item indexes along with the names.
TEST_F(BarModel, CategoryChangesKeepItemIndexesRight) {
  auto& cats = manager->Categories();
  cats.Add("File");
  cats.Add("Edit");  // Default, File, Edit
  auto* a = Button("a", 0);
  auto* b = Button("b", 1);
  auto* c = Button("c", 2);
  // Deleting File frees b with it, and c moves from 2 to 1.
  cats.Delete(1);  // File goes with b; Edit's items move down
  EXPECT_EQ(manager->ItemCount(), 2);
  EXPECT_EQ(c->Category(), 1);
  (void)b;
  // New, Default, Edit: a goes from 0 to 1 and c from 1 to 2.
  cats.Insert(0, "New");  // every item moves one up
  EXPECT_EQ(a->Category(), 1);
  EXPECT_EQ(c->Category(), 2);
  // New, Edit, Default: a follows Default to 2, c follows Edit to 1.
  cats.Exchange(1, 2);
  EXPECT_EQ(a->Category(), 2);
  EXPECT_EQ(c->Category(), 1);
  EXPECT_EQ(cats[1], "Edit");
  // Default, New, Edit: a follows Default to 0, c stays with Edit at 2.
  cats.Move(2, 0);  // Default to the front
  EXPECT_EQ(cats[0], "Default");
  EXPECT_EQ(a->Category(), 0);
  EXPECT_EQ(c->Category(), 2);
}

// Indexes outside the list read as never visible and not visible, and setting one is ignored
// rather than raising.
TEST_F(BarModel, CategoryIndexesOutOfRange) {
  EXPECT_EQ(manager->CategoryItemsVisible(-1), ivNever);
  EXPECT_EQ(manager->CategoryItemsVisible(5), ivNever);
  EXPECT_EQ(manager->CategoryItemsVisible(0), ivAlways);
  EXPECT_FALSE(manager->CategoryVisible(3));
  EXPECT_TRUE(manager->CategoryVisible(0));
  manager->SetCategoryVisible(7, false);  // ignored
  manager->Categories().Add("Two");
  manager->SetCategoryVisible(0, false);
  // With category 0 hidden, the first visible category is real index 1 and there is no second, so
  // index 1 gives -1.
  EXPECT_EQ(manager->VisibleCategoryIndex(0), 1);
  EXPECT_EQ(manager->VisibleCategoryIndex(1), -1);
  // In design mode every category counts, hidden or not.
  manager->SetDesignMode(true);
  EXPECT_EQ(manager->VisibleCategoryIndex(0), 0);
  EXPECT_EQ(manager->VisibleCategoryIndex(1), 1);
  EXPECT_EQ(manager->VisibleCategoryIndex(2), -1);
  manager->SetDesignMode(false);
}

// Six added to Default make seven categories, 0 to 6, so 10 and -1 are refused while the item is
// not loading.
TEST_F(BarModel, ItemCategoryIsCheckedOutsideLoading) {
  for (int i = 0; i < 6; ++i) manager->Categories().Add("c" + std::to_string(i));
  auto* b = Button("b", 3);
  b->SetCategory(10);
  EXPECT_EQ(b->Category(), 3);
  b->SetCategory(-1);
  EXPECT_EQ(b->Category(), 3);
  // Between BeginLoading and EndLoading the category is stored unchecked, so even -1 is kept.
  b->BeginLoading();
  b->SetCategory(-1);
  b->EndLoading();
  EXPECT_EQ(b->Category(), -1);
}

// With AutoHideEmptyBars, a bar whose items all become hidden is hidden and marked AutoHidden,
// while a bar that never had items keeps its visibility.
TEST_F(BarModel, AutoHideEmptyBarsFollowsCategoryVisibility) {
  manager->Categories().Add("Hidden");
  manager->SetAutoHideEmptyBars(true);
  auto* a = Button("a", 1);
  TgxBar* bar = manager->Bars().Add();
  bar->ItemLinks().AddItem(a);
  bar->SetVisible(true);
  TgxBar* empty = manager->Bars().Add();
  empty->SetVisible(true);
  // Hiding category 1 hides a, its only member, which empties and hides the first bar.
  manager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_FALSE(bar->Visible());
  EXPECT_TRUE(bar->AutoHidden);
  EXPECT_TRUE(empty->Visible());
  EXPECT_EQ(a->Visible(), ivNever);
  manager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_TRUE(bar->Visible());
  EXPECT_FALSE(bar->AutoHidden);
  EXPECT_TRUE(empty->Visible());
  // After both changes no update lock is left held.
  EXPECT_FALSE(manager->UpdateLock());
}

// ---- Items ----

TEST_F(BarModel, ItemsRegisterWithTheManagerOfTheirForm) {
  // The item finds the manager through its owner form, without being given it.
  auto* a = Button("&Open");
  a->SetName("btnOpen");
  EXPECT_EQ(a->BarManager(), manager);
  // Lookup by name ignores case: "BTNOPEN" finds "btnOpen".
  EXPECT_EQ(manager->ItemByName("BTNOPEN"), a);
  EXPECT_EQ(manager->ItemCount(), 1);
  delete a;
  EXPECT_EQ(manager->ItemCount(), 0);
}

// A hint that follows the caption drops the ampersand and a trailing ellipsis, and keeps any text
// after the bar when the caption changes.
TEST_F(BarModel, TheHintFollowsTheCaption) {
  auto* a = Button("");
  a->SetCaption("&Save...");
  // "&Save..." gives "Save".
  EXPECT_EQ(a->Hint(), "Save");
  a->SetHint("Save|Saves the sheet");
  a->SetCaption("Save &As...");
  // The part before the bar follows the new caption; the long hint after it stays.
  EXPECT_EQ(a->Hint(), "Save As|Saves the sheet");
  a->SetHint("Something else");
  a->SetCaption("Other");
  EXPECT_EQ(a->Hint(), "Something else");
}

// A plain button cannot be put down and cannot join a group; checked buttons sharing a group index
// act as radio buttons.
TEST_F(BarModel, CheckedButtonsAndTheirGroups) {
  auto* plain = Button("plain");
  // SetDown on a plain button is ignored.
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());
  std::vector<TgxBarButton*> g;
  for (int i = 0; i < 3; ++i) {
    g.push_back(Button("g" + std::to_string(i)));
    g[i]->SetButtonStyle(TgxBarButtonStyle::bsChecked);
    g[i]->SetGroupIndex(1);
  }
  g[0]->Click();
  EXPECT_TRUE(g[0]->Down());
  // Clicking the only down button of a group would leave none down, which is refused without
  // AllowAllUp.
  g[0]->Click();  // the last button of a group without AllowAllUp stays down
  EXPECT_TRUE(g[0]->Down());
  g[2]->Click();
  EXPECT_FALSE(g[0]->Down());
  EXPECT_TRUE(g[2]->Down());
  // AllowAllUp set on one member is shared by the group, so g0 reports it too and g2 may now come
  // up.
  g[1]->SetAllowAllUp(true);
  EXPECT_TRUE(g[0]->AllowAllUp());
  g[2]->Click();
  EXPECT_FALSE(g[2]->Down());
  // A plain button's group index stays 0, whatever it is given.
  plain->SetGroupIndex(4);
  EXPECT_EQ(plain->GroupIndex(), 0);
}

// A new ButtonStyle always brings the button up, also when it was the only down button of a group
// that does not allow all up; a plain button must never be left down.
TEST_F(BarModel, ChangingTheStyleOfTheLastDownButtonOfAGroupBringsItUp) {
  // Each pass makes and frees its own pair, so group 2 starts empty for the next style.
  for (auto style : {TgxBarButtonStyle::bsDefault, TgxBarButtonStyle::bsDropDown}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* a = Button("a");
    auto* b = Button("b");
    for (auto* x : {a, b}) {
      x->SetButtonStyle(TgxBarButtonStyle::bsChecked);
      x->SetGroupIndex(2);
    }
    a->SetDown(true);
    ASSERT_TRUE(a->Down());
    a->SetButtonStyle(style);
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->GroupIndex(), 0);
    // a has left group 2, so b is its only member; b can go down, and cannot come up again because
    // the group does not allow all up.
    b->SetDown(true);  // the rest of the group goes on as before
    EXPECT_TRUE(b->Down());
    b->SetDown(false);
    EXPECT_TRUE(b->Down());
    delete a;
    delete b;
  }
}

// The manager's OnClickItem runs before the item's OnClick, and an exception from a handler goes
// to the bar exception handler instead of out of Click.
TEST_F(BarModel, ClickRunsTheManagerEventThenTheHandlerAndSurvivesAnException) {
  auto* a = Button("a");
  std::vector<std::string> log;
  manager->OnClickItem = [&](TgxCustomBarManager*, TgxBarItem* item) { log.push_back("manager " + item->Caption()); };
  a->OnClick = [&](TObject*) {
    log.push_back("click");
    throw Exception("boom");
  };
  int handled = 0;
  // The handler counts calls; TearDown clears it again because it captures this test's local.
  SetBarExceptionHandler([&] { ++handled; });
  a->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"manager a", "click"}));
  EXPECT_EQ(handled, 1);
  // A disabled item's Click runs neither the manager event nor the handler, so the log stays at
  // two entries.
  a->SetEnabled(false);
  a->Click();
  EXPECT_EQ(log.size(), 2u);
}

// A linked action pushes its caption, shortcut, enabled, visible and checked values into the item,
// and the item's click executes the action.
TEST_F(BarModel, ItemsFollowTheirAction) {
  auto* action = new TAction(form.get());
  action->SetCaption("&Copy");
  action->SetShortCut(0x4000 | 'C');
  int executed = 0;
  action->OnExecute = [&](TObject*) { ++executed; };
  auto* a = Button("");
  a->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  a->SetAction(action);
  EXPECT_EQ(a->Caption(), "&Copy");
  EXPECT_EQ(a->ShortCut(), 0x4000 | 'C');
  action->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  action->SetEnabled(true);
  action->SetVisible(false);
  EXPECT_EQ(a->Visible(), ivNever);
  action->SetChecked(true);
  EXPECT_TRUE(a->Down());
  a->ClickItem();
  EXPECT_EQ(executed, 1);
  // Freeing the action clears the item's link to it.
  delete action;
  EXPECT_EQ(a->Action(), nullptr);
}

// A value the item was given on its own no longer follows the action; the others still do, and a
// hint that follows the caption (the action has none) takes the action's first hint.
TEST_F(BarModel, ItemsKeepTheValuesTheyWereGivenOverTheirAction) {
  // The action is a local and not owned by the form; it goes out of scope at the end of the body,
  // before TearDown frees the items.
  TAction action(nullptr);
  action.SetCaption("&Copy");
  action.SetImageIndex(2);
  auto* a = Button("");
  a->SetAction(&action);
  // With no hint of its own, the item's hint follows the action's caption "&Copy" as "Copy".
  ASSERT_EQ(a->Hint(), "Copy");
  // Each value set here on the item becomes its own, so the action's later changes of the same
  // values must not reach it.
  a->SetCaption("Copy &all");
  a->SetImageIndex(7);
  a->SetShortCut(scCtrl | 'K');
  a->SetVisible(ivInCustomizing);
  action.SetCaption("&Duplicate");
  action.SetImageIndex(3);
  action.SetShortCut(scCtrl | 'D');
  action.SetVisible(false);
  EXPECT_EQ(a->Caption(), "Copy &all");
  EXPECT_EQ(a->ImageIndex(), 7);
  EXPECT_EQ(a->ShortCut(), scCtrl | 'K');
  EXPECT_EQ(a->Visible(), ivInCustomizing);

  // b gets no values of its own before SetAction, so every value comes from the action, including
  // the caption "&Duplicate".
  auto* b = Button("");
  b->SetAction(&action);  // takes the action's values whole
  // b's hint was following the caption; the action's first hint replaces that.
  action.SetHint("Copies the selection");
  EXPECT_EQ(b->Caption(), "&Duplicate");
  EXPECT_EQ(b->Hint(), "Copies the selection");
  // Once b has a hint of its own, the action's hint no longer reaches it, yet the caption still
  // follows the action.
  b->SetHint("Mine");
  action.SetHint("Copies");
  action.SetCaption("Co&py");
  EXPECT_EQ(b->Hint(), "Mine");
  EXPECT_EQ(b->Caption(), "Co&py");
}

// Eleven entries with one separator give ten links; the separator gets no link and makes the next
// link begin a group.
TEST_F(BarModel, ListItemNumbersItsEntries) {
  auto* list = new TgxBarListItem(form.get());
  list->Items = {"a", "-", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  TgxBarSubItem* menu = new TgxBarSubItem(form.get());
  // n counts the links made: ten, one for each entry other than the separator.
  int n = list->AddListedItemLinks(menu->ItemLinks(), 0, nullptr, true);
  ASSERT_EQ(n, 10);
  auto& links = menu->ItemLinks();
  EXPECT_EQ(links.Items(0)->Caption(), "&1 a");
  EXPECT_EQ(links.Items(1)->Caption(), "&2 b");
  EXPECT_TRUE(links.Items(1)->OwnBeginGroup());
  EXPECT_FALSE(links.Items(2)->OwnBeginGroup());
  // Entries after the ninth are numbered with letters: the tenth gets "&A".
  EXPECT_EQ(links.Items(9)->Caption(), "&A j");
  // ItemIndex counts separators and DataIndex does not: entry 3 ("c") is data index 2 because "-"
  // at 1 is skipped.
  list->SetItemIndex(3);
  EXPECT_EQ(list->DataIndex(), 2);
  list->SetDataIndex(0);
  EXPECT_EQ(list->ItemIndex(), 0);
  list->SetDataIndex(50);
  EXPECT_EQ(list->ItemIndex(), -1);
  int clicked = 0;
  list->OnClick = [&](TObject*) { ++clicked; };
  // Link 2 is data entry 2 ("c"), so its click sets ItemIndex 3 and fires the list's OnClick once.
  links.Items(2)->Item()->Click();
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(clicked, 1);
  // Deleting from index 0 removes all ten listed links.
  list->DeleteListedItemLinks(links, 0);
  EXPECT_EQ(links.Count(), 0);
}

// ---- Links ----

TEST_F(BarModel, LinksAreAvailableVisibleAndShown) {
  // A link is shown only when its item is visible and the link itself is visible; only in the
  // second case does its BeginGroup pass to the next shown link.
  auto* a = Button("a");
  auto* b = Button("b");
  auto* c = Button("c");
  TgxBar* bar = manager->Bars().Add();
  auto& links = bar->ItemLinks();
  links.AddItem(a);
  links.AddItem(b)->SetBeginGroup(true);
  links.AddItem(c);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"a", "b", "c"}));
  // Hiding the item makes the link unavailable, and b's separator does not pass on.
  b->SetVisible(ivNever);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(links.Items(2)->BeginGroup());  // an unavailable link passes nothing on
  // Hiding only the link, with the item visible, moves b's separator to c until the link shows
  // again.
  b->SetVisible(ivAlways);
  // b's separator passes to c while b's link is hidden.
  links.Items(1)->SetVisible(false);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(links.Items(2)->BeginGroup());
  links.Items(1)->SetVisible(true);
  EXPECT_FALSE(links.Items(2)->BeginGroup());
  // Hiding a leaves b first, and the first shown link never begins a group.
  links.Items(0)->SetVisible(false);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(links.Items(1)->BeginGroup());  // first shown never begins a group
  // ivInCustomizing shows b only while the manager is in customizing mode.
  b->SetVisible(ivInCustomizing);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"c"}));
  manager->SetCustomizingMode(true);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"b", "c"}));
  manager->SetCustomizingMode(false);
  // Move(2, 0) puts c at the front of the links.
  links.Move(2, 0);
  EXPECT_EQ(links.Items(0)->Caption(), "c");
}

// Values the user sets on a link override the item's and are marked in UserDefine; SetUserDefine
// replaces the whole mark set.
TEST_F(BarModel, UserOverridesAndEffectiveValues) {
  auto* a = Button("Print");
  TgxBar* bar = manager->Bars().Add();
  TgxBarItemLink* link = bar->ItemLinks().AddItem(a);
  link->SetUserCaption("P&rint now");
  EXPECT_EQ(link->Caption(), "P&rint now");
  a->SetCaption("Print it");
  EXPECT_EQ(link->Caption(), "P&rint now");
  // A user width of 5 reads back as 20.
  link->SetUserWidth(5);
  EXPECT_EQ(link->Width(), 20);
  // Only udWidth stays marked, so the user caption is dropped and the link shows the item's
  // caption again.
  link->SetUserDefine(udWidth);
  EXPECT_EQ(link->Caption(), "Print it");
  EXPECT_EQ(link->UserCaption(), "");
  a->SetPaintStyle(TgxBarPaintStyle::psCaption);
  EXPECT_EQ(link->PaintStyle(), TgxBarPaintStyle::psCaption);
  // A user value equal to the effective one sets no mark.
  link->SetUserPaintStyle(TgxBarPaintStyle::psCaption);  // equal to the effective: no override
  EXPECT_FALSE(link->UserDefine() & udPaintStyle);
}

// Adding a sub-item into itself, directly or through a sub-item it already holds, throws, and the
// failed add leaves both link lists as before.
TEST_F(BarModel, SubItemsCannotContainThemselves) {
  auto* file = new TgxBarSubItem(form.get());
  auto* recent = new TgxBarSubItem(form.get());
  file->ItemLinks().AddItem(recent);
  EXPECT_THROW(file->ItemLinks().AddItem(file), Exception);
  try {
    recent->ItemLinks().AddItem(file);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "You cannot create recursive subitems");
  }
  EXPECT_EQ(recent->ItemLinks().Count(), 0);
  EXPECT_EQ(file->ItemLinks().Count(), 1);
}

// '&A' matches A with no shift, Alt or Shift, but not Ctrl; "&&" is a literal ampersand, so that
// caption matches no letter.
TEST_F(BarModel, AcceleratorsMatchTheirKey) {
  auto* a = Button("&Apple");
  auto* amp = Button("Fish && Chips");
  TgxBar* bar = manager->Bars().Add();
  TgxBarItemLink* la = bar->ItemLinks().AddItem(a);
  TgxBarItemLink* lamp = bar->ItemLinks().AddItem(amp);
  EXPECT_TRUE(la->AcceleratorMatch('A', 0));
  EXPECT_TRUE(la->AcceleratorMatch('A', ssAlt));
  EXPECT_TRUE(la->AcceleratorMatch('A', ssShift));
  EXPECT_FALSE(la->AcceleratorMatch('A', ssCtrl));
  EXPECT_FALSE(la->AcceleratorMatch('B', 0));
  for (unsigned short k = 'A'; k <= 'Z'; ++k) EXPECT_FALSE(lamp->AcceleratorMatch(k, 0));
}

// An edit's letter reaches it only where its caption shows.
TEST_F(BarModel, AnEditsAcceleratorWorksWhereItsCaptionShows) {
  // Cases: enabled without caption, only the menu link answers; enabled with caption, both;
  // disabled, neither.
  auto* edit = new TgxBarEdit(form.get());
  edit->SetCaption("&Find");
  TgxBar* bar = manager->Bars().Add();
  auto* sub = new TgxBarSubItem(form.get());
  TgxBarItemLink* onBar = bar->ItemLinks().AddItem(edit);
  TgxBarItemLink* inMenu = sub->ItemLinks().AddItem(edit);
  struct Case {
    bool Enabled, ShowCaption, OnBar, InMenu;
  } cases[] = {{true, false, false, true}, {true, true, true, true}, {false, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Enabled << c.ShowCaption);
    edit->SetEnabled(c.Enabled);
    edit->SetShowCaption(c.ShowCaption);
    EXPECT_EQ(edit->AcceleratorEnabled(onBar), c.OnBar);
    EXPECT_EQ(edit->AcceleratorEnabled(inMenu), c.InMenu);
  }
}

// An item's values handed to an action; a visibility only while customizing leaves the action's.
TEST_F(BarModel, AnItemAssignsItsValuesToAnAction) {
  // AssignTo copies caption, down state, enabled, help context, hint, image, shortcut and
  // visibility, and makes the action's OnExecute click the item.
  auto* b = Button("&Save");
  b->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  b->SetDown(true);
  b->SetEnabled(false);
  b->HelpContext = 42;
  b->SetHint("Save the sheet|Writes the file");
  b->SetImageIndex(3);
  b->SetShortCut(scCtrl | 'S');
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  TAction action(nullptr);
  // ivNever turns into an invisible action.
  b->SetVisible(ivNever);
  b->AssignTo(action);
  EXPECT_EQ(action.Caption(), "&Save");
  EXPECT_TRUE(action.Checked());
  EXPECT_FALSE(action.Enabled());
  EXPECT_EQ(action.HelpContext, 42);
  EXPECT_EQ(action.Hint(), "Save the sheet|Writes the file");
  EXPECT_EQ(action.ImageIndex(), 3);
  EXPECT_EQ(action.ShortCut(), scCtrl | 'S');
  EXPECT_FALSE(action.Visible());
  ASSERT_TRUE(action.OnExecute);
  action.OnExecute(&action);
  EXPECT_EQ(clicks, 1);
  // ivInCustomizing has no action counterpart, so the action's visibility stays false from the
  // first assignment.
  b->SetVisible(ivInCustomizing);
  b->AssignTo(action);
  EXPECT_FALSE(action.Visible()) << "unchanged";
  b->SetVisible(ivAlways);
  b->AssignTo(action);
  EXPECT_TRUE(action.Visible());
}

// FindShortCut searches through sub-items, clicks the matching item and returns true; a disabled
// sub-item stops the search below it.
TEST_F(BarModel, ShortcutsReachClickableItemsThroughSubMenus) {
  auto* save = Button("Save");
  save->SetShortCut(0x4000 | 'S');
  int saved = 0;
  save->OnClick = [&](TObject*) { ++saved; };
  auto* file = new TgxBarSubItem(form.get());
  file->ItemLinks().AddItem(save);
  TgxBar* bar = manager->Bars().Add();
  bar->ItemLinks().AddItem(file);
  EXPECT_TRUE(bar->FindShortCut(0x4000 | 'S'));
  EXPECT_EQ(saved, 1);
  EXPECT_FALSE(bar->FindShortCut(0x4000 | 'X'));
  file->SetEnabled(false);  // a disabled item hides what lies below it
  EXPECT_FALSE(bar->FindShortCut(0x4000 | 'S'));
}

// Attaching a view makes controls for shown links; hiding an item frees its control and the
// selection through ControlDestroyed, and showing it makes a new one.
TEST_F(BarModel, ControlsLiveExactlyWhileTheirLinkIsShownInAWindow) {
  auto* a = Button("a");
  auto* b = Button("b");
  TgxBar* bar = manager->Bars().Add();
  auto& links = bar->ItemLinks();
  links.AddItem(a);
  TgxBarItemLink* lb = links.AddItem(b);
  FakeView view(links, TgxBarViewKind::Toolbar);
  links.SetBarControl(&view);
  EXPECT_NE(links.Items(0)->Control(), nullptr);
  ASSERT_NE(lb->Control(), nullptr);
  view.SetSelectedControl(lb->Control());
  b->SetVisible(ivNever);
  EXPECT_EQ(lb->Control(), nullptr);
  EXPECT_EQ(view.SelectedControl(), nullptr);
  b->SetVisible(ivAlways);
  EXPECT_NE(lb->Control(), nullptr);
  // An item freed while its link is on screen takes the link (and its control) along first.
  view.SetSelectedControl(lb->Control());
  int destroyedBefore = view.ControlsDestroyed;
  // Freeing b takes its link and control down first, so only a's link is left and the view reports
  // one more destroyed control.
  delete b;
  EXPECT_EQ(links.Count(), 1);
  EXPECT_EQ(view.SelectedControl(), nullptr);
  EXPECT_EQ(view.ControlsDestroyed, destroyedBefore + 1);
  for (auto* l : links.ShownLinks()) EXPECT_EQ(l->Item(), a);
  // The view is a local that ends with the test body while the bar lives until TearDown, so the
  // links are detached first; detaching drops every control.
  links.SetBarControl(nullptr);
  EXPECT_EQ(links.Items(0)->Control(), nullptr);
}

// Each of the six item kinds added to a toolbar view with a shown link gets a control.
TEST_F(BarModel, EveryItemKindGetsAControl) {
  TgxBar* bar = manager->Bars().Add();
  auto& links = bar->ItemLinks();
  FakeView view(links, TgxBarViewKind::Toolbar);
  links.SetBarControl(&view);
  std::vector<TgxBarItem*> items{new TgxBarButton(form.get()), new TgxBarSubItem(form.get()),
                                 new TCustomgxBarSubItem(form.get()), new TgxBarListItem(form.get()),
                                 new TgxBarContainerItem(form.get()), new TgxBarWindowItem(form.get())};
  for (auto* item : items) {
    TgxBarItemLink* l = links.AddItem(item);
    EXPECT_NE(l->Control(), nullptr) << item->ClassName();
  }
  links.SetBarControl(nullptr);
}

// A control click runs the item's click, adds one use to its link, closes the menu chain once and
// leaves no ClickItemLink set.
TEST_F(BarModel, ClickingAControlCountsAUseAndClosesMenus) {
  auto* a = Button("a");
  TgxBarSubItem* file = new TgxBarSubItem(form.get());
  TgxBarItemLink* link = file->ItemLinks().AddItem(a);
  FakeView menu(file->ItemLinks(), TgxBarViewKind::SubMenu);
  file->ItemLinks().SetBarControl(&menu);
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  int before = link->UseCount;
  link->Control()->Click(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(link->UseCount, before + 1);
  EXPECT_EQ(menu.Closes, 1);
  EXPECT_EQ(a->ClickItemLink, nullptr);
  // A checked button that keeps its menu open.
  a->SetButtonStyle(TgxBarButtonStyle::bsChecked);
  // A checked button with CloseSubMenuOnClick false leaves the menu open, so Closes stays 1.
  a->CloseSubMenuOnClick = false;
  link->Control()->Click(true);
  EXPECT_EQ(menu.Closes, 1);
  file->ItemLinks().SetBarControl(nullptr);
}

// ---- Recent items ----

TEST_F(BarModel, RecentCountFromUseCounts) {
  // The sub-menu view is hung under a toolbar view through Parent; RecentCount gives how many
  // links the short menu shows, or -1 for the full menu.
  auto* file = new TgxBarSubItem(form.get());
  auto& links = file->ItemLinks();
  FakeView bar(manager->Bars().Add()->ItemLinks(), TgxBarViewKind::Toolbar);
  FakeView menu(links, TgxBarViewKind::SubMenu);
  menu.Parent = &bar;
  links.SetBarControl(&menu);
  std::vector<TgxBarItemLink*> l;
  for (int i = 0; i < 4; ++i) l.push_back(links.AddItem(Button("b" + std::to_string(i))));
  for (auto* x : l) x->UseCount = 20;
  // Four equal counts leave nothing to hide.
  EXPECT_EQ(links.RecentCount(), -1);  // equal counts: the full menu
  l[0]->UseCount = 0;
  l[1]->UseCount = 0;
  l[2]->UseCount = 20;
  l[3]->UseCount = 40;
  // Recent order becomes b3, b2, b0, b1; with counts 40 and 20 ahead of two zeros, the first two
  // are the recent ones.
  links.MoveInRecentOrder(l[2], 0);
  links.MoveInRecentOrder(l[3], 0);
  EXPECT_EQ(links.RecentCount(), 2);
  // The limit shows only b2 and b3, in link order; -1 brings back all four.
  links.SetRecentLimit(links.RecentCount());
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"b2", "b3"}));
  links.SetRecentLimit(-1);
  EXPECT_EQ(links.ShownLinks().size(), 4u);
  // With the standard style recent items do not apply and RecentCount is -1.
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  EXPECT_EQ(links.RecentCount(), -1);
  links.SetBarControl(nullptr);
}

// Links hidden by the link's own Visible or by their item's ivNever do not count toward
// RecentCount.
TEST_F(BarModel, RecentCountIgnoresHiddenLinks) {
  auto* file = new TgxBarSubItem(form.get());
  auto& links = file->ItemLinks();
  std::vector<TgxBarItemLink*> l;
  for (int i = 0; i < 4; ++i) l.push_back(links.AddItem(Button("b" + std::to_string(i))));
  l[0]->UseCount = 50;
  l[1]->UseCount = 50;
  l[2]->UseCount = 0;
  l[3]->UseCount = 50;
  links.MoveInRecentOrder(l[3], 0);
  links.MoveInRecentOrder(l[1], 0);
  links.MoveInRecentOrder(l[0], 0);
  // Recent order: b0 b1 b3 b2. Hiding b2 leaves three equally used visible links: nothing to hide.
  l[2]->SetVisible(false);
  EXPECT_EQ(links.RecentCount(), -1);
  l[2]->Item()->SetVisible(ivNever);
  l[2]->SetVisible(true);
  // b2 is hidden now through its item instead of its link, with the same result.
  EXPECT_EQ(links.RecentCount(), -1);
}

// A new link goes to the front of the recent order, so the later b is ahead of a.
TEST_F(BarModel, MarkingUsedMovesToTheFrontAndMostRecentlyUsedFalseToTheBack) {
  TgxBar* bar = manager->Bars().Add();
  auto& links = bar->ItemLinks();
  auto* la = links.AddItem(Button("a"));
  auto* lb = links.AddItem(Button("b"));
  EXPECT_EQ(links.RecentOrder().front(), lb);
  // One MarkUsed(true) on the new link puts it in front and leaves UseCount at 21.
  la->MarkUsed(true);
  EXPECT_EQ(links.RecentOrder().front(), la);
  EXPECT_EQ(la->UseCount, 21);
  // SetMostRecentlyUsed(false) zeroes the count and sends the link to the back.
  la->SetMostRecentlyUsed(false);
  EXPECT_EQ(la->UseCount, 0);
  EXPECT_EQ(links.RecentOrder().back(), la);
}

// ---- Bars ----

TEST_F(BarModel, BarCaptionsAreUniqueAndNameTheBar) {
  // Bar captions are unique; a duplicate caption is refused and the bar keeps what it had.
  TgxBar* a = manager->Bars().Add();
  TgxBar* b = manager->Bars().Add();
  a->SetCaption("Toolbar");
  b->SetCaption("Toolbar");
  EXPECT_EQ(b->Caption(), "");
  b->SetCaption("Tools");
  // b already had "Tools", so the refused "Toolbar" leaves "Tools".
  b->SetCaption("Toolbar");
  EXPECT_EQ(b->Caption(), "Tools");
  // A bar without a name takes its first caption as its name.
  EXPECT_EQ(a->Name(), "Toolbar");
  TgxBar* c = manager->Bars().Add();
  c->SetName("Toolbar9");
  // "Toolbar" is taken as a name, so c keeps "Toolbar9".
  c->SetName("Toolbar");
  EXPECT_EQ(c->Name(), "Toolbar9");
  TgxBar* d = manager->Bars().Add();
  a->SetCaption("Main");
  d->SetCaption("Toolbar");
  // The caption "Toolbar" is free again after a became "Main", yet d's name comes out "Toolbar1".
  EXPECT_EQ(d->Name(), "Toolbar1");
  EXPECT_EQ(manager->BarByCaption("Tools"), b);
  EXPECT_EQ(manager->BarByName("Toolbar1"), d);
}

// The main menu bar is always multi-line and whole-row, there is only one, and a negative row
// becomes 0.
TEST_F(BarModel, MainMenuBarRules) {
  TgxBar* a = manager->Bars().Add();
  TgxBar* b = manager->Bars().Add();
  a->SetIsMainMenu(true);
  EXPECT_EQ(manager->MainMenuBar(), a);
  EXPECT_TRUE(a->MultiLine());
  EXPECT_TRUE(a->WholeRow());
  a->SetMultiLine(false);
  EXPECT_TRUE(a->MultiLine());
  // Making b the main menu takes the flag from a.
  b->SetIsMainMenu(true);
  EXPECT_FALSE(a->IsMainMenu());
  EXPECT_EQ(manager->MainMenuBar(), b);
  a->SetRow(-2);
  EXPECT_EQ(a->Row(), 0);
  // Deleting the main menu bar leaves the manager without one.
  manager->Bars().Delete(b->Index());
  EXPECT_EQ(manager->MainMenuBar(), nullptr);
}

// With a factory installed, showing a bar makes its window and its link controls, and hiding it
// hands the window to DestroyBarControl; each change fires OnBarVisibleChange.
TEST_F(BarModel, VisibilityMakesAndFreesTheBarWindow) {
  // The fakes are kept in this vector until the test ends; DestroyBarControl only counts and frees
  // nothing.
  std::vector<std::unique_ptr<FakeView>> views;
  int destroyed = 0;
  BarViewFactory().CreateBarControl = [&](TgxBarItemLinks* links) {
    views.push_back(std::make_unique<FakeView>(*links, TgxBarViewKind::Toolbar));
    return views.back().get();
  };
  BarViewFactory().DestroyBarControl = [&](TgxBarControlView*) { ++destroyed; };
  TgxBar* bar = manager->Bars().Add();
  bar->ItemLinks().AddItem(Button("a"));
  std::vector<TgxBar*> changed;
  manager->OnBarVisibleChange = [&](TgxCustomBarManager*, TgxBar* b) { changed.push_back(b); };
  bar->SetVisible(true);
  ASSERT_NE(bar->Control(), nullptr);
  EXPECT_NE(bar->ItemLinks().Items(0)->Control(), nullptr);
  bar->SetVisible(false);
  EXPECT_EQ(bar->Control(), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(changed.size(), 2u);
}

// Either the manager's or the bar's NotDocking refuses a side for the manager's own docks.
TEST_F(BarModel, DockingCheck) {
  TgxBar* bar = manager->Bars().Add();
  manager->NotDocking = DockingSet(dsLeft) | DockingSet(dsRight);
  EXPECT_FALSE(manager->CanDock(bar, dsLeft, nullptr, true));
  EXPECT_TRUE(manager->CanDock(bar, dsTop, nullptr, true));
  bar->NotDocking = DockingSet(dsTop);
  EXPECT_FALSE(manager->CanDock(bar, dsTop, nullptr, true));
  TComponent other(nullptr);
  // A dock component other than the manager's answers true even for a side in NotDocking.
  EXPECT_TRUE(manager->CanDock(bar, dsLeft, &other, false));  // a separate dock decides itself
  // OnDocking sets can: with this handler dsBottom is accepted and dsNone refused.
  manager->OnDocking = [](TgxBar*, TgxBarDockingStyle style, TComponent*, bool& can) { can = style == dsBottom; };
  EXPECT_TRUE(manager->CanDock(bar, dsBottom, nullptr, true));
  EXPECT_FALSE(manager->CanDock(bar, dsNone, nullptr, true));
}

// ---- Groups ----

TEST_F(BarModel, GroupsSwitchTheirMembersAndRefuseCycles) {
  // A group takes items and groups only once each; ItemAt answers null for a member that is a
  // group, while Items returns it.
  auto* a = Button("a");
  auto* b = Button("b");
  TgxBarGroup* g1 = CreateGroup(manager);
  TgxBarGroup* g2 = CreateGroup(manager);
  g1->Add(a);
  g1->Add(g2);
  g2->Add(b);
  // a is already a member, so adding it again changes nothing; the count stays 2.
  g1->Add(a);
  // Only items and groups join.
  TComponent other(nullptr);
  g1->Add(&other);
  EXPECT_EQ(g1->Count(), 2);
  EXPECT_EQ(g1->ItemAt(0), a);
  EXPECT_EQ(g1->ItemAt(1), nullptr);
  // Moved, a member stays what it is.
  g1->Move(0, 1);
  EXPECT_EQ(g1->Items(0), g2);
  EXPECT_EQ(g1->ItemAt(1), a);
  // Enabled and visibility set on g1 reach b through the nested g2.
  g1->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  g1->SetVisible(ivNever);
  EXPECT_EQ(b->Visible(), ivNever);
  try {
    // g1 holds g2, so adding g1 to g2 would make a cycle and throws.
    g2->Add(g1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "You cannot create recursive groups");
  }
  EXPECT_THROW(g1->Add(g1), Exception);
  EXPECT_EQ(manager->GroupCount(), 2);
  // Freeing b takes it out of g2.
  delete b;
  EXPECT_EQ(g2->Count(), 0);
}

// ---- Registry and temporary items ----

TEST(BarRegistry, ListedClasses) {
  // Seven classes are listed, indexes 0 to 6; index 7 is out of range and gives "".
  EXPECT_EQ(ListedItemClassCount(), 7);
  EXPECT_EQ(ListedItemClass(0), "TgxBarButton");
  EXPECT_EQ(ListedItemClass(7), "");
}

// FreeUnusedTemporaryItems frees the temporary items that have no links, which leaves used, the
// one on a bar.
TEST_F(BarModel, UnusedTemporaryItemsAreFreed) {
  auto* used = Button("used", 0);
  auto* unused = Button("unused", 0);
  AddTemporaryItem(used);
  AddTemporaryItem(unused);
  manager->Bars().Add()->ItemLinks().AddItem(used);
  FreeUnusedTemporaryItems();
  EXPECT_EQ(TemporaryItemCount(), 1);
  EXPECT_EQ(manager->ItemCount(), 1);
  // Freeing the used item takes it off the temporary list too.
  delete used;
  // unused was freed above and must not be touched.
  EXPECT_EQ(TemporaryItemCount(), 0);
  (void)unused;
}

// ---- Design mode ----

// Every link with an item is worked on in design mode, whatever hides it at run time; the mode
// counts as customizing for the bars, but the items keep their stored Enabled.
TEST_F(BarModel, DesignModeShowsEveryLinkWithAnItem) {
  // Four buttons cover each way of being hidden: by ivNever, by ivInCustomizing, by the link's own
  // Visible, and none.
  auto* always = Button("always");
  auto* never = Button("never");
  auto* inCustomizing = Button("inCustomizing");
  auto* hiddenLink = Button("hiddenLink");
  never->SetVisible(ivNever);
  inCustomizing->SetVisible(ivInCustomizing);
  TgxBar* bar = manager->Bars().Add();
  auto& links = bar->ItemLinks();
  for (auto* b : {always, never, inCustomizing, hiddenLink}) links.AddItem(b);
  links.Items(3)->SetVisible(false);
  // Added only to show that a link with no item never shows, even in design mode.
  links.Add();  // a link without an item never shows
  FakeView view(links, TgxBarViewKind::Toolbar);
  links.SetBarControl(&view);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"always"}));
  // Design mode shows every link with an item and makes a control for each.
  manager->SetDesignMode(true);
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"always", "never", "inCustomizing", "hiddenLink"}));
  for (int i = 0; i < 4; ++i) EXPECT_NE(links.Items(i)->Control(), nullptr) << i;
  // Design mode counts as customizing, yet CustomizingMode itself stays false.
  EXPECT_TRUE(manager->IsCustomizing());
  EXPECT_FALSE(manager->CustomizingMode());
  // Recent items never apply while designing: menus show all their entries.
  EXPECT_FALSE(links.RecentItemsApply());
  // Made visible or hidden meanwhile, a link still shows.
  links.Items(0)->SetVisible(false);
  EXPECT_EQ(links.ShownLinks().size(), 4u);
  links.Items(0)->SetVisible(true);
  // The stored Enabled answers in design mode, also while customizing.
  never->SetEnabled(false);
  // In design mode, even with customizing on, the item keeps its stored disabled state.
  manager->SetCustomizingMode(true);
  EXPECT_FALSE(never->Enabled());
  manager->SetCustomizingMode(false);
  // Leaving design mode brings back the run-time rules: recent items apply, only "always" shows
  // and the other controls are gone.
  manager->SetDesignMode(false);
  EXPECT_TRUE(links.RecentItemsApply());
  EXPECT_FALSE(manager->IsCustomizing());
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"always"}));
  EXPECT_EQ(links.Items(1)->Control(), nullptr);
  // Outside design mode customizing enables every command again.
  manager->SetCustomizingMode(true);
  // Outside design mode customizing reports every item enabled, never included.
  EXPECT_TRUE(never->Enabled());
  manager->SetCustomizingMode(false);
  links.SetBarControl(nullptr);
}

// A temporary list (the run-time popups) shows what it always shows, design mode or not.
TEST_F(BarModel, DesignModeLeavesTemporaryListsAlone) {
  // The list is made on the stack with the manager and marked Temporary, so design mode does not
  // reach it.
  auto* shown = Button("shown");
  auto* hidden = Button("hidden");
  hidden->SetVisible(ivNever);
  TgxBarItemLinks links(manager);
  links.Temporary = true;
  links.AddItem(shown);
  links.AddItem(hidden);
  manager->SetDesignMode(true);
  // The list is recomputed after the switch, so the check covers the list as rebuilt in design
  // mode.
  links.Recompute();
  EXPECT_EQ(Shown(links), (std::vector<std::string>{"shown"}));
  manager->SetDesignMode(false);
}

// A new name is the class name without its leading T and the lowest free number; taken names are
// compared ignoring case.
TEST_F(BarModel, ANewItemIsNamedAfterItsClassWithTheNextFreeNumber) {
  struct Case {
    std::vector<std::string> Taken;
    std::string ItemClass, Expected;
  } cases[] = {
      {{}, "TgxBarButton", "gxBarButton1"},
      {{"gxBarButton1", "GXBARBUTTON2"}, "TgxBarButton", "gxBarButton3"},
      {{"gxbarbutton2"}, "TgxBarButton", "gxBarButton1"},
      {{"gxBarButton1"}, "TgxBarSubItem", "gxBarSubItem1"},
      {{"gxBarSubItem1", "gxBarSubItem3"}, "TgxBarSubItem", "gxBarSubItem2"},
  };
  // Each case makes its own named buttons and frees them afterwards, so the cases do not share
  // taken names.
  for (const Case& c : cases) {
    std::vector<TgxBarButton*> made;
    for (const std::string& name : c.Taken) {
      made.push_back(Button(name));
      made.back()->SetName(name);
    }
    EXPECT_EQ(NewItemName(manager, c.ItemClass), c.Expected) << c.ItemClass << " after " << c.Taken.size();
    for (auto* b : made) delete b;
  }
}

// Renaming the manager in design mode carries the items named after it along; outside design mode,
// or when a new name is taken, the items keep their names.
TEST_F(BarModel, ItemsNamedAfterTheManagerFollowItsNewNameInDesignMode) {
  manager->SetName("Bars1");
  const std::vector<std::string> names{"Bars1Open", "BARS1Save", "Bars", "Bars2Open", "MyBars1Open", "Bars1Bars1Cut"};
  std::vector<TgxBarButton*> buttons;
  for (const std::string& n : names) {
    buttons.push_back(Button(n));
    buttons.back()->SetName(n);
  }
  TComponent foreign(nullptr);  // another owner: not renamed
  auto* stranger = new TgxBarButton(&foreign);
  stranger->SetName("Bars1Paste");
  auto namesNow = [&] {
    std::vector<std::string> out;
    for (auto* b : buttons) out.push_back(b->Name());
    out.push_back(stranger->Name());
    return out;
  };

  // Outside design mode renaming the manager leaves every item name alone.
  manager->SetName("Menus");
  EXPECT_EQ(namesNow(), (std::vector<std::string>{"Bars1Open", "BARS1Save", "Bars", "Bars2Open", "MyBars1Open",
                                                  "Bars1Bars1Cut", "Bars1Paste"}))
      << "outside design mode nothing follows";

  manager->SetDesignMode(true);
  manager->SetName("Bars1");  // the items begin with it again
  // In design mode a leading "Bars1", in any case, is replaced: "BARS1Save" becomes "Bars1xSave",
  // only the first "Bars1" of "Bars1Bars1Cut" changes, and "Bars", "Bars2Open", "MyBars1Open" and
  // the item owned by another component stay.
  manager->SetName("Bars1x");
  EXPECT_EQ(manager->Name(), "Bars1x");
  EXPECT_EQ(namesNow(), (std::vector<std::string>{"Bars1xOpen", "Bars1xSave", "Bars", "Bars2Open", "MyBars1Open",
                                                  "Bars1xBars1Cut", "Bars1Paste"}));

  // A new name of an item would clash with a component outside the set: nothing is renamed.
  auto* taken = new TgxBarButton(form.get());
  taken->SetName("ZOpen");
  // "ZOpen" is taken, so renaming to "Z" throws, and the manager and items keep their names.
  EXPECT_THROW(manager->SetName("Z"), EComponentError);
  EXPECT_EQ(manager->Name(), "Bars1x");
  EXPECT_EQ(buttons[0]->Name(), "Bars1xOpen");

  // One item's new name may be another item's old one.
  buttons[2]->SetName("Bars1xxOpen");
  // "Bars1xOpen" becomes "Bars1xxOpen" while that name's holder becomes "Bars1xxxOpen"; both
  // renames go through without a clash.
  manager->SetName("Bars1xx");
  EXPECT_EQ(buttons[0]->Name(), "Bars1xxOpen");
  EXPECT_EQ(buttons[2]->Name(), "Bars1xxxOpen");
  manager->SetDesignMode(false);
}

// A new popup menu registers with its form's manager; the refusal is checked only when no manager
// is left anywhere.
TEST_F(BarModel, PopupMenusNeedAManager) {
  auto* menu = new TgxBarPopupMenu(form.get());
  EXPECT_EQ(menu->BarManager(), manager);
  EXPECT_EQ(manager->PopupMenuCount(), 1);
  delete manager;
  // The deleted manager must not be freed again through this pointer.
  manager = nullptr;
  if (BarManagerCount() == 0) {
    try {
      new TgxBarPopupMenu(form.get());
      FAIL();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "There are no TgxBarManagers available");
    }
  }
}

}  // namespace

// ---- Reset to design ----

class BarDesign : public BarModel {
protected:
  // Builds the designed state: bar "Tools" with a, b and sub-menu "More" holding x and y, and
  // OneOnRow set, then snapshots it with TakeDesignCopy.
  void SetUp() override {
    BarModel::SetUp();
    bar = manager->Bars().Add();
    bar->SetCaption("Tools");
    bar->OneOnRow = true;
    sub = new TgxBarSubItem(form.get());
    sub->SetCaption("More");
    sub->ItemLinks().AddItem(Button("x"));
    sub->ItemLinks().AddItem(Button("y"));
    bar->ItemLinks().AddItem(Button("a"));
    bar->ItemLinks().AddItem(Button("b"));
    bar->ItemLinks().AddItem(sub);
    manager->TakeDesignCopy();
    // The message box handler records each question and its flags and returns answer, which a test
    // sets before calling Reset.
    previous = SetMsgBoxHandler([this](const std::string& text, const std::string&, unsigned flags) {
      asked.push_back(text);
      lastFlags = flags;
      return answer;
    });
  }
  // The earlier handler is put back before the form and its bars are freed.
  void TearDown() override {
    SetMsgBoxHandler(previous);
    BarModel::TearDown();
  }
  std::vector<std::string> Captions(TgxBarItemLinks& links) {
    std::vector<std::string> out;
    for (int i = 0; i < links.Count(); ++i) out.push_back(links.Items(i)->Caption());
    return out;
  }
  // The user's changes: a link gone, one added, a caption of their own, a sub-menu entry gone.
  void Customize() {
    // After these steps the bar shows "Mine", "More", "d" and the sub-menu only "y".
    bar->ItemLinks().Delete(1);
    bar->ItemLinks().AddItem(Button("d"));
    bar->ItemLinks().Items(0)->SetUserCaption("Mine");
    sub->ItemLinks().Delete(0);
    bar->OneOnRow = false;
  }
  // Set in SetUp; both are owned through the form and the manager.
  TgxBar* bar = nullptr;
  TgxBarSubItem* sub = nullptr;
  TMsgBoxHandler previous;
  std::vector<std::string> asked;
  unsigned lastFlags = 0;
  // OK unless a test changes it, so a Reset without its own answer goes ahead.
  int answer = mb::IdOK;
};

TEST_F(BarDesign, ResetAsksAndPutsTheBarAndItsMenusBack) {
  Customize();
  // Cancel leaves every customization in place, yet the question is asked once.
  answer = mb::IdCancel;
  bar->Reset();
  ASSERT_EQ(asked, (std::vector<std::string>{"Are you sure you want to reset the changes made to the 'Tools' toolbar?"}));
  EXPECT_EQ(Captions(bar->ItemLinks()), (std::vector<std::string>{"Mine", "More", "d"}));

  answer = mb::IdOK;
  std::vector<std::string> events;
  manager->OnBarBeforeReset = [&](TgxCustomBarManager*, TgxBar*) { events.push_back("before"); };
  manager->OnBarAfterReset = [&](TgxCustomBarManager*, TgxBar*) { events.push_back("after"); };
  // OK runs OnBarBeforeReset, puts the designed links back on the bar and its sub-menu, then runs
  // OnBarAfterReset.
  bar->Reset();
  EXPECT_EQ(Captions(bar->ItemLinks()), (std::vector<std::string>{"a", "b", "More"}));
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  // Without the full reset only the links come back.
  EXPECT_FALSE(bar->OneOnRow);
}

TEST_F(BarDesign, AFullResetKeepsEveryDesignedPropertyOneOnRowAmongThem) {
  // With UseFullReset the caption, row and OneOnRow come back too.
  manager->UseFullReset = true;
  Customize();
  bar->SetCaption("Renamed");
  bar->SetRow(3);
  bar->Reset();
  EXPECT_TRUE(bar->OneOnRow);
  EXPECT_EQ(bar->Caption(), "Tools");
  EXPECT_EQ(bar->Row(), 0);
  EXPECT_EQ(Captions(bar->ItemLinks()), (std::vector<std::string>{"a", "b", "More"}));
}

TEST_F(BarDesign, AnItemFreedSinceTheDesignIsLeftOut) {
  // Freed after the design copy was taken, so the reset cannot bring "b" or "y" back.
  delete bar->ItemLinks().Items(1)->Item();  // "b"
  delete sub->ItemLinks().Items(1)->Item();  // "y"
  bar->Reset();
  EXPECT_EQ(Captions(bar->ItemLinks()), (std::vector<std::string>{"a", "More"}));
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"x"}));
  // A bar the design never had is not reset.
  TgxBar* extra = manager->Bars().Add();
  extra->ItemLinks().AddItem(Button("z"));
  // extra is not in the design copy: ResetBarToDesign returns false and leaves its link.
  EXPECT_FALSE(manager->ResetBarToDesign(extra));
  EXPECT_EQ(extra->ItemLinks().Count(), 1);
}

TEST_F(BarDesign, TheUsageResetGivesBackTheDesignedUsage) {
  TgxBarItemLinks& links = sub->ItemLinks();
  // Reads the designed count of link 1 and which link began the recent order before any change.
  int designedCount = links.Items(1)->UseCount;
  int designedFront = links.IndexOf(links.RecentOrder().front());
  for (int i = 0; i < 5; ++i) links.Items(1)->MarkUsed(true);
  // Marks the link that was not in front in the design, so the order before the reset differs from
  // the design, as the assertion checks.
  links.Items(designedFront == 0 ? 1 : 0)->MarkUsed(false);
  ASSERT_NE(links.IndexOf(links.RecentOrder().front()), designedFront);
  // Link 0 goes to the back, leaving link 1 at the front.
  links.Items(0)->SetMostRecentlyUsed(false);
  ASSERT_EQ(links.RecentOrder().front(), links.Items(1));
  // No leaves the usage as it is: link 1 keeps its five extra uses.
  answer = mb::IdNo;
  manager->ResetUsageData();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Are you sure you want to proceed?"), std::string::npos);
  // The question is asked with Yes and No buttons.
  EXPECT_EQ(lastFlags & mb::YesNo, mb::YesNo);
  EXPECT_EQ(links.Items(1)->UseCount, designedCount + 5);

  // Yes restores the designed count, link 0's most recently used state and the designed front.
  answer = mb::IdYes;
  manager->ResetUsageData();
  EXPECT_EQ(links.Items(1)->UseCount, designedCount);
  EXPECT_TRUE(links.Items(0)->MostRecentlyUsed());
  EXPECT_EQ(links.IndexOf(links.RecentOrder().front()), designedFront);
}
