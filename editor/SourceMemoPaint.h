// The state of one paint (screen or printer) shared by the memo's row renderer and its printing.
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "editor/SourceMemo.h"

namespace memopaint {

constexpr int32_t kMaxPainted = 2048;

inline COLORREF Resolve(int32_t color) {
  if (static_cast<uint32_t>(color) & 0x80000000u) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFFu;
}

// A return arrow (a stem down the right side, a bar to the left, a head at its end) in the pen
// selected into the device, within a cell of the width and of the glyph height given: the wrap mark
// where the Symbol face the system gives has no such character.
void DrawReturnArrow(HDC dc, int width, int height);
}  // namespace memopaint

// One row being painted: the device, the row's display copy and the colours last set.
struct TCustomSourceMemo::TPaintState {
  HDC DC = nullptr;
  int X = 0, Top = 0;
  int RightLimit = 0;
  int32_t TextColor = -1, BackColor = -1;
  const TLineNode* Node = nullptr;
  int32_t NodeStart = 0;
  int EolX = -1;
  bool EndsInRegion = false;
  bool RowEnded = false;  // a hidden character without its region: the rest of the row is blank
  // The row with its tabs expanded; at most kMaxPainted of its columns are drawn.
  const TExpandedLine* Line = nullptr;
  int32_t Length = 0;
  bool Printing = false;
  HFONT BaseFont = nullptr;
  // The device's geometry: the text's left edge, the first column drawn, cell and row sizes.
  int Left = 0;
  int32_t FirstColumn = 0;
  int CharWidth = 8, LineHeight = 16;
  bool Fixed = true;
  // The font of a style while syntax colouring is on (none: the base font stays).
  std::function<HFONT(uint8_t)> StyleFont;
  std::vector<INT> Advances;
  // The text of the row's runs, kept until every background of the row is down and then drawn
  // transparently, clipped to the row: a run's background never covers ink of the glyph before it
  // (italic faces, and hinted upright ones, reach past their advance).
  struct TRunText {
    HFONT Font = nullptr;
    COLORREF Color = 0;
    int X = 0;
    int32_t First = 0, Count = 0;
  };
  std::vector<TRunText> Texts;
  // The gutter's number and event of each row painted, drawn after the rows.
  struct TGutterLabel {
    TLineNode* Node = nullptr;
    int32_t FileLine = 0;
    int Y = 0;
  };
  std::vector<TGutterLabel> GutterLabels;

  // The font the paint last selected into the device (none: not known). A font is selected only
  // when it changes: every selection goes down to the system's font driver, which under Wine reads
  // the X resources again each time.
  HFONT Font = nullptr;
  void UseFont(HFONT font) {
    if (!font || font == Font) return;
    SelectObject(DC, font);
    Font = font;
  }

  void SetColors(COLORREF text, COLORREF back) {
    if (static_cast<int32_t>(text) != TextColor) {
      ::SetTextColor(DC, text);
      TextColor = static_cast<int32_t>(text);
    }
    if (static_cast<int32_t>(back) != BackColor) {
      SetBkColor(DC, back);
      BackColor = static_cast<int32_t>(back);
    }
  }
};

