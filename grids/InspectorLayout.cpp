/*
 * Works out the inspector grid's divider limits, how the divider moves when the grid is resized,
 * and the hit kind of a point on a row, all from plain integers.
 */
#include "grids/InspectorLayout.h"

#include <algorithm>

int ClampDivider(int pos, int clientWidth, int minColumn) {
  return std::max(minColumn, std::min(pos, clientWidth - minColumn));
}

int ScaleDivider(int divider, int savedDivider, int savedWidth, int newWidth) {
  if (savedWidth <= 0) return divider;
  // The product is taken in long long so that it cannot overflow int. For example, a divider saved
  // at 100 of 400 gives 150 at a new width of 600.
  return static_cast<int>(static_cast<long long>(savedDivider) * newWidth / savedWidth);
}

TgxInspectorHitKind HitTestRow(int x, const TgxInspectorRowGeometry& row, int indent, int dividerPos,
                               bool standardStyle) {
  if (!row.IsCategory && x >= dividerPos - 2 && x <= dividerPos + 2) return ihDivider;
  const int indentEnd = (row.Level + 1) * indent + (standardStyle ? 2 : 0);
  if (x < indentEnd) {
    if (row.HasChildren && x >= indentEnd - indent) return ihButton;
    return row.IsCategory ? ihCaption : ihIndent;
  }
  if (row.IsCategory || x < dividerPos) return ihCaption;
  return ihValue;
}
