// The memo's painting: rows of styled runs cut by the selection, the gutter strip, margins, the
// special-character marks and the current-line frame, drawn into an off-screen bitmap and copied to
// the window for the rows of the update region only.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/Regions.h"
#include "editor/Bookmarks.h"
#include "editor/SourceMemo.h"
#include "editor/SourceMemoPaint.h"

using namespace memopaint;

namespace {

// The UTF-16 units of a run of code points, one cell each (a surrogate pair's first unit takes it).
void MakeUnits(const char32_t* wide, int32_t columns, int cell, std::wstring& units, std::vector<INT>& advances) {
  units.clear();
  advances.clear();
  for (int32_t i = 0; i < columns; ++i) {
    char32_t c = wide[i];
    if (c < 32) c = U'.';
    if (c >= 0x10000) {
      units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      advances.push_back(cell);
      advances.push_back(0);
    } else {
      units += static_cast<wchar_t>(c);
      advances.push_back(cell);
    }
  }
}

}  // namespace

void memopaint::DrawReturnArrow(HDC dc, int width, int height) {
  if (width < 3 || height < 3) return;
  const int margin = std::max(1, width / 6);
  const int left = margin, right = std::max(left + 2, width - margin - 1);
  const int top = std::max(0, height / 4), bar = std::max(top + 2, height * 5 / 8);
  const int head = std::clamp(std::min(right - left, bar) / 2, 1, 4);
  POINT stem[] = {{right, top}, {right, bar}, {left, bar}};
  Polyline(dc, stem, 3);
  POINT upper[] = {{left + head, bar - head}, {left, bar}, {left + head + 1, bar + head + 1}};
  Polyline(dc, upper, 3);
}

void TCustomSourceMemo::Paint() {
  if (!HandleAllocated() || !redraw_ || updateLock_ || !Parent() || destroying_) return;
  HDC target = Canvas().Handle();
  RECT clip{};
  if (GetClipBox(target, &clip) == NULLREGION) clip = {0, 0, ClientWidth(), ClientHeight()};
  // The caret stays: the paint hides it while it draws, and its end puts it in its place.
  const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
  // Double buffered: the rows are drawn off screen and copied at once, so nothing flickers. The
  // paint's own device is the window's: the bitmap and its device are made compatible with it.
  HDC screen = target;
  const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  if (!paintBitmap_ || !paintDC_ || paintBitmapWidth_ != w || paintBitmapHeight_ != h || paintBitmapDepth_ != depth) {
    paintDC_.Reset();
    paintBitmap_.Reset(CreateCompatibleBitmap(screen, w, h));
    paintDC_.Reset(CreateCompatibleDC(screen));
    if (paintDC_) SelectObject(paintDC_.Get(), paintBitmap_.Get());
    paintBitmapWidth_ = w;
    paintBitmapHeight_ = h;
    paintBitmapDepth_ = depth;
  }
  PaintTo(paintDC_.Get(), {clip.left, clip.top, clip.right, clip.bottom});
  // A scroll moves what is on screen now: it was drawn for this top line and first column.
  shownTop_ = model_.TopLine();
  shownColumn_ = model_.FirstColumn();
  BitBlt(target, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, paintDC_.Get(), clip.left,
         clip.top, SRCCOPY);
  BuildCaret();
  UpdateScrollBars(TBarUpdate::buRangeMayWait);
}

void TCustomSourceMemo::PaintTo(HDC dc, const TRect& area) {
  TSavedDC saved(dc);
  TPaintState ps;
  ps.DC = dc;
  ps.RightLimit = TextAreaWidth();
  ps.Left = TextLeft();
  ps.FirstColumn = model_.FirstColumn();
  ps.CharWidth = measure_.AverageWidth();
  ps.LineHeight = lineHeight_;
  ps.Fixed = measure_.FixedPitch();
  const TSM_Style& style0 = settings_->GetStyle(0);
  ps.BaseFont = style0.FontHandle && (settings_->Options & smoSyntaxColouring) ? reinterpret_cast<HFONT>(style0.FontHandle)
                                                                                 : textFont_.Get();
  // Every style has a font of its own, made from the one face and size: styles of one weight and
  // slant draw alike, and the paint keeps to one font of each, so that a row of many styles does not
  // select a font for each of its runs.
  std::array<HFONT, 256> styleFonts{};
  std::vector<std::pair<uint8_t, HFONT>> faces;
  if (style0.FontHandle) faces.emplace_back(style0.FontStyle, reinterpret_cast<HFONT>(style0.FontHandle));
  ps.StyleFont = [&](uint8_t style) {
    HFONT& font = styleFonts[style];
    if (font) return font;
    const TSM_Style& s = settings_->GetStyle(style);
    if (!s.FontHandle) return HFONT{};
    const auto same = std::find_if(faces.begin(), faces.end(), [&](const auto& face) { return face.first == s.FontStyle; });
    if (same != faces.end()) return font = same->second;
    faces.emplace_back(s.FontStyle, reinterpret_cast<HFONT>(s.FontHandle));
    return font = faces.back().second;
  };
  ps.UseFont(ps.BaseFont);
  SetBkMode(dc, OPAQUE);
  TGdiObject<HPEN> marginPen(CreatePen(PS_SOLID, 1, 0xC0C0C0));
  TGdiObject<HPEN> wrapPen;
  if ((settings_->Options & smoWordWrap) && (settings_->Options & smoWrapColumnLine) && settings_->WrapColumn > 0)
    wrapPen.Reset(CreatePen(PS_DOT, 1, 0xC0C0C0));

  TTextStore& store = model_.Store();
  const int32_t count = store.NodeCount();
  // Token caches for the rows about to be drawn.
  if (count > 0) model_.PrepareLines(std::min(model_.TopLine(), count - 1), std::min(count - 1, model_.TopLine() + model_.VisibleLines() + 2));
  int y = 0;
  int32_t line = model_.TopLine();
  const int clientHeight = ClientHeight();  // asked of the system once, not for every row
  while (y < clientHeight) {
    TLineNode* node = line < count ? store.NodeAtLine(line) : nullptr;
    if (node && (node->Flags & lnfInRegion)) {
      ++line;
      continue;
    }
    if (y + lineHeight_ > area.Top && y < area.Bottom) {
      PaintGutter(ps, node, line, y);
      if (node) {
        PaintRow(ps, node, store.LineStart(line), y);
        node->Flags &= ~static_cast<uint32_t>(lnfRepaint);
      } else {
        // Below the text: the background of style 0 right of the gutter.
        const int left = GutterWidth();
        ps.SetColors(Resolve(style0.Foreground), style0.UseDefaultBackground ? GetSysColor(COLOR_WINDOW)
                                                                             : Resolve(style0.Background));
        ApplyStateColors(ps, false);
        RECT r{left, y, ClientWidth(), y + lineHeight_};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
      }
      // The right margin and the wrap column over the row.
      auto vertical = [&](int32_t column, HPEN pen) {
        const int32_t first = model_.FirstColumn();
        if (column <= first || column - first > model_.VisibleColumns() + 1) return;
        const int x = TextLeft() + (column - first) * measure_.AverageWidth();
        TSelectedObject sel(dc, pen);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x, y + lineHeight_);
        SetBkMode(dc, oldMode);
      };
      if (settings_->Options & smoRightMargin) vertical(settings_->RightMargin, marginPen.Get());
      if (wrapPen) vertical(settings_->WrapColumn, wrapPen.Get());
    }
    y += lineHeight_;
    ++line;
  }
  PaintGutterLabels(ps);
  // Flat scroll bars leave a strip at the right or the bottom outside the text area (where the
  // system draws its bars in the window's frame after all): the ground of the text, not garbage.
  if (TextAreaWidth() < ClientWidth() || TextAreaHeight() < ClientHeight()) {
    const COLORREF back = style0.UseDefaultBackground ? GetSysColor(COLOR_WINDOW) : Resolve(style0.Background);
    TGdiObject<HBRUSH> brush(CreateSolidBrush(back));
    const RECT right{TextAreaWidth(), 0, ClientWidth(), ClientHeight()};
    const RECT bottom{0, TextAreaHeight(), ClientWidth(), ClientHeight()};
    if (right.left < right.right) FillRect(dc, &right, brush.Get());
    if (bottom.top < bottom.bottom) FillRect(dc, &bottom, brush.Get());
  }
  if (CaretLineFrame) {
    const TPoint p = PointFromOffset(model_.Caret());
    if (p.Y >= 0 && p.Y < ClientHeight()) {
      const COLORREF back = style0.UseDefaultBackground ? GetSysColor(COLOR_WINDOW) : Resolve(style0.Background);
      TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, back ^ 0xFFFFFF));
      TSelectedObject sel(dc, pen.Get());
      MoveToEx(dc, TextLeft(), p.Y, nullptr);
      LineTo(dc, ClientWidth(), p.Y);
      MoveToEx(dc, TextLeft(), p.Y + lineHeight_ - 1, nullptr);
      LineTo(dc, ClientWidth(), p.Y + lineHeight_ - 1);
    }
  }
}

void TCustomSourceMemo::PaintGutter(TPaintState& ps, TLineNode* node, int32_t line, int y) {
  const int gw = GutterWidth();
  if (gw <= 0) return;
  HDC dc = ps.DC;
  const COLORREF face = settings_->PaintFlags[3] ? GetSysColor(0) : Resolve(settings_->FaceColor);
  RECT r{0, y, gw, y + lineHeight_};
  {
    TGdiObject<HBRUSH> brush(CreateSolidBrush(face));
    FillRect(dc, &r, brush.Get());
  }
  if (gw >= 10) {
    TSelectedObject pen(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, gw - 2, y, nullptr);
    LineTo(dc, gw - 2, y + lineHeight_);
  }
  TTextStore& store = model_.Store();
  // The file's line numbers: a row that goes on with the line above (a further segment of a long
  // line, a wrapped row) has none of its own. An empty text still has its first line, on which the
  // caret stands, though no row of text holds it.
  const int32_t fileLine =
      !LineNumbers ? 0 : node ? model_.FileLineOfRow(line) : (line == 0 && store.NodeCount() == 0 ? 1 : 0);
  if (!node) {
    if (fileLine > 0) ps.GutterLabels.push_back({nullptr, fileLine, y});
    return;
  }
  // The glyphs of the line's marks, left to right, one pixel apart.
  std::vector<int> glyphs;
  for (int b = 0; b < 10; ++b)
    if (node->Bookmarks() & (1u << b)) glyphs.push_back(b);
  const int32_t start = store.LineStart(line);
  TLineInfo info;
  if ((store.CodeBreaks() && store.CodeBreaks()->GetLineInfo(start, info)) ||
      (store.Breakpoints() && store.Breakpoints()->GetLineInfo(start, info)))
    glyphs.push_back(info.Glyph);
  int x = 1;
  for (int g : glyphs) {
    if (g < 0 || g >= gutterImages_->Count()) continue;
    const int gy = y + std::max(0, (lineHeight_ - gutterImages_->Height()) / 2);
    ImageList_Draw(gutterImages_->Handle(), g, dc, x, gy, ILD_TRANSPARENT);
    x += gutterImages_->Width() + 1;
  }
  ps.GutterLabels.push_back({node, fileLine, y});
}

void TCustomSourceMemo::PaintGutterLabels(TPaintState& ps) {
  // The rows' text never reaches into the gutter: its numbers and the glyphs of the event go on once
  // every row is down, all the numbers in their own font at once.
  const int gw = GutterWidth();
  for (const TPaintState::TGutterLabel& label : ps.GutterLabels) {
    if (label.FileLine > 0) PaintLineNumber(ps, label.FileLine, label.Y);
    if (label.Node && OnGutterLine) OnGutterLine(this, label.Node, TRect{0, label.Y, gw, label.Y + lineHeight_}, ps.DC);
  }
  ps.GutterLabels.clear();
}

void TCustomSourceMemo::PaintLineNumber(TPaintState& ps, int32_t fileLine, int y) {
  HDC dc = ps.DC;
  const std::string number = std::to_string(fileLine);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  HFONT gutterFont = gutterFont_.Get();
  const COLORREF oldColor =
      ::SetTextColor(dc, gutterFont ? Resolve(settings_->SecondFont().Color) : GetSysColor(COLOR_BTNTEXT));
  // Without a gutter font of its own the number takes the text's.
  ps.UseFont(gutterFont ? gutterFont : ps.BaseFont);
  RECT nr{0, y, GutterWidth() - kLineNumberInset - GutterReserve(), y + lineHeight_};
  DrawTextA(dc, number.c_str(), static_cast<int>(number.size()), &nr, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  ::SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  ps.TextColor = -1;
}

void TCustomSourceMemo::PaintRow(TPaintState& ps, TLineNode* node, int32_t nodeStart, int y) {
  HDC dc = ps.DC;
  ps.Node = node;
  ps.NodeStart = nodeStart;
  ps.Top = y;
  ps.EolX = -1;
  ps.EndsInRegion = false;
  ps.RowEnded = false;
  ps.Texts.clear();
  // The display copy of the row: tabs expanded to their stops, the selection in display columns.
  const TExpandedLine& row = model_.ExpandLine(node);
  ps.Line = &row;
  const int32_t L = std::min(row.Length(), kMaxPainted);
  ps.Length = L;
  const char* chars = row.Chars();

  // The margin strip between gutter and text.
  const int margin = std::max(0, settings_->LeftMargin);
  if (margin > 0 && !ps.Printing) {
    const TSM_Style& s0 = settings_->GetStyle(0);
    const COLORREF back = settings_->PaintFlags[0]
                              ? (s0.UseDefaultBackground ? GetSysColor(COLOR_WINDOW) : Resolve(s0.Background))
                              : Resolve(settings_->BackColor);
    RECT r{GutterWidth(), y, ps.Left, y + ps.LineHeight};
    ps.SetColors(static_cast<COLORREF>(ps.TextColor < 0 ? 0 : ps.TextColor), back);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }

  // The line break, or the blank at which a wrapped row was broken, is not drawn.
  const bool endsWithBreak = L > 0 && (chars[L - 1] == kLineEnd || chars[L - 1] == ' ');
  const int32_t E = endsWithBreak ? L : L + 1;
  int32_t F = ps.FirstColumn;
  ps.X = ps.Left;
  // On the screen the view is scrolled by pixels, the same for every row: drawing starts with the
  // cell the left edge cuts, a fold as wide as its marker (its characters take no room).
  std::optional<TSavedDC> clipped;
  if (!ps.Printing) {
    const int32_t scroll = model_.ScrollX();
    if (scroll > 0 && !node->Hidden() && ps.Fixed) {
      F = scroll / ps.CharWidth;
      ps.X = ps.Left - scroll % ps.CharWidth;
    } else if (scroll > 0) {
      TRowCells cells(model_.Layout(), node, nodeStart);
      F = L;
      bool found = false;
      while (cells.Next()) {
        const TRowCell& cell = cells.Cell();
        if (cell.X + cell.Width <= scroll) continue;
        F = row.TextToDisplay(cell.From);
        ps.X = ps.Left + cell.X - scroll;
        found = true;
        break;
      }
      // Every cell left of the view: the line's end (not folded away) may still stand in its first cell.
      const int endX = ps.Left + cells.Cell().X - scroll;
      if (!found && endsWithBreak && !(row.Hidden() && row.Hidden()[E - 1]) && endX > ps.Left - ps.CharWidth) {
        F = E - 1;
        ps.X = endX;
      }
    }
    if (ps.X < ps.Left) {
      // A cell cut by the left edge: nothing of it goes into the gutter.
      clipped.emplace(dc);
      IntersectClipRect(dc, ps.Left, y, ps.RightLimit, y + ps.LineHeight);
    }
  } else if (const uint8_t* hidden = row.Hidden(); hidden && F > 0 && F < L && hidden[F] && hidden[F - 1]) {
    // A printed row that goes on inside a collapsed region: drawing starts after it.
    if (const TEdObjectCollection* regions = model_.Store().Regions()) {
      if (const TEdObjectItem* region = regions->Items.FindAt(nodeStart + row.DisplayToText(F))) {
        const int32_t end = region->End() - nodeStart;
        F = end >= node->Length ? L : row.TextToDisplay(end);
      }
    }
  }
  const int startX = ps.X;
  int32_t s = row.SelStart(), e = row.SelEnd();
  bool shown = !model_.SelectionEmpty() && (Focused() || !HideSelection || SearchDialogOpen()) && !ps.Printing;
  bool inRow = shown && s >= 0 && e >= 0 && s < E && !(s == e && e < L);
  // A column block: its columns on each of its lines, never the line's end; what lies beyond the
  // text is filled after the row.
  bool blockBeyond = false;
  if (columnMode_) {
    const int32_t line = model_.Store().LineOf(nodeStart);
    shown = !block_.Empty() && line >= block_.FirstLine() && line <= block_.LastLine() &&
            (Focused() || !HideSelection) && !ps.Printing;
    s = block_.LeftColumn();
    e = std::min(block_.RightColumn(), E - 1);
    inRow = shown && s < e;
    blockBeyond = shown && block_.RightColumn() > std::max(s, E - 1);
  }
  if (!inRow) {
    if (F < E - 1) DrawSpan(ps, F, E - 1 - F, false);
    if (ps.X < ps.RightLimit) DrawRun(ps, 0, 0, 0, false);
  } else {
    s = std::max(s, 0);
    e = std::min(e, E);
    int32_t P = F;
    if (F < E - 1 && F < s) {
      DrawSpan(ps, F, s - F, false);
      P = s;
    }
    if (F >= E - 1) {
      if (e > P || e == E) DrawRun(ps, 0, 0, 0, true);
    } else {
      bool done = false;
      if (P < e && e < E) {
        DrawSpan(ps, P, e - P, true);
        P = e;
      } else if (e == E && E > P) {
        DrawSpan(ps, P, E - 1 - P, true);
        if (ps.X < ps.RightLimit) DrawRun(ps, 0, 0, 0, true);
        done = true;
      }
      if (!done) {
        if (ps.X < ps.RightLimit && P < E - 1) DrawSpan(ps, P, E - 1 - P, false);
        if (ps.X < ps.RightLimit) DrawRun(ps, 0, 0, 0, false);
      }
    }
  }
  if (blockBeyond) {
    // The block past the row's text: one cell per column, as the font is fixed pitch.
    const int32_t from = std::max(block_.LeftColumn(), E - 1) - ps.FirstColumn;
    const int32_t to = block_.RightColumn() - ps.FirstColumn;
    RECT r{std::max(ps.Left, ps.Left + from * ps.CharWidth), y,
           std::min(ps.RightLimit, ps.Left + to * ps.CharWidth), y + ps.LineHeight};
    if (r.left < r.right) {
      SetRunColors(ps, 0, true);
      ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
  }
  // End-of-line and wrap marks.
  if ((settings_->Options & smoSpecialChars) && !ps.EndsInRegion) {
    // With no text drawn the mark goes where the row's drawing starts: at its column 0, or at the
    // line's end when the view is scrolled so far that the end is all of the row left in view.
    int x = ps.EolX >= 0 ? ps.EolX : (F == 0 || F == E - 1 ? startX : -1);
    if (x >= 0 && x < ps.RightLimit) {
      if (node->EndsLine()) {
        RECT r{x, y, x + ps.CharWidth, y + ps.LineHeight};
        // The pilcrow by its code point: in a UTF-8 code page its ANSI byte alone is no character.
        const wchar_t mark = L'\u00B6';
        ps.UseFont(ps.BaseFont);
        ExtTextOutW(dc, x, y, 0, &r, &mark, 1, nullptr);
      } else if ((settings_->Options & smoWordWrap) && node->Next() && node->Next()->Wrapped()) {
        // The wrap mark: the return arrow of the Symbol font, inverting what lies under it.
        if (HBITMAP mark = WrapMark()) {
          TMemoryDC source(CreateCompatibleDC(dc));
          TSelectedObject sel(source.Get(), mark);
          BitBlt(dc, x, y, wrapMarkWidth_, ps.LineHeight, source.Get(), 0, 0, SRCINVERT);
        }
      }
    }
  }
  // The characters over all of it: ink past a glyph's advance stays, also over the marks' cells.
  DrawRowText(ps);
  DrawRanges(ps);
  if (clipped) {
    // The device's colours and font come back as they were saved: set again by the next run.
    clipped.reset();
    ps.TextColor = ps.BackColor = -1;
    ps.Font = nullptr;
  }
  // A printed page's own texts (its line numbers) are in the text's font.
  if (ps.Printing) ps.UseFont(ps.BaseFont);
}

void TCustomSourceMemo::DrawHidden(TPaintState& ps, int32_t& d, int32_t& done, int32_t count) {
  const TExpandedLine& row = *ps.Line;
  const int32_t offset = ps.NodeStart + row.DisplayToText(d);
  const TEdObjectCollection* regions = model_.Store().Regions();
  TEdObjectItem* region = regions ? regions->Items.FindAt(offset) : nullptr;
  if (!region) {
    // Hidden text whose region cannot be found: the rest of the row is left blank.
    DrawRun(ps, 0, 0, 0, false);
    ps.RowEnded = true;
    return;
  }
  // On the screen a fold takes the width the layout gives it, which clicks and the caret measure too.
  const bool marker = region->Start() >= ps.NodeStart;
  const int width = ps.Printing ? ps.CharWidth : model_.Layout().FoldWidth(*region, marker);
  if (marker && OnPaintCollapsedMarker && offset == region->Start()) {
    TPoint p{ps.X, ps.Top};
    OnPaintCollapsedMarker(this, region, ps.DC, p);
    if (!ps.Printing) {
      region->MarkerX = ps.X;
      region->MarkerWidth = width;
    }
    ps.X = ps.Printing ? p.X : ps.X + width;
    // The event may have changed the device's colours.
    ps.TextColor = ps.BackColor = -1;
  } else {
    ps.X += width;
  }
  const int32_t end = region->End() - ps.NodeStart;
  int32_t next = end >= ps.Node->Length - 1 ? ps.Length : row.TextToDisplay(end);
  if (end >= ps.Node->Length - 1) {
    // The region reaches the row's line break: the row ends inside it, with no end-of-line mark.
    ps.EndsInRegion = true;
    next = std::max(next, d + (count - done));
  }
  next = std::max(next, d + 1);
  done += next - d;
  d = next;
}

void TCustomSourceMemo::DrawRanges(TPaintState& ps) {
  if (ps.Printing) return;
  const TRangeObjectList* ranges = model_.Store().RangeObjects();
  if (!ranges || !ranges->Head()) return;
  const int32_t rowStart = ps.NodeStart, rowEnd = ps.NodeStart + ps.Node->Length;
  HDC dc = ps.DC;
  for (TRangeObject* r = ranges->FindOverlapping(rowStart, rowEnd); r; r = ranges->FindOverlapping(rowStart, rowEnd, r)) {
    if (r->Start >= rowEnd) break;
    const int32_t from = std::max(r->Start, rowStart), to = std::min(r->End, rowEnd);
    const TPoint a = PointFromOffset(from), b = PointFromOffset(to);
    if (a.Y != ps.Top) continue;
    TRect rect{a.X, ps.Top, b.Y == ps.Top ? b.X : ps.X, ps.Top + ps.LineHeight};
    if (OnPaintRange) {
      OnPaintRange(this, dc, r, rect);
      ps.TextColor = ps.BackColor = -1;
      continue;
    }
    // A wavy red line under the range: 3 pixels a step, 2 high.
    rect.Right = std::min(rect.Right, ClientWidth());
    if (rect.Left < 0 || rect.Left > ClientWidth()) continue;
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, 0x0000FF));
    TSelectedObject sel(dc, pen.Get());
    const int bottom = rect.Bottom - 1;
    MoveToEx(dc, rect.Left, bottom, nullptr);
    for (int x = rect.Left + 3; x < rect.Right; x += 6) {
      LineTo(dc, x, bottom - 2);
      LineTo(dc, std::min(x + 3, static_cast<int>(rect.Right)), bottom);
    }
  }
}

void TCustomSourceMemo::DrawSpan(TPaintState& ps, int32_t first, int32_t count, bool selected) {
  const uint8_t* hidden = ps.Line->Hidden();
  const uint8_t* tokens = ps.Line->Tokens();
  const int32_t size = ps.Length;
  if (count <= 0 && (first >= size || !hidden || !hidden[first])) {
    DrawRun(ps, 0, 0, 0, selected);
    return;
  }
  if (!tokens && !hidden) {
    DrawRun(ps, first, std::min(count, size - first), 0, selected);
    return;
  }
  int32_t done = 0, d = first;
  while (done < count && ps.X < ps.RightLimit && d < size) {
    if (hidden && hidden[d]) {
      DrawHidden(ps, d, done, count);
      if (ps.RowEnded) return;
      continue;
    }
    const uint8_t t = tokens ? tokens[d] : 0;
    int32_t end = d + 1;
    while (end < size && done + (end - d) < count && (tokens ? tokens[end] : 0) == t && !(hidden && hidden[end])) ++end;
    DrawRun(ps, d, end - d, settings_->TokenStyle(t), selected);
    done += end - d;
    d = end;
  }
}

void TCustomSourceMemo::SetRunColors(TPaintState& ps, uint8_t style, bool selected) {
  const TSM_Style& s0 = settings_->GetStyle(0);
  const TSM_Style& st = settings_->GetStyle(style);
  auto fore = [&](const TSM_Style& s) {
    if (!s.UseDefaultForeground) return Resolve(s.Foreground);
    return s0.UseDefaultForeground ? GetSysColor(COLOR_WINDOWTEXT) : Resolve(s0.Foreground);
  };
  auto back = [&](const TSM_Style& s) {
    if (!s.UseDefaultBackground) return Resolve(s.Background);
    return s0.UseDefaultBackground ? GetSysColor(COLOR_WINDOW) : Resolve(s0.Background);
  };
  COLORREF text = 0, background = 0xFFFFFF;
  if (ps.Printing && PrintBlackOnWhite) {
    ps.SetColors(text, background);
    return;
  }
  TLineInfo info;
  TTextStore& store = model_.Store();
  const bool marked = !ps.Printing && ((store.CodeBreaks() && store.CodeBreaks()->GetLineInfo(ps.NodeStart, info)) ||
                                       (store.Breakpoints() && store.Breakpoints()->GetLineInfo(ps.NodeStart, info)));
  if (marked) {
    text = Resolve(info.TextColor);
    background = Resolve(info.BackColor);
    if (selected) std::swap(text, background);
  } else if (selected) {
    text = settings_->PaintFlags[1] ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Resolve(settings_->SelTextColor);
    background = settings_->PaintFlags[2] ? GetSysColor(COLOR_HIGHLIGHT) : Resolve(settings_->SelBackColor);
  } else if (!(settings_->Options & smoSyntaxColouring)) {
    text = Resolve(s0.Foreground);
    background = Resolve(s0.Background);
  } else if (ps.Node->LineColor() == -1 || ps.Printing) {
    text = fore(st);
    background = back(st);
  } else {
    // A line colour alone keeps the syntax colours of the text; a text colour given with it wins.
    background = Resolve(ps.Node->LineColor());
    text = ps.Node->LineValue() == -1 ? fore(st) : Resolve(ps.Node->LineValue());
  }
  ps.SetColors(text, background);
  ApplyStateColors(ps, selected);
}

void TCustomSourceMemo::ApplyStateColors(TPaintState& ps, bool selected) {
  // A disabled or read-only memo's own colours go to the device only: the remembered ones are
  // forgotten so the next run sets its colours again.
  auto apply = [&](const TStateColors& colors) {
    if (colors.BackOn) {
      SetBkColor(ps.DC, Resolve(colors.BackColor));
      ps.BackColor = -1;
    }
    if (colors.TextOn) {
      ::SetTextColor(ps.DC, Resolve(colors.TextColor));
      ps.TextColor = -1;
    }
  };
  if (!Enabled() && DisabledColors.On) apply(DisabledColors);
  if (!selected && ReadOnly() && ReadOnlyColors.On) apply(ReadOnlyColors);
}

void TCustomSourceMemo::DrawRun(TPaintState& ps, int32_t first, int32_t count, uint8_t style, bool selected) {
  HDC dc = ps.DC;
  SetRunColors(ps, count == 0 ? 0 : style, selected);
  if (count == 0) {
    RECT r{ps.X, ps.Top, ps.RightLimit, ps.Top + ps.LineHeight};
    if (r.right > r.left) ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ps.X = ps.RightLimit;
    return;
  }
  HFONT font = nullptr;
  if (settings_->Options & smoSyntaxColouring) font = ps.StyleFont(style);
  if (!font) font = ps.BaseFont;
  const char* chars = ps.Line->Chars() + first;
  const bool fixed = ps.Fixed;
  const int cw = ps.CharWidth;
  // A row with characters of several bytes is drawn from its code points, one column each.
  const char32_t* wide = ps.Line->Wide() ? ps.Line->Wide() + first : nullptr;
  std::wstring units;
  std::vector<INT> unitAdvances;
  int width = 0;
  // On the screen a proportional run's characters take the text font's widths, which clicks and the
  // caret measure too, whatever the style's face (a bold bracket) draws: the row drifted from them.
  const bool measured = !fixed && !ps.Printing && !wide;
  if (fixed) {
    width = count * cw;
  } else if (measured) {
    for (int32_t i = 0; i < count; ++i) width += measure_.CharWidth(static_cast<uint8_t>(chars[i]));
  } else {
    ps.UseFont(font);
    SIZE sz{};
    if (wide) {
      MakeUnits(wide, count, cw, units, unitAdvances);
      GetTextExtentPoint32W(dc, units.data(), static_cast<int>(units.size()), &sz);
    } else {
      GetTextExtentPoint32A(dc, chars, count, &sz);
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    width = sz.cx + tm.tmOverhang;
  }
  RECT r{ps.X, ps.Top, ps.X + width, ps.Top + ps.LineHeight};
  int32_t n = count;
  if (r.right > ps.RightLimit) {
    r.right = ps.RightLimit;
    int32_t fit = (ps.RightLimit - ps.X) / std::max(1, cw);
    fit = fit == 0 ? 1 : fit * 3 / 2;
    n = std::min(n, fit);
  } else if (static_cast<unsigned char>(chars[n - 1]) < 32) {
    // A line end (or another control character) ending the run is not drawn.
    --n;
  }
  // Every character of a fixed-pitch run takes one cell, whatever its bold or italic face measures.
  if (fixed && static_cast<int32_t>(ps.Advances.size()) < n) ps.Advances.assign(static_cast<size_t>(n), cw);
  // The background now; the characters once the whole row's backgrounds are down.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  if (n > 0) ps.Texts.push_back({font, GetTextColor(dc), ps.X, first, n});
  const int x0 = ps.X;
  ps.X = r.right;
  if ((settings_->Options & smoSpecialChars) && !ps.Printing && n > 0) {
    ps.UseFont(font);
    DrawMarks(ps, x0, first, n);
  }
  if (settings_->Options & smoSpecialChars) ps.EolX = ps.X;
}

void TCustomSourceMemo::DrawRowText(TPaintState& ps) {
  if (ps.Texts.empty()) return;
  HDC dc = ps.DC;
  const RECT row{ps.Left, ps.Top, ps.RightLimit, ps.Top + ps.LineHeight};
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = GetTextColor(dc);
  std::wstring units;
  std::vector<INT> unitAdvances;
  for (const TPaintState::TRunText& t : ps.Texts) {
    ps.UseFont(t.Font);
    ::SetTextColor(dc, t.Color);
    if (const char32_t* wide = ps.Line->Wide()) {
      MakeUnits(wide + t.First, t.Count, ps.CharWidth, units, unitAdvances);
      ExtTextOutW(dc, t.X, ps.Top, ETO_CLIPPED, &row, units.data(), static_cast<UINT>(units.size()),
                  ps.Fixed ? unitAdvances.data() : nullptr);
    } else {
      const char* chars = ps.Line->Chars() + t.First;
      const INT* advances = ps.Fixed ? ps.Advances.data() : nullptr;
      if (!ps.Fixed && !ps.Printing) {
        // The text font's widths, as the run was measured.
        unitAdvances.resize(static_cast<size_t>(t.Count));
        for (int32_t i = 0; i < t.Count; ++i) unitAdvances[static_cast<size_t>(i)] = measure_.CharWidth(static_cast<uint8_t>(chars[i]));
        advances = unitAdvances.data();
      }
      ExtTextOutA(dc, t.X, ps.Top, ETO_CLIPPED, &row, chars, static_cast<UINT>(t.Count), advances);
    }
  }
  ::SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  ps.Texts.clear();
}

void TCustomSourceMemo::DrawMarks(TPaintState& ps, int x0, int32_t first, int32_t count) {
  HDC dc = ps.DC;
  const char* chars = ps.Line->Chars();
  const int cw = ps.CharWidth;
  count = std::min(count, kMaxPainted);
  // In a proportional font each character's cell is measured: where it starts and how wide it is,
  // in the text font's widths the run was drawn in (a row of several-byte characters: from the run's
  // own placement, so pairs the font kerns stay where the text put them).
  const INT* starts = nullptr;
  const INT* advances = nullptr;
  if (!ps.Fixed) {
    if (markStarts_.empty()) {
      markStarts_.assign(kMaxPainted, 0);
      markAdvances_.assign(kMaxPainted, 0);
    }
  }
  if (!ps.Fixed && !ps.Line->Wide()) {
    int x = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int w = measure_.CharWidth(static_cast<uint8_t>(chars[first + i]));
      markStarts_[static_cast<size_t>(i)] = x;
      markAdvances_[static_cast<size_t>(i)] = w;
      x += w;
    }
    starts = markStarts_.data();
    advances = markAdvances_.data();
  } else if (!ps.Fixed) {
    GCP_RESULTSA placement{};
    placement.lStructSize = sizeof(placement);
    placement.lpDx = markAdvances_.data();
    placement.lpCaretPos = markStarts_.data();
    placement.nGlyphs = kMaxPainted;
    if (GetCharacterPlacementA(dc, chars + first, count, 0, &placement, 0) != 0) {
      starts = markStarts_.data();
      advances = markAdvances_.data();
    } else {
      // No placement from the device: the characters one by one.
      int x = 0;
      for (int32_t i = 0; i < count; ++i) {
        SIZE sz{};
        GetTextExtentPoint32A(dc, chars + first + i, 1, &sz);
        markStarts_[static_cast<size_t>(i)] = x;
        markAdvances_[static_cast<size_t>(i)] = sz.cx;
        x += sz.cx;
      }
      starts = markStarts_.data();
      advances = markAdvances_.data();
    }
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);
  // The inverse of the background the run was drawn on (a read-only or disabled memo's own).
  ::SetTextColor(dc, (GetBkColor(dc) & 0xFFFFFF) ^ 0xFFFFFF);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = first + i;
    const int x = x0 + (starts ? starts[i] : i * cw);
    const int32_t t = ps.Line->DisplayToText(d);
    if (t < ps.Node->Length && ps.Node->Text[t] == '\t') {
      // One mark at a tab's first column, none over the rest of its expansion.
      if (d == 0 || ps.Line->DisplayToText(d - 1) != t) {
        const wchar_t mark = L'\u00BB';
        RECT r{x, ps.Top, x + cw, ps.Top + ps.LineHeight};
        ExtTextOutW(dc, x, ps.Top, 0, &r, &mark, 1, nullptr);
      }
    } else if (chars[d] == ' ') {
      const int w = advances ? advances[i] : cw;
      const int top = ps.Top - ps.LineHeight / 4;
      RECT r{x, top, x + w, top + ps.LineHeight};
      ExtTextOutA(dc, x, top, 0, &r, ".", 1, nullptr);
    }
  }
  ::SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
}

HBITMAP TCustomSourceMemo::WrapMark() {
  const int size = settings_->FontSize;
  if (wrapMark_ && wrapMarkSize_ == size) return wrapMark_.Get();
  wrapMark_.Reset(nullptr);
  TWindowDC screen(nullptr);
  LOGFONTA lf{};
  GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf);
  lf.lfHeight = -MulDiv(size, GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWidth = 0;
  lf.lfCharSet = SYMBOL_CHARSET;
  lstrcpynA(lf.lfFaceName, "Symbol", LF_FACESIZE);
  TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
  if (!font) return nullptr;
  TMemoryDC memory(CreateCompatibleDC(screen));
  TSelectedObject selFont(memory.Get(), font.Get());
  const char glyph = static_cast<char>(0xBF);
  const char four[] = {glyph, glyph, glyph, glyph};
  SIZE extent{};
  GetTextExtentPoint32A(memory.Get(), four, 4, &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(memory.Get(), &tm);
  const int width = std::max(1, static_cast<int>(extent.cx / 4));
  const int height = tm.tmHeight + tm.tmExternalLeading + 11;
  // A Symbol face without the return arrow (another face given for the name, or one that lacks the
  // character) would draw a box or nothing: then the arrow is drawn here in the same cell.
  WORD index = 0xFFFF;
  const bool hasGlyph =
      GetGlyphIndicesA(memory.Get(), &glyph, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF && index != 0;
  wrapMark_.Reset(CreateCompatibleBitmap(screen, width + 1, height));
  if (!wrapMark_) return nullptr;
  {
    TSelectedObject selBitmap(memory.Get(), wrapMark_.Get());
    // Black on white, then inverted: the glyph white on black, which SRCINVERT turns into the
    // inverse of what it is drawn over.
    RECT all{0, 0, width + 1, height};
    FillRect(memory.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT r{0, 0, width + 1, tm.tmHeight + tm.tmExternalLeading + 2};
    ::SetTextColor(memory.Get(), 0);
    SetBkColor(memory.Get(), 0xFFFFFF);
    ExtTextOutA(memory.Get(), 0, 0, ETO_OPAQUE, &r, &glyph, 1, nullptr);
    bool ink = false;
    for (int y = 0; hasGlyph && !ink && y < r.bottom; ++y)
      for (int x = 0; !ink && x < width; ++x) ink = (GetPixel(memory.Get(), x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (!ink) {
      ExtTextOutA(memory.Get(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
      TSelectedObject pen(memory.Get(), GetStockObject(BLACK_PEN));
      DrawReturnArrow(memory.Get(), width, tm.tmHeight);
    }
    BitBlt(memory.Get(), 0, 0, width + 1, height, nullptr, 0, 0, DSTINVERT);
  }
  wrapMarkSize_ = size;
  wrapMarkWidth_ = width;
  return wrapMark_.Get();
}
