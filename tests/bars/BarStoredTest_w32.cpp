// The bar manager in stored forms: its options, categories with their visibility, groups, items and
// the sizes of the edge docks, written with the form as root and read back into the manager of a new
// form; a damaged form leaves that form without items.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "bars/BarControls.h"
#include "bars/BarDockControl.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/Bars.h"
#include "bars/BarManagerWin.h"
#include "classlib/Exception.h"
#include "classlib/ActnList.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Filer.h"
#include "classlib/Forms.h"
#include "classlib/ImgList.h"

#include "BarTestFixtures.h"

namespace {

class StoredBarsTest : public testing::Test {
protected:
  void SetUp() override {
    form = NewForm();
    manager = NewManager(*form);
    manager->Categories().Add("Edit");
    manager->SetStyle(TgxBarManagerStyle::bmsFlat);
    manager->NotDocking = DockingSet(dsLeft) | DockingSet(dsRight);
    manager->CanCustomize = false;
    auto* newButton = Button("New", "&New", 0);
    newButton->SetShortCut(static_cast<TShortCut>(0x4000 | 'N'));
    newButton->SetHint("New sheet");
    newButton->SetImageIndex(3);
    auto* wrap = Button("Wrap", "&Word wrap", 1);
    wrap->SetButtonStyle(TgxBarButtonStyle::bsChecked);
    wrap->SetDown(true);
    wrap->SetEnabled(false);
    Button("Copy", "&Copy", 1);
    // A temporary item (no category) is never stored.
    auto* temporary = new TgxBarButton(form.get());
    temporary->SetName("Temporary");
    TgxBarGroup* group = CreateGroup(manager);
    group->SetName("EditGroup");
    group->Add(form->FindComponent("Wrap"));
    group->Add(form->FindComponent("Copy"));
    manager->SetCategoryItemsVisible(1, ivInCustomizing);
    manager->SetCategoryVisible(1, false);
    manager->EdgeDock(dsLeft)->SetWidth(40);
    manager->EdgeDock(dsTop)->SetHeight(30);
  }
  static std::unique_ptr<TForm> NewForm() {
    auto f = std::make_unique<TForm>(nullptr);
    f->SetBounds(100, 100, 400, 300);
    return f;
  }
  static TgxBarManager* NewManager(TForm& f) {
    auto* m = new TgxBarManager(&f);
    m->SetName("BarManager1");
    return m;
  }
  TgxBarButton* Button(const char* name, const char* caption, int category) {
    auto* b = new TgxBarButton(form.get());
    b->SetName(name);
    b->SetCaption(caption);
    b->SetCategory(category);
    return b;
  }
  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
};

TEST_F(StoredBarsTest, CategoriesItemsGroupsAndDocksComeBackIntoANewManager) {
  const std::string bytes = WriteComponentToString(*manager, form.get());
  auto other = NewForm();
  TgxBarManager* copy = NewManager(*other);
  ReadComponentFromString(bytes, copy, other.get());

  EXPECT_EQ(copy->ReadStateCount, 1);
  EXPECT_EQ(copy->Style(), TgxBarManagerStyle::bmsFlat);
  EXPECT_EQ(copy->NotDocking, DockingSet(dsLeft) | DockingSet(dsRight));
  EXPECT_FALSE(copy->CanCustomize);
  ASSERT_EQ(copy->Categories().Count(), 2);
  EXPECT_EQ(copy->Categories()[0], "Default");
  EXPECT_EQ(copy->Categories()[1], "Edit");
  EXPECT_EQ(copy->CategoryItemsVisible(0), ivAlways);
  EXPECT_EQ(copy->CategoryItemsVisible(1), ivInCustomizing);
  EXPECT_TRUE(copy->CategoryVisible(0));
  EXPECT_FALSE(copy->CategoryVisible(1));

  // The three items with a category, in order, owned by the new form and kept by its manager.
  ASSERT_EQ(copy->ItemCount(), 3);
  const char* names[] = {"New", "Wrap", "Copy"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->Items(i)->Name(), names[i]);
    EXPECT_EQ(copy->Items(i)->Owner(), other.get());
    EXPECT_EQ(copy->Items(i)->BarManager(), copy);
  }
  EXPECT_EQ(other->FindComponent("Temporary"), nullptr);
  auto* n = dynamic_cast<TgxBarButton*>(copy->Items(0));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Caption(), "&New");
  EXPECT_EQ(n->Category(), 0);
  EXPECT_EQ(n->ShortCut(), 0x4000 | 'N');
  EXPECT_EQ(n->Hint(), "New sheet");
  EXPECT_EQ(n->ImageIndex(), 3);
  EXPECT_EQ(n->Visible(), ivAlways);
  auto* w = dynamic_cast<TgxBarButton*>(copy->Items(1));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ButtonStyle(), TgxBarButtonStyle::bsChecked);
  EXPECT_TRUE(w->Down());
  EXPECT_FALSE(w->StoredEnabled());
  EXPECT_EQ(w->Category(), 1);
  EXPECT_EQ(w->Visible(), ivInCustomizing);
  EXPECT_FALSE(w->Loading());

  // The group, kept by the new manager, with its members found by name.
  ASSERT_EQ(copy->GroupCount(), 1);
  TgxBarGroup* g = copy->Groups(0);
  EXPECT_EQ(g->Name(), "EditGroup");
  EXPECT_EQ(g->Owner(), other.get());
  ASSERT_EQ(g->Count(), 2);
  EXPECT_EQ(g->Items(0), copy->Items(1));
  EXPECT_EQ(g->Items(1), copy->Items(2));

  // The edge docks get the stored sizes while the form is read; loading ends with every dock fitted
  // to its rows, which for docks without bars is nothing.
  EXPECT_EQ(copy->EdgeDock(dsLeft)->Width(), 0);
  EXPECT_EQ(copy->EdgeDock(dsTop)->Height(), 0);

  // Stored again, the copy gives the same form but for the fitted docks.
  std::string again = StoredFormToText(WriteComponentToString(*copy, other.get()));
  const std::string fitted = "DockControlHeights = (0 0 0 0)";
  ASSERT_NE(again.find(fitted), std::string::npos);
  again.replace(again.find(fitted), fitted.size(), "DockControlHeights = (40 0 30 0)");
  EXPECT_EQ(again, StoredFormToText(bytes));
}

TEST_F(StoredBarsTest, FormShowsTheStoredParts) {
  const std::string text = StoredFormToText(WriteComponentToString(*manager, form.get()));
  for (const char* present : {"Categories = ('Default' 'Edit')", "Categories.ItemsVisibles = (2 1)",
                              "Categories.Visibles = (True False)", "DockControlHeights = (40 0 30 0)",
                              "Items = ('Wrap' 'Copy')", "object EditGroup: TgxBarGroup", "Style = bmsFlat",
                              "NotDocking = (dsLeft dsRight)"})
    EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
  // The groups come before the items.
  EXPECT_LT(text.find("object EditGroup"), text.find("object New"));
}

TEST_F(StoredBarsTest, DamagedFormLeavesNoItemsOnTheNewForm) {
  const std::string bytes = WriteComponentToString(*manager, form.get());
  const size_t visibles = bytes.find("Categories.ItemsVisibles");
  const size_t copyItem = bytes.find("&Copy");
  ASSERT_NE(visibles, std::string::npos);
  ASSERT_NE(copyItem, std::string::npos);
  struct TCase {
    const char* what;
    std::string bytes;
  } cases[] = {
      // The list tag, then an integer tag and the first value: 7 is no visibility.
      {"item visibility out of range", bytes.substr(0, visibles + 24 + 2) + '\x07' + bytes.substr(visibles + 24 + 3)},
      {"cut inside the last item", bytes.substr(0, copyItem + 2)},
      {"cut before the last end marker", bytes.substr(0, bytes.size() - 1)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto other = NewForm();
    TgxBarManager* copy = NewManager(*other);
    const int before = other->ComponentCount();
    EXPECT_THROW(ReadComponentFromString(c.bytes, copy, other.get()), EReadError);
    EXPECT_EQ(copy->ItemCount(), 0);
    EXPECT_EQ(copy->GroupCount(), 0);
    EXPECT_EQ(other->ComponentCount(), before);
    EXPECT_FALSE(copy->Loading());
  }
}

template <class T>
T* Find(TComponent& form, const char* name) {
  return dynamic_cast<T*>(form.FindComponent(name));
}

// The text of a stored form without the sizes of the edge docks (fitted to the bars when loading
// ends).
std::string WithoutDockSizes(const std::string& bytes) {
  return std::regex_replace(StoredFormToText(bytes), std::regex("DockControlHeights = \\([^)]*\\)"), "");
}

// The bars, their links, a sub-menu and the value fields: a menu bar docked at the top with a File
// menu, an edit field and a combo field; a floating toolbar, hidden, whose links carry the user's
// own looks; a link to a temporary item (no category), which is not stored, like the item.
class StoredBarsWithLinksTest : public StoredBarsTest {
protected:
  void SetUp() override {
    StoredBarsTest::SetUp();
    auto* file = new TgxBarSubItem(form.get());
    file->SetName("FileMenu");
    file->SetCaption("&File");
    file->SetCategory(0);
    file->SetBarSize(12);
    file->AllowCustomizing = false;
    file->ItemLinks().AddItem(Find<TgxBarItem>(*form, "New"));
    TgxBarItemLink* wrapInMenu = file->ItemLinks().AddItem(Find<TgxBarItem>(*form, "Wrap"));
    wrapInMenu->SetBeginGroup(true);
    wrapInMenu->SetUserCaption("Wrap &lines");
    auto* find = new TgxBarEdit(form.get());
    find->SetName("FindEdit");
    find->SetCaption("Find");
    find->SetCategory(0);
    find->SetText("color");
    find->SetMaxLength(40);
    find->SetReadOnly(true);
    find->SetShowCaption(true);
    find->SetWidth(150);
    auto* units = new TgxBarCombo(form.get());
    units->SetName("UnitCombo");
    units->SetCategory(0);
    for (const char* u : {"px", "em", "%"}) units->Items().Add(u);
    units->SetItemIndex(1);
    units->DropDownCount = 5;
    units->DropDownWidth = 80;
    units->SetItemHeight(18);
    units->SetShowEditor(false);
    auto* temporary = Find<TgxBarItem>(*form, "Temporary");
    temporary->SetCaption("Gone");

    TgxBar* menu = manager->Bars().Add();
    menu->SetCaption("Main Menu");
    menu->SetIsMainMenu(true);
    menu->SetMultiLine(true);
    menu->SetRow(0);
    menu->SetDockingStyle(dsTop);
    menu->AllowCustomizing = false;
    menu->SetUseRecentItems(false);
    menu->ItemLinks().AddItem(file);
    menu->ItemLinks().AddItem(find);
    menu->ItemLinks().AddItem(units)->SetBeginGroup(true);
    menu->SetVisible(true);

    TgxBar* tools = manager->Bars().Add();
    tools->SetCaption("Tools");
    tools->SetDockingStyle(dsNone);
    tools->DockedDockingStyle = dsBottom;
    tools->SetDockedLeft(14);
    tools->FloatLeft = 300;
    tools->FloatTop = 200;
    tools->FloatClientWidth = 120;
    tools->FloatClientHeight = 26;
    tools->SetRow(2);
    tools->OneOnRow = true;
    tools->NotDocking = DockingSet(dsLeft);
    tools->SetBorderStyle(TgxBarBorderStyle::bbsNone);
    tools->SetHidden(true);
    tools->SetAllowClose(false);
    TgxBarItemLink* copyLink = tools->ItemLinks().AddItem(Find<TgxBarItem>(*form, "Copy"));
    copyLink->SetUserPaintStyle(TgxBarPaintStyle::psCaptionGlyph);
    copyLink->SetUserGlyph(TinyBitmap());
    copyLink->Data = 42;
    TgxBarItemLink* findLink = tools->ItemLinks().AddItem(find);
    findLink->SetUserWidth(220);
    findLink->SetMostRecentlyUsed(false);
    tools->ItemLinks().AddItem(temporary);
    tools->ItemLinks().AddItem(Find<TgxBarItem>(*form, "New"))->SetVisible(false);
    file->SetDetachingBar(1);
    // The toolbar's own font (setting it switches UseOwnFont on); the menu bar follows the manager's.
    TFont& toolsFont = manager->BarFont(tools);
    toolsFont.SetName("Courier New");
    toolsFont.SetHeight(-17);
    toolsFont.SetStyle(fsBold | fsItalic);
    toolsFont.SetColor(static_cast<TColor>(0x123456));
    // A popup menu of the form with links of its own (one to the temporary item, not stored); one
    // owned elsewhere is not the form's and is not stored.
    auto* popup = new TgxBarPopupMenu(form.get());
    popup->SetName("EditPopup");
    popup->SetBarSize(8);
    popup->SetUseRecentItems(true);
    popup->UseOwnFont = true;
    popup->ItemLinks().AddItem(Find<TgxBarItem>(*form, "Copy"))->SetUserCaption("&Copy rule");
    popup->ItemLinks().AddItem(temporary);
    TgxBarItemLink* wrapInPopup = popup->ItemLinks().AddItem(Find<TgxBarItem>(*form, "Wrap"));
    wrapInPopup->SetBeginGroup(true);
    wrapInPopup->SetMostRecentlyUsed(false);
    popup->ItemLinks().AddItem(file)->SetVisible(false);
    elsewhere = std::make_unique<TComponent>(nullptr);
    auto* notStored = new TgxBarPopupMenu(elsewhere.get());
    notStored->SetBarManager(manager);
    notStored->SetName("ElsewherePopup");
    notStored->ItemLinks().AddItem(Find<TgxBarItem>(*form, "New"));
    // The docks' looks.
    manager->SetDockColor(static_cast<TColor>(0x00C0FFEE));
    manager->SetSunkenBorder(true);
  }
  void TearDown() override {
    elsewhere.reset();
    StoredBarsTest::TearDown();
  }
  std::unique_ptr<TComponent> elsewhere;
};

TEST_F(StoredBarsWithLinksTest, BarsLinksSubMenusAndFieldsComeBack) {
  const std::string bytes = WriteComponentToString(*manager, form.get());
  auto other = NewForm();
  TgxBarManager* copy = NewManager(*other);
  ReadComponentFromString(bytes, copy, other.get());

  ASSERT_EQ(copy->Bars().Count(), 2);
  TgxBar* menu = copy->Bars().Items(0);
  EXPECT_EQ(menu->Caption(), "Main Menu");
  EXPECT_EQ(menu->Name(), manager->Bars().Items(0)->Name());
  EXPECT_TRUE(menu->IsMainMenu());
  EXPECT_EQ(copy->MainMenuBar(), menu);
  EXPECT_TRUE(menu->MultiLine());
  EXPECT_EQ(menu->DockingStyle(), dsTop);
  EXPECT_FALSE(menu->AllowCustomizing);
  EXPECT_FALSE(menu->UseRecentItems());
  EXPECT_TRUE(menu->Visible()) << "applied when loading ends";
  EXPECT_NE(menu->Control(), nullptr);

  // The menu bar's links name the items of the new form.
  ASSERT_EQ(menu->ItemLinks().Count(), 3);
  auto* file = dynamic_cast<TgxBarSubItem*>(menu->ItemLinks().Items(0)->Item());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file, other->FindComponent("FileMenu"));
  EXPECT_EQ(menu->ItemLinks().Items(1)->Item(), other->FindComponent("FindEdit"));
  EXPECT_EQ(menu->ItemLinks().Items(2)->Item(), other->FindComponent("UnitCombo"));
  EXPECT_TRUE(menu->ItemLinks().Items(2)->BeginGroup());

  // The sub-menu with its own links and values.
  EXPECT_EQ(file->BarSize(), 12);
  EXPECT_FALSE(file->AllowCustomizing);
  EXPECT_EQ(file->DetachingBar(), 1);
  ASSERT_EQ(file->ItemLinks().Count(), 2);
  EXPECT_EQ(file->ItemLinks().Items(0)->Item(), other->FindComponent("New"));
  TgxBarItemLink* wrap = file->ItemLinks().Items(1);
  EXPECT_EQ(wrap->Item(), other->FindComponent("Wrap"));
  EXPECT_TRUE(wrap->BeginGroup());
  EXPECT_EQ(wrap->UserDefine(), udCaption);
  EXPECT_EQ(wrap->Caption(), "Wrap &lines");

  auto* find = Find<TgxBarEdit>(*other, "FindEdit");
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->Text(), "color");
  EXPECT_EQ(find->MaxLength(), 40);
  EXPECT_TRUE(find->ReadOnly());
  EXPECT_TRUE(find->ShowCaption());
  EXPECT_EQ(find->Width(), 150);
  auto* units = Find<TgxBarCombo>(*other, "UnitCombo");
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->Items().Count(), 3);
  EXPECT_EQ(units->Items().Get(2), "%");
  EXPECT_EQ(units->ItemIndex(), 1);
  EXPECT_EQ(units->Text(), "em");
  EXPECT_EQ(units->DropDownCount, 5);
  EXPECT_EQ(units->DropDownWidth, 80);
  EXPECT_EQ(units->ItemHeight(), 18);
  EXPECT_FALSE(units->ShowEditor());

  // The floating toolbar, kept hidden; the temporary item's link is gone.
  TgxBar* tools = copy->Bars().Items(1);
  EXPECT_EQ(tools->Caption(), "Tools");
  EXPECT_FALSE(tools->Visible());
  EXPECT_EQ(tools->DockingStyle(), dsNone);
  EXPECT_EQ(tools->DockedDockingStyle, dsBottom);
  EXPECT_EQ(tools->DockedLeft(), 14);
  EXPECT_EQ(tools->FloatLeft, 300);
  EXPECT_EQ(tools->FloatTop, 200);
  EXPECT_EQ(tools->FloatClientWidth, 120);
  EXPECT_EQ(tools->FloatClientHeight, 26);
  EXPECT_EQ(tools->Row(), 2);
  EXPECT_TRUE(tools->OneOnRow);
  EXPECT_EQ(tools->NotDocking, DockingSet(dsLeft));
  EXPECT_EQ(tools->BorderStyle(), TgxBarBorderStyle::bbsNone);
  EXPECT_TRUE(tools->Hidden());
  EXPECT_FALSE(tools->AllowClose());
  ASSERT_EQ(tools->ItemLinks().Count(), 3);
  TgxBarItemLink* copyLink = tools->ItemLinks().Items(0);
  EXPECT_EQ(copyLink->Item(), other->FindComponent("Copy"));
  EXPECT_EQ(copyLink->UserDefine(), udPaintStyle | udGlyph);
  EXPECT_EQ(copyLink->PaintStyle(), TgxBarPaintStyle::psCaptionGlyph);
  EXPECT_EQ(copyLink->UserGlyph(), TinyBitmap());
  EXPECT_EQ(copyLink->Data, 42);
  TgxBarItemLink* findLink = tools->ItemLinks().Items(1);
  EXPECT_EQ(findLink->Item(), find);
  EXPECT_EQ(findLink->Width(), 220);
  EXPECT_FALSE(findLink->MostRecentlyUsed());
  TgxBarItemLink* hiddenLink = tools->ItemLinks().Items(2);
  EXPECT_EQ(hiddenLink->Item(), other->FindComponent("New"));
  EXPECT_FALSE(hiddenLink->Visible());
  EXPECT_EQ(other->FindComponent("Temporary"), nullptr);
  EXPECT_EQ(StoredFormToText(bytes).find("Temporary"), std::string::npos);

  // The toolbar's own font; the menu bar stores none and keeps the manager's.
  EXPECT_TRUE(tools->UseOwnFont);
  const TFont& toolsFont = copy->BarFont(tools);
  EXPECT_EQ(toolsFont.Name(), "Courier New");
  EXPECT_EQ(toolsFont.Height(), -17);
  EXPECT_EQ(toolsFont.Style(), fsBold | fsItalic);
  EXPECT_EQ(toolsFont.Color(), static_cast<TColor>(0x123456));
  EXPECT_FALSE(menu->UseOwnFont);
  EXPECT_TRUE(copy->BarFont(menu).SameAs(copy->Font()));
  const std::string text = StoredFormToText(bytes);
  EXPECT_EQ(text.find("Font.Name"), text.rfind("Font.Name")) << "one bar stores a font";

  // The popup menu, kept by the new manager, with its links and values; the one owned elsewhere is
  // not in the form.
  auto* popup = Find<TgxBarPopupMenu>(*other, "EditPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->BarManager(), copy);
  ASSERT_EQ(copy->PopupMenuCount(), 1);
  EXPECT_EQ(copy->PopupMenus(0), popup);
  EXPECT_EQ(popup->BarSize(), 8);
  EXPECT_TRUE(popup->UseRecentItems());
  EXPECT_TRUE(popup->UseOwnFont);
  ASSERT_EQ(popup->ItemLinks().Count(), 3);
  TgxBarItemLink* copyInPopup = popup->ItemLinks().Items(0);
  EXPECT_EQ(copyInPopup->Item(), other->FindComponent("Copy"));
  EXPECT_EQ(copyInPopup->Caption(), "&Copy rule");
  TgxBarItemLink* wrapInPopup = popup->ItemLinks().Items(1);
  EXPECT_EQ(wrapInPopup->Item(), other->FindComponent("Wrap"));
  EXPECT_TRUE(wrapInPopup->BeginGroup());
  EXPECT_FALSE(wrapInPopup->MostRecentlyUsed());
  TgxBarItemLink* fileInPopup = popup->ItemLinks().Items(2);
  EXPECT_EQ(fileInPopup->Item(), file);
  EXPECT_FALSE(fileInPopup->Visible());
  EXPECT_EQ(text.find("ElsewherePopup"), std::string::npos);
  EXPECT_EQ(other->FindComponent("ElsewherePopup"), nullptr);

  // The docks' colour (the automatic one switched off by it) and their sunken frame.
  EXPECT_FALSE(copy->AutoDockColor());
  EXPECT_EQ(copy->DockColor(), static_cast<TColor>(0x00C0FFEE));
  EXPECT_TRUE(copy->SunkenBorder());

  // Stored again, the copy gives the same form (but for the docks fitted to the bars).
  EXPECT_EQ(WithoutDockSizes(WriteComponentToString(*copy, other.get())), WithoutDockSizes(bytes));
  // What the new form read is its design.
  ASSERT_EQ(copy->DesignBarCount(), 2);
}

// A bar's own font goes with the bar: a bar made afterwards, even one that the allocator puts at the
// freed bar's address (as reading a stored form into a manager with bars does), starts with the
// manager's font.
TEST_F(StoredBarsTest, ABarsOwnFontGoesWithTheBar) {
  TgxBar* first = manager->Bars().Add();
  manager->BarFont(first).SetName("Courier New");
  ASSERT_TRUE(first->UseOwnFont);
  const void* freed = first;
  manager->Bars().Clear();
  std::vector<TgxBar*> made;
  TgxBar* again = nullptr;
  for (int i = 0; i < 64 && !again; ++i) {
    made.push_back(manager->Bars().Add());
    if (static_cast<const void*>(made.back()) == freed) again = made.back();
  }
  if (!again) GTEST_SKIP() << "no bar was made at the freed address";
  EXPECT_FALSE(again->UseOwnFont);
  EXPECT_TRUE(manager->BarFont(again).SameAs(manager->Font()));
}

// The automatic dock colour and a colour of the manager's own, in every order the program may set
// them: the stored form gives back both.
TEST_F(StoredBarsTest, DockColorAndItsAutomaticSwitchComeBackTogether) {
  struct Case {
    const char* name;
    std::function<void(TgxBarManager&)> set;
    bool autoColor;
    TColor color;
  };
  const TColor own = static_cast<TColor>(0x00406080);
  const Case cases[] = {
      {"untouched", [](TgxBarManager&) {}, true, clBtnFace},
      {"own colour", [&](TgxBarManager& m) { m.SetDockColor(own); }, false, own},
      {"own colour, then automatic again",
       [&](TgxBarManager& m) {
         m.SetDockColor(own);
         m.SetAutoDockColor(true);
       },
       true, own},
      {"automatic off with the system colour", [](TgxBarManager& m) { m.SetAutoDockColor(false); }, false, clBtnFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = NewForm();
    TgxBarManager* m = NewManager(*source);
    c.set(*m);
    const std::string bytes = WriteComponentToString(*m, source.get());
    auto other = NewForm();
    TgxBarManager* copy = NewManager(*other);
    ReadComponentFromString(bytes, copy, other.get());
    EXPECT_EQ(copy->AutoDockColor(), c.autoColor);
    EXPECT_EQ(copy->DockColor(), c.color);
    EXPECT_FALSE(copy->SunkenBorder());
  }
}

// A placeable dock stores its side, its own colour and its own sunken frame; SunkenBorder (which
// switches UseOwnSunkenBorder on) and the switch come back as they were set.
TEST_F(StoredBarsTest, PlaceableDockSettingsComeBack) {
  struct Case {
    const char* name;
    std::function<void(TgxBarDockControl&)> set;
  };
  const Case cases[] = {
      {"defaults", [](TgxBarDockControl&) {}},
      {"own colour and sunken frame, on the left",
       [](TgxBarDockControl& d) {
         d.SetAlign(TAlign::alLeft);
         d.SetColor(static_cast<TColor>(0x00224466));
         d.SetUseOwnColor(true);
         d.SetSunkenBorder(true);
         d.SetAllowZeroSizeInDesignTime(true);
         d.AllowDocking = false;
       }},
      {"no sunken frame of its own, though set once",
       [](TgxBarDockControl& d) {
         d.SetAlign(TAlign::alBottom);
         d.SetSunkenBorder(true);
         d.SetUseOwnSunkenBorder(false);
       }},
      {"its own frame switched off", [](TgxBarDockControl& d) { d.SetSunkenBorder(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dock = new TgxBarDockControl(form.get());
    dock->SetName("PlacedDock");
    dock->SetParent(form.get());
    dock->SetBarManager(manager);
    c.set(*dock);
    const std::string bytes = WriteComponentToString(*dock, form.get());
    auto other = NewForm();
    TgxBarManager* otherManager = NewManager(*other);
    auto* copy = new TgxBarDockControl(other.get());
    copy->SetParent(other.get());
    copy->SetBarManager(otherManager);
    ReadComponentFromString(bytes, copy, other.get());
    EXPECT_EQ(copy->Align(), dock->Align());
    EXPECT_EQ(copy->DockingStyle(), dock->DockingStyle());
    EXPECT_EQ(copy->AllowDocking, dock->AllowDocking);
    EXPECT_EQ(copy->AllowZeroSizeInDesignTime(), dock->AllowZeroSizeInDesignTime());
    EXPECT_EQ(copy->UseOwnColor(), dock->UseOwnColor());
    EXPECT_EQ(copy->DockColor(), dock->DockColor());
    EXPECT_EQ(copy->SunkenBorder(), dock->SunkenBorder());
    EXPECT_EQ(copy->UseOwnSunkenBorder(), dock->UseOwnSunkenBorder());
    EXPECT_EQ(copy->HasSunkenBorder(), dock->HasSunkenBorder());
    EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));
    delete dock;
  }
}

TEST_F(StoredBarsWithLinksTest, AGlyphThatIsNoBitmapIsLeftOut) {
  // The stored form carries a link glyph that is no bitmap: the glyph is left out, the rest is read.
  std::string bytes = WriteComponentToString(*manager, form.get());
  const size_t at = bytes.find(TinyBitmap());
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'X';
  auto other = NewForm();
  TgxBarManager* copy = NewManager(*other);
  ReadComponentFromString(bytes, copy, other.get());
  ASSERT_EQ(copy->Bars().Count(), 2);
  TgxBarItemLink* copyLink = copy->Bars().Items(1)->ItemLinks().Items(0);
  EXPECT_TRUE(copyLink->UserGlyph().empty());
  EXPECT_EQ(copyLink->UserDefine(), udPaintStyle);
}

TEST_F(StoredBarsTest, ImageListsThatGoAreForgotten) {
  auto* images = new TImageList(form.get());
  auto* hot = new TImageList(form.get());
  manager->SetImages(images);
  manager->SetHotImages(hot);
  manager->SetLargeImages(images);
  delete images;
  EXPECT_EQ(manager->Images(), nullptr);
  EXPECT_EQ(manager->LargeImages(), nullptr);
  EXPECT_EQ(manager->HotImages(), hot) << "another list stays";
  delete hot;
  EXPECT_EQ(manager->HotImages(), nullptr);
}

// An item's action and a button's drop-down menu are stored by name and found on the new form; a
// value the action supplies is left to it, one the item was given on its own is stored.
TEST_F(StoredBarsTest, ActionsAndDropDownMenusComeBackByNameAndSupplyTheirValues) {
  auto actionOn = [](TForm& f) {
    auto* a = new TAction(&f);
    a->SetName("actCopy");
    a->SetCaption("&Copy rule");
    a->SetHint("Copies the rule");
    a->SetImageIndex(5);
    a->SetShortCut(static_cast<TShortCut>(0x4000 | 'C'));
    return a;
  };
  TAction* action = actionOn(*form);
  auto* copyButton = Find<TgxBarButton>(*form, "Copy");
  copyButton->SetAction(action);
  copyButton->SetShortCut(static_cast<TShortCut>(0x4000 | 'K'));  // its own, not the action's
  auto* menu = new TgxBarPopupMenu(form.get());
  menu->SetName("NewMenu");
  auto* newButton = Find<TgxBarButton>(*form, "New");
  newButton->SetButtonStyle(TgxBarButtonStyle::bsDropDown);
  newButton->SetDropDownMenu(menu);
  const std::string bytes = WriteComponentToString(*manager, form.get());
  const std::string text = StoredFormToText(bytes);
  const std::string copyPart = text.substr(text.find("object Copy"), text.find("end", text.find("object Copy")) -
                                                                         text.find("object Copy"));
  EXPECT_NE(copyPart.find("Action = 'actCopy'"), std::string::npos) << copyPart;
  for (const char* left : {"Caption", "Hint", "ImageIndex"})
    EXPECT_EQ(copyPart.find(left), std::string::npos) << left << "\n" << copyPart;
  EXPECT_NE(copyPart.find("ShortCut"), std::string::npos) << copyPart;
  EXPECT_NE(text.find("DropDownMenu = 'NewMenu'"), std::string::npos) << text;

  auto other = NewForm();
  TAction* otherAction = actionOn(*other);
  TgxBarManager* copy = NewManager(*other);
  ReadComponentFromString(bytes, copy, other.get());
  auto* copied = Find<TgxBarButton>(*other, "Copy");
  EXPECT_EQ(copied->Action(), otherAction);
  EXPECT_EQ(copied->Caption(), "&Copy rule");
  EXPECT_EQ(copied->ImageIndex(), 5);
  EXPECT_EQ(copied->ShortCut(), static_cast<TShortCut>(0x4000 | 'K'));
  auto* copiedNew = Find<TgxBarButton>(*other, "New");
  ASSERT_NE(copiedNew->DropDownMenu(), nullptr);
  EXPECT_EQ(copiedNew->DropDownMenu(), other->FindComponent("NewMenu"));

  // On a form without that action the item keeps none.
  auto third = NewForm();
  TgxBarManager* bare = NewManager(*third);
  ReadComponentFromString(bytes, bare, third.get());
  EXPECT_EQ(Find<TgxBarButton>(*third, "Copy")->Action(), nullptr);
}

// The manager's own font (when it does not follow the system's), its help glyph, its image lists
// and its popup-menu links (control and menu by name) come back on a form with the same parts.
TEST_F(StoredBarsTest, FontHelpGlyphImageListsAndPopupMenuLinksComeBack) {
  struct TParts {
    TImageList* images;
    TImageList* hot;
    TPanel* pane;
  };
  auto partsOn = [](TForm& f) {
    TParts p{new TImageList(&f), new TImageList(&f), new TPanel(&f)};
    p.images->SetName("Glyphs");
    p.hot->SetName("HotGlyphs");
    p.pane->SetName("Pane");
    p.pane->SetParent(&f);
    return p;
  };
  TParts mine = partsOn(*form);
  manager->SetImages(mine.images);
  manager->SetHotImages(mine.hot);
  manager->SetLargeImages(mine.images);
  manager->SetScaled(false);
  manager->Font().SetName("Courier New");
  manager->Font().SetHeight(-19);
  ASSERT_FALSE(manager->UseSystemFont());
  TBitmap glyph;
  glyph.LoadFromString(TinyBitmap());
  manager->SetHelpButtonGlyph(glyph);
  auto* menu = new TgxBarPopupMenu(form.get());
  menu->SetName("PanePopup");
  TgxBarPopupMenuLink* link = manager->AddPopupMenuLink();
  link->SetControl(mine.pane);
  link->SetPopupMenu(menu);
  manager->AddPopupMenuLink();  // an empty one comes back empty
  const std::string bytes = WriteComponentToString(*manager, form.get());

  auto other = NewForm();
  TParts theirs = partsOn(*other);
  TgxBarManager* copy = NewManager(*other);
  ReadComponentFromString(bytes, copy, other.get());
  EXPECT_EQ(copy->Images(), theirs.images);
  EXPECT_EQ(copy->HotImages(), theirs.hot);
  EXPECT_EQ(copy->LargeImages(), theirs.images);
  EXPECT_FALSE(copy->UseSystemFont());
  EXPECT_EQ(copy->Font().Name(), "Courier New");
  EXPECT_EQ(copy->Font().Height(), -19);
  EXPECT_EQ(copy->HelpButtonGlyph().Width(), glyph.Width());
  EXPECT_EQ(copy->HelpButtonGlyph().SaveToString(), glyph.SaveToString());
  ASSERT_EQ(copy->PopupMenuLinkCount(), 2);
  EXPECT_EQ(copy->PopupMenuLinks(0)->Control(), theirs.pane);
  EXPECT_EQ(copy->PopupMenuLinks(0)->PopupMenu(), other->FindComponent("PanePopup"));
  EXPECT_EQ(copy->PopupMenuLinks(1)->Control(), nullptr);
  EXPECT_EQ(copy->PopupMenuLinks(1)->PopupMenu(), nullptr);

  // A manager on the system's font stores none.
  manager->SetUseSystemFont(true);
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*manager, form.get())).find("Font.Name"), std::string::npos);
}

}  // namespace
