// The tree list and the inspector in stored forms: written with the form as root and read back into
// new grids on another form, with their columns, bands, rows and orders; a damaged form leaves the
// new grid as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Exception.h"
#include "classlib/Filer.h"
#include "classlib/Forms.h"
#include "grids/InspectorRows.h"
#include "grids/TreeListControl.h"

namespace {

std::unique_ptr<TForm> NewForm() {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(100, 100, 520, 320);
  return form;
}

TgxTreeList* NewTree(TForm& form) {
  auto* tree = new TgxTreeList(&form);
  tree->SetName("Tree");
  tree->SetParent(&form);
  tree->SetBounds(8, 8, 480, 260);
  return tree;
}

// Column captions, widths, bands and rows as one line: "Name:120@0/0 ...".
std::string Columns(TgxTreeList& tree) {
  std::string s;
  for (int i = 0; i < tree.ColumnCount(); ++i) {
    TgxTreeListColumn* c = tree.Columns(i);
    s += c->Caption() + ":" + std::to_string(c->Width()) + "@" + std::to_string(c->BandIndex()) + "/" +
         std::to_string(c->RowIndex()) + " ";
  }
  return s;
}

class StoredTreeTest : public testing::Test {
protected:
  void SetUp() override {
    form = NewForm();
    tree = NewTree(*form);
    // Three columns, two in the first band and one in the second; the third masks its input, the
    // second is sorted downwards and keeps its own colour.
    tree->BeginUpdate();
    tree->Bands().Add();
    tree->Bands().Items(0)->SetCaption("Property");
    tree->Bands().Items(0)->SetWidth(260);
    tree->Bands().Items(1)->SetCaption("Remarks");
    tree->Bands().Items(1)->SetMinWidth(60);
    const char* captions[] = {"Name", "Value", "Note"};
    const int widths[] = {120, 140, 90};
    for (int i = 0; i < 3; ++i) {
      TgxTreeListColumn* c = i == 2 ? tree->CreateColumnOf<TgxTreeListMaskColumn>() : tree->CreateColumn();
      c->SetCaption(captions[i]);
      c->SetWidth(widths[i]);
      if (i == 2) {
        c->SetBandIndex(1);
        static_cast<TgxTreeListMaskColumn*>(c)->SetEditMask("999;0;_");
      }
    }
    tree->Columns(1)->SetColor(clYellow);
    tree->Columns(1)->SetAlignment(TAlignment::taRightJustify);
    tree->SetShowBands(true);
    TgxTreeListNode* font = tree->Add();
    font->SetStrings(0, "font");
    font->SetStrings(2, "shorthand");
    TgxTreeListNode* size = font->AddChild();
    size->SetStrings(0, "font-size");
    size->SetStrings(1, "12px");
    TgxTreeListNode* color = tree->Add();
    color->SetStrings(0, "color");
    color->SetStrings(1, "red");
    tree->EndUpdate();
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

TEST_F(StoredTreeTest, ColumnsBandsAndNodesComeBackIntoANewTree) {
  const std::string bytes = WriteComponentToString(*tree, form.get());
  auto other = NewForm();
  TgxTreeList* copy = NewTree(*other);
  const int before = other->ComponentCount();
  ReadComponentFromString(bytes, copy, other.get());

  EXPECT_EQ(Columns(*copy), "Name:120@0/0 Value:140@0/0 Note:90@1/0 ");
  EXPECT_EQ(Columns(*copy), Columns(*tree));
  ASSERT_EQ(copy->Bands().Count(), 2);
  EXPECT_EQ(copy->Bands().Items(0)->Caption(), "Property");
  EXPECT_EQ(copy->Bands().Items(0)->Width(), 260);
  EXPECT_EQ(copy->Bands().Items(1)->Caption(), "Remarks");
  EXPECT_EQ(copy->Bands().Items(1)->MinWidth(), 60);
  EXPECT_TRUE(copy->ShowBands());
  // The columns belong to the other form and to the new tree, in their stored classes.
  EXPECT_EQ(other->ComponentCount(), before + 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->Columns(i)->Owner(), other.get());
    EXPECT_EQ(copy->Columns(i)->TreeList(), copy);
    EXPECT_EQ(copy->Columns(i)->Name(), tree->Columns(i)->Name());
  }
  auto* mask = dynamic_cast<TgxTreeListMaskColumn*>(copy->Columns(2));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->EditMask(), "999;0;_");
  EXPECT_EQ(copy->Columns(1)->Color(), clYellow);
  EXPECT_EQ(copy->Columns(1)->Alignment(), TAlignment::taRightJustify);
  EXPECT_FALSE(copy->Columns(0)->IsColorStored()) << "a colour never set stays unset";
  // The nodes, with the texts of each column.
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->Items(0)->Strings(2), "shorthand");
  ASSERT_EQ(copy->Items(0)->Count(), 1);
  EXPECT_EQ(copy->Items(0)->Items(0)->Strings(1), "12px");
  EXPECT_FALSE(copy->Loading());
  // Stored again, the copy gives the same form.
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));

  other->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*other, "stored_tree_copy");
}

TEST_F(StoredTreeTest, ColumnsAreStoredWithTheValuesSetOnThem) {
  const std::string text = StoredFormToText(WriteComponentToString(*tree, form.get()));
  // Set values are there, defaults are not.
  for (const char* present : {"Caption = 'Value'", "Width = 140", "BandIndex = 1", "EditMask = '999;0;_'",
                              "Alignment = taRightJustify", "ShowBands = True", "object TreeColumn3: TgxTreeListMaskColumn"})
    EXPECT_NE(text.find(present), std::string::npos) << present;
  for (const char* absent : {"MinWidth = 20", "Sorted", "RowIndex", "ReadOnly"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(StoredTreeTest, FormCutShortLeavesTheNewTreeWithoutColumns) {
  const std::string bytes = WriteComponentToString(*tree, form.get());
  auto other = NewForm();
  TgxTreeList* copy = NewTree(*other);
  const int before = other->ComponentCount();
  // Cut inside the band collection, inside the second column and just before the last end marker.
  const size_t bands = bytes.find("Remarks"), second = bytes.find("Value");
  ASSERT_NE(bands, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  for (size_t n : {size_t{3}, bands, second, bytes.size() - 1}) {
    SCOPED_TRACE(n);
    EXPECT_THROW(ReadComponentFromString(bytes.substr(0, n), copy, other.get()), EReadError);
    EXPECT_EQ(copy->ColumnCount(), 0);
    EXPECT_EQ(other->ComponentCount(), before);
    EXPECT_FALSE(copy->Loading());
  }
}

// ---- The inspector ----

class StoredInspectorTest : public testing::Test {
protected:
  static TgxInspector* NewInspector(TForm& form) {
    auto* i = new TgxInspector(&form);
    i->SetName("Inspector1");
    i->SetParent(&form);
    i->SetBounds(10, 10, 300, 200);
    return i;
  }
  static TgxInspectorTextRow* Text(TgxInspector* i, const std::string& caption, const std::string& value) {
    auto* row = static_cast<TgxInspectorTextRow*>(i->CreateRow(RowClassOf<TgxInspectorTextRow>));
    row->SetCaption(caption);
    row->SetText(value);
    return row;
  }
  // Captions in display order, children indented, "+" for expanded rows, "=value" for values.
  static std::string Layout(TgxInspector* i) {
    std::string s;
    std::function<void(TgxInspectorNode*)> walk = [&](TgxInspectorNode* n) {
      auto* row = static_cast<TgxInspectorRowNode*>(n)->Row;
      s += std::string(static_cast<size_t>(n->Level()), ' ') + row->Caption() + (n->Expanded() ? "+" : "") + "=" +
           row->GetDisplayText() + ";";
      for (int k = 0; k < n->Count(); ++k) walk(n->Items(k));
    };
    for (int k = 0; k < i->Count(); ++k) walk(i->Items(k));
    return s;
  }
};

TEST_F(StoredInspectorTest, RowsAndTheirOrderComeBackIntoANewInspector) {
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  TgxInspectorTextRow* box = Text(inspector, "Box", "");
  box->SetIsCategory(true);
  TgxInspectorTextRow* margin = Text(inspector, "margin", "0 auto");
  TgxInspectorTextRow* padding = Text(inspector, "padding", "4px");
  padding->SetReadOnly(true);
  padding->SetHint("Inner space");
  padding->SetShowHint(true);
  TgxInspectorTextRow* color = Text(inspector, "color", "red");
  color->SetCharCase(TEditCharCase::ecLowerCase);
  color->SetAlignment(TAlignment::taCenter);
  margin->Node()->MoveTo(box->Node(), natAddChild);
  padding->Node()->MoveTo(box->Node(), natAddChild);
  box->Node()->Expand(false);
  color->Node()->MoveTo(inspector->Items(0), natInsert);
  const std::string expected = "color=red;Box+=; margin=0 auto; padding=4px;";
  ASSERT_EQ(Layout(inspector), expected);

  const std::string bytes = WriteComponentToString(*inspector, form.get());
  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());

  EXPECT_EQ(Layout(copy), expected);
  ASSERT_EQ(copy->RowCount(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(copy->Rows(k)->Owner(), other.get());
    EXPECT_EQ(copy->Rows(k)->Inspector(), copy);
    EXPECT_EQ(copy->Rows(k)->Name(), inspector->Rows(k)->Name());
  }
  TgxInspectorRow* p = copy->FindRowByName(padding->Name());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->ReadOnly());
  EXPECT_EQ(p->Hint(), "Inner space");
  EXPECT_TRUE(p->ShowHint());
  TgxInspectorRow* c = copy->FindRowByName(color->Name());
  EXPECT_EQ(c->CharCase(), TEditCharCase::ecLowerCase);
  EXPECT_EQ(c->Alignment(), TAlignment::taCenter);
  EXPECT_TRUE(copy->FindRowByName(box->Name())->IsCategory());
  EXPECT_FALSE(copy->FindRowByName(margin->Name())->ReadOnly()) << "never set";
  EXPECT_EQ(copy->FocusedRow(), c) << "the first row is focused once loaded";
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));

  other->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*other, "stored_inspector_copy");
}

TEST_F(StoredInspectorTest, OrderNamingARowNotStoredKeepsTheRowsRead) {
  // Row b is shown by the inspector but owned by another form, so it is not stored; the stored
  // order names it first: the rows are read, and the order stops there without an error.
  auto form = NewForm();
  auto elsewhere = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  Text(inspector, "a", "1");
  TgxInspectorTextRow* b = Text(inspector, "b", "2");
  b->Node()->MoveTo(inspector->Items(0), natInsert);
  elsewhere->InsertComponent(b);
  ASSERT_EQ(Layout(inspector), "b=2;a=1;");
  const std::string bytes = WriteComponentToString(*inspector, form.get());

  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());
  EXPECT_EQ(Layout(copy), "a=1;");
}

}  // namespace
