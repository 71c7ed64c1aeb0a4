/*
 * Draws the inspector's support strip, an arrow scroller for it and a "?" help button. Paint
 * renders the marks and labels of the levels to show into an off-screen bitmap of fixed width,
 * then copies part of it, shifted by scrollOffset_, between the scroller and the help button.
 * UpdateScroller creates the scroller when a property is set and the labels don't fit, and deletes
 * it once it is no longer needed; its clicks move scrollOffset_. ReadLevels decides once, in the
 * constructor, which levels appear, and SetCurrentProperty reloads the support record and whether
 * help exists. The mouse handlers track the help button's pressed and hot states and open the help
 * page on a release inside it.
 */
#include "app/window/PropertyHelp.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "classlib/Shell.h"
#include "core/Settings.h"
#include "editor/HelpTopics.h"

// ---- TScroller ----

TScroller::TScroller(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 26, 13);
  SetColor(clBtnFace);
}

void TScroller::SetPosition(int v) {
  // The upper bound is never below min_: with a range of 0 to -5 every value clamps to 0. An
  // unchanged value returns without a repaint.
  v = std::clamp(v, min_, std::max(min_, max_));
  if (v == position_) return;
  position_ = v;
  Invalidate();
}

void TScroller::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  // Clamps the current position into the new range.
  SetPosition(position_);
}

void TScroller::Paint() {
  TCanvas& c = Canvas();
  int half = Width() / 2;
  RECT left{0, 0, half, Height()}, right{half, 0, Width(), Height()};
  UINT base = DFCS_SCROLLLEFT, baseR = DFCS_SCROLLRIGHT;
  // The left arrow shows as pressed while held and turns inactive at min_; the right arrow does
  // the same at max_.
  DrawFrameControl(c.Handle(), &left, DFC_SCROLL,
                   base | (pressed_ < 0 ? DFCS_PUSHED : 0) | (position_ <= min_ ? DFCS_INACTIVE : 0));
  DrawFrameControl(c.Handle(), &right, DFC_SCROLL,
                   baseR | (pressed_ > 0 ? DFCS_PUSHED : 0) | (position_ >= max_ ? DFCS_INACTIVE : 0));
}

void TScroller::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // Only the side is recorded here, chosen by the half the press falls in; the step happens on
  // release.
  pressed_ = x < Width() / 2 ? -1 : 1;
  Invalidate();
}

void TScroller::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // A release anywhere still steps in the direction that was pressed.
  if (button != TMouseButton::mbLeft || pressed_ == 0) return;
  int dir = pressed_;
  pressed_ = 0;
  Invalidate();
  int old = position_;
  SetPosition(position_ + dir * Change);
  // OnClick fires only when the position moved, so a press on an arrow at its end does nothing.
  if (position_ != old) Fire(OnClick, this);
}

// ---- TkqPropertyHelp ----

const char* const TkqPropertyHelp::kLevelNames[12] = {"CSS1", "CSS2", "IE3", "IE4", "IE5", "IE55",
                                                       "IE6",  "NS4",  "O35", "O4",  "O5",  "NS6"};
const int TkqPropertyHelp::kDrawOrder[12] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 8, 9, 10};
TkqPropertyHelpLinks TkqPropertyHelp::Links;

std::array<uint8_t, 15> TkqPropertyHelp::DefaultLevels() {
  std::array<uint8_t, 15> l{};
  l[0] = l[3] = l[7] = l[10] = l[11] = 1;  // CSS1, IE4, NS4, O5, NS6
  return l;
}

bool TkqPropertyHelp::LevelsFromValue(unsigned long type, const uint8_t* data, size_t size,
                                      std::array<uint8_t, 15>& out) {
  // A non-binary value returns false and leaves out untouched. A binary value fills at most 15
  // bytes and zeroes the rest, so the 3 bytes {1,0,1} show only CSS1 and IE3.
  if (type != REG_BINARY) return false;
  out.fill(0);
  std::memcpy(out.data(), data, std::min(size, out.size()));
  return true;
}

TkqPropertyHelp::TkqPropertyHelp(TComponent* owner) : TCustomPanel(owner) {
  SetCaption("");
  SetTabStop(false);
  ReadLevels();
}

TkqPropertyHelp::~TkqPropertyHelp() = default;

void TkqPropertyHelp::ReadLevels() {
  levels_ = DefaultLevels();
  HKEY key = nullptr;
  std::string path = SettingsBaseKey() + "\\PropertyHelp";
  // A missing key keeps the default levels.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, size = 0;
  // The size first, so that a value of any size is read whole and then cut to what is used.
  if (RegQueryValueExA(key, "LevelsToShow", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size <= 4096) {
    // At least one byte, so data() is valid for an empty value; an empty binary value then zeroes
    // every flag and no level is shown.
    std::vector<uint8_t> data(std::max<DWORD>(size, 1));
    if (RegQueryValueExA(key, "LevelsToShow", nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      std::array<uint8_t, 15> read;
      if (LevelsFromValue(type, data.data(), size, read)) levels_ = read;
    }
  }
  RegCloseKey(key);
}

uint8_t TkqPropertyHelp::SupportCode(int index) const {
  const TkqPropertySupportRec& s = support_;
  // The fields are listed in kLevelNames order, so index i gives the code of level i.
  const uint8_t codes[12] = {s.CSS1, s.CSS2, s.IE3, s.IE4, s.IE5, s.IE55, s.IE6, s.NS4, s.O35, s.O4, s.O5, s.NS6};
  return codes[index];
}

std::vector<std::string> TkqPropertyHelp::ShownLabels() const {
  std::vector<std::string> out;
  for (int i : kDrawOrder) {
    if (!levels_[static_cast<size_t>(i)]) continue;
    std::string label = kLevelNames[i];
    if (SupportCode(i) == psl::Unknown) label += "-?";
    out.push_back(label);
  }
  return out;
}

void TkqPropertyHelp::SetCurrentProperty(const std::string& name) {
  // The scroller is needed only while a property is set, so it is updated only when the property
  // switches between none and some.
  bool wasEmpty = currentProperty_.empty();
  currentProperty_ = name;
  if (!name.empty()) {
    GetPropertySupport(name, support_);
    // Help counts as available only when a callback is installed and it answers true.
    hasHelp_ = Links.HasPropertyHelp && Links.HasPropertyHelp(name);
  } else {
    support_ = TkqPropertySupportRec{};
    hasHelp_ = false;
  }
  helpEnabled_ = ShowHelpButton && !name.empty();
  Invalidate();
  if (wasEmpty != name.empty()) UpdateScroller();
}

void TkqPropertyHelp::CreateWnd() {
  TCustomPanel::CreateWnd();
  SetCaption("");
  TCanvas& c = Canvas();
  c.Font().SetName("Arial");
  c.Font().SetSize(8);
  c.Brush().SetColor(clBtnFace);
  if (AutoHeight) {
    // The automatic height is the text height plus 1, plus 3 more for the bottom bevel.
    int h = c.TextHeight("Wy") + 1;
    if (BottomBevel) h += 3;
    SetHeight(h);
  }
  // The strip's width comes from the full label set plus 216 for marks and gaps, whichever levels
  // are shown; it sizes the bitmap and the scroller's range.
  stripWidth_ = c.TextWidth("CSS1 CSS2 IE3 IE4 IE5 IE55 IE6 NS4 NS6 O35 O4 O5") + 216;
}

void TkqPropertyHelp::Resize() {
  TCustomPanel::Resize();
  UpdateScroller();
}

TRect TkqPropertyHelp::HelpButtonRect() const { return TRect(Width() - 16, 0, Width(), Height() - 2); }

void TkqPropertyHelp::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().SetName("Arial");
  canvas.Font().SetSize(8);
  // The bitmap is at least 1×1, so a strip that is not yet measured still paints.
  int stripH = std::max(1, Height() - 1);
  TBitmap strip;
  strip.SetSize(std::max(1, stripWidth_), stripH);
  TCanvas& c = strip.Canvas();
  c.Font().Assign(canvas.Font());
  c.Brush().SetColor(clBtnFace);
  c.FillRect(Rect(0, 0, strip.Width(), stripH));
  bool empty = currentProperty_.empty();
  TColor textColor = empty ? clGrayText : clBtnText;
  int x = 3, y = 0;
  for (int i : kDrawOrder) {
    if (!levels_[static_cast<size_t>(i)]) continue;
    uint8_t code = SupportCode(i);
    std::string label = kLevelNames[i];
    // Known support draws a ring; Yes adds a 7-pixel dot, Partly a 5-pixel dot and No nothing
    // more. The label then starts 16 pixels further right, past the mark.
    if (code != psl::Unknown) {
      c.Pen().SetColor(textColor);
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(empty ? clBtnFace : clWindow);
      c.Ellipse(TRect(x, y + 2, x + 11, y + 13));
      c.Brush().SetColor(textColor);
      if (code == psl::Yes) c.Ellipse(TRect(x + 2, y + 4, x + 9, y + 11));
      else if (code == psl::Partly) c.Ellipse(TRect(x + 3, y + 5, x + 8, y + 10));
      x += 16;
    } else {
      label += "-?";
    }
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Font().SetColor(textColor);
    c.TextOut(x, y, label);
    x += c.TextWidth(label) + 12;
  }
  // Where the last label ended; UpdateScroller uses it to measure the room left.
  drawnWidth_ = x;
  int left = 0;
  if (ScrollerShown()) left = scroller_->Left() + scroller_->Width() + 2;
  // The visible width is what remains after the scroller and the 17 pixels of the help button.
  int target = Width() - (ShowHelpButton ? 17 : 0) - left;
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(ClientRect());
  if (target > 0)
    canvas.CopyRect(TRect(left, 1, left + target, 1 + stripH), c, TRect(-scrollOffset_, 0, -scrollOffset_ + target, stripH));
  if (helpEnabled_) {
    TRect b = HelpButtonRect();
    // Bold when the property has a help page, the shadow colour when it has none; a click opens a
    // page in both cases.
    canvas.Font().SetStyle(hasHelp_ ? TFontStyles{fsBold} : TFontStyles{0});
    canvas.Font().SetColor(hasHelp_ ? clBtnText : clBtnShadow);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    int tw = canvas.TextWidth("?");
    canvas.TextOut(b.Left + 7 - tw / 2, b.Top + (b.Height() - canvas.TextHeight("?")) / 2, "?");
    canvas.Font().SetStyle(0);
    RECT r{b.Left, b.Top, b.Right, b.Bottom};
    if (helpPressed_) DrawEdge(canvas.Handle(), &r, BDR_SUNKENOUTER, BF_RECT);
    else if (helpHot_) DrawEdge(canvas.Handle(), &r, BDR_RAISEDINNER, BF_RECT);
  }
  if (BottomBevel) {
    RECT r{0, 0, Width(), Height()};
    DrawEdge(canvas.Handle(), &r, EDGE_ETCHED, BF_BOTTOM);
  }
}

void TkqPropertyHelp::UpdateScroller() {
  if (!HandleAllocated()) return;
  int room = Width() - drawnWidth_ - (ShowHelpButton ? 12 : 0);
  if (drawnWidth_ == 0) {
    // Not painted yet: take the width the labels will need.
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas().Font().SetName("Arial");
    b.Canvas().Font().SetSize(8);
    int x = 3;
    for (int i : kDrawOrder)
      if (levels_[static_cast<size_t>(i)]) x += 16 + b.Canvas().TextWidth(kLevelNames[i]) + 12;
    room = Width() - x - (ShowHelpButton ? 12 : 0);
  }
  // The scroller stays while the strip is scrolled away from 0, even after it fits, so the strip
  // is never left shifted with no way back.
  bool needed = !currentProperty_.empty() && (room < 0 || scrollOffset_ != 0);
  if (needed) {
    if (!scroller_) {
      scroller_ = new TScroller(this);
      scroller_->SetParent(this);
      scroller_->SetLeft(0);
      scroller_->SetTop((Height() - scroller_->Height()) / 2);
      scroller_->SetPosition(0);
      scroller_->Change = 14;
      scroller_->OnClick = [this](TObject* s) { ScrollerClick(s); };
    }
    // With a 500-wide strip, a 300-wide pane and a 26-wide scroller, the range is 0 to 174.
    scroller_->SetRange(0, std::max(0, stripWidth_ - Width() - scroller_->Width()));
    scroller_->Show();
  } else if (scroller_) {
    // The pointer is cleared before the delete, so ScrollerShown never reaches a freed scroller,
    // and the offset is reset so the strip starts at its left edge again.
    TScroller* s = scroller_;
    scroller_ = nullptr;
    delete s;
    scrollOffset_ = 0;
  }
  Invalidate();
}

void TkqPropertyHelp::ScrollerClick(TObject*) {
  // The offset is the negated position, clamped between Width() - stripWidth_ and 0.
  int offset = -scroller_->Position();
  offset = std::min(0, std::max(offset, Width() - stripWidth_));
  if (offset != scrollOffset_) {
    scrollOffset_ = offset;
    Invalidate();
  }
}

void TkqPropertyHelp::WndProc(TMessage& m) {
  // The mouse leaving the panel clears the hot state of the help button.
  if (m.Msg == CM_MOUSELEAVE && helpHot_) {
    helpHot_ = false;
    Invalidate();
  }
  TCustomPanel::WndProc(m);
}

void TkqPropertyHelp::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPanel::MouseDown(button, shift, x, y);
  // A press counts only when it falls inside the button while help is enabled.
  if (button == TMouseButton::mbLeft && helpEnabled_ && HelpButtonRect().Contains({x, y})) {
    helpPressed_ = true;
    Invalidate();
  }
}

void TkqPropertyHelp::MouseMove(TShiftState shift, int x, int y) {
  TCustomPanel::MouseMove(shift, x, y);
  bool hot = HelpButtonRect().Contains({x, y});
  if (hot != helpHot_) {
    helpHot_ = hot;
    Invalidate();
  }
}

void TkqPropertyHelp::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPanel::MouseUp(button, shift, x, y);
  if (!helpPressed_) return;
  helpPressed_ = false;
  Invalidate();
  // The page opens only when the release is inside the button, so releasing outside cancels the
  // press.
  if (HelpButtonRect().Contains({x, y})) OpenHelp();
}

void TkqPropertyHelp::OpenHelp() {
  // The property's page of the reference, or the reference's list of properties when it has none.
  CurrentShell().OpenHelpPage(PropertyHelpPage(currentProperty_), kCssPropertyWindow);
}
