/*
 * Shows a small tool window that lists the tree list's bands and columns that are hidden and not
 * barred from customizing, and lets the user drag one of them back into the tree.
 * TgxTreeListCustomizeList asks the tree for its entries each time it needs them (Items). It
 * paints them with the tree's DrawCustomizingItem and scrolls by whole entries through topIndex_.
 * A left press marks an entry. Once the mouse moves past the system drag distance, the list passes
 * the entry to the tree's DragFromCustomizing, and the tree takes the mouse and runs the drag.
 * TgxTreeListCustomizeForm hosts the list, sizes itself to the captions and sits near the tree's
 * lower right corner; closing it asks the tree to end customizing instead of closing directly.
 */
#include "grids/TreeListCustomize.h"

#include <algorithm>

#include "classlib/ResStrings.h"
#include "classlib/ScrollRequest.h"
#include "classlib/WinGuards.h"
#include "grids/TreeList.h"

namespace {
// Resource string id of the window caption, loaded in the form's constructor.
constexpr int idCustomizeCaption = 61303;
// Width of the list when the captions are short, and its margin beside the captions.
constexpr int kMinListWidth = 140, kCaptionMargin = 24;
}  // namespace

// ---- The list ----

TgxTreeListCustomizeList::TgxTreeListCustomizeList(TComponent* AOwner, TCustomgxTreeList* Tree)
    : TCustomControl(AOwner), tree_(Tree) {
  // Paint fills every pixel of the client (entries, then the rest in button colour), which is why
  // the control is opaque and WM_ERASEBKGND is swallowed in WndProc.
  ControlStyle = csCaptureMouse | csOpaque;
  SetTabStop(false);
}

void TgxTreeListCustomizeList::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // A native vertical scroll bar, kept in step by UpdateScrollBar and driven through WM_VSCROLL.
  Params.Style |= WS_VSCROLL;
}

// Rebuilt from the tree on every call, with no cache, so positions in this vector always match the
// tree's current hidden set. Bands come first and only while the tree shows bands, then columns;
// each entry holds the band flag, the absolute index and the caption. After the tree is gone
// (tree_ null) the list is empty.
std::vector<TgxCustomizingItem> TgxTreeListCustomizeList::Items() {
  std::vector<TgxCustomizingItem> items;
  if (!tree_) return items;
  if (tree_->ShowBands())
    for (int b = 0, n = tree_->GetBandCount(); b < n; ++b)
      if (!tree_->IsBandShown(b) && !tree_->IsBandCustomizeDisabled(b))
        items.push_back({true, b, tree_->GetBandCaption(b)});
  for (int c = 0, n = tree_->GetColumnCount(); c < n; ++c)
    if (!tree_->IsColumnShown(c) && !tree_->IsColumnCustomizeDisabled(c))
      items.push_back({false, c, tree_->GetColumnCaption(c)});
  return items;
}

// Never below 1, so the divisions by it in ItemAt, SetTopIndex and UpdateScrollBar cannot divide
// by zero.
int TgxTreeListCustomizeList::ItemHeight() { return tree_ ? std::max(1, tree_->CustomizingItemHeight()) : 18; }

// Rows move by whole entries: with height 18 and topIndex_ 3, entry 5 spans 36 to 54, and an entry
// above the top gets a negative top.
TRect TgxTreeListCustomizeList::ItemRect(int Index) {
  const int h = ItemHeight();
  const int top = (Index - topIndex_) * h;
  return {0, top, ClientWidth(), top + h};
}

// Maps a client point to an entry position, or -1 beside or above the client or past the last
// entry. With height 18 and topIndex_ 2, Y 40 gives entry 4.
int TgxTreeListCustomizeList::ItemAt(TPoint P) {
  if (P.X < 0 || P.X >= ClientWidth() || P.Y < 0) return -1;
  const int index = topIndex_ + P.Y / ItemHeight();
  return index < static_cast<int>(Items().size()) ? index : -1;
}

// Clamps so the last page stays full: 10 entries with 4 whole rows allow a top of 0 to 6, and
// fewer entries than rows pin it to 0.
void TgxTreeListCustomizeList::SetTopIndex(int Value) {
  const int rows = std::max(1, ClientHeight() / ItemHeight());
  const int count = static_cast<int>(Items().size());
  Value = std::clamp(Value, 0, std::max(0, count - rows));
  if (Value == topIndex_) return;
  topIndex_ = Value;
  UpdateScrollBar();
  Invalidate();
}

void TgxTreeListCustomizeList::ItemsChanged() {
  // Keeps the last page full when entries went away.
  const int top = topIndex_;
  // -1 never equals a clamped value, so SetTopIndex cannot take its no-change return and always
  // re-clamps the old top against the new count.
  topIndex_ = -1;
  SetTopIndex(top);
  UpdateScrollBar();
  Invalidate();
}

// Does nothing before the window exists. SIF_DISABLENOSCROLL keeps the bar visible but disabled
// when all entries fit. With 10 entries and 4 rows the range is 0 to 9 with page 4, so the highest
// position, 6, matches the clamp in SetTopIndex.
void TgxTreeListCustomizeList::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  const int rows = std::max(1, ClientHeight() / ItemHeight());
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(0, static_cast<int>(Items().size()) - 1);
  si.nPage = static_cast<UINT>(rows);
  si.nPos = topIndex_;
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TgxTreeListCustomizeList::Paint() {
  HDC dc = Canvas().Handle();
  const TRect client = ClientRect();
  const std::vector<TgxCustomizingItem> items = Items();
  int bottom = 0;
  for (int i = topIndex_; i < static_cast<int>(items.size()); ++i) {
    const TRect r = ItemRect(i);
    // Stops at the first entry starting below the client; a partly visible last entry is still
    // drawn.
    if (r.Top >= client.Bottom) break;
    if (tree_) tree_->DrawCustomizingItem(dc, r, items[static_cast<size_t>(i)], i == pressed_);
    bottom = r.Bottom;
  }
  // bottom stays 0 when no entry was drawn, so the whole client is filled; without this, stale
  // pixels would remain because erasing is swallowed.
  RECT rest{client.Left, bottom, client.Right, client.Bottom};
  FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
}

void TgxTreeListCustomizeList::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEACTIVATE:
      // The keyboard stays with the tree (Escape ends a drag there).
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    // The base handler runs first so ClientHeight is already the new one; the number of whole rows
    // changes with it, so the top and the page are clamped again.
    case WM_SIZE:
      TCustomControl::WndProc(Message);
      ItemsChanged();
      return;
    case WM_VSCROLL: {
      // Line step of 1 entry, page step of the whole rows that fit, and the entry count for
      // ScrollTarget; when it gives no target the top stays.
      const TScrollSteps entries{1, std::max(1, ClientHeight() / ItemHeight()), static_cast<int>(Items().size())};
      SetTopIndex(ScrollTarget(Handle(), SB_VERT, LOWORD(Message.WParam), topIndex_, entries).value_or(topIndex_));
      Message.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL:
      // One notch (WHEEL_DELTA) moves one entry, and a forward turn moves toward the first entry;
      // deltas smaller than a notch truncate to no move.
      SetTopIndex(topIndex_ - GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA);
      Message.Result = 0;
      return;
    case WM_CAPTURECHANGED:
      // The tree took the mouse for the drag (or someone else did): the press is over.
      if (pressed_ >= 0 && reinterpret_cast<HWND>(Message.LParam) != Handle()) {
        pressed_ = -1;
        Invalidate();
      }
      break;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

void TgxTreeListCustomizeList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Only the left button starts a press; other buttons leave pressed_ as it was.
  if (Button != TMouseButton::mbLeft) return;
  pressed_ = ItemAt({X, Y});
  downPoint_ = {X, Y};
  if (pressed_ >= 0) InvalidateRect(Handle(), nullptr, FALSE);
}

void TgxTreeListCustomizeList::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (pressed_ < 0 || !tree_) return;
  // A move inside the system drag rectangle in both directions is taken as a trembling click, not
  // a drag.
  if (std::abs(X - downPoint_.X) < GetSystemMetrics(SM_CXDRAG) &&
      std::abs(Y - downPoint_.Y) < GetSystemMetrics(SM_CYDRAG))
    return;
  const std::vector<TgxCustomizingItem> items = Items();
  // Items is rebuilt here, so the pressed position may no longer exist if the tree changed since
  // the press.
  if (pressed_ >= static_cast<int>(items.size())) {
    pressed_ = -1;
    return;
  }
  const TgxCustomizingItem item = items[static_cast<size_t>(pressed_)];
  // Cleared before the hand-over, so the WM_CAPTURECHANGED caused by the tree taking the mouse
  // finds nothing pressed.
  pressed_ = -1;
  Invalidate();
  // From here on the tree has the mouse and runs the drag as one of its own.
  tree_->DragFromCustomizing(item.Band, item.Index);
}

void TgxTreeListCustomizeList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A release without a drag only un-presses the entry; a click does nothing else.
  if (pressed_ >= 0) {
    pressed_ = -1;
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- The window ----

TgxTreeListCustomizeForm::TgxTreeListCustomizeForm(TCustomgxTreeList* Tree) : TCustomForm(nullptr), tree_(Tree) {
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  SetCaption(LoadResString(idCustomizeCaption));
  // Owned by the form and filling its client area.
  list_ = new TgxTreeListCustomizeList(this, Tree);
  list_->SetParent(this);
  list_->SetAlign(TAlign::alClient);
}

void TgxTreeListCustomizeForm::CreateParams(TCreateParams& Params) {
  TCustomForm::CreateParams(Params);
  // Owned by the tree's window, so it stays above it and goes with it.
  if (tree_ && tree_->HandleAllocated()) Params.WndParent = GetAncestor(tree_->Handle(), GA_ROOT);
}

// Height is the tree's CustomizingRowCount times the entry height. Width is the widest caption in
// the header font plus kCaptionMargin, at least kMinListWidth, at most 400, plus the scroll bar
// width. For example, a widest caption of 200 px gives 224. The window then goes 8 px inside the
// tree's lower right corner, clamped to the work area; when it is wider than the work area, the
// left edge wins.
void TgxTreeListCustomizeForm::PlaceBesideTree() {
  if (!tree_) return;
  const int rows = tree_->CustomizingRowCount();
  const int height = rows * list_->ItemHeight();
  int width = kMinListWidth;
  {
    // Screen DC with a copy of the header font selected only for measuring; the guards release
    // both at the end of this block.
    const TWindowDC dc(nullptr);
    TFont font;
    font.Assign(tree_->HeaderFont());
    const TSelectedObject selected(dc, font.Handle());
    for (const TgxCustomizingItem& item : list_->Items()) {
      SIZE size{};
      GetTextExtentPoint32A(dc, item.Caption.c_str(), static_cast<int>(item.Caption.size()), &size);
      width = std::max(width, static_cast<int>(size.cx) + kCaptionMargin);
    }
  }
  width = std::min(width, 400) + GetSystemMetrics(SM_CXVSCROLL);
  SetClientSize(width, height);
  RECT tree{};
  // Without a tree window the rectangle stays zero, so the clamp below puts the window at the work
  // area's top left corner.
  if (tree_->HandleAllocated()) GetWindowRect(tree_->Handle(), &tree);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = tree.right - Width() - 8, y = tree.bottom - Height() - 8;
  x = std::clamp(x, static_cast<int>(work.left), std::max(static_cast<int>(work.left), static_cast<int>(work.right) - Width()));
  y = std::clamp(y, static_cast<int>(work.top), std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - Height()));
  SetBounds(x, y, Width(), Height());
}

void TgxTreeListCustomizeForm::Detach() {
  // After this the form no longer reaches the tree; the list is told the same, and
  // EndColumnsCustomizing calls this before releasing the form.
  tree_ = nullptr;
  list_->Detach();
}

void TgxTreeListCustomizeForm::DoClose(TCloseAction& Action) {
  TCustomForm::DoClose(Action);
  // caNone keeps the form alive; the tree's EndColumnsCustomizing hides and releases it.
  Action = TCloseAction::caNone;
  // The tree ends customizing, which lets this window go.
  if (tree_) tree_->EndColumnsCustomizing();
}

// Hiding goes through the base class. Showing bypasses it: the handle is created, DoShow runs, and
// the window appears with SW_SHOWNOACTIVATE so the tree keeps the focus.
void TgxTreeListCustomizeForm::VisibleChanged() {
  if (!Visible()) {
    TCustomForm::VisibleChanged();
    return;
  }
  HandleNeeded();
  DoShow();
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
}
