// The inspector of row components: naming and finding rows, rows and nodes living and dying together,
// editing a text row (reported once through OnEdited), read-only rows, and the row order written and
// read back, with broken orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "grids/InspectorRows.h"

namespace {

class InspectorRowsTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 360, 300);
    inspector = MakeInspector("Inspector1");
  }
  // Inspectors of the same rows live on forms of their own: row names are unique per owner.
  TgxInspector* MakeInspector(const std::string& name) {
    TForm* owner = form.get();
    if (name != "Inspector1") {
      others.push_back(std::make_unique<TForm>(nullptr));
      owner = others.back().get();
    }
    auto* i = new TgxInspector(owner);
    i->SetName(name);
    i->SetParent(owner);
    i->SetBounds(10, 10, 300, 200);
    return i;
  }
  TgxInspectorTextRow* Text(TgxInspector* i, const std::string& caption, const std::string& value) {
    auto* row = static_cast<TgxInspectorTextRow*>(i->CreateRow(RowClassOf<TgxInspectorTextRow>));
    row->SetCaption(caption);
    row->SetText(value);
    return row;
  }
  // Captions in display order, children indented, "+" for expanded rows.
  static std::string Layout(TgxInspector* i) {
    std::string s;
    std::function<void(TgxInspectorNode*)> walk = [&](TgxInspectorNode* n) {
      auto* row = static_cast<TgxInspectorRowNode*>(n)->Row;
      s += std::string(static_cast<size_t>(n->Level()), ' ') + row->Caption() + (n->Expanded() ? "+" : "") + ";";
      for (int k = 0; k < n->Count(); ++k) walk(n->Items(k));
    };
    for (int k = 0; k < i->Count(); ++k) walk(i->Items(k));
    return s;
  }
  void Show() {
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  std::vector<std::unique_ptr<TForm>> others;
  TgxInspector* inspector = nullptr;
};

TEST_F(InspectorRowsTest, RowsAreNamedAfterTheInspectorAndFoundIgnoringCase) {
  for (int n = 0; n < 3; ++n) Text(inspector, "r", "");
  auto* taken = new TComponent(form.get());
  taken->SetName("Inspector1Row4");
  TgxInspectorRow* row = inspector->CreateRow(nullptr);
  EXPECT_EQ(row->Name(), "Inspector1Row5");
  EXPECT_NE(dynamic_cast<TgxInspectorTextRow*>(row), nullptr) << "text rows by default";
  EXPECT_EQ(row->Owner(), form.get());
  EXPECT_EQ(inspector->FindRowByName("inspector1row2"), inspector->Rows(1));
  EXPECT_EQ(inspector->FindRowByName("nothing"), nullptr);
}

TEST_F(InspectorRowsTest, RowsAndNodesLiveAndDieTogether) {
  auto* a = Text(inspector, "a", "1");
  auto* b = Text(inspector, "b", "2");
  EXPECT_EQ(inspector->Count(), 2);
  EXPECT_EQ(a->Node()->Row, a);
  delete a;
  EXPECT_EQ(inspector->Count(), 1);
  EXPECT_EQ(inspector->RowCount(), 1);
  // A node added without a row gets one.
  TgxInspectorNode* node = inspector->Add();
  ASSERT_EQ(inspector->RowCount(), 2);
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(node)->Row, inspector->Rows(1));
  // Clearing the nodes frees the rows.
  inspector->ClearNodes();
  EXPECT_EQ(inspector->RowCount(), 0);
  EXPECT_EQ(form->FindComponent(b == nullptr ? "" : "Inspector1Row2"), nullptr);
  // The form going frees inspector and rows in any order.
  Text(inspector, "c", "3");
}

TEST_F(InspectorRowsTest, AnEditedTextRowIsReportedOnce) {
  auto* color = Text(inspector, "color", "red");
  auto* size = Text(inspector, "size", "12px");
  auto* locked = Text(inspector, "locked", "fixed");
  locked->SetReadOnly(true);
  std::vector<std::string> edited;
  inspector->OnEdited = [&](TObject*, TgxInspectorNode*, TgxInspectorRow* row) {
    edited.push_back(row->Caption() + "=" + static_cast<TgxInspectorTextRow*>(row)->Text());
  };
  inspector->SetFocusedNode(color->Node());
  Show();
  inspector->SetFocus();
  gui::PumpUntilIdle();
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_EQ(inspector->Editor()->Text(), "red");
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "blue");
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(color->Text(), "blue");
  EXPECT_EQ(edited, std::vector<std::string>{"color=blue"});
  // Moving on without typing reports nothing.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  EXPECT_EQ(inspector->FocusedRow(), size);
  EXPECT_EQ(edited.size(), 1u);
  gui::CaptureToFile(*form, "inspector-text-rows");

  // A read-only row shows its editor, which refuses changes; nothing is reported.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  ASSERT_EQ(inspector->FocusedRow(), locked);
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_TRUE(inspector->Editor()->Showing());
  gui::TypeText(*inspector->Editor(), "x");
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(locked->Text(), "fixed");
  EXPECT_EQ(edited.size(), 1u);
}

TEST_F(InspectorRowsTest, TheRowOrderIsWrittenAndReadBack) {
  EXPECT_TRUE(inspector->WriteData().empty()) << "no nodes, no property";
  auto build = [this](TgxInspector* i) {
    auto* font = Text(i, "Font", "");
    auto* color = Text(i, "color", "red");
    auto* box = Text(i, "Box", "");
    auto* margin = Text(i, "margin", "0");
    auto* size = Text(i, "size", "12px");
    return std::vector<TgxInspectorRow*>{font, color, box, margin, size};
  };
  auto rows = build(inspector);
  rows[1]->Node()->MoveTo(rows[0]->Node(), natAddChild);
  rows[4]->Node()->MoveTo(rows[0]->Node(), natAddChild);
  rows[3]->Node()->MoveTo(rows[2]->Node(), natAddChild);
  rows[2]->Node()->MoveTo(rows[0]->Node(), natInsert);
  inspector->FullCollapse();
  rows[0]->Node()->Expand(false);
  const std::string layout = Layout(inspector);
  EXPECT_EQ(layout, "Box; margin;Font+; color; size;");
  const std::string data = inspector->WriteData();

  // The same rows in creation order take the stored arrangement.
  TgxInspector* other = MakeInspector("Inspector2");
  auto otherRows = build(other);
  for (size_t k = 0; k < rows.size(); ++k) otherRows[k]->SetName(rows[k]->Name());
  other->ReadData(data);
  EXPECT_TRUE(other->ApplyLoadedOrder());
  EXPECT_EQ(Layout(other), layout);
  EXPECT_EQ(other->FocusedNode(), other->FirstNode());

  // A stored order naming a row that is gone: the rows before it are placed, the rest stay in
  // creation order, nothing is expanded, and the program goes on.
  TgxInspector* third = MakeInspector("Inspector3");
  auto thirdRows = build(third);
  for (size_t k = 0; k < rows.size(); ++k) thirdRows[k]->SetName(rows[k]->Name());
  thirdRows[2]->SetName("Renamed");
  third->ReadData(data);
  EXPECT_FALSE(third->ApplyLoadedOrder());
  EXPECT_EQ(Layout(third), "Font;color;Box;margin;size;");

  // A broken stream changes nothing.
  TgxInspector* fourth = MakeInspector("Inspector4");
  build(fourth);
  std::string broken = data.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4) + data.substr(8);
  fourth->ReadData(broken);
  EXPECT_FALSE(fourth->ApplyLoadedOrder());
  EXPECT_EQ(Layout(fourth), "Font;color;Box;margin;size;");
  EXPECT_THROW(fourth->ReadData(data.substr(0, 10)), EReadError);
}

TEST_F(InspectorRowsTest, AssigningRowsCopiesLookAndArrangement) {
  auto* a = Text(inspector, "A", "1");
  auto* b = Text(inspector, "B", "2");
  b->SetReadOnly(true);
  b->SetAlignment(TAlignment::taRightJustify);
  b->Node()->MoveTo(a->Node(), natAddChild);
  auto* plain = Text(inspector, "", "3");
  (void)plain;
  TgxInspector* copy = MakeInspector("Copy");
  copy->AssignRows(inspector);
  ASSERT_EQ(copy->RowCount(), 3);
  EXPECT_EQ(Layout(copy), Layout(inspector));
  TgxInspectorRow* b2 = copy->FindRowByName(b->Name());
  ASSERT_NE(b2, nullptr);
  EXPECT_TRUE(b2->ReadOnly());
  EXPECT_EQ(b2->Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(static_cast<TgxInspectorTextRow*>(b2)->Text(), "2");
  // A caption never set stays at the default.
  TgxInspectorRow* target = copy->Rows(0);
  TgxInspectorTextRow source(nullptr);
  target->Assign(&source);
  EXPECT_EQ(target->Caption(), "");
}

}  // namespace
