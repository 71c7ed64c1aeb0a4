// The inspector grid on a real window: rows and categories, the divider, editing a value with Enter
// and Escape, keyboard navigation, resizing to nothing and back, and row hints.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "classlib/StdCtrls.h"
#include "grids/Inspector.h"

namespace {

// Row data lives in this subclass rather than in the grid. The grid asks for captions, values,
// categories and hint texts through the overrides, and hands edited text back through PostValue.
// Because lookups use rows[node], a node with no entry gets an empty, non-category row added on
// first use.
class TestInspector : public TCustomgxInspector {
public:
  using TCustomgxInspector::TCustomgxInspector;
  struct Row {
    std::string caption, value;
    bool category = false;
  };
  // Keyed by node pointer, so iteration follows pointer order and not row order. The tests keep
  // captions unique so that Named has only one match.
  std::map<TgxInspectorNode*, Row> rows;
  // Each entry is "caption=text" and is recorded only when PostValue receives text that differs
  // from the stored value.
  std::vector<std::string> posted;
  // Counts every focus change the grid reports, including the ones made by keyboard navigation.
  int changes = 0;

  // Add appends a top-level node, and MoveTo then places it as the last child of parent when one
  // is given. The row data is stored before EndUpdate, so it is already there when the update
  // ends.
  TgxInspectorNode* AddRow(const std::string& caption, const std::string& value, TgxInspectorNode* parent = nullptr,
                           bool category = false) {
    BeginUpdate();
    TgxInspectorNode* node = Add();
    rows[node] = {caption, value, category};
    if (parent) node->MoveTo(parent, natAddChild);
    EndUpdate();
    return node;
  }
  // A linear scan that returns nullptr when no row has that caption.
  TgxInspectorNode* Named(const std::string& caption) {
    for (auto& [node, row] : rows)
      if (row.caption == caption) return node;
    return nullptr;
  }
  // The editor's starting text is the focused row's stored value. With no focused node, or a node
  // missing from rows, the editor starts empty.
  std::string GetEditText() override {
    auto it = rows.find(FocusedNode());
    return it == rows.end() ? std::string() : it->second.value;
  }
  bool CanEditModify() override { return true; }
  bool CanEditAcceptKey(char) override { return true; }
  // The grid's own answer unless a test asks for immediate editing.
  bool immediate = false;
  // The fixture leaves this false, so the grid's own answer stands until the double-click test
  // switches it on.
  bool IsImmediateEditor() override { return immediate || TCustomgxInspector::IsImmediateEditor(); }

protected:
  void GetNodeTexts(TgxInspectorNode* node, std::string& caption, std::string& value) override {
    const Row& r = rows[node];
    caption = r.caption;
    value = r.value;
  }
  bool IsCategory(TgxInspectorNode* node) override { return rows[node].category; }
  // Because unchanged text returns early, posted stays empty when an editor is left without a real
  // edit. The keyboard test checks exactly that.
  void PostValue(TgxInspectorNode* node, const std::string& text) override {
    Row& r = rows[node];
    if (r.value == text) return;
    r.value = text;
    posted.push_back(r.caption + "=" + text);
  }
  // Returns true, which asks for a hint, only when the text measured with the grid's Canvas is
  // wider than the cell. The short "0 auto" fits, and the long padding value does not.
  bool GetCellHintText(TgxInspectorNode* node, bool isValue, const TRect& rect, std::string& text) override {
    text = isValue ? rows[node].value : rows[node].caption;
    return Canvas().TextWidth(text) > rect.Width();
  }
  // The base call still runs after the count, so the grid's own focus-change handling is kept.
  void DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) override {
    ++changes;
    TCustomgxInspector::DoChangeNode(oldNode, node);
  }
};

// Builds the tree Font{color, font-size} and Box{margin, padding}. FullCollapse followed by
// expanding both categories makes all six rows visible. The TEdit gives the form a second
// focusable control.
class InspectorTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 360, 300);
    inspector = new TestInspector(form.get());
    inspector->SetParent(form.get());
    inspector->SetBounds(10, 10, 300, 200);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 230, 100, 21);
    font = inspector->AddRow("Font", "", nullptr, true);
    inspector->AddRow("color", "red", font);
    inspector->AddRow("font-size", "12px", font);
    box = inspector->AddRow("Box", "", nullptr, true);
    inspector->AddRow("margin", "0 auto", box);
    inspector->AddRow("padding", "a value much too long for the narrow value column", box);
    inspector->FullCollapse();
    font->Expand(false);
    box->Expand(false);
    // The lambda captures this. TearDown clears it before the fixture goes away, so the
    // application never calls into a destroyed test.
    Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    Application->OnException = nullptr;
    // The form owns the inspector and the edit, which are created with it as owner, so resetting
    // the form frees them as well.
    form.reset();
  }
  // Font is focused before the form shows, so every test starts on the first row. Bringing the
  // form to the foreground lets synthetic keys reach it.
  void Show() {
    inspector->SetFocusedNode(font);
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  // Picks a point 20 pixels left or right of the divider, at the vertical middle of the named row.
  // Those points land in the caption or value cell.
  TPoint CellPoint(const std::string& caption, bool value) {
    TRect r = inspector->GetNodeRect(inspector->Named(caption));
    return {value ? inspector->DividerPos() + 20 : inspector->DividerPos() - 20, r.Top + r.Height() / 2};
  }
  // With no focused node, rows[nullptr] adds an empty entry and the caption returned is empty.
  std::string Focused() { return inspector->rows[inspector->FocusedNode()].caption; }

  std::unique_ptr<TForm> form;
  TestInspector* inspector = nullptr;
  TEdit* other = nullptr;
  TgxInspectorNode *font = nullptr, *box = nullptr;
  std::vector<std::string> errors;
};

TEST_F(InspectorTest, RowsShowAndACategoryCollapses) {
  Show();
  EXPECT_EQ(inspector->VisibleNodeCount(), 6);
  // A fresh inspector splits its client width evenly.
  EXPECT_EQ(inspector->DividerPos(), inspector->ClientWidth() / 2) << "keeps its half of the width";
  const int h = inspector->RowHeight();
  // color is the second visible row, so it spans y from h to 2h-1. With h = 16 that is TRect(0,
  // 16, w, 31).
  EXPECT_EQ(inspector->GetNodeRect(inspector->Named("color")), TRect(0, h, inspector->ClientWidth(), 2 * h - 1));
  EXPECT_EQ(inspector->HitTest(inspector->DividerPos() + 20, h + 2).Kind, ihValue);
  EXPECT_EQ(inspector->HitTest(inspector->DividerPos() + 20, 2).Kind, ihCaption) << "a category spans the row";
  // y = 6h+5 lies below the sixth and last row, so nothing is hit there.
  EXPECT_EQ(inspector->HitTest(10, 6 * h + 5).Kind, ihNone);
  inspector->SetFocusedNode(inspector->Named("margin"));
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "inspector-rows");

  // A click on the expand button collapses the category.
  const int buttonX = inspector->Indent() / 2 + 2;
  // The first row is Font. The point is in the middle of the indent, where its expand button sits.
  gui::Click(*inspector, {buttonX, h / 2});
  EXPECT_FALSE(font->Expanded());
  // The four rows left are Font, Box, margin and padding.
  EXPECT_EQ(inspector->VisibleNodeCount(), 4);
  // A row hidden inside a collapsed category has no rectangle, and every coordinate is -1.
  EXPECT_EQ(inspector->GetNodeRect(inspector->Named("color")), TRect(-1, -1, -1, -1));
  // Collapsing around the focus moves it onto the category.
  inspector->SetFocusedNode(inspector->Named("margin"));
  box->Collapse(false);
  EXPECT_EQ(Focused(), "Box");
  // The keypad keys expand and collapse a category row.
  gui::PressKey(*inspector, VK_ADD);
  EXPECT_TRUE(box->Expanded());
  gui::PressKey(*inspector, VK_SUBTRACT);
  EXPECT_FALSE(box->Expanded());
  gui::PressKey(*inspector, VK_MULTIPLY);
  EXPECT_TRUE(box->Expanded());
  gui::CaptureToFile(*form, "inspector-collapsed");
}

// The divider stays at least 30 pixels from either edge. A drag to 5 ends at 30. If ClientWidth
// were 296, a drag to 294 would end at 266.
TEST_F(InspectorTest, DividerIsDraggedWithinTheMinimumColumns) {
  Show();
  const int y = inspector->RowHeight() + 3;
  struct Case {
    int to, expected;
  } cases[] = {{100, 100}, {5, 30}, {inspector->ClientWidth() - 2, inspector->ClientWidth() - 30}, {150, 150}};
  ASSERT_TRUE(inspector->Named("color")->IsVisible());
  for (const Case& c : cases) {
    // Each drag starts from the divider's current position, so the press lands on it.
    const int from = inspector->DividerPos();
    gui::MouseDown(*inspector, {from, y});
    gui::MouseMove(*inspector, {c.to, y}, ssLeft);
    gui::MouseUp(*inspector, {c.to, y});
    EXPECT_EQ(inspector->DividerPos(), c.expected) << c.to;
  }
  // Escape while sizing puts it back.
  gui::MouseDown(*inspector, {150, y});
  gui::MouseMove(*inspector, {60, y}, ssLeft);
  gui::PressKey(*inspector, VK_ESCAPE);
  gui::MouseUp(*inspector, {60, y});
  EXPECT_EQ(inspector->DividerPos(), 150);
}

TEST_F(InspectorTest, AValueIsEditedWithEnterAndCancelledWithEscape) {
  Show();
  gui::Click(*inspector, CellPoint("color", true));
  ASSERT_NE(inspector->Editor(), nullptr);
  TgxInplaceEdit* editor = inspector->Editor();
  EXPECT_TRUE(editor->Showing());
  EXPECT_EQ(editor->Text(), "red");
  EXPECT_EQ(inspector->EditedNode(), inspector->Named("color"));
  // Selects all of the editor's text, so that the typed text replaces it.
  editor->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*editor, "blue");
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_EQ(inspector->posted, std::vector<std::string>{"color=blue"});
  EXPECT_EQ(Focused(), "color") << "Enter stays on the row without ioEnterThrough";
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_EQ(inspector->Editor()->Text(), "blue");

  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "green");
  // Escape restores the stored value in the editor and posts nothing. The editor stays open with
  // "blue".
  gui::PressKey(*inspector->Editor(), VK_ESCAPE);
  EXPECT_EQ(inspector->rows[inspector->Named("color")].value, "blue");
  EXPECT_EQ(inspector->Editor()->Text(), "blue");
  EXPECT_EQ(inspector->posted.size(), 1u);
  gui::CaptureToFile(*form, "inspector-editing");

  // Moving to another row posts the typed value first.
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "navy");
  // Down posts "navy" before moving. The editor then reloads from GetEditText for font-size.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  EXPECT_EQ(inspector->posted.back(), "color=navy");
  EXPECT_EQ(Focused(), "font-size");
  EXPECT_EQ(inspector->Editor()->Text(), "12px");
  // A category row never shows an editor.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  EXPECT_EQ(Focused(), "Box");
  EXPECT_TRUE(inspector->Editor() == nullptr || !inspector->Editor()->Showing());
}

TEST_F(InspectorTest, KeyboardMovesAcrossRows) {
  // Editing is switched off so that the keys go to the grid rather than to an in-place editor.
  inspector->SetOptions(inspector->Options() & ~ioEditing);
  Show();
  inspector->SetFocus();
  gui::PumpUntilIdle();
  struct Case {
    WORD key;
    TShiftState shift;
    const char* focused;
  } cases[] = {
      {VK_UP, 0, "Font"},  // the first row stays
      {VK_DOWN, 0, "color"},     {VK_DOWN, 0, "font-size"}, {VK_NEXT, ssCtrl, "padding"},
      {VK_DOWN, 0, "padding"},   {VK_PRIOR, ssCtrl, "Font"}, {VK_NEXT, 0, "padding"},
  };
  for (const Case& c : cases) {
    gui::PressKey(*inspector, c.key, c.shift);
    EXPECT_EQ(Focused(), c.focused) << c.key;
  }
  EXPECT_GT(inspector->changes, 0);

  // Up on the first row with an unchanged editor does nothing; with a changed text it posts it and
  // stays.
  inspector->SetOptions(inspector->Options() | ioEditing);
  inspector->SetFocusedNode(inspector->Named("color"));
  inspector->SetFocus();
  gui::PumpUntilIdle();
  // Moves color in front of Font, so color becomes the first row and Up has nowhere to go.
  inspector->Named("color")->MoveTo(font, natInsert);
  gui::PumpUntilIdle();
  inspector->ShowEditor(true, false);
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_EQ(Focused(), "color");
  // Up with the text unchanged neither moves nor posts anything.
  gui::PressKey(*inspector->Editor(), VK_UP);
  EXPECT_EQ(Focused(), "color");
  EXPECT_TRUE(inspector->posted.empty());
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "teal");
  // Up with changed text posts "teal" and still stays on color.
  gui::PressKey(*inspector->Editor(), VK_UP);
  EXPECT_EQ(Focused(), "color");
  EXPECT_EQ(inspector->posted, std::vector<std::string>{"color=teal"});
}

TEST_F(InspectorTest, ResizedToNothingAndBackKeepsTheDividersShare) {
  Show();
  // The divider's share is taken against the current width. After width 0 and then 600 it scales:
  // with widths 296 and 596, 100 * 596 / 296 = 201.
  inspector->SetDividerPos(100);
  const int width = inspector->ClientWidth();
  inspector->SetWidth(0);
  gui::PumpUntilIdle();
  // At zero width the divider still keeps the caption column's minimum.
  EXPECT_GE(inspector->DividerPos(), inspector->MinColumnWidth());
  inspector->SetWidth(600);
  gui::PumpUntilIdle();
  EXPECT_EQ(inspector->DividerPos(), 100 * inspector->ClientWidth() / width);

  // An inspector that had no width when its divider was set never divides by it.
  auto* hidden = new TestInspector(form.get());
  hidden->SetParent(form.get());
  hidden->SetBounds(0, 0, 0, 0);
  hidden->HandleNeeded();
  hidden->SetDividerPos(40);
  hidden->SetBounds(0, 0, 200, 100);
  gui::PumpUntilIdle();
  EXPECT_GE(hidden->DividerPos(), hidden->MinColumnWidth());
  EXPECT_LE(hidden->DividerPos(), hidden->ClientWidth() - hidden->MinColumnWidth());
  // Narrower than two minimum columns: the caption column keeps its minimum.
  inspector->SetWidth(40);
  gui::PumpUntilIdle();
  EXPECT_EQ(inspector->DividerPos(), inspector->MinColumnWidth());
}

TEST_F(InspectorTest, ACutValueShowsItsHintInTheGridsFont) {
  // The font is set before Show so that the hint window is created with it. The test then reads
  // the font back from that window.
  inspector->Font().SetName("Courier New");
  inspector->Font().SetSize(11);
  inspector->SetShowRowHint(true);
  Show();
  gui::MouseMove(*inspector, CellPoint("margin", true));
  // The hint window is found by its window class across the whole desktop.
  EXPECT_EQ(FindWindowA("MvContainerHint", nullptr), nullptr) << "the short value fits";
  gui::MouseMove(*inspector, CellPoint("padding", true));
  HWND hint = FindWindowA("MvContainerHint", nullptr);
  ASSERT_NE(hint, nullptr);
  auto* window = dynamic_cast<TgxContainerHintWindow*>(TWinControl::FindControl(hint));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Font().Name(), "Courier New");
  EXPECT_EQ(window->Text(), "a value much too long for the narrow value column");
  gui::CaptureToFile(*window, "inspector-row-hint");
  // Leaving the grid hides the hint.
  inspector->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(FindWindowA("MvContainerHint", nullptr), nullptr);
}

TEST_F(InspectorTest, WithoutNodesKeysDoNothing) {
  // Both the grid's nodes and the map are emptied, and font and box are cleared. As a result Show
  // focuses nullptr.
  inspector->ClearNodes();
  inspector->rows.clear();
  font = box = nullptr;
  Show();
  inspector->SetFocus();
  // Moving, paging, Enter and Escape must all cope with an empty tree.
  for (WORD key : {VK_DOWN, VK_UP, VK_NEXT, VK_RETURN, VK_ESCAPE}) gui::PressKey(*inspector, key);
  EXPECT_EQ(inspector->FocusedNode(), nullptr);
  EXPECT_EQ(inspector->TopNode(), nullptr);
  EXPECT_EQ(inspector->EditedNode(), nullptr);
}

// Automatic drag mode: a press that moves more than 5 pixels drags its row; the row under the
// mouse is focused, the drop goes to OnDragDrop with the dragged node, and the editor comes back.
TEST_F(InspectorTest, ARowIsDraggedOntoAnotherAndEscapeCancelsADrag) {
  // In automatic mode the grid starts the drag itself once the press has moved past its threshold.
  inspector->DragMode = TDragMode::dmAutomatic;
  TgxInspectorNode* dropped = nullptr;
  TgxInspectorNode* droppedOn = nullptr;
  int drops = 0, ends = 0;
  // Accepting everywhere lets the release over margin become a drop.
  inspector->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  inspector->OnDragDrop = [&](TObject*, TObject* source, int, int) {
    EXPECT_EQ(source, inspector);
    // DragNode is read inside the handler because it is nullptr again once the drag ends.
    dropped = inspector->DragNode();
    droppedOn = inspector->FocusedNode();
    ++drops;
  };
  inspector->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ends; };
  Show();
  inspector->SetFocus();
  gui::PumpUntilIdle();

  // A press that moves 5 pixels is no drag.
  const TPoint color = CellPoint("color", false);
  gui::MouseDown(*inspector, color);
  // Five pixels on each axis is not more than 5, so no drag starts and the release opens the
  // editor on color.
  gui::MouseMove(*inspector, {color.X + 5, color.Y + 5}, ssLeft);
  EXPECT_FALSE(inspector->Dragging());
  gui::MouseUp(*inspector, {color.X + 5, color.Y + 5});
  EXPECT_EQ(Focused(), "color");
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_TRUE(inspector->Editor()->Showing());

  // Dragged from "color" onto "margin".
  gui::MouseDown(*inspector, color);
  // Eight pixels down passes the threshold, so the drag starts on the pressed row.
  gui::MouseMove(*inspector, {color.X, color.Y + 8}, ssLeft);
  ASSERT_TRUE(inspector->Dragging());
  EXPECT_EQ(inspector->DragNode(), inspector->Named("color"));
  // Checks for null first, since the editor may not exist while a drag is running.
  auto editorShown = [&] { return inspector->Editor() && inspector->Editor()->Showing(); };
  EXPECT_FALSE(editorShown()) << "no editor while a row is dragged";
  const TPoint margin = CellPoint("margin", true);
  gui::MouseMove(*inspector, margin, ssLeft);
  EXPECT_EQ(Focused(), "margin") << "the row under the mouse is focused";
  EXPECT_FALSE(editorShown());
  gui::CaptureToFile(*form, "inspector-row-drag");
  gui::MouseUp(*inspector, margin);
  EXPECT_FALSE(inspector->Dragging());
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(dropped, inspector->Named("color"));
  EXPECT_EQ(droppedOn, inspector->Named("margin"));
  EXPECT_EQ(inspector->DragNode(), nullptr);
  EXPECT_TRUE(editorShown()) << "the editor comes back on the focused row";

  // Escape ends a drag without a drop.
  gui::MouseDown(*inspector, CellPoint("margin", false));
  gui::MouseMove(*inspector, CellPoint("color", false), ssLeft);
  ASSERT_TRUE(inspector->Dragging());
  gui::PressKey(*inspector, VK_ESCAPE);
  EXPECT_FALSE(inspector->Dragging());
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(inspector->DragNode(), nullptr);
  // No exception reached Application during either drag.
  EXPECT_TRUE(errors.empty());
}

}  // namespace

// The inspector is no immediate editor: the click that opens a value's editor (passed on to the editor
// when the button comes up) and a quick click on the editor after it are two single clicks, not a
// double click, which a value row takes as choosing its value. A container that answers
// IsImmediateEditor makes the opening click's pass-through one.
TEST_F(InspectorTest, TheOpeningClickAndAQuickClickAfterItAreNoDoubleClick) {
  // The call is virtual and reaches the test override. With immediate still false, the result is
  // the inspector's own answer.
  EXPECT_FALSE(static_cast<TCustomgxContainer*>(inspector)->IsImmediateEditor());
  Show();
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate editor" : "the inspector's answer");
    inspector->immediate = immediate;
    // Each pass opens the editor on color first, before the handler is attached.
    gui::Click(*inspector, CellPoint("color", true));
    TgxInplaceEdit* editor = inspector->Editor();
    ASSERT_NE(editor, nullptr);
    std::vector<bool> doubles;
    editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int, int) {
      doubles.push_back((shift & ssDouble) != 0);
    };
    // The click on font-size's value moves the same editor there. The click is passed on to the
    // editor, and its ssDouble flag is the first entry recorded.
    gui::Click(*inspector, CellPoint("font-size", true));
    ASSERT_EQ(inspector->Editor(), editor);
    ASSERT_TRUE(editor->Showing());
    gui::Click(*editor, {4, 4});
    // The pass-through counts as a double click only when immediate is set. The quick click on the
    // editor is never a double click.
    EXPECT_EQ(doubles, (std::vector<bool>{immediate, false}));
    // doubles goes out of scope at the end of each pass, so the handler that captures it by
    // reference is removed.
    editor->OnMouseDown = nullptr;
  }
}
