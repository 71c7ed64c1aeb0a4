// The bar manager in stored forms: its options, categories with their visibility, groups, items and
// the sizes of the edge docks, written with the form as root and read back into the manager of a new
// form; a damaged form leaves that form without items.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bars/BarControls.h"
#include "bars/BarItems.h"
#include "bars/BarManagerWin.h"
#include "classlib/Exception.h"
#include "classlib/Filer.h"
#include "classlib/Forms.h"
#include "classlib/ImgList.h"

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

TEST_F(StoredBarsTest, ImageListsThatGoAreForgotten) {
  auto* images = new TImageList(form.get());
  auto* hot = new TImageList(form.get());
  manager->Images = images;
  manager->HotImages = hot;
  manager->LargeImages = images;
  delete images;
  EXPECT_EQ(manager->Images, nullptr);
  EXPECT_EQ(manager->LargeImages, nullptr);
  EXPECT_EQ(manager->HotImages, hot) << "another list stays";
  delete hot;
  EXPECT_EQ(manager->HotImages, nullptr);
}

}  // namespace
