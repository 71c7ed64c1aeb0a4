#include "app/preview/PreviewView.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/ScrollRequest.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"

namespace preview {

// ---- Measuring ----

// The page's text is the sheet's, in the program's code page: measured and drawn as its characters
// through the system's wide calls, as the editor draws the sheet (the narrow calls of GDI read the
// bytes in the code page of the font's character set: a UTF-8 "é" would show as two characters).
namespace {
SIZE PageTextExtent(HDC dc, const std::string& text) {
  const std::wstring w = FromAnsi(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
  return size;
}
void DrawPageText(HDC dc, const std::string& text, RECT& r, UINT flags) {
  const std::wstring w = FromAnsi(text);
  DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, flags & ~static_cast<UINT>(DT_MODIFYSTRING));
}
void PageTextOut(HDC dc, int x, int y, const std::string& text) {
  const std::wstring w = FromAnsi(text);
  TextOutW(dc, x, y, w.c_str(), static_cast<int>(w.size()));
}
}  // namespace

struct TGdiTextMeasurer::Impl {
  TMemoryDC dc{CreateCompatibleDC(nullptr)};
  std::map<std::tuple<std::string, int, int, bool, unsigned>, TGdiObject<HFONT>> fonts;
  std::map<std::tuple<std::string, int, int, bool>, TFontMetrics> metrics;
};

TGdiTextMeasurer::TGdiTextMeasurer() : impl_(std::make_unique<Impl>()) {}
TGdiTextMeasurer::~TGdiTextMeasurer() = default;

HFONT TGdiTextMeasurer::Font(const TPreviewFont& font, unsigned decoration) {
  const int height = std::max(1, static_cast<int>(font.Size + 0.5f));
  auto key = std::make_tuple(font.Family, height, font.Weight, font.Italic, decoration & (tdUnderline | tdLineThrough));
  auto it = impl_->fonts.find(key);
  if (it != impl_->fonts.end()) return it->second.Get();
  LOGFONTA lf{};
  lf.lfHeight = -height;
  lf.lfWeight = font.Weight;
  lf.lfItalic = font.Italic;
  lf.lfUnderline = (decoration & tdUnderline) != 0;
  lf.lfStrikeOut = (decoration & tdLineThrough) != 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  std::strncpy(lf.lfFaceName, font.Family.c_str(), LF_FACESIZE - 1);
  HFONT made = CreateFontIndirectA(&lf);
  if (!made) made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  else impl_->fonts.emplace(key, TGdiObject<HFONT>(made));
  return made;
}

int TGdiTextMeasurer::TextWidth(const TPreviewFont& font, const std::string& text) {
  if (text.empty()) return 0;
  TSelectedObject selected(impl_->dc.Get(), Font(font));
  return PageTextExtent(impl_->dc.Get(), text).cx;
}

TFontMetrics TGdiTextMeasurer::Metrics(const TPreviewFont& font) {
  auto key = std::make_tuple(font.Family, static_cast<int>(font.Size + 0.5f), font.Weight, font.Italic);
  auto it = impl_->metrics.find(key);
  if (it != impl_->metrics.end()) return it->second;
  TSelectedObject selected(impl_->dc.Get(), Font(font));
  TEXTMETRICA tm{};
  GetTextMetricsA(impl_->dc.Get(), &tm);
  TFontMetrics m{tm.tmAscent, tm.tmDescent};
  impl_->metrics.emplace(key, m);
  return m;
}

// ---- Painting ----

namespace {

COLORREF Rgb(TColor c) { return ColorToRGB(c); }

COLORREF Shade(COLORREF c, int percent) {
  auto f = [&](int v) { return static_cast<BYTE>(std::clamp(v * percent / 100, 0, 255)); };
  return RGB(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c)));
}

void Fill(HDC dc, int x, int y, int w, int h, COLORREF color) {
  if (w <= 0 || h <= 0) return;
  RECT r{x, y, x + w, y + h};
  SetBkColor(dc, color);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// One side of a border: a band of its width, shaded for the 3D styles, broken for dashes and dots.
void BorderSide(HDC dc, int side, const TBorderSide& b, const TBoxRect& r) {
  const int w = b.Used();
  if (w <= 0) return;
  COLORREF color = Rgb(b.Color);
  const bool darkSide = side == 0 || side == 3;  // top and left
  switch (b.Style) {
    case TBorderStyle::bsInset: color = darkSide ? Shade(color, 50) : Shade(color, 100) | 0; break;
    case TBorderStyle::bsOutset: color = darkSide ? color : Shade(color, 50); break;
    case TBorderStyle::bsGroove: color = darkSide ? Shade(color, 50) : color; break;
    case TBorderStyle::bsRidge: color = darkSide ? color : Shade(color, 50); break;
    default: break;
  }
  if (b.Style == TBorderStyle::bsInset && !darkSide) color = RGB(std::min(255, GetRValue(color) + 80), std::min(255, GetGValue(color) + 80), std::min(255, GetBValue(color) + 80));
  int x = r.X, y = r.Y, len = side == 0 || side == 2 ? r.W : r.H;
  if (side == 1) x = r.Right() - w;
  if (side == 2) y = r.Bottom() - w;
  auto band = [&](int from, int count) {
    if (side == 0 || side == 2) Fill(dc, x + from, y, count, w, color);
    else Fill(dc, x, y + from, w, count, color);
  };
  if (b.Style == TBorderStyle::bsDashed || b.Style == TBorderStyle::bsDotted) {
    const int on = b.Style == TBorderStyle::bsDotted ? w : 3 * w, step = 2 * on;
    for (int p = 0; p < len; p += step) band(p, std::min(on, len - p));
  } else if (b.Style == TBorderStyle::bsDouble && w >= 3) {
    const int third = (w + 1) / 3;
    if (side == 0 || side == 2) {
      Fill(dc, x, y, len, third, color);
      Fill(dc, x, y + w - third, len, third, color);
    } else {
      Fill(dc, x, y, third, len, color);
      Fill(dc, x + w - third, y, third, len, color);
    }
  } else {
    band(0, len);
  }
}

void PaintBoxDecoration(HDC dc, const TComputedStyle& s, const TBoxRect& r) {
  if (s.Background != clNone) Fill(dc, r.X, r.Y, r.W, r.H, Rgb(s.Background));
  for (int side = 0; side < 4; ++side) BorderSide(dc, side, s.Border[side], r);
}

// The nearest inline element around a text that has a background of its own.
const TComputedStyle* InlineBackground(const THtmlNode* node, const TLayoutResult& layout, const TStyleSheetSet* styles) {
  (void)layout;
  for (const THtmlNode* n = node; n && n->IsElement() && styles; n = n->Parent()) {
    const TComputedStyle* s = styles->StyleOf(*n);
    if (!s || s->Display != TDisplay::dInline) return nullptr;
    if (s->Background != clNone) return s;
  }
  return nullptr;
}

void PaintAtomic(HDC dc, const TLineItem& item, TGdiTextMeasurer& measurer) {
  const TComputedStyle& s = *item.Style;
  const THtmlNode& e = *item.Node;
  TBoxRect r = item.Rect;
  // Margins are inside the item's rectangle.
  r.X += static_cast<int>(s.Margin[3].Resolve(0));
  r.Y += static_cast<int>(s.Margin[0].Resolve(0));
  r.W -= static_cast<int>(s.Margin[1].Resolve(0) + s.Margin[3].Resolve(0));
  r.H -= static_cast<int>(s.Margin[0].Resolve(0) + s.Margin[2].Resolve(0));
  if (r.W <= 0 || r.H <= 0) return;
  const std::string& tag = e.Tag();
  // The texts of the page are drawn on their baselines; a widget's own text is placed in its box
  // from the top, and the drop-down button's drawing may leave the context otherwise than it found
  // it: whatever is set here goes back when the widget is drawn.
  TSavedDC saved(dc);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  if (tag == "img") {
    // The image itself is not read: a frame with its alternative text stands for it.
    if (s.Background != clNone) Fill(dc, r.X, r.Y, r.W, r.H, Rgb(s.Background));
    TBorderSide frame{1, TBorderStyle::bsInset, static_cast<TColor>(0xC0C0C0)};
    for (int side = 0; side < 4; ++side) BorderSide(dc, side, s.Border[side].Used() ? s.Border[side] : frame, r);
    TSelectedObject font(dc, measurer.Font(s.Font));
    SetTextColor(dc, Rgb(s.Color));
    SetBkMode(dc, TRANSPARENT);
    RECT tr{r.X + 2, r.Y + 2, r.Right() - 2, r.Bottom() - 2};
    std::string alt = e.Attribute("alt");
    DrawPageText(dc, alt, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  PaintBoxDecoration(dc, s, r);
  std::string type = e.Attribute("type");
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TSelectedObject font(dc, measurer.Font(s.Font));
  SetTextColor(dc, Rgb(s.Color));
  SetBkMode(dc, TRANSPARENT);
  const int bl = s.Border[3].Used(), bt = s.Border[0].Used();
  RECT inner{r.X + bl + 2, r.Y + bt, r.Right() - s.Border[1].Used() - 2, r.Bottom() - s.Border[2].Used()};
  std::string text;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (tag == "input" && (type == "checkbox" || type == "radio")) {
    if (e.HasAttribute("checked")) {
      HBRUSH mark = CreateSolidBrush(Rgb(s.Color));
      TGdiObject<HBRUSH> owned(mark);
      RECT m{r.X + 3, r.Y + 3, r.Right() - 3, r.Bottom() - 3};
      FillRect(dc, &m, mark);
    }
    return;
  }
  if (tag == "input") {
    text = e.Attribute("value");
    if (type == "submit" || type == "button" || type == "reset") flags |= DT_CENTER;
  } else if (tag == "select") {
    for (const auto& o : e.Children())
      if (o->IsElement() && o->Tag() == "option") {
        for (const auto& t : o->Children())
          if (t->IsText()) text += t->Text();
        break;
      }
    // The drop-down button.
    const int bw = 16;
    RECT button{inner.right - bw + 2, inner.top, inner.right + 2, inner.bottom};
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN);
    inner.right -= bw;
  } else if (tag == "textarea" || tag == "button") {
    for (const auto& t : e.Children())
      if (t->IsText()) text += t->Text();
    flags = tag == "button" ? (flags | DT_CENTER) : (DT_NOPREFIX | DT_WORDBREAK);
  }
  DrawPageText(dc, text, inner, flags);
}

void PaintMarker(HDC dc, const TLineItem& item, TGdiTextMeasurer& measurer) {
  const TComputedStyle& s = *item.Style;
  const COLORREF color = Rgb(s.Color);
  if (!item.Text.empty()) {
    TSelectedObject font(dc, measurer.Font(s.Font));
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    PageTextOut(dc, item.Rect.X, item.Baseline, item.Text);
    return;
  }
  const int size = std::max(4, item.Rect.W);
  const int x = item.Rect.X, y = item.Baseline - size - std::max(1, size / 3);
  if (s.ListStyle == TListStyle::lsSquare) {
    Fill(dc, x, y, size, size, color);
    return;
  }
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, color));
  TGdiObject<HBRUSH> brush(CreateSolidBrush(color));
  TSelectedObject p(dc, pen.Get());
  TSelectedObject b(dc, s.ListStyle == TListStyle::lsCircle ? GetStockObject(NULL_BRUSH) : brush.Get());
  Ellipse(dc, x, y, x + size, y + size);
}

struct TPainter {
  HDC dc;
  const TLayoutResult& layout;
  TGdiTextMeasurer& measurer;
  const TStyleSheetSet* styles;
  RECT clip;  // in document coordinates

  bool Visible(const TBoxRect& r) const {
    return r.X < clip.right && r.Right() > clip.left && r.Y < clip.bottom && r.Bottom() > clip.top;
  }

  void Box(const TLayoutBox& box) {
    if (box.Node && box.Style && Visible(box.Border) && box.Node->Tag() != "html" && box.Node->Tag() != "body")
      PaintBoxDecoration(dc, *box.Style, box.Border);
    else if (box.Node && box.Style && box.Node->Tag() == "body" && Visible(box.Border))
      for (int side = 0; side < 4; ++side) BorderSide(dc, side, box.Style->Border[side], box.Border);
    for (const TLineItem& item : box.Items) {
      if (!Visible(item.Rect)) continue;
      switch (item.Kind) {
        case TLineItem::ikText: Text(item); break;
        case TLineItem::ikAtomic:
          if (item.Block) Box(*item.Block);
          else PaintAtomic(dc, item, measurer);
          break;
        case TLineItem::ikMarker: PaintMarker(dc, item, measurer); break;
      }
    }
    for (const auto& c : box.Children) Box(*c);
  }

  void Text(const TLineItem& item) {
    const TComputedStyle& s = *item.Style;
    if (const TComputedStyle* bg = InlineBackground(item.Node, layout, styles))
      Fill(dc, item.Rect.X, item.Rect.Y, item.Rect.W, item.Rect.H, Rgb(bg->Background));
    TSelectedObject font(dc, measurer.Font(s.Font, s.Decoration));
    SetTextColor(dc, Rgb(s.Color));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetTextCharacterExtra(dc, static_cast<int>(s.LetterSpacing));
    PageTextOut(dc, item.Rect.X, item.Baseline, item.Text);
    SetTextCharacterExtra(dc, 0);
    if (s.Decoration & tdOverline) Fill(dc, item.Rect.X, item.Rect.Y, item.Rect.W, 1, Rgb(s.Color));
  }
};

}  // namespace

void PaintLayout(HDC dc, const TLayoutResult& layout, const TStyleSheetSet& styles, TGdiTextMeasurer& measurer,
                 int originX, int originY, const RECT& clip) {
  TSavedDC saved(dc);
  SetViewportOrgEx(dc, -originX, -originY, nullptr);
  RECT docClip{clip.left + originX, clip.top + originY, clip.right + originX, clip.bottom + originY};
  if (layout.Root) {
    TPainter painter{dc, layout, measurer, &styles, docClip};
    painter.Box(*layout.Root);
  }
}

// ---- The view ----

TPreviewView::TPreviewView(TComponent* owner) : TCustomControl(owner), styles_(std::make_unique<TStyleSheetSet>()) {
  ControlStyle |= csOpaque;
  SetTabStop(true);
  SetColor(clWindow);
  document_.Parse("");
}

TPreviewView::~TPreviewView() = default;

void TPreviewView::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_VSCROLL | WS_HSCROLL;
  params.WinClassName = "MvPreviewView";
}

void TPreviewView::LoadHtml(std::string html, const std::string& baseFolder) {
  baseFolder_ = baseFolder;
  document_.Parse(html);
  std::string().swap(html);
  styles_ = std::make_unique<TStyleSheetSet>();
  // The styles are of this page only: the rules none of its elements can match are not kept.
  styles_->LimitTo(document_);
  // The style elements' texts are read once, each let go as soon as it is: the rules are what stays.
  std::vector<std::string> sheets = document_.TakeStyleTexts();
  for (std::string& sheet : sheets) styles_->AddSheet(std::move(sheet));
  // vw and vh are of the view as the page is loaded.
  if (HandleAllocated()) styles_->SetViewSize(ClientWidth(), ClientHeight());
  styles_->ComputeStyles(document_);
  scrollX_ = scrollY_ = 0;
  laidOutWidth_ = -1;
  Relayout();
}

namespace {

// The first text node after the element with the id (or the anchor of that name), in the order of
// the document.
const THtmlNode* TextAfterMark(const THtmlNode& root, const std::string& id) {
  bool passed = false;
  const THtmlNode* found = nullptr;
  // Depth first without recursion: a page of any depth.
  std::vector<const THtmlNode*> pending{&root};
  while (!pending.empty() && !found) {
    const THtmlNode* n = pending.back();
    pending.pop_back();
    if (passed && n->IsText() && !Trim(n->Text()).empty()) found = n;
    else if (!passed && n->IsElement() && (n->Attribute("id") == id || (n->Tag() == "a" && n->Attribute("name") == id)))
      passed = true;
    for (auto it = n->Children().rbegin(); it != n->Children().rend(); ++it) pending.push_back(it->get());
  }
  return found;
}

// The top of the first line item of the element's text; -1 when it is not laid out.
int ItemTop(const TLayoutBox& root, const THtmlNode* element) {
  std::vector<const TLayoutBox*> pending{&root};
  while (!pending.empty()) {
    const TLayoutBox* box = pending.back();
    pending.pop_back();
    std::vector<const TLayoutBox*> blocks;  // inline blocks: looked into before the children below
    for (const TLineItem& item : box->Items) {
      if (item.Node == element) return item.Rect.Y;
      if (item.Block) blocks.push_back(item.Block.get());
    }
    for (auto it = box->Children.rbegin(); it != box->Children.rend(); ++it) pending.push_back(it->get());
    pending.insert(pending.end(), blocks.rbegin(), blocks.rend());
  }
  return -1;
}

}  // namespace

bool TPreviewView::ScrollToMark(const std::string& id) {
  const THtmlNode* text = TextAfterMark(document_.Root(), id);
  if (!text || !layout_.Root) return false;
  const int top = ItemTop(*layout_.Root, text->Parent());
  if (top < 0) return false;
  // A few pixels of what comes before: the sample does not stick to the edge.
  ScrollTo(scrollX_, std::max(0, top - 6));
  return true;
}

void TPreviewView::Clear(TColor color) {
  clearColor_ = color;
  LoadHtml("");
}

void TPreviewView::Relayout() {
  int width = HandleAllocated() ? ClientWidth() : Width();
  // The page's @media blocks are of the view: another size may bring others in.
  if (HandleAllocated() && styles_->MediaChangesFor(ClientWidth(), ClientHeight())) {
    styles_->SetViewSize(ClientWidth(), ClientHeight());
    styles_->ComputeStyles(document_);
  }
  layout_ = LayoutDocument(document_, *styles_, std::max(width, 0), measurer_);
  laidOutWidth_ = width;
  // The bars of the new layout are set with nothing drawn: each bar set anew would be drawn at once
  // on its own, and one shown or hidden changes the frame, drawn at once as well, all before the
  // page itself. A new page (a new rule in the rule preview) comes while the user types; the view,
  // bars and all, is drawn by one paint after, and input waiting goes before that. Bars that stay as
  // they were are not drawn again.
  if (HandleAllocated() && IsWindowVisible(Handle()) && BarsChange()) {
    SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
    UpdateScrollBars(false);
    SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  } else {
    UpdateScrollBars();
    Invalidate();
  }
}

void TPreviewView::Resize() {
  TCustomControl::Resize();
  if (HandleAllocated() && (ClientWidth() != laidOutWidth_ || styles_->MediaChangesFor(ClientWidth(), ClientHeight())))
    Relayout();
  else UpdateScrollBars();
}

std::array<int, 6> TPreviewView::BarsWanted() {
  scrollY_ = std::clamp(scrollY_, 0, std::max(0, layout_.Height - ClientHeight()));
  scrollX_ = std::clamp(scrollX_, 0, std::max(0, layout_.Width - ClientWidth()));
  return {layout_.Height, ClientHeight(), scrollY_, layout_.Width, ClientWidth(), scrollX_};
}

bool TPreviewView::BarsChange() { return barsWindow_ != Handle() || barsSet_ != BarsWanted(); }

void TPreviewView::UpdateScrollBars(bool redraw) {
  if (!HandleAllocated() || !BarsChange()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, layout_.Height - 1);
  si.nPage = static_cast<UINT>(std::max(0, ClientHeight()));
  si.nPos = scrollY_;
  SetScrollInfo(Handle(), SB_VERT, &si, redraw);
  // The vertical bar shown or hidden has changed the width (and the view has been sized anew).
  si.nMax = std::max(0, layout_.Width - 1);
  si.nPage = static_cast<UINT>(std::max(0, ClientWidth()));
  scrollX_ = std::clamp(scrollX_, 0, std::max(0, layout_.Width - ClientWidth()));
  si.nPos = scrollX_;
  SetScrollInfo(Handle(), SB_HORZ, &si, redraw);
  barsWindow_ = Handle();
  barsSet_ = {layout_.Height, ClientHeight(), scrollY_, layout_.Width, ClientWidth(), scrollX_};
}

void TPreviewView::ScrollTo(int x, int y) {
  int maxX = std::max(0, layout_.Width - ClientWidth()), maxY = std::max(0, layout_.Height - ClientHeight());
  x = std::clamp(x, 0, maxX);
  y = std::clamp(y, 0, maxY);
  if (x == scrollX_ && y == scrollY_) return;
  scrollX_ = x;
  scrollY_ = y;
  UpdateScrollBars();
  Invalidate();
}

void TPreviewView::Paint() {
  HDC dc = Canvas().Handle();
  RECT clip{};
  GetClipBox(dc, &clip);
  TColor background = layout_.Background != clNone ? layout_.Background : clearColor_;
  {
    TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(background)));
    FillRect(dc, &clip, brush.Get());
  }
  PaintLayout(dc, layout_, *styles_, measurer_, scrollX_, scrollY_, clip);
}

void TPreviewView::WMVScroll(TMessage& m) {
  const int line = 16;
  const TScrollSteps pixels{line, std::max(line, ClientHeight() - line), layout_.Height};
  if (const auto y = ScrollTarget(Handle(), SB_VERT, LOWORD(m.WParam), scrollY_, pixels)) ScrollTo(scrollX_, *y);
}

void TPreviewView::WMHScroll(TMessage& m) {
  const int line = 16;
  const TScrollSteps pixels{line, std::max(line, ClientWidth() - line), layout_.Width};
  if (const auto x = ScrollTarget(Handle(), SB_HORZ, LOWORD(m.WParam), scrollX_, pixels)) ScrollTo(*x, scrollY_);
}

void TPreviewView::WMMouseWheelScroll(TMessage& m) {
  int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
  ScrollTo(scrollX_, scrollY_ - delta * 48 / WHEEL_DELTA);
}

void TPreviewView::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  switch (key) {
    case VK_UP: ScrollTo(scrollX_, scrollY_ - 16); break;
    case VK_DOWN: ScrollTo(scrollX_, scrollY_ + 16); break;
    case VK_PRIOR: ScrollTo(scrollX_, scrollY_ - ClientHeight()); break;
    case VK_NEXT: ScrollTo(scrollX_, scrollY_ + ClientHeight()); break;
    case VK_HOME: ScrollTo(0, 0); break;
    case VK_END: ScrollTo(scrollX_, layout_.Height); break;
    default: return;
  }
  key = 0;
}

void TPreviewView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !OnLinkClick) return;
  const std::string href = LinkAt(layout_, x + scrollX_, y + scrollY_);
  if (!href.empty()) OnLinkClick(href);
}

void TPreviewView::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // Links that lead somewhere show the hand.
  if (OnLinkClick) SetCursor(LinkAt(layout_, x + scrollX_, y + scrollY_).empty() ? crDefault : crHandPoint);
}

void TPreviewView::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_VSCROLL: WMVScroll(m); return;
    case WM_HSCROLL: WMHScroll(m); return;
    case WM_MOUSEWHEEL: WMMouseWheelScroll(m); return;
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SIZE:
      TCustomControl::WndProc(m);
      // A scroll bar coming or going changes the client width without changing the bounds.
      if (ClientWidth() != laidOutWidth_) Relayout();
      return;
    default: TCustomControl::WndProc(m);
  }
}

}  // namespace preview
