// Band and column widths: the stored widths fitted to the bands and the view, and the mouse's width
// changes shared out over the neighbours. No width or sum of widths that can be 0 is divided by.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>

#include "grids/TreeNodes.h"

namespace {
// A * B / C rounded to the nearest, 0 for C = 0.
int SizingMulDivRound(int a, int b, int c) {
  // Returns 0 when C is 0, so callers can pass a band or row total that may be 0 without a
  // separate check.
  if (c == 0) return 0;
  // The product is taken in 64 bits so that A * B cannot overflow int before the division.
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t half = (c > 0 ? c : -c) / 2;
  // When P and C have the same sign, half the divisor's size is added before truncating, e.g. 21 /
  // 4 gives (21 + 2) / 4 = 5 and 10 / 4 gives (10 + 2) / 4 = 3.
  int64_t q = ((p >= 0) == (c > 0)) ? (p + (p >= 0 ? half : -half)) / c : (p - (p >= 0 ? half : -half)) / c;
  return static_cast<int>(q);
}

// Adds in int, starting from 0, so an empty vector sums to 0.
int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

// Shares Total - sum of the others out over the neighbours in proportion to their widths, the last
// neighbour taking what rounding leaves. Widths[Sized] already holds the new width.
void ShareOut(std::vector<int>& widths, size_t sized, int oldSized) {
  // Neighbours are the entries right of Sized, or, when Sized is the last entry, every entry left
  // of it.
  std::vector<size_t> neighbours;
  if (sized + 1 < widths.size())
    for (size_t i = sized + 1; i < widths.size(); ++i) neighbours.push_back(i);
  else
    for (size_t i = 0; i < sized; ++i) neighbours.push_back(i);
  int s = 0;
  for (size_t i : neighbours) s += widths[i];
  // With no neighbours or a non-positive neighbour sum, the other widths are left as they are, so
  // the total is not kept in that case.
  if (s <= 0 || neighbours.empty()) return;
  // The neighbours lose what Sized gained. For widths {100, 50, 50} with entry 0 sized from 80 to
  // 100, s = 100 and total = 100 - 20 = 80, giving 50 * 80 / 100 = 40 and then 80 - 40 = 40, so
  // the sum of 180 is kept.
  int total = s - (widths[sized] - oldSized);
  int given = 0;
  for (size_t k = 0; k + 1 < neighbours.size(); ++k) {
    int w = SizingMulDivRound(widths[neighbours[k]], total, s);
    widths[neighbours[k]] = w;
    given += w;
  }
  // Taking the remainder makes the neighbours add up to total exactly, whatever the rounding.
  widths[neighbours.back()] = total - given;
}
}  // namespace

int TgxTreeListCore::GetBandMinimumWidth(int Band) {
  // A band that cannot be sized uses its visible width as its minimum, so it is never shrunk below
  // that width.
  int m = CanBandSize(Band) ? GetVisibleBandMinWidth(Band) : GetVisibleBandWidth(Band);
  for (int r = 0, rows = GetBandRowCount(Band); r < rows; ++r) {
    int sum = 0;
    for (int c = 0, n = GetColumnsInBandRow(Band, r); c < n; ++c)
      sum += GetColumnSizingMinWidth(GetColumnAtPos(Band, r, c));
    // The minimum is the larger of the band's own minimum and every row's sum of column minimum
    // widths.
    m = std::max(m, sum);
  }
  return m;
}

int TgxTreeListCore::GetBandStoredWidth(int Band) {
  int w = 0;
  // In header-width mode, the band's width comes from its widest row of stored column widths.
  if (IsBandHeaderWidth()) {
    for (int r = 0, rows = GetBandRowCount(Band); r < rows; ++r) {
      int sum = 0;
      for (int c = 0, n = GetColumnsInBandRow(Band, r); c < n; ++c)
        sum += GetColumnStoredWidth(GetColumnAtPos(Band, r, c));
      w = std::max(w, sum);
    }
  }
  if (w == 0) w = GetVisibleBandWidth(Band);
  // The result is never below GetBandMinimumWidth.
  return std::max(w, GetBandMinimumWidth(Band));
}

std::vector<int> TgxTreeListCore::GetBandDisplayWidths(int Area) {
  const int n = GetVisibleBandCount();
  std::vector<int> w(static_cast<size_t>(std::max(0, n)));
  for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = GetBandStoredWidth(i);
  // Without auto width, or with no bands, the stored widths are returned unscaled.
  if (!IsAutoWidth() || n == 0) return w;
  // The indent is taken off the area first, so the band widths exclude it.
  const int available = Area - GetBandIndent();
  // Bands that cannot be sized keep their width; the sizable rest is scaled to what is left.
  int keep = 0, sizable = 0;
  for (int i = 0; i < n; ++i) (CanBandSize(i) ? sizable : keep) += w[static_cast<size_t>(i)];
  const int rest = available - keep;
  int given = 0;
  // Only the bands before the last are scaled; the last band takes the remainder.
  for (int i = 0; i + 1 < n; ++i) {
    int& x = w[static_cast<size_t>(i)];
    // Example: available 500 with bands {120 sizable, 100 fixed, 80 sizable}: keep = 100, sizable
    // = 200, rest = 400, so band 0 becomes 240, band 1 stays 100, and the last band gets 500 - 340
    // = 160.
    if (CanBandSize(i) && sizable > 0) x = std::max(0, SizingMulDivRound(rest, x, sizable));
    given += x;
  }
  // The last band gets the remainder even when it cannot be sized, clamped at 0.
  w.back() = std::max(0, available - given);
  return w;
}

int TgxTreeListCore::GetBandDisplayWidth(int Band, int Area) {
  // All band widths are recomputed on each call; a band index out of range gives 0.
  std::vector<int> w = GetBandDisplayWidths(Area);
  return Band >= 0 && Band < static_cast<int>(w.size()) ? w[static_cast<size_t>(Band)] : 0;
}

std::vector<int> TgxTreeListCore::GetRowColumnWidths(int Band, int Row, int BandWidth) {
  const int n = GetColumnsInBandRow(Band, Row);
  std::vector<int> w(static_cast<size_t>(std::max(0, n)));
  if (n <= 0) return w;
  int keep = 0, sizable = 0;
  for (int c = 0; c < n; ++c) {
    int col = GetColumnAtPos(Band, Row, c);
    w[static_cast<size_t>(c)] = GetColumnStoredWidth(col);
    (IsColumnSizing(col) ? sizable : keep) += w[static_cast<size_t>(c)];
  }
  const int rest = BandWidth - keep;
  int given = 0;
  for (int c = 0; c + 1 < n; ++c) {
    int& x = w[static_cast<size_t>(c)];
    // Sizing columns share BandWidth less the widths of the other columns, in proportion to their
    // stored widths, in the same way as the bands in GetBandDisplayWidths.
    if (IsColumnSizing(GetColumnAtPos(Band, Row, c)) && sizable > 0) x = std::max(0, SizingMulDivRound(rest, x, sizable));
    given += x;
  }
  // The row's widths add up to the band's width exactly.
  w.back() = std::max(0, BandWidth - given);
  // For band 0 the first column also covers the indent, so that row adds up to BandWidth plus the
  // indent.
  if (Band == 0) w.front() += GetBandIndent();
  return w;
}

int TgxTreeListCore::GetColumnDisplayWidth(int Column, int Area) {
  const int band = GetColumnBandIndex(Column), row = GetColumnRowIndex(Column), pos = GetColumnColIndex(Column);
  // A column with no band, row or position has width 0.
  if (band < 0 || row < 0 || pos < 0) return 0;
  std::vector<int> w = GetRowColumnWidths(band, row, GetBandDisplayWidth(band, Area));
  return pos < static_cast<int>(w.size()) ? w[static_cast<size_t>(pos)] : 0;
}

int TgxTreeListCore::GetBandsAreaWidth(int Area) {
  if (GetVisibleBandCount() <= 0) return 0;
  // With auto width the bands fill the whole area.
  if (IsAutoWidth()) return Area;
  return GetBandIndent() + Sum(GetBandDisplayWidths(Area));
}

int TgxTreeListCore::GetBandLeft(int Band, int Area) {
  const int n = GetVisibleBandCount();
  // A fixed band, or the only band, starts at 0.
  if (n < 2 || Band < 0 || Band >= n || GetVisibleBandFixed(Band) != 0) return 0;
  std::vector<int> w = GetBandDisplayWidths(Area);
  int x = 0;
  bool first = true;
  for (int i = 0; i < Band; ++i) {
    if (GetVisibleBandFixed(i) != 0) continue;
    // Non-fixed bands before this one are added up, and the indent is added only for band 0.
    // Example: widths {100, 80, 60} and indent 20 put band 2 at 100 + 20 + 80 = 200.
    x += w[static_cast<size_t>(i)] + (first && i == 0 ? GetBandIndent() : 0);
    first = false;
  }
  return x;
}

void TgxTreeListCore::SizeBandAuto(int Band, int NewWidth, int Area) {
  std::vector<int> w = GetBandDisplayWidths(Area);
  if (Band < 0 || Band >= static_cast<int>(w.size())) return;
  // The mouse width of band 0 includes the indent, but the display widths do not.
  if (Band == 0) NewWidth -= GetBandIndent();
  const size_t b = static_cast<size_t>(Band);
  int old = w[b];
  w[b] = NewWidth;
  ShareOut(w, b, old);
  // Every band is written back, so the neighbours keep the change from ShareOut.
  for (size_t i = 0; i < w.size(); ++i) SetBandWidth(static_cast<int>(i), w[i]);
}

void TgxTreeListCore::SizeColumnAuto(int Column, int NewWidth, int Area) {
  const int band = GetColumnBandIndex(Column), row = GetColumnRowIndex(Column), pos = GetColumnColIndex(Column);
  if (band < 0 || row < 0 || pos < 0) return;
  const int bandWidth = GetBandDisplayWidth(band, Area);
  std::vector<int> w = GetRowColumnWidths(band, row, bandWidth);
  if (pos >= static_cast<int>(w.size())) return;
  if (band == 0) {
    // The first column's share of the indent is removed so that the row sums to the band width
    // before ShareOut.
    w.front() -= GetBandIndent();
    if (pos == 0) NewWidth -= GetBandIndent();
  }
  const size_t p = static_cast<size_t>(pos);
  int old = w[p];
  w[p] = NewWidth;
  ShareOut(w, p, old);
  for (size_t c = 0; c < w.size(); ++c) SetColumnWidth(GetColumnAtPos(band, row, static_cast<int>(c)), w[c]);
  // The other rows are scaled by total / bandWidth, and bandWidth > 0 keeps that division defined.
  if (IsBandHeaderWidth() && bandWidth > 0) {
    // The other header rows of the band keep the same total as the sized one.
    const int total = Sum(w);
    for (int r = 0, rows = GetBandRowCount(band); r < rows; ++r) {
      if (r == row) continue;
      for (int c = 0, n = GetColumnsInBandRow(band, r); c < n; ++c) {
        int col = GetColumnAtPos(band, r, c);
        SetColumnWidth(col, SizingMulDivRound(GetColumnStoredWidth(col), total, bandWidth));
      }
    }
  }
}

void TgxTreeListCore::SizeColumnInBand(int Column, int NewWidth, int Area) {
  const int band = GetColumnBandIndex(Column), row = GetColumnRowIndex(Column), pos = GetColumnColIndex(Column);
  if (band < 0 || row < 0 || pos < 0) return;
  const int oldBand = GetBandDisplayWidth(band, Area);
  std::vector<int> own = GetRowColumnWidths(band, row, oldBand);
  if (pos >= static_cast<int>(own.size())) return;
  // The band grows or shrinks by the column's change. For example, a column going from 100 to 150
  // in a 300-wide band gives newBand = 350.
  const int newBand = oldBand + (NewWidth - own[static_cast<size_t>(pos)]);
  const int indent = band == 0 ? GetBandIndent() : 0;
  own.front() -= indent;
  own[static_cast<size_t>(pos)] = NewWidth - (pos == 0 ? indent : 0);
  int given = 0;
  for (size_t c = 0; c + 1 < own.size(); ++c) given += own[c];
  // The last column takes what is left of newBand, so the sized row adds up to it exactly.
  own.back() = newBand - given;
  // A single column is given the whole band.
  if (own.size() == 1) own.back() = newBand;
  for (int r = 0, rows = GetBandRowCount(band); r < rows; ++r) {
    const int n = GetColumnsInBandRow(band, r);
    if (r == row) {
      // Negative widths are stored as 0.
      for (int c = 0; c < n; ++c) SetColumnWidth(GetColumnAtPos(band, r, c), std::max(0, own[static_cast<size_t>(c)]));
      continue;
    }
    std::vector<int> w = GetRowColumnWidths(band, r, oldBand);
    if (w.empty()) continue;
    w.front() -= indent;
    int sum = 0;
    for (size_t c = 0; c + 1 < w.size(); ++c) {
      // Each other row is scaled by newBand / oldBand, and its last column takes the remainder. An
      // oldBand of 0 gives widths of 0.
      w[c] = SizingMulDivRound(w[c], newBand, oldBand);
      sum += w[c];
    }
    w.back() = newBand - sum;
    for (int c = 0; c < n; ++c) SetColumnWidth(GetColumnAtPos(band, r, c), std::max(0, w[static_cast<size_t>(c)]));
  }
  // In header-width mode the band width is derived from the column widths, so it is stored only
  // outside that mode.
  if (!IsBandHeaderWidth()) SetBandWidth(band, newBand);
}

// Positions are counted row by row across the bands. For band 0 with rows of 2 and 1 columns and
// band 1 with one row of 3 columns, positions 0-1 are band 0 row 0, positions 2-4 are band 1 row
// 0, and position 5 is band 0 row 1.
int TgxTreeListCore::GetColumnAtPosition(int Position) {
  if (Position < 0) return -1;
  const int bands = GetVisibleBandCount();
  int rows = 0;
  for (int b = 0; b < bands; ++b) rows = std::max(rows, GetBandRowCount(b));
  int n = 0;
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < bands; ++b) {
      // Bands with fewer rows are skipped for the deeper rows.
      if (r >= GetBandRowCount(b)) continue;
      int count = GetColumnsInBandRow(b, r);
      if (Position < n + count) return GetColumnAtPos(b, r, Position - n);
      n += count;
    }
  return -1;
}

int TgxTreeListCore::GetPositionOfColumn(int Column) {
  for (int p = 0, n = GetVisibleColumnPositions(); p < n; ++p)
    if (GetColumnAtPosition(p) == Column) return p;
  // A column that is not found gives 0, the same result as the column at position 0.
  return 0;
}

int TgxTreeListCore::GetVisibleColumnPositions() {
  int n = 0;
  for (int b = 0, bands = GetVisibleBandCount(); b < bands; ++b)
    for (int r = 0, rows = GetBandRowCount(b); r < rows; ++r) n += GetColumnsInBandRow(b, r);
  return n;
}

std::string TgxTreeListCore::GetCopyText() {
  std::vector<int> shown;
  for (int p = 0, n = GetVisibleColumnPositions(); p < n; ++p) shown.push_back(GetColumnAtPosition(p));
  // With no visible columns, only the tree column is copied.
  if (shown.empty()) shown.push_back(GetTreeColumn());
  // Cells are joined by tabs, and each line ends in CR LF.
  auto line = [&](const std::function<std::string(int)>& cell) {
    std::string s;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i) s += '\t';
      s += cell(shown[i]);
    }
    return s + "\r\n";
  };
  std::string out = line([&](int c) { return GetColumnHeaderCaption(c); });
  std::vector<TgxTreeListNode*> nodes;
  if (IsMultiSelect()) {
    for (int i = 0, n = GetSelectedCount(); i < n; ++i) nodes.push_back(GetSelectedItem(i));
    // The selection is ordered by display position, and a stable sort keeps the selection order
    // for equal positions.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](TgxTreeListNode* a, TgxTreeListNode* b) { return DisplayPosOf(a) < DisplayPosOf(b); });
  } else if (FocusedNode()) {
    nodes.push_back(FocusedNode());
  }
  for (TgxTreeListNode* n : nodes)
    if (n) out += line([&](int c) { return GetNodeString(n, c); });
  return out;
}
