/*
 * A drag bar that resizes the aligned control next to it. MouseDown finds that control, records
 * the pointer position in parent coordinates, and records the start size and the largest size
 * allowed. MouseMove turns each pointer position into a clamped size, offers it to OnCanResize,
 * and then either moves an inverted line over the parent or, with rsUpdate, resizes at once. The
 * line is drawn by inversion, so drawing it a second time erases it; lineShown_ tracks which state
 * is on screen. The release, a cancel or a loss of capture ends the drag through EndDrag.
 */
#include "app/widgets/Splitter.h"

#include <algorithm>

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* owner) : TCustomControl(owner) {
  SetAlign(TAlign::alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  SetColor(clBtnFace);
  ControlStyle = (ControlStyle | csCaptureMouse) & ~csSetCaption;
}

// Erases a line still on screen if the splitter goes away during a drag.
TSplitter::~TSplitter() { EndDrag(false); }

void TSplitter::SetBeveled(bool v) {
  if (v == beveled_) return;
  beveled_ = v;
  Invalidate();
}

bool TSplitter::Vertical() const { return Align() == TAlign::alLeft || Align() == TAlign::alRight; }

TControl* TSplitter::FindSizedControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      // For a bottom splitter with Top 200 and Height 3, the control with Top 203 is the one
      // sized. The other cases test the matching edges in the same way.
      case TAlign::alBottom: if (c->Top() == Top() + Height()) return c; break;
      case TAlign::alTop: if (c->Top() + c->Height() == Top()) return c; break;
      case TAlign::alLeft: if (c->Left() + c->Width() == Left()) return c; break;
      case TAlign::alRight: if (c->Left() == Left() + Width()) return c; break;
      default: break;
    }
  }
  return nullptr;
}

int TSplitter::SizeAt(int x, int y) const {
  // In the parent's coordinates: the bar itself may have moved since the press.
  const int delta = (Vertical() ? x + Left() : y + Top()) - downPos_;
  const bool growsTowardsPointer = Align() == TAlign::alTop || Align() == TAlign::alLeft;
  // For an alLeft bar with startSize_ 150 and downPos_ 153, a pointer at parent x 183 gives delta
  // 30 and a size of 180. Bottom and right bars grow as the pointer moves the other way, so their
  // delta is subtracted.
  const int size = growsTowardsPointer ? startSize_ + delta : startSize_ - delta;
  // MinSize is applied last, so it wins when maxSize_ is smaller than MinSize.
  return std::max(std::min(size, maxSize_), MinSize);
}

void TSplitter::DrawLine() {
  TWinControl* parent = Parent();
  if (!sized_ || !parent || !parent->HandleAllocated()) return;
  // Where the bar would stand with the new size, drawn over the parent and its children alike.
  TRect r = BoundsRect();
  switch (Align()) {
    case TAlign::alBottom: r.Top = sized_->Top() + sized_->Height() - newSize_ - Height(); r.Bottom = r.Top + Height(); break;
    case TAlign::alTop: r.Top = sized_->Top() + newSize_; r.Bottom = r.Top + Height(); break;
    case TAlign::alLeft: r.Left = sized_->Left() + newSize_; r.Right = r.Left + Width(); break;
    case TAlign::alRight: r.Left = sized_->Left() + sized_->Width() - newSize_ - Width(); r.Right = r.Left + Width(); break;
    default: break;
  }
  // The parent's DC is taken with DCX_LOCKWINDOWUPDATE so that drawing still shows while window
  // updates are locked.
  HDC dc = GetDCEx(parent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  if (!dc) return;
  if (ResizeStyle == TResizeStyle::rsPattern) {
    static const WORD kHalftone[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kHalftone);
    HBRUSH brush = CreatePatternBrush(pattern);
    HGDIOBJ old = SelectObject(dc, brush);
    // PATINVERT combines the pattern with the screen by XOR, so a second call with the same
    // rectangle restores the pixels. DSTINVERT below has the same property.
    PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteObject(pattern);
  } else {
    PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), DSTINVERT);
  }
  ReleaseDC(parent->Handle(), dc);
  // Every call flips the state, because each draw either shows the line or erases it.
  lineShown_ = !lineShown_;
}

void TSplitter::Apply() {
  if (!sized_) return;
  if (Vertical()) sized_->SetWidth(newSize_);
  else sized_->SetHeight(newSize_);
  Fire(OnMoved, this);
}

void TSplitter::EndDrag(bool apply) {
  if (!dragging_) return;
  // The flag is cleared first, so a nested EndDrag from a message sent during this one returns at
  // once.
  dragging_ = false;
  if (lineShown_) DrawLine();
  lineShown_ = false;
  // With rsUpdate the size was already applied while moving, so WndProc passes apply as false.
  if (apply && newSize_ != startSize_) Apply();
  sized_ = nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || dragging_) return;
  sized_ = FindSizedControl();
  if (!sized_) return;
  dragging_ = true;
  // Positions are kept in the parent's coordinates because the bar itself moves when rsUpdate
  // resizes during the drag.
  downPos_ = Vertical() ? x + Left() : y + Top();
  startSize_ = newSize_ = Vertical() ? sized_->Width() : sized_->Height();
  // Never past the parent's far side.
  const TRect client = Parent()->ClientRect();
  int room = 0;
  switch (Align()) {
    // A bottom bar grows its control upward, so the room is the distance from the bar's top to the
    // top of the parent's client area. Each of the other cases measures towards its own far side.
    case TAlign::alBottom: room = Top(); break;
    case TAlign::alTop: room = client.Bottom - (Top() + Height()); break;
    case TAlign::alLeft: room = client.Right - (Left() + Width()); break;
    case TAlign::alRight: room = Left(); break;
    default: break;
  }
  // Negative room counts as none, so the limit is never below the start size.
  maxSize_ = startSize_ + std::max(room, 0);
  if (ResizeStyle == TResizeStyle::rsLine || ResizeStyle == TResizeStyle::rsPattern) DrawLine();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  int size = SizeAt(x, y);
  if (size == newSize_) return;
  bool accept = true;
  if (OnCanResize) OnCanResize(this, size, accept);
  if (!accept || size == newSize_) return;
  const bool line = lineShown_;
  // The old line is erased before newSize_ changes, because DrawLine places the line from
  // newSize_.
  if (line) DrawLine();
  newSize_ = size;
  if (ResizeStyle == TResizeStyle::rsUpdate) Apply();
  if (line) DrawLine();
}

void TSplitter::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONUP:
      // Before the capture is let go (which would cancel the drag).
      EndDrag(ResizeStyle != TResizeStyle::rsUpdate);
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE: EndDrag(false); break;
    case WM_CAPTURECHANGED:
      // LParam names the window that takes the capture. The drag ends unapplied only when that
      // window is another one.
      if (reinterpret_cast<HWND>(m.LParam) != Handle()) EndDrag(false);
      break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TSplitter::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Brush().SetColor(Color());
  const TRect r = ClientRect();
  canvas.FillRect(r);
  if (beveled_) {
    RECT edge{r.Left, r.Top, r.Right, r.Bottom};
    // The bevel runs along the two long sides: left and right for a vertical bar, top and bottom
    // for a horizontal one.
    DrawEdge(canvas.Handle(), &edge, BDR_RAISEDINNER, Vertical() ? (BF_LEFT | BF_RIGHT) : (BF_TOP | BF_BOTTOM));
  }
}
