// Painting of TgxTreeList under Xvfb: what a paint takes it gives back (also when a handler throws).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "classlib/Guards.h"
#include "grids/TreeListControl.h"

namespace {

// Live GDI objects of the process. Windows answers GetGuiResources; Wine leaves it a stub, but its
// handle table accepts a bare table index (no generation bits) for a live entry, so the live entries
// are counted one index at a time.
int LiveGdiObjects() {
  DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (n) return static_cast<int>(n);
  int live = 0;
  for (UINT_PTR i = 1; i < 0x10000; ++i)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++live;
  return live;
}

class TreeDrawingTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 520, 340);
    tree = new TgxTreeList(form.get());
    tree->SetName("Tree");
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 480, 280);
  }
  void TearDown() override { Application->OnException = nullptr; }
  // Name and Value in one band, a tree of two levels, grid lines and dotted tree lines.
  void TwoColumns() {
    tree->BeginUpdate();
    const char* captions[] = {"Name", "Value"};
    for (const char* caption : captions) {
      TgxTreeListColumn* c = tree->CreateColumn();
      c->SetCaption(caption);
      c->SetWidth(150);
    }
    tree->SetShowGrid(true);
    for (int i = 0; i < 4; ++i) {
      TgxTreeListNode* n = Add(nullptr, {"group", std::to_string(i)});
      Add(n, {"child", "a"});
      Add(n, {"child", "b"});
      n->Expand(false);
    }
    tree->EndUpdate();
  }
  TgxTreeListNode* Add(TgxTreeListNode* parent, std::initializer_list<std::string> texts) {
    return AddNode(*tree, parent, texts);
  }
  void Show() {
    form->Show();
    tree->SetFocus();
    gui::PumpUntilIdle();
  }
  void PaintNow() {
    InvalidateRect(tree->Handle(), nullptr, FALSE);
    UpdateWindow(tree->Handle());
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

}  // namespace

TEST_F(TreeDrawingTest, PaintingGivesBackEveryObjectItTakes) {
  TwoColumns();
  tree->SetShowIndicator(true);
  tree->SetShowBands(true);
  tree->SetFocusedNode(tree->Items(1), 1, true);
  Show();
  PaintNow();
  const int before = LiveGdiObjects();
  {
    // The count follows objects made and deleted.
    HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(LiveGdiObjects(), before + 1);
    DeleteObject(probe);
    EXPECT_EQ(LiveGdiObjects(), before);
  }
  for (int i = 0; i < 150; ++i) PaintNow();
  EXPECT_LE(LiveGdiObjects(), before + 2);
  // A cell handler that throws leaves the paint half done: the clipping region, the dotted line
  // brush, the per-cell saved states and brushes still go back.
  int failures = 0;
  Application->OnException = [&](TObject*, const std::exception&) { ++failures; };
  tree->OnCustomDrawCell = [](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, TgxTreeListColumn* column,
                              bool, bool, bool, std::string&, TColor& color, TFont&, TAlignment&, bool&) {
    color = clYellow;  // a brush of its own
    if (column->Index() == 1 && node->Index() == 1) throw std::runtime_error("broken cell");
  };
  for (int i = 0; i < 150; ++i) PaintNow();
  EXPECT_EQ(failures, 150);
  EXPECT_LE(LiveGdiObjects(), before + 2);
  // And the control still paints whole afterwards.
  tree->OnCustomDrawCell = nullptr;
  PaintNow();
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  TgxTreeListLayout L = tree->Layout();
  ASSERT_GE(L.RowEntries.size(), 3u);
  TRect cell = TreeListCellRect(*tree, L, 2, 1);
  EXPECT_NE(gui::PixelOf(shot, cell.Left + 1, cell.Top + 1), clYellow);
}

namespace {
int Count(const TBitmap& shot, const TRect& r, TColor rgb) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(shot.Height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(shot.Width(), r.Right); ++x)
      if (gui::PixelOf(shot, x, y) == rgb) ++n;
  return n;
}
}  // namespace

TEST_F(TreeDrawingTest, PreviewTextUnderTheRowsThatHaveOne) {
  TwoColumns();
  tree->SetOptions(tree->Options() | aoPreview);
  tree->SetPreviewLines(2);
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "wrapped words ";
  // Groups have a preview (one short, the others long), their children none.
  tree->OnGetPreviewText = [&](TObject*, TgxTreeListNode* node, std::string& text) {
    if (node->Count() > 0) text = node->Index() == 0 ? "Short preview" : longText;
  };
  std::vector<std::string> drawn;
  tree->OnCustomDrawPreviewCell = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, bool, std::string&,
                                      TColor& color, TColor&, TFont&, bool&) {
    if (node->Index() == 1) color = clYellow;
  };
  tree->OnCustomDrawPreview = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, bool, const std::string& text,
                                  bool&) { drawn.push_back(text); };
  tree->LayoutChanged();
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_GE(L.RowEntries.size(), 5u);
  const int line = tree->Sizes.PreviewLineHeight;
  // Lines as the text needs them, at most PreviewLines; none for an empty text.
  EXPECT_EQ(L.RowEntries[0].PreviewLines, 1);
  EXPECT_EQ(L.RowEntries[1].PreviewLines, 0);
  EXPECT_EQ(L.RowEntries[3].PreviewLines, 2);
  // The preview lines, 2 pixels round them and, with grid and preview grid lines, the line between
  // the cells and the preview.
  EXPECT_EQ(L.RowEntries[0].Height, L.RowEntries[1].Height + line + 3);
  EXPECT_EQ(L.RowEntries[3].Height, L.RowEntries[1].Height + 2 * line + 3);
  TgxTreeListNode* second = tree->Items(1);
  TRect preview = TreeListPreviewRect(*tree, L, 3);
  ASSERT_EQ(L.RowEntries[3].Node, second);
  TgxTreeListHitInfo hit = tree->HitTest({preview.Left + 100, preview.Top + 3});
  EXPECT_EQ(hit.Kind, htPreview);
  EXPECT_EQ(hit.Node, second);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Short preview"), drawn.end());
  gui::CaptureToFile(*form, "treelist-preview");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  // The handler's colour fills the second group's strip; the third shows its text in the preview
  // font's blue on the window colour; the first is part of the focused row's selection.
  EXPECT_GT(Count(shot, preview, ColorToRGB(clYellow)), preview.Width() * preview.Height() / 2);
  TRect first = TreeListPreviewRect(*tree, L, 0);
  TRect third = TreeListPreviewRect(*tree, L, 6);
  EXPECT_EQ(Count(shot, third, ColorToRGB(clYellow)), 0);
  EXPECT_GT(Count(shot, third, ColorToRGB(clBlue)), 10);
  EXPECT_GT(Count(shot, first, ColorToRGB(tree->HighlightColor)), first.Width() * (first.Height() - 1) / 2);
  // A handler that draws the strip itself stops the drawing.
  tree->OnCustomDrawPreviewCell = [&](TObject*, TCanvas& canvas, const TRect& r, TgxTreeListNode*, bool, std::string&,
                                      TColor&, TColor&, TFont&, bool& done) {
    canvas.Brush().SetColor(clLime);
    canvas.FillRect(r);
    done = true;
  };
  drawn.clear();
  InvalidateRect(tree->Handle(), nullptr, FALSE);
  UpdateWindow(tree->Handle());
  EXPECT_TRUE(drawn.empty());
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_GT(Count(shot, first, ColorToRGB(clLime)), first.Width() * (first.Height() - 1) / 2);
}

TEST_F(TreeDrawingTest, FooterPanelAndRowFootersWithTheirTexts) {
  TwoColumns();
  tree->SetShowFooter(true);
  tree->SetShowRowFooter(true);
  // The Value column has footer cells; the groups of level 1 (each group's children) end with one.
  tree->OnIsExistFooterCell = [](TObject*, int column, bool& exist) { exist = column == 1; };
  tree->OnIsLevelFooter = [](TObject*, int level, bool& exist) { exist = level == 1; };
  tree->OnIsExistRowFooterCell = [](TObject*, TgxTreeListNode*, int column, int, bool& exist) { exist = column == 1; };
  tree->OnGetFooterCellText = [](TObject*, TgxTreeListNode* node, int column, int index, std::string& text) {
    text = node ? "sum of " + node->Parent()->Strings(1) + " #" + std::to_string(index) : "total " + std::to_string(column);
  };
  struct Drawn {
    TgxTreeListNode* node;
    int column, index;
    std::string text;
  };
  std::vector<Drawn> footers;
  tree->OnCustomDrawFooter = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, TgxTreeListColumn* column,
                                 std::string& text, TColor& color, TFont&, TAlignment&, bool&) {
    footers.push_back({node, column->Index(), -1, text});
    color = clYellow;
  };
  tree->OnCustomDrawFooterNode = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node,
                                     TgxTreeListColumn* column, int index, std::string& text, TColor&, TFont&,
                                     TAlignment&, bool&) { footers.push_back({node, column->Index(), index, text}); };
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.Footer.IsEmpty());
  ASSERT_GE(L.RowEntries.size(), 3u);
  // The first group's last child carries the footer under its row.
  TgxTreeListNode* last = tree->Items(0)->Items(1);
  const TgxLayoutRow& row = L.RowEntries[2];
  ASSERT_EQ(row.Node, last);
  EXPECT_EQ(row.FooterCount, 1);
  EXPECT_EQ(row.Height, L.RowEntries[1].Height + tree->Sizes.RowFooterLineHeight);
  EXPECT_EQ(L.RowEntries[1].FooterCount, 0);
  bool panel = false, rowFooter = false;
  for (const Drawn& d : footers) {
    if (!d.node && d.column == 1 && d.text == "total 1") panel = true;
    if (d.node == last && d.column == 1 && d.index == 0 && d.text == "sum of 0 #0") rowFooter = true;
    EXPECT_EQ(d.column, 1) << "only the cells that exist are drawn";
  }
  EXPECT_TRUE(panel);
  EXPECT_TRUE(rowFooter);
  TRect footer = TreeListRowFooterRect(*tree, L, 2, 0);
  TgxTreeListHitInfo hit = tree->HitTest({200, footer.Top + 4});
  EXPECT_EQ(hit.Kind, htRowFooter);
  EXPECT_EQ(hit.FooterIndex, 0);
  EXPECT_EQ(hit.Column, 1);
  EXPECT_EQ(hit.Node, last);
  EXPECT_EQ(tree->HitTest({200, L.Footer.Top + 6}).Kind, htFooter);
  gui::CaptureToFile(*form, "treelist-footers");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  // The footer panel's Value cell in the handler's colour, the Name part in the header colour; the
  // row footer in RowFooterColor.
  const TgxLayoutHeader& value = L.Headers[static_cast<size_t>(L.HeaderOf(1))];
  EXPECT_GT(Count(shot, {value.Rect.Left, L.Footer.Top, value.Rect.Right, L.Footer.Bottom}, ColorToRGB(clYellow)), 100);
  EXPECT_EQ(Count(shot, {L.Footer.Left, L.Footer.Top, value.Rect.Left, L.Footer.Bottom}, ColorToRGB(clYellow)), 0);
  EXPECT_GT(Count(shot, footer, ColorToRGB(tree->RowFooterColor)), 100);
}

TEST_F(TreeDrawingTest, FootersFollowSeveralHeaderRows) {
  // Name over Value in the first band, Note alone in the second band, its one row as tall as two.
  TwoColumns();
  tree->BeginUpdate();
  tree->Bands().Add();
  tree->SetHeaderPanelRowCount(2);
  tree->Columns(1)->SetRowIndex(1);
  TgxTreeListColumn* note = tree->CreateColumn();
  note->SetCaption("Note");
  note->SetWidth(120);
  note->SetBandIndex(1);
  tree->SetShowBands(true);
  tree->SetShowFooter(true);
  tree->SetShowRowFooter(true);
  tree->EndUpdate();
  tree->OnIsExistFooterCell = [](TObject*, int, bool& exist) { exist = true; };
  tree->OnIsLevelFooter = [](TObject*, int level, bool& exist) { exist = level == 1; };
  tree->OnIsExistRowFooterCell = [](TObject*, TgxTreeListNode*, int, int, bool& exist) { exist = true; };
  // Each column's footer cells in a colour of its own.
  const TColor colours[] = {clYellow, clAqua, clLime};
  auto paint = [&](TgxTreeListColumn* column, TColor& color) { color = colours[column->Index()]; };
  tree->OnCustomDrawFooter = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, TgxTreeListColumn* column,
                                 std::string&, TColor& color, TFont&, TAlignment&, bool&) { paint(column, color); };
  tree->OnCustomDrawFooterNode = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, TgxTreeListColumn* column, int,
                                     std::string&, TColor& color, TFont&, TAlignment&, bool&) { paint(column, color); };
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.Footer.IsEmpty());
  ASSERT_GE(L.RowEntries.size(), 3u);
  ASSERT_EQ(L.RowEntries[2].FooterCount, 1);
  gui::CaptureToFile(*form, "treelist-footers-two-header-rows");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  const TgxLayoutHeader& name = L.Headers[static_cast<size_t>(L.HeaderOf(0))];
  const TgxLayoutHeader& noteHeader = L.Headers[static_cast<size_t>(L.HeaderOf(2))];
  ASSERT_EQ(L.Headers[static_cast<size_t>(L.HeaderOf(1))].Row, 1);
  // In the footer panel and in a row footer alike: Name's cell in the upper line, Value's in the
  // lower line under it, Note's across both.
  const TRect rowFooter = TreeListRowFooterRect(*tree, L, 2, 0);
  for (const TRect& f : {L.Footer, rowFooter}) {
    const int middle = (f.Top + f.Bottom) / 2;
    const TRect upper{name.Rect.Left + 4, f.Top, name.Rect.Right - 4, middle - 2};
    const TRect lower{name.Rect.Left + 4, middle + 2, name.Rect.Right - 4, f.Bottom};
    EXPECT_GT(Count(shot, upper, ColorToRGB(clYellow)), 100) << f.Top;
    EXPECT_EQ(Count(shot, lower, ColorToRGB(clYellow)), 0) << f.Top;
    EXPECT_GT(Count(shot, lower, ColorToRGB(clAqua)), 100) << f.Top;
    EXPECT_EQ(Count(shot, upper, ColorToRGB(clAqua)), 0) << f.Top;
    const TRect noteUpper{noteHeader.Rect.Left + 4, f.Top, noteHeader.Rect.Right - 4, middle - 2};
    const TRect noteLower{noteHeader.Rect.Left + 4, middle + 2, noteHeader.Rect.Right - 4, f.Bottom};
    EXPECT_GT(Count(shot, noteUpper, ColorToRGB(clLime)), 50) << f.Top;
    EXPECT_GT(Count(shot, noteLower, ColorToRGB(clLime)), 50) << f.Top;
  }
}

TEST_F(TreeDrawingTest, OutlookGroupRowsInTheirLevelColours) {
  TwoColumns();
  tree->SetPaintStyle(psOutlook);
  tree->OnGetLevelColor = [](TObject*, int level, TColor& color) { color = level == 0 ? clYellow : clAqua; };
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  tree->SetFocusedNode(tree->Items(3), 1, true);
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_GE(L.RowEntries.size(), 4u);
  gui::CaptureToFile(*form, "treelist-outlook");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  auto cellPixel = [&](int row, int column) {
    TRect cell = TreeListCellRect(*tree, L, row, L.HeaderOf(column));
    return gui::PixelOf(shot, cell.Right - 3, cell.Top + 2);
  };
  // A group row's cells and indent in its level's colour; a child row's in the control colour.
  EXPECT_EQ(cellPixel(0, 1), ColorToRGB(clYellow));
  EXPECT_EQ(cellPixel(0, 0), ColorToRGB(clYellow));
  EXPECT_EQ(cellPixel(1, 1), ColorToRGB(tree->Color()));
  // Without level colours a group row takes GroupNodeColor.
  tree->OnGetLevelColor = nullptr;
  tree->GroupNodeColor = clFuchsia;
  InvalidateRect(tree->Handle(), nullptr, FALSE);
  UpdateWindow(tree->Handle());
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_EQ(cellPixel(0, 1), ColorToRGB(clFuchsia));
}

TEST_F(TreeDrawingTest, FixedBandLinesBesideTheFixedBands) {
  TwoColumns();
  tree->BeginUpdate();
  tree->Bands().Add();
  tree->Columns(1)->SetBandIndex(1);
  tree->SetShowBands(true);
  tree->Bands().Items(0)->SetFixed(bfLeft);
  tree->EndUpdate();
  tree->SetFixedBandLineWidth(3);
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.FixedLeft.IsEmpty());
  ASSERT_GE(L.RowEntries.size(), 2u);
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  const int y = L.RowEntries[1].Top + 3;
  const TColor frame = GetSysColor(COLOR_WINDOWFRAME);
  for (int x = L.FixedLeft.Right - 3; x < L.FixedLeft.Right; ++x) EXPECT_EQ(gui::PixelOf(shot, x, y), frame) << x;
  EXPECT_NE(gui::PixelOf(shot, L.FixedLeft.Right - 5, y), frame);
}

TEST_F(TreeDrawingTest, NewItemRowUnderTheHeaders) {
  TwoColumns();
  tree->SetShowIndicator(true);
  int newItemCells = 0;
  tree->OnCustomDrawCell = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, TgxTreeListColumn*, bool, bool,
                               bool newItemRow, std::string& text, TColor& color, TFont&, TAlignment&, bool&) {
    if (!newItemRow) return;
    EXPECT_EQ(node, nullptr);
    ++newItemCells;
    text = "new";
    color = clYellow;
  };
  tree->SetShowNewItemRow(true);
  Show();
  EXPECT_TRUE(tree->IsNewItemRowShown());
  TgxTreeListLayout L = tree->Layout();
  EXPECT_EQ(L.NewItemRow.Height(), tree->DefaultRowHeight() + 6);
  EXPECT_EQ(L.NewItemRow.Top, L.HeaderPanel.Bottom);
  EXPECT_EQ(L.Rows.Top, L.NewItemRow.Bottom);
  EXPECT_EQ(newItemCells, 2);
  TgxTreeListHitInfo hit = tree->HitTest({L.Rows.Left + 200, L.NewItemRow.Top + 3});
  EXPECT_EQ(hit.Kind, htNewItemRow);
  EXPECT_EQ(hit.Column, 1);
  gui::CaptureToFile(*form, "treelist-new-item-row");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_GT(Count(shot, {L.Rows.Left, L.NewItemRow.Top, L.Rows.Right, L.NewItemRow.Top + tree->DefaultRowHeight()},
                  ColorToRGB(clYellow)),
            200);
  // The insert glyph in the indicator cell.
  EXPECT_GT(Count(shot, L.NewItemIndicator, ColorToRGB(clBlack)), 3);
  // Switched off, the rows move back up under the headers.
  tree->SetShowNewItemRow(false);
  EXPECT_FALSE(tree->IsNewItemRowShown());
  EXPECT_EQ(tree->Layout().Rows.Top, L.HeaderPanel.Bottom);
}

TEST_F(TreeDrawingTest, DraggedNodeExpandsTheNodeUnderItAndScrollsAtTheTop) {
  TwoColumns();
  for (int i = 0; i < 10; ++i) Add(nullptr, {"more", std::to_string(i)});
  tree->Items(1)->Collapse(false);
  tree->DragMode = TDragMode::dmAutomatic;
  tree->WaitForExpandNodeTime = 150;
  std::vector<TgxTreeListNode*> begun;
  tree->OnBeginDragNode = [&](TObject*, TgxTreeListNode* node) { begun.push_back(node); };
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  int ended = 0;
  tree->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ended; };
  Show();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  TgxTreeListNode* dragged = tree->Items(0)->Items(0);
  TgxTreeListNode* collapsed = tree->Items(1);
  TRect from = tree->GetNodeRowRect(dragged);
  TRect over = tree->GetNodeRowRect(collapsed);
  const TPoint start{200, from.Top + 4}, target{200, over.Top + 4};
  TPoint screen = tree->ClientToScreen(start);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseDown(*tree, start);
  screen = tree->ClientToScreen(target);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseMove(*tree, target);
  ASSERT_EQ(tree->State(), TgxTreeListState::NodeDragging);
  EXPECT_EQ(tree->DragNode(), dragged);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0], dragged);
  // The focus follows the pointer; the node under it expands once the pointer rests on it.
  EXPECT_EQ(tree->FocusedNode(), collapsed);
  EXPECT_FALSE(collapsed->Expanded());
  EXPECT_TRUE(gui::PumpUntil([&] { return collapsed->Expanded(); }, 3000));
  gui::MouseUp(*tree, target);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(tree->DragNode(), nullptr);

  // Held on the top row of a scrolled tree, the focus and the rows move up to the first node.
  tree->SetTopIndex(4);
  gui::PumpUntilIdle();
  ASSERT_EQ(tree->TopIndex(), 4);
  TgxTreeListLayout L = tree->Layout();
  const TPoint down{200, L.RowEntries[2].Top + 4}, top{200, L.RowEntries[0].Top + 4};
  screen = tree->ClientToScreen(down);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseDown(*tree, down);
  screen = tree->ClientToScreen(top);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseMove(*tree, top);
  ASSERT_EQ(tree->State(), TgxTreeListState::NodeDragging);
  EXPECT_TRUE(gui::PumpUntil([&] { return tree->TopIndex() == 0; }, 3000));
  EXPECT_EQ(tree->FocusedNode(), tree->Items(0));
  gui::MouseUp(*tree, top);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
}

// The drag takes the keys from every window; "+" and "-" of the number pad still reach the tree and
// expand or collapse the node under the pointer. Other keys change nothing.
TEST_F(TreeDrawingTest, PlusAndMinusDuringANodeDragExpandAndCollapseTheNodeUnderIt) {
  TwoColumns();
  tree->SetOptionsEx(tree->OptionsEx() & ~(aoDragScroll | aoDragExpand));
  tree->Items(1)->Collapse(false);
  tree->DragMode = TDragMode::dmAutomatic;
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  Show();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  TgxTreeListNode* dragged = tree->Items(0)->Items(0);
  TgxTreeListNode* group = tree->Items(1);
  TgxTreeListNode* leaf = tree->Items(0)->Items(1);
  auto moveTo = [&](TPoint p) {
    TPoint screen = tree->ClientToScreen(p);
    SetCursorPos(screen.X, screen.Y);
    gui::MouseMove(*tree, p, ssLeft);
  };
  const TPoint start{200, tree->GetNodeRowRect(dragged).Top + 4};
  moveTo(start);
  gui::MouseDown(*tree, start);
  const TPoint over{200, tree->GetNodeRowRect(group).Top + 4};
  moveTo(over);
  ASSERT_EQ(tree->State(), TgxTreeListState::NodeDragging);
  ASSERT_TRUE(tree->Dragging());

  struct Case {
    WORD key;
    bool expanded;
  };
  const Case cases[] = {{VK_ADD, true}, {VK_ADD, true}, {VK_SUBTRACT, false}, {VK_DOWN, false}, {'A', false},
                        {VK_ADD, true}};
  for (const Case& c : cases) {
    gui::PressKey(*tree, c.key);
    EXPECT_EQ(group->Expanded(), c.expanded) << "key " << c.key;
    EXPECT_TRUE(tree->Dragging()) << "the drag goes on after key " << c.key;
  }
  // The rows under the pointer changed: the first child of the expanded node is there now.
  EXPECT_EQ(tree->GetNodeRowRect(group->Items(0)).Top, tree->GetNodeRowRect(group).Bottom);
  // A node without children stays as it is.
  moveTo({200, tree->GetNodeRowRect(leaf).Top + 4});
  gui::PressKey(*tree, VK_SUBTRACT);
  EXPECT_TRUE(tree->Items(0)->Expanded());
  EXPECT_TRUE(group->Expanded());
  // Escape still ends the drag without a drop.
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_FALSE(tree->Dragging());
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  gui::MouseUp(*tree, {200, 10});
}

// The grid line under every row is RowSeparatorLineWidth pixels high and adds to the row's height;
// the cells stay above it. With preview grid lines the cell line already holds one pixel of it.
TEST_F(TreeDrawingTest, RowSeparatorLinesCountInTheRowHeight) {
  TwoColumns();
  tree->GridLineColor = clRed;
  tree->SetDefaultRowHeight(24);
  Show();
  const int line = 24;
  struct Case {
    bool grid, previewGrid;
    int width, pitch, redLines;
  };
  const Case cases[] = {
      {true, true, 1, line, 1},      {true, true, 3, line + 2, 3}, {true, false, 1, line + 1, 1},
      {true, false, 4, line + 4, 4}, {false, true, 4, line, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grid " << c.grid << " preview grid " << c.previewGrid << " width "
                                    << c.width);
    tree->BeginUpdate();
    tree->SetShowGrid(c.grid);
    tree->SetShowPreviewGrid(c.previewGrid);
    tree->SetRowSeparatorLineWidth(c.width);
    tree->EndUpdate();
    ASSERT_EQ(tree->DefaultRowHeight(), line) << "the cell line stays as it was";
    gui::PumpUntilIdle();
    const TgxTreeListLayout L = tree->Layout();
    ASSERT_GE(L.RowEntries.size(), 3u);
    const TgxLayoutRow& row = L.RowEntries[1];
    EXPECT_EQ(row.Height, c.pitch);
    EXPECT_EQ(L.RowEntries[2].Top - row.Top, c.pitch);
    // The cells (and the editor over them) end above the separator.
    const TRect cell = TreeListCellRect(*tree, L, 1, L.HeaderOf(1));
    EXPECT_LE(cell.Bottom, row.Top + row.Height - c.redLines);
    EXPECT_GE(cell.Bottom - cell.Top, line - 1);
    // On the screen: the separator's lines at the row's bottom, none above them in the cell.
    PaintNow();
    TBitmap shot;
    gui::CaptureToBitmap(*tree, shot);
    const int x = (cell.Left + cell.Right) / 2 + 20;
    int red = 0;
    for (int y = row.Top; y < row.Top + row.Height; ++y)
      if (gui::PixelOf(shot, x, y) == clRed) {
        ++red;
        EXPECT_GE(y, row.Top + row.Height - c.redLines) << "a grid line at " << y;
      }
    EXPECT_EQ(red, c.redLines);
    if (c.grid && c.width == 3) gui::CaptureToFile(*form, "treelist-row-separators");
  }
}

TEST_F(TreeDrawingTest, BandHeaderAndPreviewFontsFollowTheParentFont) {
  TwoColumns();
  Show();
  form->Font().SetName("Courier New");
  form->Font().SetSize(14);
  gui::PumpUntilIdle();
  ASSERT_TRUE(tree->ParentFont());
  EXPECT_EQ(tree->Font().Name(), "Courier New");
  for (TFont* f : {&tree->BandFont(), &tree->HeaderFont(), &tree->PreviewFont()}) {
    EXPECT_EQ(f->Name(), "Courier New");
    EXPECT_EQ(f->Size(), 14);
  }
  EXPECT_EQ(tree->PreviewFont().Color(), clBlue);
  EXPECT_EQ(tree->HeaderFont().Color(), tree->Font().Color());
  // The header row grew with the font.
  EXPECT_GT(tree->Sizes.HeaderRowHeight, 20);
}

TEST_F(TreeDrawingTest, DropTargetFollowsAnAcceptedDragAndIsSeenByTheDrop) {
  TwoColumns();
  tree->SetOptionsEx(tree->OptionsEx() & ~(aoDragScroll | aoDragExpand));
  tree->DragMode = TDragMode::dmAutomatic;
  bool accept = true;
  tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& a) { a = accept; };
  TgxTreeListNode* dropped = nullptr;
  tree->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = tree->DropTarget(); };
  Show();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  TgxTreeListNode* dragged = tree->Items(0);
  TgxTreeListNode* target = tree->Items(2);
  auto move = [&](TControl& control, TPoint p) {
    TPoint screen = control.ClientToScreen(p);
    SetCursorPos(screen.X, screen.Y);
    gui::MouseMove(control, p);
  };
  const TPoint start{200, tree->GetNodeRowRect(dragged).Top + 4};
  TRect over = tree->GetNodeRowRect(target);
  move(*tree, start);
  gui::MouseDown(*tree, start);
  move(*tree, {260, over.Top + 4});
  ASSERT_EQ(tree->State(), TgxTreeListState::NodeDragging);
  EXPECT_EQ(tree->DropTarget(), target);
  // The target row is drawn in the highlight colours; the focused row stays where it was.
  EXPECT_EQ(tree->FocusedNode(), dragged);
  PaintNow();
  gui::CaptureToFile(*form, "treelist-drop-target");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_GT(Count(shot, {over.Left + 40, over.Top + 1, over.Right - 40, over.Bottom - 1},
                  ColorToRGB(tree->HighlightColor)),
            200);
  // Refused, or out of the tree, there is no target.
  accept = false;
  move(*tree, {260, over.Top + 5});
  EXPECT_EQ(tree->DropTarget(), nullptr);
  accept = true;
  move(*tree, {260, over.Top + 4});
  EXPECT_EQ(tree->DropTarget(), target);
  move(*form, {2, 2});
  EXPECT_EQ(tree->DropTarget(), nullptr);
  // The drop sees the target; afterwards it is gone.
  move(*tree, {260, over.Top + 4});
  gui::MouseUp(*tree, {260, over.Top + 4});
  EXPECT_EQ(dropped, target);
  EXPECT_EQ(tree->DropTarget(), nullptr);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  // A target that is deleted is forgotten.
  gui::MouseDown(*tree, start);
  move(*tree, {260, over.Top + 4});
  ASSERT_EQ(tree->DropTarget(), target);
  target->Delete();
  EXPECT_EQ(tree->DropTarget(), nullptr);
  gui::PressKey(*tree, VK_ESCAPE);
  gui::MouseUp(*tree, {260, over.Top + 4});
}

TEST_F(TreeDrawingTest, RowAutoHeightFitsTheWrappedCellTexts) {
  TwoColumns();
  tree->SetOptionsEx(tree->OptionsEx() | aoRowAutoHeight);
  tree->SetPreviewLines(3);
  TgxTreeListNode* wrapped = tree->Items(1);
  wrapped->SetStrings(1, "a value long enough to wrap onto more lines than one, and then some more words to be sure of it");
  Show();
  const int rh = tree->Sizes.RowHeight, line = tree->Sizes.TextLineHeight;
  auto rowOf = [&](TgxTreeListNode* n) {
    TgxTreeListLayout L = tree->Layout();
    for (const TgxLayoutRow& r : L.RowEntries)
      if (r.Node == n) return r;
    ADD_FAILURE() << "row not shown";
    return TgxLayoutRow{};
  };
  // Short texts keep one line; the long one wraps in its 150-pixel column (at most PreviewLines).
  TgxLayoutRow plain = rowOf(tree->Items(0));
  EXPECT_EQ(plain.LineCount, 1);
  EXPECT_EQ(plain.Height, rh);
  TgxLayoutRow tall = rowOf(wrapped);
  EXPECT_EQ(tall.LineCount, 3);
  EXPECT_EQ(tall.Height, rh + 2 * line);
  TgxTreeListLayout L = tree->Layout();
  const int tallIndex = static_cast<int>(std::find_if(L.RowEntries.begin(), L.RowEntries.end(),
                                                      [&](const TgxLayoutRow& r) { return r.Node == wrapped; }) -
                                         L.RowEntries.begin());
  TRect cell = TreeListCellRect(*tree, L, tallIndex, L.HeaderOf(1));
  EXPECT_EQ(cell.Height(), rh + 2 * line - 1);  // grid and preview grid: the last pixel is the line
  EXPECT_EQ(L.RowEntries[static_cast<size_t>(tallIndex) + 1].Top, tall.Top + tall.Height);
  gui::CaptureToFile(*form, "treelist-row-auto-height");
  // The wrapped lines are drawn: text pixels in the cell's second line.
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_GT(Count(shot, {cell.Left, cell.Top + rh, cell.Right, cell.Top + rh + line}, ColorToRGB(clWindowText)), 10);
  // OnGetRowLineCount has the last word; a shorter text shrinks the row again.
  tree->OnGetRowLineCount = [&](TObject*, TgxTreeListNode* n, int& count) {
    if (n == tree->Items(0)) count = 2;
  };
  tree->LayoutChanged();
  EXPECT_EQ(rowOf(tree->Items(0)).Height, rh + line);
  tree->OnGetRowLineCount = nullptr;
  wrapped->SetStrings(1, "short");
  EXPECT_EQ(rowOf(wrapped).Height, rh);
  // Without the option every row is one line.
  wrapped->SetStrings(1, "a value long enough to wrap onto more lines than one, and then some more words to be sure of it");
  tree->SetOptionsEx(tree->OptionsEx() & ~aoRowAutoHeight);
  EXPECT_EQ(rowOf(wrapped).Height, rh);
  EXPECT_EQ(rowOf(wrapped).LineCount, -1);
}

namespace {
// The row entry of a node in a layout, -1 when it is not shown.
int RowOf(const TgxTreeListLayout& L, TgxTreeListNode* node) {
  for (size_t i = 0; i < L.RowEntries.size(); ++i)
    if (L.RowEntries[i].Node == node) return static_cast<int>(i);
  return -1;
}

int TextHeightOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}
}  // namespace

TEST_F(TreeDrawingTest, CustomDrawHasTheLastSayOverACell) {
  TwoColumns();
  // The cell handler brackets the values; the last handler sees the bracketed text and colours the
  // value cells, drawing one of them itself.
  tree->OnCustomDrawCell = [](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, TgxTreeListColumn* column, bool, bool,
                              bool, std::string& text, TColor&, TFont&, TAlignment&, bool&) {
    if (column->Index() == 1) text = "[" + text + "]";
  };
  TgxTreeListNode* second = tree->Items(1);
  TgxTreeListNode* third = tree->Items(2);
  std::vector<std::string> seen;
  tree->OnCustomDraw = [&](TObject* sender, TCanvas& canvas, const TRect& r, TgxTreeListNode* node,
                           TgxTreeListColumn* column, const std::string& text, TFont&, TColor& color, bool, bool,
                           bool& done) {
    EXPECT_EQ(sender, tree);
    if (column->Index() != 1) return;
    seen.push_back(text);
    if (node == third) {
      canvas.Brush().SetColor(clLime);
      canvas.FillRect(r);
      done = true;
    } else {
      color = clYellow;
    }
  };
  Show();
  PaintNow();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "[1]"), seen.end());
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  TgxTreeListLayout L = tree->Layout();
  const TRect yellow = TreeListCellRect(*tree, L, RowOf(L, second), L.HeaderOf(1));
  const TRect lime = TreeListCellRect(*tree, L, RowOf(L, third), L.HeaderOf(1));
  ASSERT_FALSE(yellow.IsEmpty());
  ASSERT_FALSE(lime.IsEmpty());
  const int area = (yellow.Width() - 2) * (yellow.Height() - 2);
  EXPECT_GT(Count(shot, yellow, ColorToRGB(clYellow)), area / 2);
  EXPECT_GT(Count(shot, lime, ColorToRGB(clLime)), area * 9 / 10) << "drawn by the handler, no text over it";
  gui::CaptureToFile(*form, "treelist-custom-draw");

  // A cell the cell handler draws itself is not offered again.
  tree->OnCustomDrawCell = [](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, TgxTreeListColumn*, bool, bool, bool,
                              std::string&, TColor&, TFont&, TAlignment&, bool& done) { done = true; };
  seen.clear();
  PaintNow();
  EXPECT_TRUE(seen.empty());
}

TEST_F(TreeDrawingTest, CustomDrawIsOfferedTheNewItemRowWithoutANode) {
  TwoColumns();
  std::vector<std::string> newItemTexts;
  tree->OnCustomDrawCell = [](TObject*, TCanvas&, const TRect&, TgxTreeListNode*, TgxTreeListColumn* column, bool, bool,
                              bool newItemRow, std::string& text, TColor&, TFont&, TAlignment&, bool&) {
    if (newItemRow) text = "new " + std::to_string(column->Index());
  };
  tree->OnCustomDraw = [&](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, TgxTreeListColumn*,
                           const std::string& text, TFont&, TColor& color, bool, bool, bool&) {
    if (node) return;
    newItemTexts.push_back(text);
    color = clAqua;
  };
  tree->SetShowNewItemRow(true);
  Show();
  PaintNow();
  ASSERT_TRUE(tree->IsNewItemRowShown());
  std::sort(newItemTexts.begin(), newItemTexts.end());
  newItemTexts.erase(std::unique(newItemTexts.begin(), newItemTexts.end()), newItemTexts.end());
  EXPECT_EQ(newItemTexts, (std::vector<std::string>{"new 0", "new 1"}));
  const TgxTreeListLayout L = tree->Layout();
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  EXPECT_GT(Count(shot, {L.Rows.Left, L.NewItemRow.Top, L.Rows.Right, L.NewItemRow.Top + tree->DefaultRowHeight()},
                  ColorToRGB(clAqua)),
            200);
  // The node rows keep their colour.
  EXPECT_EQ(Count(shot, L.Rows, ColorToRGB(clAqua)), 0);
  gui::CaptureToFile(*form, "treelist-new-item-custom-draw");
}

TEST_F(TreeDrawingTest, ParentRowsHaveALineUnderTheirIndentWhereNoGridLineRuns) {
  TwoColumns();
  tree->TreeLineColor = clRed;
  tree->SetFocusedNode(tree->Items(3), 0, false);
  Show();
  const TColor shadow = static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW));
  TgxTreeListNode* group = tree->Items(1);
  TgxTreeListNode* child = group->Items(0);
  // The bottom pixel of a row, two pixels left of its text.
  auto underIndent = [&](TgxTreeListNode* node) {
    PaintNow();
    TBitmap shot;
    gui::CaptureToBitmap(*tree, shot);
    const TgxTreeListLayout L = tree->Layout();
    const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(RowOf(L, node))];
    const int y = row.Top + row.Height - 1 - tree->RowSeparatorHeight();
    return gui::PixelOf(shot, L.TreeLeft + tree->GetTreeElements(node).Text - 2, y);
  };
  tree->SetShowGrid(false);
  EXPECT_EQ(underIndent(group), shadow) << "a node with children";
  EXPECT_NE(underIndent(child), shadow) << "a node without";
  gui::CaptureToFile(*form, "treelist-line-under-indent");
  // With grid lines the row's grid line runs under it instead: no second line above that one.
  tree->SetShowGrid(true);
  EXPECT_NE(underIndent(group), shadow);
}

TEST_F(TreeDrawingTest, DottedTreeLinesStayInStepDeepInTheTreeWhenScrolled) {
  // Twelve levels, each node followed by a sibling so that every level draws its line through the
  // rows below; rows of an odd height, so that a scroll moves the dots out of step.
  tree->BeginUpdate();
  TgxTreeListColumn* name = tree->CreateColumn();
  name->SetWidth(420);
  TgxTreeListNode* parent = nullptr;
  for (int level = 0; level < 12; ++level) {
    TgxTreeListNode* n = Add(parent, {"level " + std::to_string(level)});
    Add(parent, {"after " + std::to_string(level)});
    if (parent) parent->Expand(false);
    parent = n;
  }
  for (int i = 0; i < 30; ++i) Add(parent, {"leaf " + std::to_string(i)});
  parent->Expand(false);
  tree->SetDefaultRowHeight(21);
  tree->EndUpdate();
  ASSERT_EQ(tree->TreeLineStyle, tlDot);
  Show();
  tree->SetTopIndex(1);
  gui::PumpUntilIdle();
  ASSERT_EQ(tree->TopIndex(), 1);
  TBitmap scrolled, whole;
  gui::CaptureToBitmap(*tree, scrolled);
  PaintNow();
  gui::CaptureToBitmap(*tree, whole);
  const TgxTreeListLayout L = tree->Layout();
  // The deepest indent shown reaches past 8 levels.
  const int indentEnd = L.TreeLeft + tree->GetTreeElements(L.RowEntries.back().Node).Text;
  ASSERT_GT(indentEnd - L.Rows.Left, 16 * 10);
  int differing = 0;
  for (int y = L.Rows.Top; y < L.Rows.Bottom; ++y)
    for (int x = L.Rows.Left; x < indentEnd; ++x) differing += gui::PixelOf(scrolled, x, y) != gui::PixelOf(whole, x, y);
  EXPECT_EQ(differing, 0);
  gui::CaptureToFile(*form, "treelist-deep-dotted-lines");
}

TEST_F(TreeDrawingTest, AColumnWithALargerFontOfItsOwnRaisesTheRows) {
  TwoColumns();
  Show();
  const int plain = tree->Sizes.RowHeight;
  EXPECT_EQ(tree->GetNodeLineCount(nullptr), 0) << "no column has a font of its own";
  TgxTreeListColumn* value = tree->Columns(1);
  value->Font().SetSize(26);
  gui::PumpUntilIdle();
  const int line = TextHeightOf(value->Font().Handle()) + 3;
  ASSERT_GT(line, plain);
  EXPECT_EQ(tree->GetCellLineHeight(1), line);
  EXPECT_EQ(tree->GetCellLineHeight(0), 0);
  EXPECT_EQ(tree->GetNodeLineCount(tree->Items(0)), line);
  // One pixel more for the line between the cells and what follows them, as for the plain rows.
  EXPECT_EQ(tree->Sizes.RowHeight, line + 1);
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.RowEntries.empty());
  EXPECT_EQ(L.RowEntries[0].Height, tree->Sizes.RowHeight);
  gui::CaptureToFile(*form, "treelist-column-font-rows");
  // A hidden column raises nothing; a smaller font of its own lowers nothing.
  value->SetVisible(false);
  gui::PumpUntilIdle();
  EXPECT_EQ(tree->Sizes.RowHeight, plain);
  value->SetVisible(true);
  value->Font().SetSize(5);
  gui::PumpUntilIdle();
  EXPECT_EQ(tree->Sizes.RowHeight, plain);
}

TEST_F(TreeDrawingTest, ASystemColourChangeRedrawsTheSharedGlyphs) {
  TwoColumns();
  Show();
  int element = COLOR_BTNFACE;
  const COLORREF before = GetSysColor(element);
  const COLORREF changed = before == RGB(10, 200, 30) ? RGB(200, 10, 30) : RGB(10, 200, 30);
  const TScopeExit restore([&] {
    SetSysColors(1, &element, &before);
    gui::PumpUntilIdle();
  });
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  gui::PumpUntilIdle();
  // The inside of the raised box and of the sunken one, clear of edges and the check mark.
  EXPECT_EQ(gui::PixelOf(SharedGlyphBitmap(1), 6, 6), static_cast<TColor>(changed));
  EXPECT_EQ(gui::PixelOf(SharedGlyphBitmap(2), 8, 9), static_cast<TColor>(changed));
}
