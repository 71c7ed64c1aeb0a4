/*
 * Layout arithmetic for docks and bars, with no window calls. LayoutDockRow fits one dock row's
 * bars into the available length and returns the row's depth. FindDockRow and FindDockColumn map a
 * drag coordinate to a row or a slot, and LayoutBarEntries places a bar's entries in lines.
 * LayoutRecentEntries calls LayoutBarEntries on growing sets of the most recent entries until one
 * no longer fits. Each function writes its results into the vectors it is given.
 */
#include "bars/BarDockLayout.h"

#include <algorithm>

int LayoutDockRow(std::vector<TgxDockBar>& bars, int available) {
  int n = static_cast<int>(bars.size());
  if (n == 0) return 0;
  for (auto& b : bars) {
    b.Truncated = false;
    // A bar that may be truncated needs room for the mark a truncated bar shows.
    if (!b.HasMark && b.MinLength != b.FullLength) b.MinLength += 11;
  }
  auto whole = std::find_if(bars.begin(), bars.end(), [](const TgxDockBar& b) { return b.WholeRow; });
  // A whole-row bar starts at 0 and takes the full length (more if its minimum is larger); the
  // other bars keep their old Start and Length.
  if (whole != bars.end()) {
    whole->Start = 0;
    whole->Length = std::max(available, whole->MinLength);
    whole->Truncated = !whole->MultiLine && whole->Length < whole->FullLength;
  } else {
    // sumMin[i] and sumFull[i] total the minimum and full lengths of the bars before i: full
    // lengths 100, 80 and 60 give sumFull 0, 100, 180, 240.
    std::vector<int> sumMin(n + 1, 0), sumFull(n + 1, 0);
    for (int i = 0; i < n; ++i) {
      sumMin[i + 1] = sumMin[i] + bars[i].MinLength;
      sumFull[i + 1] = sumFull[i] + bars[i].FullLength;
    }
    // Too little room: bars are placed from last to first. Each wants its recorded start, clamped
    // between what the bars before it need at minimum and in full, and gets the space from there
    // to what is still free. With full lengths 100 and 150 in 200, and B recorded at 100, B gets
    // 100 at 100 and is truncated, and A keeps 100 at 0.
    if (available < sumFull[n]) {
      int remaining = available;
      for (int i = n - 1; i >= 0; --i) {
        TgxDockBar& b = bars[i];
        int wanted = std::clamp(b.Recorded, sumMin[i], std::max(sumMin[i], sumFull[i]));
        // After a dragged bar, the wanted start is capped at the end of that bar laid at full
        // length from its recorded place.
        if (i > 0 && bars[i - 1].Dragged) {
          int alt = std::max(bars[i - 1].Recorded, sumMin[i] - bars[i - 1].MinLength) + bars[i - 1].FullLength;
          wanted = std::min(wanted, alt);
        }
        int room = remaining - wanted;
        if (b.FullLength > room) {
          b.Length = std::max(b.MinLength, room);
          b.Truncated = !b.MultiLine && b.MinLength != b.FullLength;
        } else {
          b.Length = b.FullLength;
        }
        // The first bar always starts at 0 and takes at least all that is left.
        if (i == 0) b.Length = std::max(b.Length, remaining);
        b.Start = std::clamp(remaining - b.Length, sumMin[i], std::max(sumMin[i], sumFull[i]));
        if (i == 0) b.Start = 0;
        remaining -= b.Length;
      }
    } else {
      // Enough room: the last bar is placed first, and each bar keeps its full length and recorded
      // start. A bar moves left if it would run into the next bar or the row end, and right if the
      // bars before it could not fit. In 300, with full lengths 100 and 150 and B recorded at 200,
      // B moves to 150 and A stays at 0.
      int limit = available;
      for (int i = n - 1; i >= 0; --i) {
        TgxDockBar& b = bars[i];
        b.Length = b.FullLength;
        b.Start = b.Recorded;
        if (b.Start + b.Length > limit) b.Start = limit - b.Length;
        if (b.Start < sumFull[i]) b.Start = sumFull[i];
        limit = b.Start;
      }
    }
    for (int i = 0; i < n; ++i) {
      TgxDockBar& b = bars[i];
      // Rest-space bars stretch from the end of the previous bar to the start of the next one (or
      // the row end), never below MinLength.
      if (b.UseRestSpace) {
        b.Start = i == 0 ? 0 : bars[i - 1].Start + bars[i - 1].Length;
        int end = i + 1 < n ? bars[i + 1].Start : available;
        b.Length = std::max(end - b.Start, b.MinLength);
      }
    }
    // A truncated last bar also reaches the row end.
    if (bars.back().Truncated) bars.back().Length = std::max(available - bars.back().Start, bars.back().MinLength);
  }
  int depth = 0;
  // Bars without a DepthFor callback count as depth 0.
  for (auto& b : bars) depth = std::max(depth, b.DepthFor ? b.DepthFor(b.Length) : 0);
  return depth;
}

TgxDockRowHit FindDockRow(const std::vector<int>& thicknesses, int coordinate, int zoneSize) {
  int count = static_cast<int>(thicknesses.size());
  // With no rows, index 0 with the flag set.
  if (count == 0) return {0, true};
  // Within each band a 5-pixel strip at offsets (zoneSize-5)/2 onward splits the hit: before it
  // the band's own row, inside it the next index with the flag set, after it the next index. With
  // zoneSize 25 the strip covers offsets 10 to 14.
  int stripFrom = (zoneSize - 5) / 2, stripTo = stripFrom + 5;
  int total = 0;
  for (int t : thicknesses) total += t;
  // Bands: the zone before the first row (row -1), then each row.
  auto decide = [&](int row, int bandStart, int bandEnd) -> std::pair<bool, TgxDockRowHit> {
    if (coordinate < bandStart || coordinate >= bandEnd) return {false, {}};
    int off = coordinate - bandStart;
    TgxDockRowHit hit;
    if (off < stripFrom) hit = {row, false};
    else if (off < stripTo) hit = {row + 1, true};
    else hit = {row + 1, false};
    // Indices before the first row or past the last are clamped to 0 or the row count, with the
    // flag set.
    if (hit.Index < 0) hit = {coordinate < total ? 0 : count, true};
    if (hit.Index >= count) hit = {count, true};
    return {true, hit};
  };
  if (auto [found, hit] = decide(-1, -zoneSize, 0); found) return hit;
  int top = 0;
  for (int i = 0; i < count; ++i) {
    if (auto [found, hit] = decide(i, top, top + thicknesses[static_cast<size_t>(i)]); found) return hit;
    top += thicknesses[static_cast<size_t>(i)];
  }
  // Coordinates outside every band: 0 if negative, otherwise the row count, with the flag set.
  return {coordinate < 0 ? 0 : count, true};
}

int FindDockColumn(const std::vector<int>& recorded, int coordinate) {
  // The first slot whose recorded position is at or past the coordinate: recorded 0, 120 and 260
  // with coordinate 150 give 2. Past all of them the answer is the count.
  for (size_t i = 0; i < recorded.size(); ++i)
    if (recorded[i] >= coordinate) return static_cast<int>(i);
  return static_cast<int>(recorded.size());
}

TgxBarEntriesLayout LayoutBarEntries(std::vector<TgxBarEntry>& entries, int limit, bool wrap, int separator) {
  TgxBarEntriesLayout out;
  int n = static_cast<int>(entries.size());
  // Every output field is reset, so entries left unplaced read as empty.
  for (auto& e : entries) {
    e.Rect = {};
    e.LineStart = e.Hidden = e.SeparatorBefore = false;
    e.Line = 0;
  }
  if (n == 0) return out;
  // Which entries start lines.
  std::vector<int> starts{0};
  int x = 0;
  // First pass: finding line starts. An entry that would overflow, and is not the first in its
  // line, ends the scan without wrap, hiding it and all later entries. With wrap the line breaks
  // at the last group start after the line's first entry, or else at the entry itself, and the
  // scan resumes from there.
  for (int i = 0; i < n; ++i) {
    int lineStart = starts.back();
    // A separator counts only before a group start that is not first in its line.
    int sep = entries[i].BeginGroup && i > lineStart ? separator : 0;
    if (i > lineStart && x + sep + entries[i].Length > limit) {
      if (!wrap) {
        out.Truncated = true;
        for (int k = i; k < n; ++k) entries[k].Hidden = true;
        n = i;
        break;
      }
      int breakAt = i;
      for (int k = i; k > lineStart; --k)
        if (entries[k].BeginGroup) {
          breakAt = k;
          break;
        }
      starts.push_back(breakAt);
      i = breakAt;
      x = entries[i].Length;
      continue;
    }
    x += sep + entries[i].Length;
  }
  // Positions, line by line.
  int top = 0;
  for (size_t l = 0; l < starts.size(); ++l) {
    int from = starts[l], to = l + 1 < starts.size() ? starts[l + 1] : n;
    if (from >= n) break;
    // A later line that starts a group has the separator added above it as vertical space.
    if (l > 0 && entries[from].BeginGroup) {
      entries[from].SeparatorBefore = true;
      top += separator;
    }
    int depth = 0, pos = 0;
    for (int i = from; i < to; ++i) depth = std::max(depth, entries[i].Depth);
    for (int i = from; i < to; ++i) {
      TgxBarEntry& e = entries[i];
      if (i > from && e.BeginGroup) {
        e.SeparatorBefore = true;
        pos += separator;
      }
      // Entries shallower than their line are centred vertically: a 16-deep entry in a 22-deep
      // line sits 3 pixels down.
      int y = top + (depth - e.Depth) / 2;
      e.Rect = Bounds(pos, y, e.Length, e.Depth);
      e.LineStart = i == from;
      e.Line = static_cast<int>(l);
      pos += e.Length;
    }
    // Centred entries move to the middle of what is left of the line.
    for (int i = from; i < to; ++i)
      if (entries[i].Centered && limit > pos) entries[i].Rect.Offset((limit - pos) / 2, 0);
    out.Length = std::max(out.Length, pos);
    top += depth;
    ++out.Lines;
  }
  out.Depth = top;
  return out;
}

TgxBarEntriesLayout LayoutRecentEntries(std::vector<TgxBarEntry>& entries, const std::vector<int>& recentRank,
                                        int limit, int separator) {
  const size_t n = entries.size();
  // The entries in recent order (ties and missing ranks keep the line's order).
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Entries without a rank get n+i, which sorts them after every rank below n, in line order among
  // themselves.
  auto rank = [&](size_t i) { return i < recentRank.size() ? recentRank[i] : static_cast<int>(n + i); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
  // The first `count` of the recent order, in the line's order.
  std::vector<size_t> kept;
  auto layoutKept = [&](size_t count, std::vector<TgxBarEntry>& subset) {
    kept.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(kept.begin(), kept.end());
    subset.clear();
    for (size_t i : kept) subset.push_back(entries[i]);
    return LayoutBarEntries(subset, limit, false, separator);
  };
  std::vector<TgxBarEntry> subset;
  // At least the single most recent entry is kept even if it does not fit; the count grows until a
  // set is truncated. With four entries of which three fit, fits ends at 3.
  size_t fits = n == 0 ? 0 : 1;
  for (size_t count = 2; count <= n; ++count) {
    if (layoutKept(count, subset).Truncated) break;
    fits = count;
  }
  // Laid out once more so that kept and subset hold the chosen set.
  TgxBarEntriesLayout out = layoutKept(fits, subset);
  // Every entry starts hidden; the kept ones are then overwritten with their laid-out copies,
  // which are not hidden.
  for (auto& e : entries) {
    e.Rect = {};
    e.LineStart = e.SeparatorBefore = false;
    e.Line = 0;
    e.Hidden = true;
  }
  for (size_t k = 0; k < kept.size(); ++k) entries[kept[k]] = subset[k];
  // Reports whether entries were dropped, not whether the kept ones overflowed.
  out.Truncated = fits < n;
  return out;
}
