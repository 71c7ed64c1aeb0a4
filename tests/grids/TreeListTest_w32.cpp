// The tree list window under Xvfb: construction, measuring, scroll bars and scrolling.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "classlib/ImgList.h"
#include "grids/TreeList.h"

namespace {

// Concrete tree over text nodes: CreateNode makes every node a TgxTreeListTextNode, and each
// image, value and text query or setter goes to that node's own fields, so the base class can be
// shown and driven.
class TextTreeList : public TCustomgxTreeList {
public:
  using TCustomgxTreeList::TCustomgxTreeList;
  TgxTreeListNode* CreateNode() override { return new TgxTreeListTextNode(this); }
  // The static cast holds only because CreateNode creates every node of this tree as a text node.
  static TgxTreeListTextNode* T(TgxTreeListNode* n) { return static_cast<TgxTreeListTextNode*>(n); }
  int GetImageIndex(TgxTreeListNode* n) override { return T(n)->FImageIndex; }
  int GetSelectedIndex(TgxTreeListNode* n) override { return T(n)->FSelectedIndex; }
  int GetStateIndex(TgxTreeListNode* n) override { return T(n)->FStateIndex; }
  Variant GetNodeValue(TgxTreeListNode* n, int c) override { return Variant(T(n)->Text(c)); }
  std::string GetNodeString(TgxTreeListNode* n, int c) override { return T(n)->Text(c); }
  void SetImageIndex(TgxTreeListNode* n, int v) override { T(n)->FImageIndex = v; }
  void SetSelectedIndex(TgxTreeListNode* n, int v) override { T(n)->FSelectedIndex = v; }
  void SetStateIndex(TgxTreeListNode* n, int v) override { T(n)->FStateIndex = v; }
  void SetNodeString(TgxTreeListNode* n, int c, const std::string& v) override { T(n)->SetText(c, v); }
  void SetNodeValue(TgxTreeListNode* n, int c, const Variant& v) override { T(n)->SetText(c, v.AsString()); }
  std::string GetCellText(TgxTreeListNode* n, int c) override { return T(n)->Text(c); }
};

class TreeListTest : public testing::Test {
protected:
  // The tree is created with the form as owner and parent; the test that closes the form expects
  // the tree window to be destroyed along with it.
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    tree = new TextTreeList(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(10, 10, 250, 150);
  }
  // The nodes are added inside an update bracket, so the tree does its index and layout work once
  // at EndUpdate instead of after each node.
  void Fill(int n) {
    tree->BeginUpdate();
    for (int i = 0; i < n; ++i) tree->Add()->SetStrings(0, "Node " + std::to_string(i));
    tree->EndUpdate();
  }
  // Pumping until idle gives the window its handle, sizes and scroll bars before a test reads any
  // of them.
  void Show() {
    form->Show();
    gui::PumpUntilIdle();
  }
  // Reads the vertical scroll bar from the window itself, so the checks cover what Windows shows;
  // SIF_ALL asks for range, page and position together.
  SCROLLINFO VertInfo() {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(tree->Handle(), SB_VERT, &si);
    return si;
  }
  std::unique_ptr<TForm> form;
  TextTreeList* tree = nullptr;
};

}  // namespace

TEST_F(TreeListTest, ConstructionDefaults) {
  // No parent and no Show, so only the values set by the constructor are checked.
  TextTreeList t(nullptr);
  EXPECT_EQ(t.Width(), 250);
  EXPECT_EQ(t.Height(), 150);
  EXPECT_EQ(t.Color(), clWindow);
  EXPECT_TRUE(t.TabStop());
  EXPECT_EQ(t.PreviewFont().Color(), clBlue);
  EXPECT_EQ(t.HeaderFont().Name(), t.Font().Name());
  EXPECT_EQ(t.FocusedColumn(), -1);
  EXPECT_EQ(t.FocusedNode(), nullptr);
  EXPECT_EQ(t.State(), TgxTreeListState::Idle);
}

TEST_F(TreeListTest, RowHeightFollowsTheFontUnlessSetLarger) {
  Show();
  int measured = tree->Sizes.RowHeight;
  EXPECT_GE(measured, 16);
  // The measured height is the text line height plus 3, but at least 16: a 13-pixel line gives 16
  // and a 15-pixel line gives 18.
  EXPECT_EQ(measured, std::max(16, tree->Sizes.TextLineHeight + 3));
  tree->SetDefaultRowHeight(40);
  EXPECT_EQ(tree->Sizes.RowHeight, 40);
  tree->SetDefaultRowHeight(2);  // below what the font needs
  // A default below what the font needs is ignored, and the measured height stays.
  EXPECT_EQ(tree->Sizes.RowHeight, measured);
  // A larger font is measured again and raises the row height above the old value.
  tree->Font().SetSize(20);
  EXPECT_GT(tree->Sizes.RowHeight, measured);
}

TEST_F(TreeListTest, VerticalScrollBarAndScrolling) {
  Fill(100);
  Show();
  int page = tree->VisibleRowCount();
  EXPECT_GT(page, 3);
  SCROLLINFO si = VertInfo();
  // nMax is the index of the last row, so 100 rows give the range 0 to 99; nPage is the number of
  // rows that fit.
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  EXPECT_EQ(si.nPos, 0);
  tree->Perform(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(tree->TopIndex(), 1);
  tree->Perform(WM_VSCROLL, SB_PAGEDOWN);
  // A page down moves the top by one page from where the line down left it: with 8 visible rows
  // the top goes from 1 to 9.
  EXPECT_EQ(tree->TopIndex(), 1 + page);
  EXPECT_EQ(VertInfo().nPos, 1 + page);
  // The end: the last row is the last fully shown one.
  tree->Perform(WM_VSCROLL, SB_BOTTOM);
  TRect rows;
  tree->GetRowsRect(rows);
  TRect last = tree->GetNodeRowRect(tree->LastNode());
  // The checks below need the last node's real rectangle, so the assertion stops the test if it
  // has none.
  ASSERT_NE(last.Left, -1);
  EXPECT_LE(last.Bottom, rows.Bottom);
  // The two bounds together make the last row the last fully shown one: it ends inside the rows
  // area, and one more row would run past it.
  EXPECT_GT(last.Bottom + tree->Sizes.RowHeight, rows.Bottom);
  tree->Perform(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(tree->TopIndex(), 0);
  // One wheel notch is one row.
  tree->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)));
  EXPECT_EQ(tree->TopIndex(), 1);
  tree->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
  EXPECT_EQ(tree->TopIndex(), 0);
}

TEST_F(TreeListTest, AllRowsFitShowAZeroRange) {
  Fill(3);
  Show();
  // When every row fits, the range is zero, so the bar has nothing to scroll.
  EXPECT_EQ(VertInfo().nMax, 0);
}

TEST_F(TreeListTest, FocusingTheLastNodeScrollsItIntoView) {
  Fill(50);
  Show();
  // Focusing the last of 50 rows must scroll so that its whole row lies inside the rows area.
  tree->SetFocusedNode(tree->LastNode(), 0, true);
  TRect rows;
  tree->GetRowsRect(rows);
  TRect r = tree->GetNodeRowRect(tree->LastNode());
  ASSERT_NE(r.Left, -1);
  EXPECT_LE(r.Bottom, rows.Bottom);
  // Focusing by absolute index 0 brings the top back to the first row.
  tree->SetFocusedAbsoluteIndex(0);
  EXPECT_EQ(tree->TopIndex(), 0);
}

TEST_F(TreeListTest, DeletingRowsAtTheEndKeepsTheLastPageFull) {
  Fill(40);
  Show();
  tree->Perform(WM_VSCROLL, SB_BOTTOM);
  int top = tree->TopIndex();
  ASSERT_GT(top, 0);
  // Count() is read again on each pass, so each of the five deletions removes whatever is the last
  // node at that moment.
  for (int i = 0; i < 5; ++i) tree->Items(tree->Count() - 1)->Delete();
  // The top moves up with the deleted rows so the last page stays full: 40 rows at top t become 35
  // rows at top t-5, and nMax becomes 34, the new last index.
  EXPECT_EQ(tree->TopIndex(), top - 5);
  EXPECT_EQ(VertInfo().nMax, 34);
}

TEST_F(TreeListTest, FreedImageListIsForgotten) {
  // The list is owned by the form but deleted by hand below while the tree still refers to it.
  auto* images = new TImageList(form.get(), 16, 16);
  tree->SetImages(images);
  EXPECT_EQ(tree->Images(), images);
  Show();
  delete images;
  // The tree no longer reports the freed list, and the repaint that follows must run without it.
  EXPECT_EQ(tree->Images(), nullptr);
  tree->Invalidate();
  gui::PumpUntilIdle();  // paints without the list
}

TEST_F(TreeListTest, PaintsLevelsImagesAndTheFocusedRow) {
  auto* images = new TImageList(form.get(), 16, 16);
  // Two 16x16 images in one 32-pixel strip: an olive square in the first and a red square in the
  // second; white is the mask colour, so only the squares are drawn.
  TBitmap strip;
  strip.SetSize(32, 16);
  strip.Canvas().Brush().SetColor(clWhite);
  strip.Canvas().FillRect({0, 0, 32, 16});
  strip.Canvas().Brush().SetColor(clOlive);
  strip.Canvas().FillRect({3, 3, 13, 13});
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect({19, 3, 29, 13});
  images->AddMasked(strip, clWhite);
  tree->SetImages(images);
  tree->SetShowIndicator(true);
  tree->SetBounds(10, 10, 300, 220);
  tree->BeginUpdate();
  const char* names[] = {"body", "div", "p", "span", "a"};
  for (int i = 0; i < 3; ++i) {
    TgxTreeListNode* top = tree->Add();
    top->SetStrings(0, std::string(names[i]) + " rules");
    // Every node gets selected image 1 and keeps image index 0, so the focused row should draw red
    // and the others olive.
    top->SetSelectedIndex(1);
    for (int j = 0; j < 3; ++j) {
      TgxTreeListNode* c = top->AddChild();
      // The name index wraps modulo 5, so children take the names that follow their parent's in
      // the list.
      c->SetStrings(0, std::string(names[(i + j + 1) % 5]) + "." + std::to_string(j));
      c->SetSelectedIndex(1);
      if (j == 1) {
        TgxTreeListNode* g = c->AddChild();
        g->SetStrings(0, "#id" + std::to_string(i));
        g->SetSelectedIndex(1);
      }
    }
  }
  tree->EndUpdate();
  // The first top node is expanded with all its descendants and the second only one level, while
  // the third stays collapsed; this gives three levels on screen.
  tree->Items(0)->Expand(true);
  tree->Items(1)->Expand(false);
  Show();
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(0)->Items(1), 0, true);
  gui::PumpUntilIdle();
  std::string file = gui::CaptureToFile(*form, "treelist-levels");
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  // The focused row is highlighted; an unfocused one has the window colour.
  TRect focusedRow = tree->GetNodeRowRect(tree->FocusedNode());
  ASSERT_NE(focusedRow.Left, -1);
  TgxTreeListCore::TreeElements e = tree->GetTreeElements(tree->FocusedNode());
  // e.Text is the text's offset inside the row; 3 pixels past it lies inside the highlighted cell
  // rather than on its edge.
  int textX = focusedRow.Left + e.Text + 3;
  EXPECT_EQ(gui::PixelOf(shot, textX, focusedRow.Top + 1), static_cast<TColor>(ColorToRGB(clHighlight)));
  TRect first = tree->GetNodeRowRect(tree->Items(0));
  EXPECT_EQ(gui::PixelOf(shot, first.Right - 5, first.Top + 1), static_cast<TColor>(ColorToRGB(clWindow)));
  // The selected image of the focused row, the normal one elsewhere.
  EXPECT_EQ(gui::PixelOf(shot, focusedRow.Left + e.Image + 8, (focusedRow.Top + focusedRow.Bottom) / 2),
            clRed);
  // An offset of 8 is the middle of the 16-pixel image slot, inside the 10-pixel square drawn from
  // 3 to 13 in each image.
  TgxTreeListCore::TreeElements e0 = tree->GetTreeElements(tree->Items(0));
  EXPECT_EQ(gui::PixelOf(shot, first.Left + e0.Image + 8, (first.Top + first.Bottom) / 2), clOlive);
  // The indicator arrow follows the focus.
  int indicatorX = 5, firstMid = (first.Top + first.Bottom) / 2;
  int arrowPixels = 0, firstRowArrow = 0;
  for (int y = focusedRow.Top; y < focusedRow.Bottom; ++y)
    for (int x = 2; x < 10; ++x) arrowPixels += gui::PixelOf(shot, x, y) == clBlack;
  // Two pixels are left out at the top and bottom of the first row, so the sample stays clear of
  // lines at the row edges.
  for (int y = first.Top + 2; y < first.Bottom - 2; ++y) firstRowArrow += gui::PixelOf(shot, indicatorX, y) == clBlack;
  EXPECT_GT(arrowPixels, 5);
  EXPECT_EQ(firstRowArrow, 0) << firstMid;
  // One level deeper is one 16-pixel step further right.
  EXPECT_EQ(e.Image - e0.Image, 16);
  EXPECT_FALSE(file.empty());
}

namespace {
// Builds "a(b,c(e)),d" and names the nodes.
void BuildSmall(TextTreeList& t) {
  TgxTreeListNode* a = t.Add();
  a->SetStrings(0, "a");
  a->AddChild()->SetStrings(0, "b");
  TgxTreeListNode* c = a->AddChild();
  c->SetStrings(0, "c");
  c->AddChild()->SetStrings(0, "e");
  t.Add()->SetStrings(0, "d");
}
// Gives the focused node's first text, or "-" when nothing is focused, so a lost focus still shows
// in the failure message.
std::string Focused(TextTreeList& t) { return t.FocusedNode() ? t.FocusedNode()->Strings(0) : "-"; }
}  // namespace

TEST_F(TreeListTest, KeyNavigationAndExpansion) {
  BuildSmall(*tree);
  Show();
  tree->SetFocus();
  struct Step {
    WORD key;
    TShiftState shift;
    const char* focused;
    bool aExpanded;
  };
  const Step steps[] = {
      {VK_DOWN, 0, "d", false},   // a is collapsed: its children are skipped
      {VK_UP, 0, "a", false},
      {VK_RIGHT, 0, "a", true},   // collapsed with children: expands
      {VK_RIGHT, 0, "b", true},   // expanded: to the first child
      {VK_DOWN, 0, "c", true},
      {VK_LEFT, 0, "b", true},    // collapsed, not a first child: the row above
      {VK_LEFT, 0, "a", true},    // first child: the parent
      {VK_LEFT, 0, "a", false},   // expanded: collapses
      {VK_END, 0, "d", false},
      {VK_HOME, 0, "a", false},
      {VK_END, ssCtrl, "d", false},
      {VK_HOME, ssCtrl, "a", false},
  };
  // Each key acts on the state the previous one left, so the steps must stay in this order.
  for (const Step& s : steps) {
    gui::PressKey(*tree, s.key, s.shift);
    EXPECT_EQ(Focused(*tree), s.focused) << "key " << s.key;
    EXPECT_EQ(tree->Items(0)->Expanded(), s.aExpanded) << "key " << s.key;
  }
  // The focus ends on a after Ctrl+Home, so "*" expands a's whole subtree, which includes its
  // child c.
  gui::TypeText(*tree, "*");
  EXPECT_TRUE(tree->Items(0)->Items(1)->Expanded());
  gui::TypeText(*tree, "-");
  EXPECT_FALSE(tree->Items(0)->Expanded());
  gui::TypeText(*tree, "+");
  EXPECT_TRUE(tree->Items(0)->Expanded());
}

TEST_F(TreeListTest, MouseExpandsAndFocuses) {
  BuildSmall(*tree);
  Show();
  int dblClicks = 0;
  tree->OnDblClick = [&](TObject*) { ++dblClicks; };
  TRect a = tree->GetNodeRowRect(tree->Items(0));
  int mid = (a.Top + a.Bottom) / 2;
  TgxTreeListCore::TreeElements e = tree->GetTreeElements(tree->Items(0));
  // e.Button is the expand button's offset in the row; 7 pixels in falls inside it, which the hit
  // test confirms before the click.
  EXPECT_EQ(tree->HitTest({a.Left + e.Button + 7, mid}).Kind, htButton);
  gui::Click(*tree, {a.Left + e.Button + 7, mid});
  EXPECT_TRUE(tree->Items(0)->Expanded());
  EXPECT_EQ(Focused(*tree), "a");  // the button does not move the focus
  TRect d = tree->GetNodeRowRect(tree->Items(1));
  // 60 pixels in lies past the button, on the row's text, so this click moves the focus to d.
  gui::Click(*tree, {d.Left + 60, (d.Top + d.Bottom) / 2});
  EXPECT_EQ(Focused(*tree), "d");
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  // A double click on a row toggles it and is reported.
  TgxTreeListNode* c = tree->Items(0)->Items(1);
  TRect cr = tree->GetNodeRowRect(c);
  // The double click lands on c's text: it toggles c open, fires OnDblClick once and focuses c.
  gui::DoubleClick(*tree, {cr.Left + 70, (cr.Top + cr.Bottom) / 2});
  EXPECT_TRUE(c->Expanded());
  EXPECT_EQ(dblClicks, 1);
  EXPECT_EQ(Focused(*tree), "c");
}

TEST_F(TreeListTest, MultiSelectWithShiftAndCtrl) {
  Fill(10);
  tree->SetOptions(tree->Options() | aoMultiSelect);
  Show();
  // Clicks 40 pixels into the row, past the button area of these top-level rows, with the given
  // shift keys.
  auto clickRow = [&](int i, TShiftState shift) {
    TRect r = tree->GetNodeRowRect(tree->Items(i));
    gui::Click(*tree, {r.Left + 40, (r.Top + r.Bottom) / 2}, TMouseButton::mbLeft, shift);
  };
  clickRow(2, 0);
  EXPECT_EQ(tree->GetSelectedCount(), 1);
  clickRow(5, ssShift);
  EXPECT_EQ(tree->GetSelectedCount(), 4);  // 2 to 5 inclusive
  clickRow(3, ssCtrl);
  // Ctrl toggles row 3 out of the range 2 to 5, which leaves 2, 4 and 5 selected.
  EXPECT_EQ(tree->GetSelectedCount(), 3);
  EXPECT_FALSE(tree->Items(3)->Selected());
  // A plain click on a selected node keeps the selection until the button comes up.
  clickRow(4, 0);
  EXPECT_EQ(tree->GetSelectedCount(), 1);
  EXPECT_TRUE(tree->Items(4)->Selected());
  tree->SetFocus();
  // The shift range grows from row 4: two Downs select 4 to 6, one Up shrinks it to 4 and 5, and a
  // plain Down leaves only the newly focused row 6.
  gui::PressKey(*tree, VK_DOWN, ssShift);
  gui::PressKey(*tree, VK_DOWN, ssShift);
  EXPECT_EQ(tree->GetSelectedCount(), 3);
  gui::PressKey(*tree, VK_UP, ssShift);  // back towards the anchor
  EXPECT_EQ(tree->GetSelectedCount(), 2);
  gui::PressKey(*tree, VK_DOWN, 0);
  EXPECT_EQ(tree->GetSelectedCount(), 1);
}

namespace {
// Steps run from a thread timer, so that they reach a nested message loop too.
struct Steps {
  // Each step pairs a delay in milliseconds, counted from start, with an action; steps must be
  // listed in rising delay order, because next only moves forward.
  std::vector<std::pair<DWORD, std::function<void()>>> steps;
  size_t next = 0;
  DWORD start = 0;
  UINT_PTR timer = 0;
  bool done() const { return next >= steps.size(); }
};
Steps* g_steps = nullptr;
// Runs every step whose delay has passed, in order, so several can run in one tick, then kills the
// timer once all have run; a thread timer with a callback fires from any message loop on the
// thread, the tree's panning loop included.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_steps) return;
  DWORD now = GetTickCount() - g_steps->start;
  while (!g_steps->done() && g_steps->steps[g_steps->next].first <= now) g_steps->steps[g_steps->next++].second();
  if (g_steps->done()) KillTimer(nullptr, g_steps->timer);
}
void RunSteps(Steps& s) {
  g_steps = &s;
  s.start = GetTickCount();
  // With a null window and id 0, SetTimer returns a new id, which KillTimer needs later; 20 ms is
  // how finely the step delays are honoured.
  s.timer = SetTimer(nullptr, 0, 20, StepTimer);
}
// Packs a client point into the lParam of a mouse message, x in the low word and y in the high
// word.
LPARAM At(TPoint p) { return MAKELPARAM(p.X, p.Y); }
}  // namespace

TEST_F(TreeListTest, PanningScrollsTowardsThePointerAndSwallowsTheEndingClick) {
  Fill(100);
  Show();
  tree->SetFocus();
  TPoint c{100, 60};
  TPoint sc = tree->ClientToScreen(c);
  // The real cursor starts on the pan origin, so pointer positions read during panning agree with
  // the posted messages.
  SetCursorPos(sc.X, sc.Y);
  int leftDowns = 0;
  tree->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) { leftDowns += b == TMouseButton::mbLeft; };
  HWND w = tree->Handle();
  bool sawPanning = false;
  Steps s;
  s.steps = {{0, [&] { PostMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON, At(c)); }},
             {150, [&] {
                // Read at 150 ms, after the middle button press has had time to start panning.
                sawPanning = tree->Panning();
                // The cursor moves 100 pixels below the origin, both for real and through a posted
                // move, so panning scrolls downwards.
                SetCursorPos(sc.X, sc.Y + 100);
                PostMessageA(w, WM_MOUSEMOVE, 0, At({c.X, c.Y + 100}));
              }},
             {700, [&] { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, At(c)); }}};
  RunSteps(s);
  // Waits, for at most 5 seconds, until every step has run and panning has ended.
  ASSERT_TRUE(gui::PumpUntil([&] { return s.done() && !tree->Panning(); }, 5000));
  EXPECT_TRUE(sawPanning);
  EXPECT_GT(tree->TopIndex(), 3);
  EXPECT_EQ(leftDowns, 0);  // the click that ended panning did not reach the tree
  // Ending panning must also release the mouse capture.
  EXPECT_NE(GetCapture(), w);
  // s goes out of scope with the test, so the global is cleared and a late tick finds nothing to
  // run.
  g_steps = nullptr;
}

TEST_F(TreeListTest, EscapeEndsPanning) {
  Fill(100);
  Show();
  TPoint c{100, 60};
  TPoint sc = tree->ClientToScreen(c);
  SetCursorPos(sc.X, sc.Y);
  HWND w = tree->Handle();
  Steps s;
  s.steps = {{0, [&] { PostMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON, At(c)); }},
             {200, [&] { PostMessageA(w, WM_KEYDOWN, VK_DOWN, 0); }},  // swallowed
             {300, [&] { PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0); }}};
  RunSteps(s);
  ASSERT_TRUE(gui::PumpUntil([&] { return s.done() && !tree->Panning(); }, 5000));
  // The pointer never left the origin, so nothing scrolled before Escape ended panning.
  EXPECT_EQ(tree->TopIndex(), 0);
  EXPECT_EQ(tree->FocusedAbsoluteIndex(), 0);  // Down did not reach the tree
  g_steps = nullptr;
}

// The window that holds the tree is closed while panning runs: the loop ends without touching the
// freed tree.
TEST_F(TreeListTest, TreeFreedDuringPanning) {
  Fill(100);
  Show();
  TPoint c{100, 60};
  TPoint sc = tree->ClientToScreen(c);
  SetCursorPos(sc.X, sc.Y);
  HWND w = tree->Handle();
  bool sawPanning = false;
  Steps s;
  s.steps = {{0, [&] { PostMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON, At(c)); }},
             {200, [&] {
                sawPanning = tree->Panning();
                // The pointer is cleared before the form is destroyed, so nothing in the fixture
                // reaches the freed tree afterwards.
                tree = nullptr;
                form.reset();
              }}};
  RunSteps(s);
  ASSERT_TRUE(gui::PumpUntil([&] { return s.done(); }, 5000));
  // Pumping once more lets the panning loop notice the destroyed window and return.
  gui::PumpUntilIdle();
  EXPECT_TRUE(sawPanning);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetCapture(), nullptr);
  g_steps = nullptr;
}

TEST_F(TreeListTest, RowsAreSizedByDraggingARowEdge) {
  Fill(20);
  tree->SetShowIndicator(true);
  tree->SetOptionsEx(tree->OptionsEx() | aoRowSizing);
  Show();
  int before = tree->Sizes.RowHeight;
  TRect r = tree->GetNodeRowRect(tree->Items(1));
  // Two pixels above a row's bottom, in the indicator column, hits the row edge.
  EXPECT_EQ(tree->HitTest({5, r.Bottom - 2}).Kind, htRowEdge);
  gui::MouseDown(*tree, {5, r.Bottom - 2});
  EXPECT_EQ(tree->State(), TgxTreeListState::RowSizing);
  gui::MouseMove(*tree, {5, r.Bottom + 10});
  gui::MouseUp(*tree, {5, r.Bottom + 10});
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  // The new height runs from the row's top to where the button came up: releasing at bottom+10
  // gives before+10, not the 12-pixel drag distance.
  EXPECT_EQ(tree->Sizes.RowHeight, before + 10);
  EXPECT_EQ(tree->DefaultRowHeight(), before + 10);
  // Never below what the font needs.
  r = tree->GetNodeRowRect(tree->Items(1));
  gui::MouseDown(*tree, {5, r.Bottom - 1});
  // Releasing 2 pixels below the row's top would give a 2-pixel row, so the height is raised back
  // to the measured minimum.
  gui::MouseMove(*tree, {5, r.Top + 2});
  gui::MouseUp(*tree, {5, r.Top + 2});
  EXPECT_EQ(tree->Sizes.RowHeight, before);
  // Escape cancels: the line goes and the height stays.
  r = tree->GetNodeRowRect(tree->Items(1));
  tree->SetFocus();
  gui::MouseDown(*tree, {5, r.Bottom - 1});
  gui::MouseMove(*tree, {5, r.Bottom + 30});
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  // The button comes up after Escape and no longer sizes the row.
  gui::MouseUp(*tree, {5, r.Bottom + 30});
  EXPECT_EQ(tree->Sizes.RowHeight, before);
  // With grid lines the row separator is part of the row: the sized row is as high as from its top to
  // the line (every row takes the height).
  tree->SetShowGrid(true);
  for (auto [previewGrid, width] : {std::pair{true, 1}, std::pair{false, 1}, std::pair{false, 3}}) {
    tree->SetShowPreviewGrid(previewGrid);
    tree->SetRowSeparatorLineWidth(width);
    gui::PumpUntilIdle();
    r = tree->GetNodeRowRect(tree->Items(1));
    const int line = r.Bottom + 12;
    gui::MouseDown(*tree, {5, r.Bottom - 1});
    gui::MouseMove(*tree, {5, line});
    gui::MouseUp(*tree, {5, line});
    EXPECT_EQ(tree->GetNodeRowRect(tree->Items(1)).Height(), line - r.Top)
        << "preview grid " << previewGrid << ", separator " << width;
  }
}

TEST_F(TreeListTest, TheSingleBorderFollowsCtl3D) {
  Fill(3);
  Show();
  // The styles are read again on every call, so each check sees the window as it is after the last
  // change.
  auto style = [&] { return static_cast<DWORD>(GetWindowLongA(tree->Handle(), GWL_STYLE)); };
  auto exStyle = [&] { return static_cast<DWORD>(GetWindowLongA(tree->Handle(), GWL_EXSTYLE)); };
  EXPECT_TRUE(exStyle() & WS_EX_CLIENTEDGE);
  tree->SetCtl3D(false);
  gui::PumpUntilIdle();
  EXPECT_FALSE(exStyle() & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(style() & WS_BORDER);
  EXPECT_EQ(tree->Count(), 3) << "the nodes stay";
  // Following the form's setting again.
  tree->SetParentCtl3D(true);
  gui::PumpUntilIdle();
  EXPECT_TRUE(exStyle() & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(style() & WS_BORDER);
}
