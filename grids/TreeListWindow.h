// What the files of the tree list window share: its private messages, its timers, the one
// click-to-edit timer of the process and two small helpers. Only the tree list's own files include it.
#pragma once
#include <windows.h>

#include "classlib/Graphics.h"
#include "classlib/WinGuards.h"
#include "grids/TreeList.h"
#include "grids/TreeListPaint.h"

namespace gx_treelist_window {
// Posted by a middle-button press: panning runs from its own message, not inside the mouse handler,
// so that nothing of the freed tree is used if it goes away during panning.
constexpr UINT CM_TREELISTPAN = WM_APP + 0x3A10;
// Posted when the editor's focus changed: by then the focus has settled.
constexpr UINT CM_TREELISTEDITFOCUS = WM_APP + 0x3A11;

// Click-to-edit: one timer for all trees of the process, run by the window that was clicked.
constexpr UINT_PTR kClickEditTimer = 2;
// Timers of drags: the side scroll (every 100 ms), the focus scroll at the top and bottom rows
// (every 100 ms) and the wait before the node under a dragged node expands.
constexpr UINT_PTR kDragScrollTimer = 1, kFocusScrollTimer = 3, kDragExpandTimer = 101;
constexpr int kDropArrowSize = 9;  // each drop arrow is 9 pixels square
// The window that runs the click-to-edit timer, if any.
inline HWND clickEditTimerWnd = nullptr;

inline bool IsSizing(TgxTreeListState s) {
  return s == TgxTreeListState::ColumnSizing || s == TgxTreeListState::BandSizing ||
         s == TgxTreeListState::BandPanelSizing || s == TgxTreeListState::HeaderPanelSizing ||
         s == TgxTreeListState::RowSizing;
}

// The height of "Wg" in a font.
inline int TextHeight(HFONT font) {
  HDC dc = MeasureDC();
  TSelectedObject selected(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  return size.cy;
}
inline int TextHeight(const TFont& font) { return TextHeight(font.Handle()); }

// The pixels a row's text line takes beyond the height of its font.
constexpr int kRowTextSpacing = 3;
}  // namespace gx_treelist_window
