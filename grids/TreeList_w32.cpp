// The tree list window: construction, properties, the window procedure and its small message
// handlers. Layout and scrolling, painting, input, editing and drags live beside it in
// TreeList{Layout,Painting,Input,Editing,DragDrop}_w32.cpp.
#include "grids/TreeList.h"

#include <algorithm>
#include <memory>

#include "classlib/Application.h"
#include "classlib/ScrollRequest.h"
#include "classlib/WinGuards.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

TCustomgxTreeList::TCustomgxTreeList(TComponent* AOwner) : TCustomgxContainer(AOwner) {
  ControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csClickEvents;
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  bandFont_.Assign(Font());
  headerFont_.Assign(Font());
  previewFont_.Assign(Font());
  previewFont_.SetColor(clBlue);
  workFont_.Assign(Font());
  bandFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  headerFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  previewFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  RegisterTreeListCursors();
  CreateGlyphBitmaps();
}

TCustomgxTreeList::~TCustomgxTreeList() {
  if (TgxTreeListCustomizeForm* form = std::exchange(customizeForm_, nullptr)) {
    form->Detach();
    delete form;
  }
  // A click-to-edit timer of this tree must not keep the other trees from starting theirs.
  if (clickEditTimerWnd && HandleAllocated() && clickEditTimerWnd == Handle()) StopClickEditTimer();
  if (clickEditTimerWnd && !IsWindow(clickEditTimerWnd)) clickEditTimerWnd = nullptr;
  // Nodes go while this class still answers the model's questions.
  DestroyNodes();
  if (images_) images_->RemoveFreeNotification(this);
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
}

void TCustomgxTreeList::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  BeginUpdate();
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
  EndUpdate();
}

void TCustomgxTreeList::SetStateImages(TCustomImageList* Value) {
  if (Value == stateImages_) return;
  BeginUpdate();
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
  stateImages_ = Value;
  if (stateImages_) stateImages_->FreeNotification(this);
  EndUpdate();
}

void TCustomgxTreeList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomgxContainer::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) {
    images_ = nullptr;
    if (!Destroying()) LayoutChanged();
  }
  if (AComponent == stateImages_) {
    stateImages_ = nullptr;
    if (!Destroying()) LayoutChanged();
  }
}

void TCustomgxTreeList::SetBorderSingle(bool Value) {
  if (Value == borderSingle_) return;
  borderSingle_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomgxTreeList::CreateParams(TCreateParams& Params) {
  TCustomgxContainer::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL;
  Params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (borderSingle_ && LookAndFeel() == lfStandard) {
    if (Ctl3D()) {
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  } else if (LookAndFeel() == lfFlat && !borderSingle_) {
    Params.Style &= ~WS_BORDER;
  } else if (LookAndFeel() == lfFlat) {
    // The one-pixel frame that the non-client painting draws as a sunken edge.
    Params.Style |= WS_BORDER;
  }
}

void TCustomgxTreeList::CreateWnd() {
  TCustomgxContainer::CreateWnd();
  CalcLayout();
  UpdateScrollBars();
}

void TCustomgxTreeList::Loaded() {
  TCustomgxContainer::Loaded();
  LayoutChanged();
}

void TCustomgxTreeList::FontChanged() {
  TCustomgxContainer::FontChanged();
  LayoutChanged();
}

void TCustomgxTreeList::ColorChanged() {
  TCustomgxContainer::ColorChanged();
  LayoutChanged();
}

void TCustomgxTreeList::SetState(TgxTreeListState Value) { state_ = Value; }

void TCustomgxTreeList::BeginUpdate() {
  // The cells may change under an open editor: it is closed, its text dropped.
  if (state_ == TgxTreeListState::Editing) CancelEditing();
  // An update begun while a row is pressed (an OnChangeNode handler of the press) still lets the
  // release open the editor.
  if (state_ == TgxTreeListState::NodePressed) pressedClickPending_ = true;
  state_ = TgxTreeListState::Idle;
  TgxTreeListCore::BeginUpdate();
}

void TCustomgxTreeList::SetLookAndFeel(TgxLookAndFeel Value) {
  if (Value == LookAndFeel()) return;
  TgxTreeListCore::SetLookAndFeel(Value);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomgxTreeList::WMNCPaint(TMessage& m) {
  TCustomgxContainer::WndProc(m);
  if (!borderSingle_ || LookAndFeel() != lfFlat) return;
  const TWindowDC dc(Handle(), TDCArea::Whole);
  if (!dc) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  if ((style & (WS_HSCROLL | WS_VSCROLL)) == (WS_HSCROLL | WS_VSCROLL)) {
    RECT corner{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL), r.bottom - 1 - GetSystemMetrics(SM_CYHSCROLL),
                r.right - 1, r.bottom - 1};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TCustomgxTreeList::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      leftDownTime_ = static_cast<DWORD>(GetMessageTime());
      // The tree starts node drags itself once a pressed row is pulled away (MouseMove): a drag of
      // the class library from every press would take the mouse from sizing and header drags.
      if (DragMode == TDragMode::dmAutomatic && !Dragging()) {
        DragMode = TDragMode::dmManual;
        const TScopeExit restore([this] { DragMode = TDragMode::dmAutomatic; });
        TCustomgxContainer::WndProc(Message);
        return;
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case CM_DRAGKEY:
      // During a node drag "+" and "-" of the number pad expand and collapse the node under the pointer.
      if (DragMode == TDragMode::dmAutomatic && Dragging() &&
          (Message.WParam == VK_ADD || Message.WParam == VK_SUBTRACT)) {
        DragKeyExpand(Message.WParam == VK_ADD);
        Message.Result = 1;
        return;
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelMode();
      // The editor's open list or calendar closes as well.
      if (Message.Msg == CM_CANCELMODE && editor_) editor_->Perform(CM_CANCELMODE, Message.WParam, Message.LParam);
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_TIMER:
      if (Message.WParam == kClickEditTimer) {
        StopClickEditTimer();
        if (state_ == TgxTreeListState::Idle) ShowEditor();
        return;
      }
      // Only the drag timers this tree runs: a timer message of another kind (a callback timer,
      // or one that is not running) with the same number goes on.
      if (Message.LParam == 0 && Message.WParam == kDragScrollTimer && (dragTimers_ & 1)) {
        DragScrollTick();
        return;
      }
      if (Message.LParam == 0 && Message.WParam == kFocusScrollTimer && (dragTimers_ & 2)) {
        FocusScrollTick();
        return;
      }
      if (Message.LParam == 0 && Message.WParam == kDragExpandTimer && (dragTimers_ & 4)) {
        DragExpandTick();
        return;
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_DESTROY:
      if (clickEditTimerWnd == Handle()) StopClickEditTimer();
      KillDragTimers();
      TCustomgxContainer::WndProc(Message);
      return;
    case CM_TREELISTEDITFOCUS:
      if (state_ == TgxTreeListState::Editing && editor_ && editor_->HandleAllocated()) {
        HWND focus = GetFocus();
        if (focus != editor_->Handle() && focus != Handle()) EndEditing(false);
      }
      return;
    case CM_PARENTFONTCHANGED:
      TCustomgxContainer::WndProc(Message);
      if (ParentFont()) {
        // The band and header fonts follow the control's; the preview keeps its blue.
        TUpdateBracket<TCustomgxTreeList> update(*this);
        bandFont_.Assign(Font());
        headerFont_.Assign(Font());
        previewFont_.Assign(Font());
        previewFont_.SetColor(clBlue);
      }
      return;
    case CM_CTL3DCHANGED:
      // The single border is a client edge with Ctl3D and a plain border without it.
      TCustomgxContainer::WndProc(Message);
      if (borderSingle_ && LookAndFeel() == lfStandard && HandleAllocated()) RecreateWnd();
      return;
    case CM_SYSCOLORCHANGE:
      // The shared glyph boxes are drawn in the system's button colours.
      CreateGlyphBitmaps();
      InvalidateTree();
      TCustomgxContainer::WndProc(Message);
      return;
    case CM_TREELISTPAN:
      // Nothing of the tree may be touched after Pan: it may have been freed inside the loop.
      Pan();
      return;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && !panning_) {
        // Split cursors over sizing edges and while sizing.
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(Handle(), &p);
        TgxTreeListHitKind k = HitTest({p.x, p.y}).Kind;
        bool we = state_ == TgxTreeListState::ColumnSizing || state_ == TgxTreeListState::BandSizing ||
                  (state_ == TgxTreeListState::Idle && (k == htColumnEdge || k == htBandEdge));
        bool ns = state_ == TgxTreeListState::RowSizing || state_ == TgxTreeListState::BandPanelSizing ||
                  state_ == TgxTreeListState::HeaderPanelSizing ||
                  (state_ == TgxTreeListState::Idle && (k == htRowEdge || k == htBandPanelEdge || k == htHeaderPanelEdge));
        if (we || ns) {
          ::SetCursor(LoadCursorA(nullptr, we ? IDC_SIZEWE : IDC_SIZENS));
          Message.Result = TRUE;
          return;
        }
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PAINT: {
      // Nothing painted lands on the inverted marks or under the drag image.
      HideDragFeedback();
      const TScopeExit show([this] { ShowDragFeedback(); });
      TCustomgxContainer::WndProc(Message);
      return;
    }
    default: TCustomgxContainer::WndProc(Message);
  }
}

void TCustomgxTreeList::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TCustomgxTreeList::WMSize(TMessage& m) {
  TCustomgxContainer::WMSize(m);
  KeepLastPageFull();
  UpdateScrollBars();
  InvalidateTree();
}

void TCustomgxTreeList::WMSetFocus(TMessage& m) {
  TCustomgxContainer::WMSetFocus(m);
  if (!FocusedNode() && TopNode()) SetFocusedNodeField(TopNode());
  InvalidateSelection();
}

void TCustomgxTreeList::WMKillFocus(TMessage& m) {
  // The focus leaving for another window (not the editor) closes an open edit, its text posted.
  HWND to = reinterpret_cast<HWND>(m.WParam);
  const bool toEditor = editor_ && editor_->HandleAllocated() && to == editor_->Handle();
  if (!toEditor && state_ == TgxTreeListState::Editing && !Destroying()) EndEditing(false);
  // A row pressed but not yet dragged is let go: no drag starts from a tree that lost the focus.
  if (!toEditor && state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
  TCustomgxContainer::WMKillFocus(m);
  InvalidateSelection();
}

void TCustomgxTreeList::WMMouseWheel(TMessage& m) {
  short delta = static_cast<short>(HIWORD(m.WParam));
  SendMessageA(Handle(), WM_VSCROLL, delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  m.Result = 0;
}

void TCustomgxTreeList::WMVScroll(TMessage& m) {
  m.Result = 0;
  if (!CanScroll()) return;
  const TScrollSteps rows{1, std::max(1, VisibleRowCount()), DisplayRowCount()};
  if (const auto top = ScrollTarget(Handle(), SB_VERT, LOWORD(m.WParam), TopIndex(), rows)) SetTopIndex(*top);
}

void TCustomgxTreeList::WMHScroll(TMessage& m) {
  m.Result = 0;
  if (!CanScroll()) return;
  TRect rows;
  GetRowsRect(rows);
  // One line is the width of "0" in the control's font.
  int step = 8;
  {
    HDC dc = MeasureDC();
    TSelectedObject font(dc, Font().Handle());
    SIZE size{};
    if (GetTextExtentPoint32A(dc, "0", 1, &size) && size.cx > 0) step = size.cx;
  }
  const TScrollSteps pixels{step, rows.Width(), GetScrollableWidth()};
  const unsigned code = LOWORD(m.WParam);
  auto left = ScrollTarget(Handle(), SB_HORZ, code, leftCoord_, pixels);
  if (!left) return;
  // A dragged thumb moves the columns in steps of 4 pixels, but still reaches the right end.
  const int rightEnd = std::max(0, GetScrollableWidth() - rows.Width());
  if (IsThumbCode(code) && *left < rightEnd) *left -= *left % 4;
  SetLeftCoord(*left);
}
