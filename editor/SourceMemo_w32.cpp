// The memo window: construction, window creation, fonts and metrics, caret, the view onto the
// document (scrolling, scroll bars, mapping between offsets and client points) and the update step.
#include "editor/SourceMemo.h"

#include <algorithm>

#include "classlib/Application.h"
#include "editor/MemoUnit.h"
#include "editor/UndoStack.h"

namespace {

// Fonts of the styles of every settings object in use by a memo: made by the window layer.
class TScreenFontProvider : public TSM_FontProvider {
public:
  uintptr_t CreateStyleFont(const std::string& name, int size, uint8_t charSet, uint8_t fontStyle) override {
    return reinterpret_cast<uintptr_t>(CreateFontFor(name, size, charSet, nullptr, fontStyle));
  }
  void DeleteStyleFont(uintptr_t handle) override { DeleteObject(reinterpret_cast<HFONT>(handle)); }
};

void InstallFontProvider() {
  static TScreenFontProvider provider;
  if (!TSM_Settings::FontProvider) TSM_Settings::FontProvider = &provider;
}

UINT RegisteredCustomFormat() {
  static const UINT format = RegisterClipboardFormatA("SourceMemo Custom Text Format");
  return format;
}

}  // namespace

HFONT CreateFontFor(const std::string& name, int size, uint8_t charSet, HDC printer, uint8_t styleBits) {
  TWindowDC screen(nullptr);
  HDC dc = printer ? printer : screen.Handle();
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = (styleBits & fsBold) ? FW_BOLD : 0;
  lf.lfItalic = (styleBits & fsItalic) ? 1 : 0;
  lf.lfUnderline = (styleBits & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (styleBits & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = charSet;
  lstrcpynA(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

UINT TCustomSourceMemo::CustomTextFormat() { return RegisteredCustomFormat(); }

TCustomSourceMemo::TCustomSourceMemo(TComponent* owner) : TCustomControl(owner) {
  SourceMemoUnit();
  InstallFontProvider();
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks | csReplicatable |
                 csFramed;
  ownSettings_ = std::make_unique<TSM_Settings>();
  settings_ = ownSettings_.get();
  settings_->AddClient(this);
  ownStore_ = std::make_unique<TTextStore>();
  AttachStore(ownStore_.get());
  SetTabStop(true);
  SetColor(clWindow);
  Font().SetName("Courier New");
  Font().SetSize(10);
  rtfFormat_ = RegisterClipboardFormatA("Rich Text Format");
  RegisteredCustomFormat();
  gutterImages_ = std::make_unique<TImageList>(nullptr, 15, 16);
  gutterImages2_ = std::make_unique<TImageList>(nullptr, 15, 16);
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
  gutterImages_->ResourceLoad(GetModuleHandleA(nullptr), "SEM_GUTTER", face);
  gutterImages2_->ResourceLoad(GetModuleHandleA(nullptr), "SEM_GUTTER", face);
  RecalcFontMetrics();
  SetBounds(0, 0, 185, 89);
}

TCustomSourceMemo::~TCustomSourceMemo() {
  destroying_ = true;
  if (caretMade_) DestroyCaret();
  for (TSourceMemoParser*& p : parsers_)
    if (p) p->RemoveClient(this);
  if (settings_) settings_->RemoveClient(this);
  if (store_) store_->RemoveView(this);
}

// ---- Document, settings, parsers. ----

void TCustomSourceMemo::AttachStore(TTextStore* store) {
  if (store_ == store) return;
  if (store_) store_->RemoveView(this);
  store_ = store;
  store_->AddView(this);
  document_ = std::make_unique<TTextDocument>(*store_);
  anchor_ = caret_ = 0;
  topLine_ = topOffset_ = visibleTopIndex_ = leftColumn_ = 0;
  rescanStart_ = store_->FirstNode();
  changeFlags_ |= mcfText | mcfSelection | mcfRepaintAll;
}

void TCustomSourceMemo::DocumentChanged(TTextStore&, const TTextChange& change) {
  if (OnTextChange) OnTextChange(this, change.Position, change.Count);
  changeFlags_ |= mcfText;
  // Offsets after the change move with it; the view's top offset is recomputed from the line.
  ResetTopNode();
}

void TCustomSourceMemo::DocumentLoaded(TTextStore&) {
  anchor_ = caret_ = 0;
  topLine_ = topOffset_ = visibleTopIndex_ = leftColumn_ = 0;
  changeFlags_ |= mcfText | mcfSelection | mcfRepaintAll;
}

void TCustomSourceMemo::DocumentFreed(TTextStore& store) {
  if (&store != store_ || destroying_) return;
  // The shown document went: show an empty one of our own.
  store_ = nullptr;
  if (!ownStore_) ownStore_ = std::make_unique<TTextStore>();
  AttachStore(ownStore_.get());
}

void TCustomSourceMemo::SetParser(int slot, TSourceMemoParser* parser) {
  if (slot < 1 || slot > 6) return;
  TSourceMemoParser*& p = parsers_[static_cast<size_t>(slot - 1)];
  if (p == parser) return;
  if (p) p->RemoveClient(this);
  p = parser;
  if (p) p->AddClient(this);
  if (slot == activeSlot_) {
    TSM_Settings* next = parser ? &parser->Settings() : ownSettings_.get();
    if (next != settings_) {
      // The parser registers its clients with its own settings; our own stay registered to keep
      // their fonts only while they are the ones in use.
      if (settings_ == ownSettings_.get()) settings_->RemoveClient(this);
      settings_ = next;
      if (settings_ == ownSettings_.get()) settings_->AddClient(this);
    }
    Perform(SM_SETTINGSCHANGED);
  }
}

TSourceMemoParser* TCustomSourceMemo::Parser(int slot) const {
  return slot >= 1 && slot <= 6 ? parsers_[static_cast<size_t>(slot - 1)] : nullptr;
}

void TCustomSourceMemo::SetActiveParser(int slot) {
  if (slot < 1 || slot > 6) throw ESourceMemo("Parser index out of range");
  TSourceMemoParser* parser = Parser(slot);
  activeSlot_ = slot;
  parsers_[static_cast<size_t>(slot - 1)] = nullptr;
  if (parser) parser->RemoveClient(this);
  SetParser(slot, parser);
  if (!parser) {
    if (settings_ != ownSettings_.get()) {
      settings_ = ownSettings_.get();
      settings_->AddClient(this);
    }
    Perform(SM_SETTINGSCHANGED);
  }
}

void TCustomSourceMemo::ParserUpdated(TSourceMemoParser& parser) {
  if (&parser == ActiveParser()) Perform(SM_SETTINGSCHANGED);
}

void TCustomSourceMemo::ParserFreed(TSourceMemoParser& parser) {
  for (int slot = 1; slot <= 6; ++slot)
    if (Parser(slot) == &parser) {
      parsers_[static_cast<size_t>(slot - 1)] = nullptr;
      if (slot == activeSlot_ && !destroying_) {
        settings_ = ownSettings_.get();
        settings_->AddClient(this);
        Perform(SM_SETTINGSCHANGED);
      }
      break;
    }
}

void TCustomSourceMemo::SettingsRefresh(TSM_Settings& settings) {
  if (&settings == settings_ && !destroying_) SettingsChanged(true);
}

void TCustomSourceMemo::SettingsFreed(TSM_Settings& settings) {
  if (&settings == settings_ && !destroying_) settings_ = ownSettings_.get();
}

std::string TCustomSourceMemo::GetText() const { return store_->GetText(); }

bool TCustomSourceMemo::Modified() const { return store_->UndoStack() && document_->Modified(); }

void TCustomSourceMemo::SetInsertMode(bool on) {
  if (insertMode_ == on) return;
  insertMode_ = on;
  changeFlags_ |= mcfInsertMode;
  UpdateStep();
  PaintNow();
}

// ---- Window. ----

void TCustomSourceMemo::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  if (borderStyle_ == TMemoBorderStyle::mbsSingle) p.Style |= WS_BORDER;
  if (scrollBars_ == TMemoScrollBars::msbHorizontal || scrollBars_ == TMemoScrollBars::msbBoth) p.Style |= WS_HSCROLL;
  if (scrollBars_ == TMemoScrollBars::msbVertical || scrollBars_ == TMemoScrollBars::msbBoth) p.Style |= WS_VSCROLL;
  p.Caption.clear();
  if (Ctl3D() && borderStyle_ == TMemoBorderStyle::mbsSingle) {
    p.Style &= ~static_cast<DWORD>(WS_BORDER);
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }
  p.WinClassName = "TSourceMemo";
}

void TCustomSourceMemo::CreateWnd() {
  TCustomControl::CreateWnd();
  DragAcceptFiles(Handle(), (settings_->Options & smoAcceptFiles) != 0);
  if (!fontSetOnce_) {
    fontSetOnce_ = true;
    Font().SetName("Courier New");
    Font().SetSize(10);
  }
  RecalcFontMetrics();
  UpdateScrollBars();
}

void TCustomSourceMemo::SetScrollBars(TMemoScrollBars bars) {
  if (scrollBars_ == bars) return;
  scrollBars_ = bars;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomSourceMemo::SetBorderStyle(TMemoBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomSourceMemo::FontChanged() {
  TCustomControl::FontChanged();
  if (fontChanging_) return;
  TValueRestorer<bool> guard(fontChanging_, true);
  settings_->FontName = Font().Name();
  settings_->FontSize = Font().Size();
  settings_->CharSet = static_cast<uint8_t>(Font().Charset());
  RecalcFontMetrics();
  SettingsChanged(true);
}

// ---- Fonts and metrics. ----

void TCustomSourceMemo::RecalcFontMetrics() {
  textFont_.Reset(CreateFontFor(settings_->FontName.empty() ? Font().Name() : settings_->FontName,
                                settings_->FontSize > 0 ? settings_->FontSize : Font().Size(), settings_->CharSet,
                                nullptr, 0));
  TWindowDC dc(nullptr);
  TEXTMETRICA tm{};
  {
    TSelectedObject sel(dc, textFont_.Get());
    GetTextMetricsA(dc, &tm);
    SIZE w{};
    GetTextExtentPoint32A(dc, "W", 1, &w);
    fixedCharWidth_ = w.cx > 0 ? w.cx : 8;
  }
  charWidth_ = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
  textHeight_ = tm.tmHeight > 0 ? tm.tmHeight : 17;
  leading_ = tm.tmExternalLeading + 1;
  lineHeight_ = textHeight_ + leading_;
  // Fixed pitch when "i" and "W" are as wide in the bold face.
  TGdiObject<HFONT> bold(CreateFontFor(settings_->FontName.empty() ? Font().Name() : settings_->FontName,
                                       settings_->FontSize > 0 ? settings_->FontSize : Font().Size(),
                                       settings_->CharSet, nullptr, fsBold));
  {
    TSelectedObject sel(dc, bold.Get());
    SIZE i{}, W{};
    GetTextExtentPoint32A(dc, "i", 1, &i);
    GetTextExtentPoint32A(dc, "W", 1, &W);
    fixedPitch_ = i.cx == W.cx;
  }
  if (fixedPitch_) charWidth_ = fixedCharWidth_;
  else fixedCharWidth_ = 8;
  const int w = TextAreaWidth() - TextLeft();
  visibleColumns_ = charWidth_ > 0 ? std::max(0, w) / charWidth_ : 80;
  visibleLines_ = lineHeight_ > 0 ? TextAreaHeight() / lineHeight_ : 40;
}

int TCustomSourceMemo::GutterWidth() const {
  if (!(settings_->Options & smoShowGutter)) return 0;
  return std::max(0, settings_->GutterWidth);
}

int TCustomSourceMemo::TextLeft() const { return std::max(0, settings_->LeftMargin) + GutterWidth(); }

// ---- Caret. ----

void TCustomSourceMemo::BuildCaret() {
  if (!HandleAllocated()) return;
  if (caretMade_) {
    DestroyCaret();
    caretMade_ = false;
  }
  if (!Focused()) return;
  const TPoint p = PointFromOffset(caret_);
  if (p.Y < 0 || p.Y > ClientHeight() || p.X < TextLeft() || p.X > ClientWidth()) return;
  int width = 2;
  if (!insertMode_ && (settings_->Options & 0x100000)) {
    width = charWidth_;
    const int32_t line = LineOfOffset(caret_);
    if (const TLineNode* node = store_->NodeAtLine(line)) {
      const int32_t at = caret_ - store_->LineStart(line);
      if (at < node->Length) {
        TWindowDC dc(Handle());
        TSelectedObject sel(dc, textFont_.Get());
        SIZE s{};
        GetTextExtentPoint32A(dc, node->Text.get() + at, 1, &s);
        width = s.cx;
      }
    }
  }
  CreateCaret(Handle(), nullptr, width, lineHeight_);
  caretMade_ = true;
  SetCaretPos(p.X, p.Y);
  ShowCaret(Handle());
}

// ---- Lines and columns. ----

int32_t TCustomSourceMemo::LineOfOffset(int32_t offset) const {
  const int32_t count = store_->NodeCount();
  if (count == 0) return 0;
  if (offset >= store_->TextLength()) {
    // The empty position after a final line break is a row of its own.
    const TLineNode* last = store_->NodeAtLine(count - 1);
    return last->EndsLine() ? count : count - 1;
  }
  return std::max(0, store_->LineOf(std::max(0, offset)));
}

int32_t TCustomSourceMemo::NextTabStop(int32_t column) const {
  int i = 0;
  while (i < kTabStopCount && settings_->TabStops[static_cast<size_t>(i)] >= 1 &&
         column >= settings_->TabStops[static_cast<size_t>(i)])
    ++i;
  if (i < kTabStopCount && settings_->TabStops[static_cast<size_t>(i)] >= 0) return settings_->TabStops[static_cast<size_t>(i)];
  const int32_t width = std::max(1, settings_->DefaultTabStop);
  return column + width - (column % width);
}

int32_t TCustomSourceMemo::OffsetToColumn(int32_t offsetInLine, const TLineNode* node) const {
  if (!node) return 0;
  const int32_t limit = node->EndsLine() ? node->Length - 1 : node->Length;
  offsetInLine = std::clamp(offsetInLine, 0, limit);
  if (!(node->Flags & lnfHasTab)) return offsetInLine;
  int32_t col = 0;
  for (int32_t i = 0; i < offsetInLine; ++i) col = node->Text[i] == '\t' ? NextTabStop(col) : col + 1;
  return col;
}

int32_t TCustomSourceMemo::ColumnToOffset(int32_t column, const TLineNode* node) const {
  if (!node) return 0;
  const int32_t limit = node->EndsLine() ? node->Length - 1 : node->Length;
  if (!(node->Flags & lnfHasTab)) return std::clamp(column, 0, limit);
  int32_t col = 0;
  for (int32_t i = 0; i < limit; ++i) {
    const int32_t next = node->Text[i] == '\t' ? NextTabStop(col) : col + 1;
    if (column < next) return column - col <= (next - col) / 2 || node->Text[i] != '\t' ? i : i + 1;
    col = next;
  }
  return limit;
}

int32_t TCustomSourceMemo::CaretColumn() const {
  const int32_t line = LineOfOffset(caret_);
  const TLineNode* node = store_->NodeAtLine(line);
  return node ? OffsetToColumn(caret_ - store_->LineStart(line), node) : 0;
}

int32_t TCustomSourceMemo::LongestLineLength() const {
  return std::max<int32_t>(1, store_->LongestLine());
}

// A line is shown unless a collapsed region hides it.
static bool Hidden(const TLineNode* node) { return node && (node->Flags & lnfInRegion); }

int32_t TCustomSourceMemo::StepVisible(int32_t line, int delta) const {
  const int32_t count = store_->NodeCount();
  int32_t l = line;
  while (delta > 0 && l < count - 1) {
    ++l;
    if (!Hidden(store_->NodeAtLine(l))) --delta;
  }
  while (delta < 0 && l > 0) {
    --l;
    if (!Hidden(store_->NodeAtLine(l))) ++delta;
  }
  while (l > 0 && Hidden(store_->NodeAtLine(l))) --l;
  return l;
}

int32_t TCustomSourceMemo::ShownLineCount() const { return std::max(0, store_->NodeCount() - store_->HiddenLines()); }

void TCustomSourceMemo::ResetTopNode() {
  const int32_t count = store_->NodeCount();
  topLine_ = std::clamp(topLine_, 0, std::max(0, count - 1));
  topOffset_ = store_->LineStart(topLine_);
  int32_t shown = 0;
  if (store_->HiddenLines() > 0)
    for (int32_t l = 0; l < topLine_; ++l) shown += Hidden(store_->NodeAtLine(l)) ? 0 : 1;
  else
    shown = topLine_;
  visibleTopIndex_ = shown;
  store_->SetTopNode(store_->NodeAtLine(topLine_));
}

// ---- Mapping between offsets and points. ----

TPoint TCustomSourceMemo::PointFromOffset(int32_t offset) const {
  offset = std::clamp(offset, 0, store_->TextLength());
  if (offset < topOffset_) return {-1, -1};
  const int32_t line = LineOfOffset(offset);
  int y = 0;
  for (int32_t l = topLine_; l < line && y <= ClientHeight(); ++l)
    if (!Hidden(store_->NodeAtLine(l))) y += lineHeight_;
  const TLineNode* node = store_->NodeAtLine(line);
  const int32_t col = node ? OffsetToColumn(offset - store_->LineStart(line), node) : 0;
  int x = TextLeft();
  if (fixedPitch_ || !node) {
    x += (col - leftColumn_) * charWidth_;
  } else {
    // Measure the expanded text before the column from the first visible one.
    std::string shown;
    for (int32_t i = 0, c = 0; i < node->Length && c < col; ++i) {
      const char ch = node->Text[i];
      const int32_t next = ch == '\t' ? NextTabStop(c) : c + 1;
      for (; c < next && c < col; ++c)
        if (c >= leftColumn_) shown += ch == '\t' ? ' ' : ch;
    }
    TWindowDC dc(nullptr);
    TSelectedObject sel(dc, textFont_.Get());
    SIZE s{};
    GetTextExtentPoint32A(dc, shown.data(), static_cast<int>(shown.size()), &s);
    x += col < leftColumn_ ? (col - leftColumn_) * charWidth_ : s.cx;
  }
  return {x, y};
}

int32_t TCustomSourceMemo::OffsetFromPoint(TPoint p) const {
  const int32_t count = store_->NodeCount();
  if (count == 0) return 0;
  int32_t line = topLine_;
  int y = std::max(0, p.Y);
  while (line < count) {
    if (!Hidden(store_->NodeAtLine(line))) {
      if (y < lineHeight_) break;
      y -= lineHeight_;
    }
    ++line;
  }
  if (line >= count) {
    const TLineNode* last = store_->NodeAtLine(count - 1);
    if (last->EndsLine()) return store_->TextLength();
    line = count - 1;
  }
  const TLineNode* node = store_->NodeAtLine(line);
  int32_t col = leftColumn_;
  const int dx = p.X - TextLeft();
  if (fixedPitch_) {
    col += dx <= 0 ? 0 : (dx + charWidth_ / 2) / charWidth_;
  } else {
    TWindowDC dc(nullptr);
    TSelectedObject sel(dc, textFont_.Get());
    int x = 0;
    for (int32_t i = 0, c = 0; i < node->Length && x < dx; ++i) {
      const char ch = node->Text[i];
      if (ch == '\r') break;
      const int32_t next = ch == '\t' ? NextTabStop(c) : c + 1;
      for (; c < next; ++c) {
        if (c < leftColumn_) continue;
        SIZE s{};
        const char shown = ch == '\t' ? ' ' : ch;
        GetTextExtentPoint32A(dc, &shown, 1, &s);
        if (x + s.cx / 2 > dx) {
          x = dx;
          break;
        }
        x += s.cx;
        col = c + 1;
      }
    }
  }
  return store_->LineStart(line) + ColumnToOffset(col, node);
}

// ---- Scrolling. ----

void TCustomSourceMemo::ScrollTo(int32_t left, int32_t top, bool autoScroll, bool redraw) {
  for (;;) {
    left = std::clamp(left, 0, std::max(0, LongestLineLength() - 1));
    top = std::clamp(top, 0, std::max(0, store_->NodeCount() - 1));
    while (top > 0 && Hidden(store_->NodeAtLine(top))) --top;
    if (top != topLine_ || left != leftColumn_) changeFlags_ |= mcfScrolled;
    topLine_ = top;
    leftColumn_ = left;
    ResetTopNode();
    if (redraw) {
      changeFlags_ |= mcfScrolled;
      Change();
      UpdateScrollBars();
      Invalidate();
    }
    if (!autoScroll || !HandleAllocated() || !Focused() || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return;
    POINT mp;
    GetCursorPos(&mp);
    ::ScreenToClient(Handle(), &mp);
    bool moved = false;
    if (mp.y < 0 && topLine_ > 0) {
      top = StepVisible(topLine_, -1);
      SetSelection(anchor_, OffsetFromPoint({0, 0}));
      moved = true;
    } else if (mp.y > ClientHeight() && topLine_ < store_->NodeCount() - 1) {
      top = StepVisible(topLine_, 1);
      SetSelection(anchor_, OffsetFromPoint({0, ClientHeight() - 1}));
      moved = true;
    } else if (mp.x < TextLeft() && leftColumn_ > 0) {
      left = leftColumn_ - 1;
      SetSelection(anchor_, OffsetFromPoint({TextLeft(), static_cast<int>(mp.y)}));
      moved = true;
    } else if (mp.x > ClientWidth() && leftColumn_ < LongestLineLength() - 1) {
      left = leftColumn_ + 1;
      SetSelection(anchor_, OffsetFromPoint({ClientWidth() - 1, static_cast<int>(mp.y)}));
      moved = true;
    }
    if (!moved) return;
    redraw = true;
  }
}

void TCustomSourceMemo::UpdateScrollBars() {
  if (!HandleAllocated() || !redraw_ || updateLock_ || loading_ || !Visible()) return;
  const bool horz = scrollBars_ == TMemoScrollBars::msbHorizontal || scrollBars_ == TMemoScrollBars::msbBoth;
  const bool vert = scrollBars_ == TMemoScrollBars::msbVertical || scrollBars_ == TMemoScrollBars::msbBoth;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (horz) {
    si.nPage = static_cast<UINT>(std::max(0, visibleColumns_));
    si.nMin = 0;
    si.nMax = (settings_->Options & smoWordWrap) ? 0 : LongestLineLength();
    si.nPos = leftColumn_;
    SetScrollInfo(Handle(), SB_HORZ, &si, TRUE);
  }
  int32_t count = store_->NodeCount();
  int32_t page = visibleLines_;
  int32_t pos = topLine_;
  if (topLine_ > 0 && count < visibleLines_) page = count - topLine_;
  if (store_->HiddenLines() > 0) {
    count -= store_->HiddenLines();
    pos = visibleTopIndex_;
  }
  if (count < visibleLines_ && topLine_ > 0) {
    Perform(SM_TOPLINE, smfSet, 0);
    return;
  }
  vScale_ = count / 32000 + 1;
  si.nMin = 0;
  si.nMax = count / vScale_;
  si.nPos = pos / vScale_;
  si.nPage = static_cast<UINT>(std::max(0, page / vScale_));
  if (vert) SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TCustomSourceMemo::EnsureCaretVisible() {
  if (!Visible() || TextLeft() >= std::max(1, ClientWidth())) return;
  const int32_t oldTop = topLine_, oldLeft = leftColumn_;
  const int32_t line = LineOfOffset(caret_);
  const int32_t count = store_->NodeCount();
  if (line < topLine_) {
    topLine_ = std::min(line, std::max(0, count - 1));
    while (topLine_ > 0 && Hidden(store_->NodeAtLine(topLine_))) --topLine_;
  } else {
    // Shown rows between the top line and the caret's.
    int32_t rows = 0;
    for (int32_t l = topLine_; l < line; ++l) rows += Hidden(store_->NodeAtLine(l)) ? 0 : 1;
    const int32_t fit = std::max(1, visibleLines_);
    while (rows >= fit && topLine_ < count - 1) {
      if (!Hidden(store_->NodeAtLine(topLine_))) --rows;
      ++topLine_;
    }
  }
  if (topLine_ != oldTop) {
    ResetTopNode();
    changeFlags_ |= mcfScrolled;
  }
  const int32_t col = CaretColumn();
  while (leftColumn_ > 0 && col < leftColumn_) leftColumn_ = std::max(0, leftColumn_ - 8);
  while (col >= leftColumn_ + std::max(1, visibleColumns_)) leftColumn_ += 8;
  if ((settings_->Options & smoWordWrap) && col < visibleColumns_) leftColumn_ = 0;
  if (leftColumn_ != oldLeft) changeFlags_ |= mcfScrolled;
  if (topLine_ != oldTop || leftColumn_ != oldLeft) {
    UpdateScrollBars();
    Invalidate();
  }
}

bool TCustomSourceMemo::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) {
  if (TWinControl::DoMouseWheel(shift, delta, mousePos)) return true;
  if (!HandleAllocated() || !(GetWindowLongA(Handle(), GWL_STYLE) & WS_VSCROLL)) return false;
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int n = static_cast<int>(lines) * (delta < 0 ? 1 : -1);
  Perform(EM_LINESCROLL, 0, n);
  return true;
}

// ---- Change notification and the update step. ----

void TCustomSourceMemo::Change() {
  if (!redraw_ || updateLock_ || loading_ || destroying_) return;
  if (changeFlags_ && OnChange) OnChange(this);
  changeFlags_ = 0;
}

void TCustomSourceMemo::UpdateStep() {
  if (updateLock_ || destroying_) return;
  const int32_t line = LineOfOffset(caret_);
  if (line != lastCaretLine_ && CaretLineFrame) Invalidate();
  lastCaretLine_ = line;
  Change();
  BuildCaret();
}

void TCustomSourceMemo::PaintNow() {
  if (!HandleAllocated() || !redraw_ || updateLock_) return;
  Invalidate();
  ::UpdateWindow(Handle());
}

void TCustomSourceMemo::SettingsChanged(bool recalc) {
  if (recalc) RecalcFontMetrics();
  Perform(SM_SETTINGSCHANGED);
}

// ---- Window messages of the view. ----

void TCustomSourceMemo::WMSize(TMessage& m) {
  TCustomControl::WMSize(m);
  if (!HandleAllocated() || loading_ || destroying_) return;
  visibleColumns_ = charWidth_ > 0 ? std::max(0, ClientWidth() - GutterWidth()) / charWidth_ : 80;
  visibleLines_ = lineHeight_ > 0 ? ClientHeight() / lineHeight_ : 40;
  LinesChanged();
  changeFlags_ |= mcfRepaintAll;
  UpdateScrollBars();
  Invalidate();
  m.Result = 0;
}

void TCustomSourceMemo::WMEraseBkgnd(TMessage& m) {
  if (!HandleAllocated()) {
    TCustomControl::WMEraseBkgnd(m);
    return;
  }
  // Every row paints its own background.
  LinesChanged();
  m.Result = 1;
}

void TCustomSourceMemo::WMSetFocus(TMessage& m) {
  changeFlags_ |= mcfRepaintAll;
  TCustomControl::WMSetFocus(m);
  Invalidate();
  BuildCaret();
}

void TCustomSourceMemo::WMKillFocus(TMessage& m) {
  if (caretMade_) {
    DestroyCaret();
    caretMade_ = false;
  }
  Invalidate();
  TCustomControl::WMKillFocus(m);
}

void TCustomSourceMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || x < GutterWidth()) return;
  const int32_t offset = OffsetFromPoint({x, y});
  SetSelection((shift & ssShift) ? anchor_ : offset, offset);
}
