// Printing the selected lines: the screen's row renderer on the printer's page, with the header,
// page numbers and line numbers that the options ask for.
#include <array>
#include <cstdio>

#include "classlib/Printers.h"
#include "editor/SourceMemo.h"
#include "editor/SourceMemoPaint.h"

namespace {

// Options of the settings for printing.
constexpr uint32_t kPrintLineNumbers = 0x40, kPrintFileName = 0x80, kPrintDate = 0x100, kPrintPageNumbers = 0x200;

std::string DateTimeText() {
  char date[64] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  return std::string(date) + " - " + time;
}

}  // namespace

TRect TCustomSourceMemo::PrintPageFrame(HDC dc, TRect page, int lineHeight, int pageNumber) {
  const uint32_t options = model_.Options();
  if (OnPrintPageStart) OnPrintPageStart(this, page);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, 0);
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, std::max(1, lineHeight / 12), 0));
  TSelectedObject selPen(dc, pen.Get());
  TRect text = page;
  if (options & (kPrintFileName | kPrintDate)) {
    RECT r{page.Left, page.Top, page.Right, page.Top + lineHeight};
    if (options & kPrintFileName)
      DrawTextA(dc, FileName.c_str(), static_cast<int>(FileName.size()), &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    if (options & kPrintDate) {
      const std::string when = DateTimeText();
      DrawTextA(dc, when.c_str(), static_cast<int>(when.size()), &r, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
    const int y = page.Top + 2 * lineHeight;
    MoveToEx(dc, page.Left, y, nullptr);
    LineTo(dc, page.Right, y);
    text.Top = y + lineHeight;
  }
  if (options & kPrintPageNumbers) {
    const int top = page.Bottom - (5 * lineHeight) / 2;
    char number[32];
    std::snprintf(number, sizeof number, "- %d -", pageNumber);
    RECT r{page.Left, top, page.Right, top + lineHeight};
    DrawTextA(dc, number, -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    MoveToEx(dc, page.Left, top - lineHeight / 2, nullptr);
    LineTo(dc, page.Right, top - lineHeight / 2);
    text.Bottom = top - lineHeight;
  }
  SetBkMode(dc, oldMode);
  return text;
}

void TCustomSourceMemo::PrintSelection() {
  TPrinter* printer = Printer();
  // The lines of the selection; one that the selection only touches at its start is left out.
  const int32_t first = static_cast<int32_t>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(SelStart())));
  int32_t last = static_cast<int32_t>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(SelEnd())));
  if (Perform(EM_LINEINDEX, static_cast<WPARAM>(last)) == SelEnd() && last > 0) --last;
  if (SelStart() == SelEnd() && Perform(EM_LINEINDEX, static_cast<WPARAM>(last)) == SelEnd()) last = first;

  printing_ = true;
  printer->Title = FileName;
  printer->BeginDoc();
  TScopeExit done([&] {
    // Also after a failure: the job is closed and the flags cleared; the failure goes on.
    try {
      if (printer->Printing()) printer->EndDoc();
    } catch (...) {
    }
    printing_ = false;
    Change();
    Invalidate();
  });
  HDC dc = printer->Canvas().Handle();

  // Fonts made for the printer's resolution, one per style as the rows need them.
  const std::string face = settings_->FontName.empty() ? Font().Name() : settings_->FontName;
  const int size = settings_->FontSize > 0 ? settings_->FontSize : Font().Size();
  TGdiObject<HFONT> base(CreateFontFor(face, size, settings_->CharSet, dc, settings_->GetStyle(0).FontStyle));
  std::array<TGdiObject<HFONT>, 256> fonts;
  // Taken after the fonts are made, so given back before they go: the device's own font is selected
  // again first, and no font of ours is deleted while the device still holds it.
  TSavedDC saved(dc);
  SelectObject(dc, base.Get());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE i{}, w{};
  GetTextExtentPoint32A(dc, "i", 1, &i);
  GetTextExtentPoint32A(dc, "W", 1, &w);

  TPaintState ps;
  ps.DC = dc;
  ps.Printing = true;
  ps.BaseFont = base.Get();
  ps.Fixed = i.cx == w.cx;
  ps.CharWidth = ps.Fixed ? std::max<int>(1, w.cx) : std::max<int>(1, tm.tmAveCharWidth);
  ps.LineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading + 1);
  const bool colouring = (model_.Options() & smoSyntaxColouring) != 0;
  ps.StyleFont = [&](uint8_t style) -> HFONT {
    if (!colouring || !settings_->GetStyle(style).Defined) return nullptr;
    TGdiObject<HFONT>& f = fonts[style];
    if (!f) f.Reset(CreateFontFor(face, size, settings_->CharSet, dc, settings_->GetStyle(style).FontStyle));
    return f.Get();
  };
  SetBkMode(dc, OPAQUE);

  const TRect pageRect = UsePrinterPage ? TRect{0, 0, printer->PageWidth(), printer->PageHeight()} : PrintPage;
  const bool numbers = (model_.Options() & kPrintLineNumbers) != 0;
  const int numberWidth = numbers ? 7 * ps.CharWidth : 0;
  const bool split = (model_.Options() & smoPrintWrap) != 0;
  TTextStore& store = model_.Store();
  if (store.NodeCount() > 0) model_.PrepareLines(first, std::min(last, store.NodeCount() - 1));

  TRect text = PrintPageFrame(dc, pageRect, ps.LineHeight, printer->PageNumber());
  int y = text.Top;
  auto room = [&] {
    if (y + ps.LineHeight <= text.Bottom) return;
    printer->NewPage();
    SelectObject(dc, base.Get());
    ps.TextColor = ps.BackColor = -1;
    text = PrintPageFrame(dc, pageRect, ps.LineHeight, printer->PageNumber());
    y = text.Top;
  };
  const int columns = std::max(1, (text.Right - text.Left - numberWidth) / ps.CharWidth);
  for (int32_t line = first; line <= last && line < store.NodeCount(); ++line) {
    TLineNode* node = store.NodeAtLine(line);
    if (node->Flags & lnfInRegion) continue;
    const TExpandedLine& row = model_.ExpandLine(node);
    const int32_t length = node->EndsLine() ? row.Length() - 1 : row.Length();
    int32_t from = 0;
    do {
      // A printed row ends after the last blank or control character that fits, else at the width.
      int32_t to = length;
      if (split && length - from > columns) {
        to = from + columns;
        for (int32_t c = from + columns - 1; c > from; --c)
          if (static_cast<unsigned char>(row.Chars()[c]) < 33) {
            to = c + 1;
            break;
          }
      }
      room();
      // The file's line number, on the first row of the file's line only.
      if (const int32_t fileLine = numbers && from == 0 ? model_.FileLineOfRow(line) : 0; fileLine > 0) {
        char label[16];
        std::snprintf(label, sizeof label, "%6d:", fileLine);
        ps.SetColors(0, 0xFFFFFF);
        RECT r{text.Left, y, text.Left + numberWidth, y + ps.LineHeight};
        ExtTextOutA(dc, text.Left, y, ETO_OPAQUE, &r, label, 7, nullptr);
      }
      ps.Left = text.Left + numberWidth;
      ps.FirstColumn = from;
      ps.RightLimit = split ? std::min(text.Right, ps.Left + (to - from + (to >= length ? 1 : 0)) * ps.CharWidth)
                            : text.Right;
      PaintRow(ps, node, store.LineStart(line), y);
      y += ps.LineHeight;
      from = to;
    } while (split && from < length);
  }
}
