// The memo window: construction, window creation, fonts and metrics, caret, the view onto the
// model (scrolling, scroll bars, points) and the update step.
#include "editor/SourceMemo.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/Guards.h"
#include "editor/FindReplace.h"
#include "editor/MemoUnit.h"
#include "editor/SMExceptions.h"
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
  lf.lfWeight = (styleBits & sfsBold) ? FW_BOLD : 0;
  lf.lfItalic = (styleBits & sfsItalic) ? 1 : 0;
  lf.lfUnderline = (styleBits & sfsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (styleBits & sfsStrikeOut) ? 1 : 0;
  lf.lfCharSet = charSet;
  // Where the face is missing, the system's choice should still be a typewriter face.
  lf.lfPitchAndFamily = FF_MODERN;
  lstrcpynA(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

void TFontMeasure::Measure(HFONT font) {
  TWindowDC dc(nullptr);
  TSelectedObject sel(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  average_ = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
  height_ = tm.tmHeight > 0 ? tm.tmHeight : 17;
  leading_ = tm.tmExternalLeading + 1;
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    SIZE s{};
    GetTextExtentPoint32A(dc, &ch, 1, &s);
    widths_[static_cast<size_t>(c)] = s.cx > 0 ? s.cx : average_;
  }
  // Fixed pitch when "i" and "W" are as wide (the bold face is measured alike for these fonts).
  fixedPitch_ = widths_['i'] == widths_['W'];
  fixedWidth_ = fixedPitch_ ? widths_['W'] : 8;
  if (fixedPitch_) average_ = fixedWidth_;
}

UINT TCustomSourceMemo::CustomTextFormat() { return RegisteredCustomFormat(); }

TCustomSourceMemo::TCustomSourceMemo(TComponent* owner) : TCustomControl(owner) {
  SourceMemoUnit();
  InstallFontProvider();
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks | csReplicatable |
                 csFramed;
  ownSettings_ = std::make_unique<TSM_Settings>();
  model_.AddClient(this);
  UseSettings(ownSettings_.get());
  model_.SetMeasure(&measure_);
  SetTabStop(true);
  SetColor(clWindow);
  Font().SetName("Courier New");
  Font().SetSize(10);
  rtfFormat_ = RegisterClipboardFormatA("Rich Text Format");
  RegisteredCustomFormat();
  gutterImages_ = std::make_unique<TImageList>(nullptr, 15, 16);
  gutterImages2_ = std::make_unique<TImageList>(nullptr, 15, 16);
  // The glyphs stand on a face-grey ground, their bottom-left pixel: drawn transparently.
  gutterImages_->ResourceLoad(GetModuleHandleA(nullptr), "SEM_GUTTER", clDefault);
  gutterImages2_->ResourceLoad(GetModuleHandleA(nullptr), "SEM_GUTTER", clDefault);
  RecalcFontMetrics();
  SetBounds(0, 0, 185, 89);
}

TCustomSourceMemo::~TCustomSourceMemo() {
  destroying_ = true;
  if (caretMade_) DestroyCaret();
  RevokeDropTarget();
  ReleaseWindowEntry();
  model_.RemoveClient(this);
  // A document shown here may outlive the memo: its ranges report to nobody from now on.
  if (TRangeObjectList* ranges = model_.Store().RangeObjects()) ranges->RemoveClient(this);
  model_.SetMeasure(nullptr);
  model_.SetParser(nullptr);
  model_.SetSettings(nullptr);
  for (TSourceMemoParser*& p : parsers_)
    if (p) p->RemoveClient(this);
  if (settings_) settings_->RemoveClient(this);
}

// ---- Settings and parsers. ----

void TCustomSourceMemo::UseSettings(TSM_Settings* settings) {
  if (settings == settings_) return;
  // A parser lists its clients with its own settings; our own list us while they are in use, so
  // that their styles have fonts.
  if (settings_ == ownSettings_.get()) settings_->RemoveClient(this);
  settings_ = settings;
  if (settings_ == ownSettings_.get()) settings_->AddClient(this);
  model_.SetSettings(settings_);
}

void TCustomSourceMemo::SetParser(int slot, TSourceMemoParser* parser) {
  if (slot < 1 || slot > 6) return;
  TSourceMemoParser*& p = parsers_[static_cast<size_t>(slot - 1)];
  if (p == parser) return;
  if (p) p->RemoveClient(this);
  p = parser;
  if (p) p->AddClient(this);
  if (slot == activeSlot_) {
    UseSettings(parser ? &parser->Settings() : ownSettings_.get());
    model_.SetParser(parser);
    Perform(SM_SETTINGSCHANGED);
  }
}

TSourceMemoParser* TCustomSourceMemo::Parser(int slot) const {
  return slot >= 1 && slot <= 6 ? parsers_[static_cast<size_t>(slot - 1)] : nullptr;
}

void TCustomSourceMemo::SetActiveParser(int slot) {
  if (slot < 1 || slot > 6) throw ESourceMemo("Parser index out of range");
  activeSlot_ = slot;
  TSourceMemoParser* parser = Parser(slot);
  UseSettings(parser ? &parser->Settings() : ownSettings_.get());
  model_.SetParser(parser);
  Perform(SM_SETTINGSCHANGED);
}

void TCustomSourceMemo::ParserUpdated(TSourceMemoParser& parser) {
  if (&parser == ActiveParser()) Perform(SM_SETTINGSCHANGED);
}

void TCustomSourceMemo::ParserFreed(TSourceMemoParser& parser) {
  for (int slot = 1; slot <= 6; ++slot) {
    if (Parser(slot) != &parser) continue;
    parsers_[static_cast<size_t>(slot - 1)] = nullptr;
    if (slot == activeSlot_ && !destroying_) {
      model_.SetParser(nullptr);
      settings_ = nullptr;  // the parser's settings go with it
      UseSettings(ownSettings_.get());
      Perform(SM_SETTINGSCHANGED);
    }
    break;
  }
}

void TCustomSourceMemo::SettingsRefresh(TSM_Settings& settings) {
  if (&settings == settings_ && !destroying_) SettingsChanged(true);
}

void TCustomSourceMemo::SettingsFreed(TSM_Settings& settings) {
  if (&settings != settings_ || destroying_) return;
  settings_ = nullptr;
  UseSettings(ownSettings_.get());
}

std::string TCustomSourceMemo::GetText() const { return model_.GetText(); }

void TCustomSourceMemo::SetInsertMode(bool on) {
  if (model_.InsertMode == on) return;
  model_.InsertMode = on;
  changeFlags_ |= mcfInsertMode;
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::SetReadOnly(bool on) {
  if (model_.ReadOnly == on) return;
  model_.ReadOnly = on;
  if (ReadOnlyColors.On && HandleAllocated()) Invalidate();
}

void TCustomSourceMemo::SetSelection(int32_t anchor, int32_t caret) {
  TSelectionPair p{anchor, caret};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
}

void TCustomSourceMemo::SetSelLength(int32_t length) {
  model_.SetSelLength(length);
  AfterChange();
}

void TCustomSourceMemo::ReplaceSelection(const char* text) { Perform(SM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }

void TCustomSourceMemo::ReplaceSelection(const std::string& text) { PerformText(SM_REPLACESEL, 0, text); }

LRESULT TCustomSourceMemo::PerformText(UINT msg, WPARAM wParam, const std::string& text) {
  TValueRestorer<std::string_view> whole(performedText_, text);
  return Perform(msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string_view TCustomSourceMemo::MessageText(LPARAM lParam) const {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (!text) return {};
  // The very text PerformText passes: its length goes with it.
  if (text == performedText_.data()) return performedText_;
  return text;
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

namespace {

// The flat scroll bar functions of the common controls, looked up once: a system without them
// leaves every pointer empty and the memo keeps the plain bars.
struct TFlatScrollBarApi {
  BOOL(WINAPI* Initialize)(HWND) = nullptr;
  HRESULT(WINAPI* Uninitialize)(HWND) = nullptr;
  BOOL(WINAPI* SetProp)(HWND, UINT, INT_PTR, BOOL) = nullptr;
  BOOL(WINAPI* GetProp)(HWND, INT, LPINT) = nullptr;
  int(WINAPI* SetInfo)(HWND, int, LPSCROLLINFO, BOOL) = nullptr;
  bool Present() const { return Initialize && Uninitialize && SetProp && GetProp && SetInfo; }
};

const TFlatScrollBarApi& FlatScrollBarApi() {
  static const TFlatScrollBarApi api = [] {
    TFlatScrollBarApi a;
    HMODULE module = GetModuleHandleA("comctl32.dll");
    if (!module) module = LoadLibraryA("comctl32.dll");
    if (!module) return a;
    auto find = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    };
    find(a.Initialize, "InitializeFlatSB");
    find(a.Uninitialize, "UninitializeFlatSB");
    find(a.SetProp, "FlatSB_SetScrollProp");
    find(a.GetProp, "FlatSB_GetScrollProp");
    find(a.SetInfo, "FlatSB_SetScrollInfo");
    return a;
  }();
  return api;
}

}  // namespace

void TCustomSourceMemo::SetFlatScrollBars(bool on) {
  if (flatWanted_ == on) return;
  flatWanted_ = on;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomSourceMemo::SetFlatScrollStyle(int style) {
  style = std::clamp(style, 0, 2);
  if (flatStyle_ == style) return;
  flatStyle_ = style;
  if (HandleAllocated() && flatWanted_) RecreateWnd();
}

bool TCustomSourceMemo::ScrollBarShown(int bar) const {
  if (!HandleAllocated()) return false;
  const HWND window = const_cast<TCustomSourceMemo*>(this)->Handle();
  INT style = GetWindowLongA(window, GWL_STYLE);
  // The flat bars keep their own window style bits.
  if (flatInUse_ && !FlatScrollBarApi().GetProp(window, WSB_PROP_WINSTYLE, &style)) style = GetWindowLongA(window, GWL_STYLE);
  return (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

int TCustomSourceMemo::TextAreaWidth() const {
  const int w = ClientWidth();
  return flatInUse_ && ScrollBarShown(SB_VERT) ? std::max(0, w - GetSystemMetrics(SM_CXVSCROLL)) : w;
}

int TCustomSourceMemo::TextAreaHeight() const {
  const int h = ClientHeight();
  return flatInUse_ && ScrollBarShown(SB_HORZ) ? std::max(0, h - GetSystemMetrics(SM_CYHSCROLL)) : h;
}

bool TCustomSourceMemo::SetBarInfo(int bar, SCROLLINFO& info, TBarUpdate how) {
  TBarSet& last = barsSet_[bar == SB_VERT ? 1 : 0];
  if (last.Valid && last.Min == info.nMin && last.Max == info.nMax && last.Page == info.nPage && last.Pos == info.nPos)
    return false;
  if (how != TBarUpdate::buNow && last.Valid && last.Page == info.nPage) {
    // The thumb stays where it is: the new range shows after the pause, in one redraw for all the keys.
    if (last.Pos == info.nPos) return true;
    // Drawing a bar costs Wine about 10 ms, more than the rest of a key: after a typed key that
    // scrolled the view (sideways every few keys at the window's edge, or down), or a caret key that
    // did (a Down from a long line onto a short one goes sideways too), the thumb moves a moment
    // later, once the key's text is shown; the key's own paint does not draw it either.
    if (how == TBarUpdate::buTyped && !barsFollowing_)
      barsFollowing_ = SetTimer(Handle(), kBarFollowTimer, kBarFollowMs, nullptr) != 0;
    if (barsFollowing_) return true;
  }
  // A bar whose page takes its whole range is shown disabled, whatever the range: while it stays so,
  // a new range (a line growing inside the window) changes nothing on the screen and is not redrawn.
  auto disabled = [](int min, int max, UINT page) { return page > 0 && static_cast<int64_t>(page) > static_cast<int64_t>(max) - min; };
  const BOOL redraw =
      !(last.Valid && last.Pos == info.nPos && disabled(last.Min, last.Max, last.Page) && disabled(info.nMin, info.nMax, info.nPage));
  last = {true, info.nMin, info.nMax, info.nPos, info.nPage};
  if (flatInUse_) {
    FlatScrollBarApi().SetInfo(Handle(), bar, &info, redraw);
    return false;
  }
  SetScrollInfo(Handle(), bar, &info, FALSE);
  if (redraw && BarLooksChanged(bar)) SetScrollInfo(Handle(), bar, &info, TRUE);
  return false;
}

bool TCustomSourceMemo::BarLooksChanged(int bar) {
  SCROLLBARINFO now{};
  now.cbSize = sizeof now;
  if (!GetScrollBarInfo(Handle(), bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &now)) return true;
  TBarLook& shown = barsShown_[bar == SB_VERT ? 1 : 0];
  if (shown.Valid && EqualRect(&shown.Bar, &now.rcScrollBar) && shown.ThumbTop == now.xyThumbTop &&
      shown.ThumbBottom == now.xyThumbBottom && std::equal(std::begin(shown.States), std::end(shown.States), now.rgstate))
    return false;
  shown.Valid = true;
  shown.Bar = now.rcScrollBar;
  shown.ThumbTop = now.xyThumbTop;
  shown.ThumbBottom = now.xyThumbBottom;
  std::copy(std::begin(now.rgstate), std::end(now.rgstate), shown.States);
  return true;
}

void TCustomSourceMemo::CreateWnd() {
  TCustomControl::CreateWnd();
  flatInUse_ = false;
  // A new window's bars know nothing yet, and it has no caret: the old one went with the old window.
  barsSet_[0] = barsSet_[1] = TBarSet();
  barsShown_[0] = barsShown_[1] = TBarLook();
  caretMade_ = false;
  barWaits_[0] = barWaits_[1] = false;
  barsFollowing_ = false;
  if (flatWanted_ && FlatScrollBarApi().Present() && FlatScrollBarApi().Initialize(Handle())) {
    static const INT_PTR kModes[] = {FSB_ENCARTA_MODE, FSB_FLAT_MODE, FSB_REGULAR_MODE};
    flatInUse_ = true;
    FlatScrollBarApi().SetProp(Handle(), WSB_PROP_VSTYLE, kModes[flatStyle_], FALSE);
    FlatScrollBarApi().SetProp(Handle(), WSB_PROP_HSTYLE, kModes[flatStyle_], FALSE);
  }
  // Messages that come through the window, not through Perform, are told apart by this entry.
  controlProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TCustomSourceMemo::WindowEntry)));
  DragAcceptFiles(Handle(), (model_.Options() & smoAcceptFiles) != 0);
  // Typed characters come as the bytes of the program's code page, each character whole.
  SetPropA(Handle(), kUtf8CharsProp, reinterpret_cast<HANDLE>(1));
  RegisterDropTarget();
  if (!fontSetOnce_) {
    fontSetOnce_ = true;
    // The first window takes its font from the settings (a new memo's hold Courier New, 10 points),
    // not the reverse: the owner may have set the settings' font before the window was made.
    TValueRestorer<bool> guard(fontChanging_, true);
    Font().SetName(settings_->FontName.empty() ? "Courier New" : settings_->FontName);
    Font().SetSize(settings_->FontSize > 0 ? settings_->FontSize : 10);
  }
  RecalcFontMetrics();
  UpdateScrollBars();
}

void TCustomSourceMemo::DestroyWnd() {
  if (flatInUse_) FlatScrollBarApi().Uninitialize(Handle());
  flatInUse_ = false;
  RevokeDropTarget();
  ReleaseWindowEntry();
  TCustomControl::DestroyWnd();
}

void TCustomSourceMemo::ReleaseWindowEntry() {
  if (HandleAllocated() && controlProc_)
    SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProc_));
  controlProc_ = nullptr;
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
  if (fontChanging_ || !settings_) return;
  TValueRestorer<bool> guard(fontChanging_, true);
  settings_->FontName = Font().Name();
  settings_->FontSize = Font().Size();
  settings_->CharSet = static_cast<uint8_t>(Font().Charset());
  // The styles draw in fonts of the face and size: made again, or coloured text keeps the old face.
  settings_->RemakeStyleFonts();
  SettingsChanged(true);
}

// ---- Fonts and metrics. ----

void TCustomSourceMemo::RecalcFontMetrics() {
  const std::string name = settings_->FontName.empty() ? Font().Name() : settings_->FontName;
  const int size = settings_->FontSize > 0 ? settings_->FontSize : Font().Size();
  textFont_.Reset(CreateFontFor(name, size, settings_->CharSet, nullptr, 0));
  const TSM_Font& gutter = settings_->SecondFont();
  gutterFont_.Reset(gutter.Name.empty() || gutter.Size <= 0
                        ? nullptr
                        : CreateFontFor(gutter.Name, gutter.Size, gutter.CharSet, nullptr, gutter.Style));
  measure_.Measure(textFont_.Get());
  int markerWidth = 0;
  if (OnMeasureCollapsedMarker) {
    TWindowDC dc(nullptr);
    TSelectedObject font(dc, textFont_.Get());
    OnMeasureCollapsedMarker(this, dc, markerWidth);
  }
  measure_.SetFoldedWidth(markerWidth);
  lineHeight_ = measure_.TextHeight() + measure_.Leading();
  MeasureLineNumbers();
  UpdateMetrics();
  // The measure itself changed: the wrap follows it.
  model_.SetMeasure(&measure_);
}

void TCustomSourceMemo::UpdateMetrics() {
  TMemoMetrics m;
  m.ClientWidth = TextAreaWidth();
  m.ClientHeight = TextAreaHeight();
  m.GutterWidth = TextLeft();
  m.LineHeight = lineHeight_;
  m.CharWidth = measure_.AverageWidth();
  m.ScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
  if (HandleAllocated() && (GetWindowLongA(Handle(), GWL_STYLE) & WS_VSCROLL)) m.ScrollBarWidth = 0;
  const TMemoMetrics& old = model_.Metrics();
  if (old.ClientWidth == m.ClientWidth && old.ClientHeight == m.ClientHeight && old.GutterWidth == m.GutterWidth &&
      old.LineHeight == m.LineHeight && old.CharWidth == m.CharWidth && old.ScrollBarWidth == m.ScrollBarWidth)
    return;
  model_.SetMetrics(m);
}

int TCustomSourceMemo::GutterWidth() const {
  if (!(model_.Options() & smoShowGutter)) return 0;
  int width = std::max(0, settings_->GutterWidth);
  // Line numbers never run under the derived editor's column nor out of the gutter's left edge.
  if (LineNumbers) width = std::max(width, 2 + numbersWidth_ + kLineNumberInset + GutterReserve());
  return width;
}

void TCustomSourceMemo::GutterLayoutChanged() {
  UpdateMetrics();
  UpdateScrollBars();
  Invalidate();
}

void TCustomSourceMemo::MeasureLineNumbers() {
  int digits = 0;
  if (LineNumbers)
    for (int32_t n = model_.FileLineCount(); n > 0; n /= 10) ++digits;
  numberDigits_ = digits;
  numbersWidth_ = 0;
  if (!digits) return;
  const TWindowDC dc;
  if (!dc) return;
  const TSelectedObject font(dc, gutterFont_.Get() ? gutterFont_.Get() : textFont_.Get());
  const std::string widest(static_cast<size_t>(digits), '9');
  SIZE size{};
  if (GetTextExtentPoint32A(dc, widest.c_str(), digits, &size)) numbersWidth_ = size.cx;
}

int TCustomSourceMemo::TextLeft() const { return std::max(0, settings_->LeftMargin) + GutterWidth(); }

// ---- Caret. ----

void TCustomSourceMemo::BuildCaret() {
  if (!HandleAllocated() || destroying_) return;
  auto drop = [this] {
    if (!caretMade_) return;
    DestroyCaret();
    caretMade_ = false;
  };
  if (!Focused()) return drop();
  const TPoint p = CaretPoint();
  if (p.Y < 0 || p.Y > ClientHeight() || p.X < TextLeft() || p.X > ClientWidth()) return drop();
  int width = 2;
  if (!model_.InsertMode && (model_.Options() & 0x100000)) {
    width = measure_.AverageWidth();
    int32_t start = 0;
    const TLineNode* node = model_.GetLineAtOffset(model_.Caret(), &start);
    if (node && model_.Caret() - start < node->Length)
      width = measure_.CharWidth(static_cast<uint8_t>(node->Text[model_.Caret() - start]));
  }
  if (caretMade_ && caretWidth_ == width && caretHeight_ == lineHeight_) {
    if (p.X != caretAt_.X || p.Y != caretAt_.Y) SetCaretPos(p.X, p.Y);
    caretAt_ = p;
    return;
  }
  drop();
  CreateCaret(Handle(), nullptr, width, lineHeight_);
  caretMade_ = true;
  caretWidth_ = width;
  caretHeight_ = lineHeight_;
  SetCaretPos(p.X, p.Y);
  caretAt_ = p;
  ShowCaret(Handle());
}

// ---- Points. ----

TPoint TCustomSourceMemo::PointFromOffset(int32_t offset) const {
  const TTextStore& store = model_.Store();
  const int32_t count = store.NodeCount();
  if (count > 0 && offset >= store.TextLength() && store.NodeAtLine(count - 1)->EndsLine()) {
    // The empty position after a final line break is the start of a row of its own.
    const TMemoPoint last = model_.PointFromOffset(store.LineStart(count - 1));
    if (last.Y < 0) return {-1, -1};
    return {TextLeft() - model_.ScrollX(), last.Y + lineHeight_};
  }
  const TMemoPoint p = model_.PointFromOffset(offset);
  return {p.X, p.Y};
}

int32_t TCustomSourceMemo::OffsetFromPoint(TPoint p) {
  const TTextStore& store = model_.Store();
  const int32_t count = store.NodeCount();
  if (count > 0 && store.NodeAtLine(count - 1)->EndsLine()) {
    const TPoint end = PointFromOffset(store.TextLength());
    if (end.Y >= 0 && p.Y >= end.Y) return store.TextLength();
  }
  return model_.OffsetFromPoint(p.X, p.Y);
}

// ---- Collapsed regions. ----

void TCustomSourceMemo::ExpandAllRegions() {
  TEdObjectCollection* regions = model_.Store().Regions();
  if (!regions || regions->Items.Count() == 0) return;
  model_.ForgetRegionUnderMouse();
  while (regions->Items.Count() > 0) ::ExpandRegion(Document(), regions->Items[0]);
  // A row cut around a fold from a line too long for one row may be too long once it is open.
  if (model_.GetWordWrap() || model_.Layout().AnySegments()) model_.RewrapAll();
  UpdateScrollBars();
  Invalidate();
}

TEdObjectItem* TCustomSourceMemo::RegionAt(int32_t position) const {
  const TEdObjectCollection* regions = model_.Store().Regions();
  return regions ? regions->Items.FindAt(position) : nullptr;
}

TEdObjectItem* TCustomSourceMemo::RegionAtPoint(TPoint p) const {
  if (p.X < GutterWidth() || p.X >= TextAreaWidth() || p.Y < 0 || p.Y >= TextAreaHeight()) return nullptr;
  TEdObjectItem* region = nullptr;
  model_.HitTest(p.X, p.Y, &region);
  if (!region) return nullptr;
  // Below the last row the search stays on that row: the marker's row must be the point's.
  const TPoint at = PointFromOffset(region->Start());
  return at.Y >= 0 && p.Y >= at.Y && p.Y < at.Y + lineHeight_ ? region : nullptr;
}

bool TCustomSourceMemo::LineAllHidden(const TLineNode* node) { return ::LineAllHidden(node); }

int TCustomSourceMemo::RowTop(int32_t line) const {
  const TTextStore& store = model_.Store();
  if (line < model_.TopLine()) return -1;
  int y = 0;
  const int height = ClientHeight();  // asked of the system once, not for every row
  for (int32_t l = model_.TopLine(); l < line; ++l) {
    const TLineNode* n = store.NodeAtLine(l);
    if (!n) break;
    if (!(n->Flags & lnfInRegion)) y += lineHeight_;
    if (y >= height) return height;
  }
  return y;
}

// ---- Scrolling. ----

void TCustomSourceMemo::ScrollTo(int32_t left, int32_t top, bool autoScroll, bool redraw) {
  for (;;) {
    model_.ScrollTo(left, top);
    if (redraw) {
      Change();
      UpdateScrollBars(typing_ ? TBarUpdate::buTyped : TBarUpdate::buNow);
      Invalidate();
    }
    if (!autoScroll || !HandleAllocated() || !Focused() || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return;
    // While the button is held outside the text, the view follows the mouse a step at a time.
    POINT mp;
    GetCursorPos(&mp);
    ::ScreenToClient(Handle(), &mp);
    const int32_t topLine = model_.TopLine(), column = model_.FirstColumn();
    left = column;
    top = topLine;
    int32_t caret = -1;
    if (mp.y < 0 && topLine > 0) {
      top = model_.PrevVisibleLine(topLine);
      caret = OffsetFromPoint({0, 0});
    } else if (mp.y > ClientHeight() && topLine < model_.LineCount() - 1) {
      top = model_.NextVisibleLine(topLine);
      caret = OffsetFromPoint({0, ClientHeight() - 1});
    } else if (mp.x < TextLeft() && column > 0) {
      left = column - 1;
      caret = OffsetFromPoint({TextLeft(), static_cast<int>(mp.y)});
    } else if (mp.x > ClientWidth() && column < model_.LongestLineLength() - 1) {
      left = column + 1;
      caret = OffsetFromPoint({ClientWidth() - 1, static_cast<int>(mp.y)});
    }
    if (caret < 0) return;
    model_.SetSelection(model_.Anchor(), caret);
    redraw = true;
  }
}

void TCustomSourceMemo::UpdateScrollBars(TBarUpdate how) {
  if (!HandleAllocated() || !redraw_ || updateLock_ || loading_ || !Visible() || destroying_) return;
  const bool horz = scrollBars_ == TMemoScrollBars::msbHorizontal || scrollBars_ == TMemoScrollBars::msbBoth;
  const bool vert = scrollBars_ == TMemoScrollBars::msbVertical || scrollBars_ == TMemoScrollBars::msbBoth;
  const TMemoScrollInfo info = model_.ScrollBars(horz, vert);
  if (info.BackToTop) {
    Perform(SM_TOPLINE, smfSet, 0);
    return;
  }
  vScale_ = info.Scale;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  const bool waited = ScrollRangeWaiting();
  auto set = [&](int bar, const TMemoScrollBar& b) {
    si.nMin = b.Min;
    si.nMax = b.Max;
    si.nPage = static_cast<UINT>(std::max(0, b.Page));
    si.nPos = b.Pos;
    barWaits_[bar == SB_VERT ? 1 : 0] = SetBarInfo(bar, si, how);
  };
  if (horz) set(SB_HORZ, info.Horz);
  if (vert) set(SB_VERT, info.Vert);
  // Every key that leaves a range waiting starts the pause again.
  if (ScrollRangeWaiting())
    SetTimer(Handle(), kScrollRangeTimer, kScrollRangePauseMs, nullptr);
  else if (waited)
    KillTimer(Handle(), kScrollRangeTimer);
}

void TCustomSourceMemo::EnsureCaretVisible() {
  if (!Visible() || TextLeft() >= std::max(1, ClientWidth())) return;
  model_.EnsureCaretVisible();
}

bool TCustomSourceMemo::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) {
  if (TWinControl::DoMouseWheel(shift, delta, mousePos)) return true;
  if (!HandleAllocated() || !(GetWindowLongA(Handle(), GWL_STYLE) & WS_VSCROLL)) return false;
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A turn of several notches in one message scrolls that many times.
  const LPARAM notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
  Perform(EM_LINESCROLL, 0, static_cast<LPARAM>(lines) * notches * (delta < 0 ? 1 : -1));
  return true;
}

// ---- What the model tells. ----

void TCustomSourceMemo::MemoInvalidateLines(TMemoModel&, int32_t first, int32_t last) {
  if (!HandleAllocated() || destroying_) return;
  const int top = std::max(0, RowTop(first));
  if (top >= ClientHeight()) return;
  int bottom = ClientHeight();
  if (last >= 0 && last >= first) {
    const int lastTop = RowTop(last);
    if (lastTop < 0) return;
    bottom = std::min(ClientHeight(), lastTop + lineHeight_);
  }
  // A line that became the last one may leave the row below it to be cleared.
  if (last >= model_.LineCount() - 1) bottom = ClientHeight();
  RECT r{0, top, ClientWidth(), bottom};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomSourceMemo::InvalidateRow(int32_t line) {
  if (!HandleAllocated() || destroying_ || line < 0 || line >= model_.Store().NodeCount()) return;
  const int top = RowTop(line);
  if (top < 0 || top >= ClientHeight()) return;
  RECT r{0, top, ClientWidth(), top + lineHeight_};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomSourceMemo::MemoCaretMoved(TMemoModel&) {
  changeFlags_ |= mcfCaretMoved;
  // Anything but the block itself moving the selection ends the block.
  if (columnMode_ && !columnChanging_) {
    columnMode_ = columnDragging_ = false;
    changeFlags_ |= mcfRepaintAll;
    if (HandleAllocated()) Invalidate();
  }
}

void TCustomSourceMemo::MemoScrolled(TMemoModel&) {
  changeFlags_ |= mcfScrolled;
  if (HandleAllocated()) {
    if (!ScrollPixels()) Invalidate();
    UpdateScrollBars(typing_ ? TBarUpdate::buTyped : TBarUpdate::buNow);
  }
  shownTop_ = model_.TopLine();
  shownColumn_ = model_.FirstColumn();
}

bool TCustomSourceMemo::ScrollPixels() {
  if (!redraw_ || updateLock_ || loading_ || destroying_ || !Parent() || !IsWindowVisible(Handle())) return false;
  const int32_t rows = model_.TopLine() - shownTop_;
  const int32_t columns = model_.FirstColumn() - shownColumn_;
  if (rows == 0 && columns == 0) return true;
  // One direction at a time, in whole cells of a fixed font, with every line of the store a row.
  if ((rows != 0 && columns != 0) || (columns != 0 && !measure_.FixedPitch())) return false;
  if (rows != 0 && model_.Store().HiddenLines() > 0) return false;
  const int width = TextAreaWidth(), height = TextAreaHeight();
  const int cell = measure_.AverageWidth();
  const int64_t dx = -static_cast<int64_t>(columns) * cell, dy = -static_cast<int64_t>(rows) * lineHeight_;
  // Sideways the text area alone moves (the gutter stays); up and down the gutter goes with its rows.
  RECT area{rows != 0 ? 0 : TextLeft(), 0, width, height};
  if (area.right - area.left <= 0 || area.bottom <= 0) return true;
  if (std::abs(dx) >= area.right - area.left || std::abs(dy) >= area.bottom) return false;
  HWND wnd = Handle();
  // What waits to be painted waits where it has gone as well as where it was.
  TGdiObject<HRGN> pending(CreateRectRgn(0, 0, 0, 0));
  const int pendingKind = GetUpdateRgn(wnd, pending.Get(), FALSE);
  // The system hides the caret while it moves the pixels and may move it with them: the next paint
  // puts it in place again.
  ScrollWindowEx(wnd, static_cast<int>(dx), static_cast<int>(dy), &area, &area, nullptr, nullptr, SW_INVALIDATE);
  caretAt_ = {-1, -1};
  if (pendingKind != NULLREGION && pendingKind != ERROR) {
    // The rows a change made invalid were reckoned for the new view already; the system may have
    // moved them with the pixels.
    InvalidateRgn(wnd, pending.Get(), FALSE);
    OffsetRgn(pending.Get(), static_cast<int>(dx), static_cast<int>(dy));
    InvalidateRgn(wnd, pending.Get(), FALSE);
  }
  // The column beside the uncovered strip: a glyph may reach into its neighbour's cell.
  if (dx != 0) {
    RECT edge = dx < 0 ? RECT{static_cast<LONG>(area.right + dx - cell), 0, static_cast<LONG>(area.right + dx), area.bottom}
                       : RECT{static_cast<LONG>(area.left + dx), 0, static_cast<LONG>(area.left + dx + cell), area.bottom};
    InvalidateRect(wnd, &edge, FALSE);
  }
  // The strips outside the text area (flat bars) and the caret-line frame reaching into them are
  // drawn again whole.
  const int cw = ClientWidth(), ch = ClientHeight();
  if (width < cw) {
    RECT r{width, 0, cw, ch};
    InvalidateRect(wnd, &r, FALSE);
  }
  if (height < ch) {
    RECT r{0, height, cw, ch};
    InvalidateRect(wnd, &r, FALSE);
  }
  if (CaretLineFrame && rows != 0) {
    // The frame belongs to the caret's row on screen, wherever the rows went.
    InvalidateRow(std::max(0, model_.Store().LineOf(model_.Caret())));
  }
  return true;
}

void TCustomSourceMemo::MemoScrollRangeChanged(TMemoModel&) {
  UpdateScrollBars(typing_ ? TBarUpdate::buTyped : TBarUpdate::buRangeMayWait);
}

void TCustomSourceMemo::MemoTextChanged(TMemoModel&, int32_t position, int32_t count) {
  changeFlags_ |= mcfTextChanged;
  if (columnMode_ && !columnChanging_) {
    columnMode_ = columnDragging_ = false;
    if (HandleAllocated()) Invalidate();
  }
  if (OnTextChange) OnTextChange(this, position, count);
}

// ---- Change notification and the update step. ----

void TCustomSourceMemo::Change() {
  TellDroppedSteps();
  if (!redraw_ || updateLock_ || loading_ || destroying_) return;
  changeFlags_ |= model_.TakeChangeFlags();
  if (changeFlags_ && OnChange) OnChange(this);
  changeFlags_ = 0;
}

void TCustomSourceMemo::TellDroppedSteps() {
  // Once the change that dropped them is done: a message box shown in the middle of it would let the
  // window paint a text half changed.
  TUndoStack* log = model_.Store().UndoStack();
  if (log && !destroying_ && HandleAllocated() && log->TakeDropNotice())
    PostMessageA(Handle(), SM_UNDODROPPED, 0, 0);
}

void TCustomSourceMemo::UpdateStep() {
  if (updateLock_ || destroying_) return;
  const int32_t line = std::max(0, model_.Store().LineOf(model_.Caret()));
  if (line != lastCaretLine_ && CaretLineFrame) {
    // The frame leaves the old caret row and goes round the new one: those two rows only.
    InvalidateRow(lastCaretLine_);
    InvalidateRow(line);
  }
  lastCaretLine_ = line;
  // A line count of more digits (or numbers switched on or off) widens or narrows the gutter.
  int digits = 0;
  if (LineNumbers)
    for (int32_t n = model_.FileLineCount(); n > 0; n /= 10) ++digits;
  if (digits != numberDigits_) {
    const int before = GutterWidth();
    MeasureLineNumbers();
    if (GutterWidth() != before) GutterLayoutChanged();
  }
  Change();
  // Every paint puts the caret in its place at its end: with rows waiting to be painted, the paint
  // about to come puts it where the change left it.
  if (!PaintPending()) BuildCaret();
}

bool TCustomSourceMemo::PaintPending() {
  if (!HandleAllocated() || !redraw_ || updateLock_ || !Parent() || destroying_) return false;
  RECT r{};
  return GetUpdateRect(Handle(), &r, FALSE) != FALSE;
}

void TCustomSourceMemo::PaintNow() {
  if (!HandleAllocated() || !redraw_ || updateLock_) return;
  ::UpdateWindow(Handle());
}

void TCustomSourceMemo::AfterChange(bool paintNow) {
  EnsureCaretVisible();
  // Setting a bar draws it at once: after a typed character the paint that follows sets them.
  if (paintNow) UpdateScrollBars(TBarUpdate::buRangeMayWait);
  UpdateStep();
  if (paintNow) PaintNow();
}

void TCustomSourceMemo::SettingsChanged(bool recalc) {
  if (recalc) RecalcFontMetrics();
  Perform(SM_SETTINGSCHANGED);
}

// ---- Window messages of the view. ----

void TCustomSourceMemo::WMSize(TMessage& m) {
  TCustomControl::WMSize(m);
  if (!HandleAllocated() || loading_ || destroying_) return;
  UpdateMetrics();
  changeFlags_ |= mcfRepaintAll;
  UpdateScrollBars();
  Invalidate();
  m.Result = 0;
}

void TCustomSourceMemo::WMTimer(TMessage& m) {
  if (m.WParam == kBarFollowTimer) {
    // The moment after a typed key that scrolled: its bars, and any range waiting with them.
    KillTimer(Handle(), kBarFollowTimer);
    barsFollowing_ = false;
    UpdateScrollBars();
    m.Result = 0;
    return;
  }
  if (m.WParam != kScrollRangeTimer) {
    TCustomControl::WndProc(m);
    return;
  }
  // The typing rests: the ranges that waited are set.
  KillTimer(Handle(), kScrollRangeTimer);
  UpdateScrollBars();
  m.Result = 0;
}

void TCustomSourceMemo::WMNCLButtonDown(TMessage& m) {
  // A click on a bar may start dragging its thumb: the bar has its true range first.
  if (ScrollRangeWaiting()) UpdateScrollBars();
  TCustomControl::WndProc(m);
}

void TCustomSourceMemo::WMEraseBkgnd(TMessage& m) {
  if (!HandleAllocated()) {
    TCustomControl::WMEraseBkgnd(m);
    return;
  }
  // Every row paints its own background.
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
