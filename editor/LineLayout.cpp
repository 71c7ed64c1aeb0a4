#include "editor/LineLayout.h"

#include <algorithm>
#include <climits>
#include <string>

#include "classlib/AnsiText.h"
#include "classlib/Guards.h"
#include "editor/Regions.h"
#include "editor/Scratch.h"
#include "editor/TextDocument.h"

namespace {

bool Breakable(char c) {
  const auto u = static_cast<uint8_t>(c);
  // 160 is the no-break space of the ANSI code page; in UTF-8 it only continues a character.
  return u < 33 || (u == 160 && !TextIsUtf8());
}

// The last character of a node's line that a column may stand on: the line end, or past the last
// character when the node has none.
int32_t LineLimit(const TLineNode* node) { return node->EndsLine() ? node->Length - 1 : node->Length; }

}  // namespace

int32_t FindWordBreak(std::string_view text, int32_t position, int mode, int32_t limit) {
  const int32_t size = static_cast<int32_t>(text.size());
  limit = std::min(limit, size);
  if (position < 0) position = 0;
  switch (mode) {
    case 0: {
      if (position >= size) return size;
      if (!Breakable(text[static_cast<size_t>(position)])) {
        int32_t k = position - 1;
        while (k >= 0 && !Breakable(text[static_cast<size_t>(k)])) --k;
        // No breakable character before it: a hard break inside a long word.
        return k < 0 ? position : k + 1;
      }
      // Blanks stay at the end of the segment.
      while (position < limit && Breakable(text[static_cast<size_t>(position)])) ++position;
      return position;
    }
    case 1:
      while (position < limit && !Breakable(text[static_cast<size_t>(position)])) ++position;
      while (position < limit && Breakable(text[static_cast<size_t>(position)])) ++position;
      return position;
    case 2:
      return position < size && Breakable(text[static_cast<size_t>(position)]) ? 1 : 0;
    default:
      return 0;
  }
}

int32_t TLineLayout::Break(std::string_view text, int32_t position, int32_t limit) const {
  if (OnWordBreak) return OnWordBreak(Sender, text, position, 0, limit);
  return FindWordBreak(text, position, 0, limit);
}

bool TLineLayout::WantsCut(const TLineNode* first) const {
  if (!FWordWrap) return false;
  return !(FUseNoWrap && first && first->Length > 0 && FNoWrap.Has(static_cast<uint8_t>(first->Text[0])));
}

int32_t TLineLayout::FoldRun(int32_t i, int32_t end, const uint8_t* hidden, int32_t textStart,
                             int32_t from, int32_t* width) const {
  const TEdObjectCollection* regions = FDoc->Store().Regions();
  const TEdObjectItem* region = regions ? regions->Items.FindAt(textStart + i) : nullptr;
  if (region && region->End() > textStart + i) {
    // Each region of a run of hidden characters is drawn as a marker of its own.
    *width = FoldWidth(*region, region->Start() >= textStart + from);
    return std::clamp(region->End() - textStart, i + 1, std::max(end, i + 1));
  }
  int32_t j = i;
  while (j < end && hidden[j]) ++j;
  *width = Measure().FixedCharWidth();
  return std::max(j, i + 1);
}

int32_t TLineLayout::NextCut(std::string_view text, int32_t from, const uint8_t* hidden, int32_t textStart,
                             bool wrap) const {
  const int32_t size = static_cast<int32_t>(text.size());
  const TTextMeasure& m = Measure();
  const int32_t fixed = std::max(1, m.FixedCharWidth());
  const int32_t* widths = m.WidthTable();
  const int32_t hardEnd = std::min(size, from + kMaxSegment);
  int32_t x = 0;
  int32_t i = from;
  int32_t cut = -1;
  while (i < size) {
    const char c = text[static_cast<size_t>(i)];
    if (c == kLineEnd) return i + 1;
    if (i >= hardEnd) {
      cut = i;
      break;
    }
    if (hidden && hidden[i]) {
      // A collapsed region is one unit, as wide as it is drawn: never cut inside it.
      int32_t w = 0;
      const int32_t j = FoldRun(i, size, hidden, textStart, from, &w);
      if (wrap && x + w > FWrapWidth && i > from) {
        cut = i;
        break;
      }
      x += w;
      i = j;
      continue;
    }
    int32_t w;
    if (c == '\t') {
      const int32_t column = x / fixed;
      w = FTabs.NextTabStop(column) * fixed - x;
    } else {
      const auto shown = static_cast<uint8_t>(static_cast<uint8_t>(c) < 32 ? '.' : c);
      w = widths ? widths[shown] : m.CharWidth(shown);
    }
    if (wrap && x + w > FWrapWidth && i > from) {
      cut = i;
      break;
    }
    x += w;
    ++i;
  }
  if (cut < 0) return size;
  // Where the segment ends: after the last blank before the cut, or at the cut inside a long word.
  const int32_t limit = std::min(size, from + kMaxSegment);
  int32_t at = from + Break(text.substr(static_cast<size_t>(from)), cut - from, limit - from);
  at = std::clamp(at, from + 1, std::max(from + 1, limit));
  // A cut never falls inside a collapsed run. A blank the search found in one is hidden: the row
  // ends after the run where it ends before the cut (the run fits the row), else before it, or after
  // it when it starts the segment.
  if (hidden && at < size && hidden[at] && hidden[at - 1]) {
    int32_t e = at;
    while (e < cut && hidden[e]) ++e;
    int32_t b = at;
    while (b > from && hidden[b - 1]) --b;
    if (e > at && (e == size || !hidden[e])) {
      at = e;
    } else if (b > from) {
      at = b;
    } else {
      while (at < size && hidden[at]) ++at;
    }
  }
  return at;
}

bool TLineLayout::Fits(std::string_view text, int32_t from, int32_t to, const uint8_t* hidden, int32_t textStart,
                       bool wrap) const {
  if (to - from > kMaxSegment) return false;
  for (int32_t i = from; i < to - 1; ++i)
    if (text[static_cast<size_t>(i)] == kLineEnd) return false;
  if (!wrap) return true;
  // Blanks at the end may hang past the width, as they do where a segment is cut.
  int32_t end = to;
  while (end > from + 1 && Breakable(text[static_cast<size_t>(end - 1)])) --end;
  const TTextMeasure& m = Measure();
  const int32_t fixed = std::max(1, m.FixedCharWidth());
  const int32_t* widths = m.WidthTable();
  int32_t x = 0;
  for (int32_t i = from; i < end;) {
    const char c = text[static_cast<size_t>(i)];
    if (hidden && hidden[i]) {
      int32_t w = 0;
      i = FoldRun(i, end, hidden, textStart, from, &w);
      x += w;
    } else if (c == '\t') {
      x += FTabs.NextTabStop(x / fixed) * fixed - x;
      ++i;
    } else {
      const auto shown = static_cast<uint8_t>(static_cast<uint8_t>(c) < 32 ? '.' : c);
      x += widths ? widths[shown] : m.CharWidth(shown);
      ++i;
    }
    if (x > FWrapWidth && i - from > 1) return false;
  }
  return true;
}

bool TLineLayout::Recut(TLineNode* first, int32_t keepFrom, bool lineStart) {
  TTextStore& store = FDoc->Store();
  // Only the no-wrap characters ask for the line's first segment: in a long wrapped line the walk
  // back to it would cost more than the re-cut.
  const bool startsLine = lineStart || !first->Prev() || first->Prev()->EndsLine();
  const TLineNode* lineFirst = first;
  if (FWordWrap && FUseNoWrap && !lineStart)
    while (lineFirst->Prev() && !lineFirst->Prev()->EndsLine()) lineFirst = lineFirst->Prev();
  const bool wrap = WantsCut(lineFirst);
  // A whole logical line in one node that needs no cut: nothing to do. With word wrap that is most
  // lines of a sheet, so they are measured where they lie rather than copied first.
  if (startsLine && (first->EndsLine() || !first->Next()) && first->Length <= kMaxSegment) {
    if (!wrap) return false;
    if (!first->Hidden() && Fits(first->View(), 0, first->Length, nullptr, 0, true)) return false;
  }
  const int32_t base = store.NodeStart(first);
  // The line's text and cuts go into buffers kept from line to line: a re-wrap of the whole text
  // allocates nothing for them once they have grown.
  std::string& text = scratchText_;
  std::basic_string<uint8_t>& hidden = scratchHidden_;
  std::vector<int32_t>& oldStarts = scratchStarts_;  // starts of the old nodes after first, relative to base
  std::vector<int32_t>& cuts = scratchCuts_;
  text.clear();
  hidden.clear();
  oldStarts.clear();
  cuts.clear();
  const TScopeExit release([this] {
    DropScratchIfLarge(scratchText_);
    DropScratchIfLarge(scratchHidden_);
    DropScratchIfLarge(scratchStarts_);
    DropScratchIfLarge(scratchCuts_);
  });
  bool anyHidden = false;
  TLineNode* next = first;  // the next node to read
  bool complete = false;
  int32_t nodes = 0;
  auto readNode = [&] {
    if (!next || complete) return false;
    if (nodes > 0) oldStarts.push_back(static_cast<int32_t>(text.size()));
    text.append(next->View());
    if (next->Hidden()) {
      hidden.append(next->Hidden(), static_cast<size_t>(next->Length));
      anyHidden = true;
    } else {
      hidden.append(static_cast<size_t>(next->Length), 0);
    }
    complete = next->EndsLine() || !next->Next();
    next = next->Next();
    ++nodes;
    return true;
  };
  readNode();
  int32_t from = 0;
  int32_t keepNodes = -1;  // old nodes replaced when the cuts meet the old ones early
  size_t nextOld = 0;
  int32_t pastChange = 0;  // segments cut after the change
  for (;;) {
    // Enough text for one segment and its break search, or the whole rest of the line.
    while (!complete && static_cast<int32_t>(text.size()) < from + kMaxSegment + 2) readNode();
    if (base + from >= keepFrom && pastChange >= kRealignAfter) {
      // The new cuts keep missing the old ones (text without break chances shifts every cut
      // after a change): end this segment at an old cut. Never with a row much shorter than a
      // fresh cut makes (after typing, the old cut lies a character or two past the new one: a
      // stray row of one character): an old cut too near is passed, and this row and the next
      // share the text up to the old cut after it.
      while (nextOld < oldStarts.size() && oldStarts[nextOld] <= from) ++nextOld;
      if (nextOld < oldStarts.size()) {
        const uint8_t* h = anyHidden ? hidden.data() : nullptr;
        const int32_t half = (NextCut(text, from, h, base, wrap) - from + 1) / 2;
        const int32_t old = oldStarts[nextOld];
        if (old - from >= half) {
          if (Fits(text, from, old, h, base, wrap)) {
            keepNodes = static_cast<int32_t>(nextOld) + 1;
            break;
          }
        } else {
          while (nextOld + 1 >= oldStarts.size() && readNode()) {
          }
          if (nextOld + 1 < oldStarts.size()) {
            const int32_t after = oldStarts[nextOld + 1];
            if (Fits(text, from, after, h, base, wrap)) {
              keepNodes = static_cast<int32_t>(nextOld) + 2;
              break;
            }
            int32_t mid = from + (after - from) / 2;
            while (mid > from + 1 && InsideUtf8Char(text, static_cast<size_t>(mid))) --mid;
            if (!(h && h[mid] && h[mid - 1]) && Fits(text, from, mid, h, base, wrap) && Fits(text, mid, after, h, base, wrap)) {
              cuts.push_back(mid);
              keepNodes = static_cast<int32_t>(nextOld) + 2;
              break;
            }
          }
        }
      }
    }
    int32_t cut = NextCut(text, from, anyHidden ? hidden.data() : nullptr, base, wrap);
    // A segment never ends inside a character of several bytes.
    while (cut > from + 1 && InsideUtf8Char(text, static_cast<size_t>(cut))) --cut;
    if (cut >= static_cast<int32_t>(text.size()) && complete) break;
    if (cut >= static_cast<int32_t>(text.size())) {
      readNode();
      continue;
    }
    cuts.push_back(cut);
    from = cut;
    if (base + cut >= keepFrom) ++pastChange;
    while (nextOld < oldStarts.size() && oldStarts[nextOld] < cut) ++nextOld;
    if (base + cut >= keepFrom && nextOld < oldStarts.size() && oldStarts[nextOld] == cut) {
      keepNodes = static_cast<int32_t>(nextOld) + 1;
      cuts.pop_back();
      break;
    }
  }
  const int32_t count = keepNodes >= 0 ? keepNodes : nodes;
  if (!cuts.empty()) FAnySegments = true;
  // Nothing to do when the cuts are the old ones.
  bool same = count == static_cast<int32_t>(cuts.size()) + 1;
  for (size_t i = 0; same && i < cuts.size(); ++i) same = oldStarts[i] == cuts[i];
  if (same) return false;
  FSegmentsMade += static_cast<int32_t>(cuts.size()) + 1;
  FDoc->Resegment(first, count, cuts);
  return true;
}

void TLineLayout::Rewrap(TLineNode* first, TLineNode* last) {
  FSegmentsMade = 0;
  if (!first && !last) FAnySegments = false;  // every line is cut again: found out afresh
  TTextStore& store = FDoc->Store();
  const TEdObjectCollection* regions = store.Regions();
  if (!first && !last && (!regions || regions->Items.Count() == 0) && store.HiddenLines() == 0) {
    // The whole text without collapsed regions: line by line, each next line found before its
    // predecessor is re-cut. The line index is left as it was until the end, where it is built
    // once: rows added all over the text would cut most of its blocks in halves, one at a time.
    FDoc->BeginRows();
    try {
      for (TLineNode* node = store.FirstNode(); node;) {
        TLineNode* next = TTextStore::NextLogicalLine(node);  // a re-cut leaves the next line's nodes alone
        Recut(node, INT_MAX, true);
        node = next;
      }
    } catch (...) {
      FDoc->EndRows();
      throw;
    }
    FDoc->EndRows();
    return;
  }
  TLineNode* node = first ? first : store.FirstNode();
  while (node && node->Prev() && !node->Prev()->EndsLine()) node = node->Prev();
  // The line after last's, where the work stops (none: the end of the text).
  const int32_t stopLine = last ? std::max(last->Index(), node ? node->Index() : 0) : INT_MAX;
  while (node && node->Index() <= stopLine) {
    const int32_t index = node->Index();
    Recut(node, INT_MAX);
    TLineNode* at = store.NodeAtLine(index);
    node = TTextStore::NextLogicalLine(at);
  }
}

int32_t TLineLayout::RewrapChange(int32_t position, int32_t count) {
  FSegmentsMade = 0;
  FLastRowMade = -1;
  TTextStore& store = FDoc->Store();
  if (store.NodeCount() == 0) return 0;
  // Old cuts at or after this offset lie in text the change left as it was (after a deletion the
  // node that lost characters may still start at the position itself).
  const int32_t end = count > 0 ? position + count : position + 1;
  int32_t nodeStart = 0;
  TLineNode* node = store.FindNode(position, &nodeStart);
  // Start two segments back: the cut before the change can move when the change is near it.
  bool startKnown = true;
  for (int i = 0; i < 2 && node && node->Wrapped() && node->Prev(); ++i) {
    node = node->Prev();
    startKnown = false;
  }
  const int32_t firstLine = node ? node->Index() : 0;
  int32_t index = firstLine;
  while (node) {
    // Most changes (an undo or a replace all makes thousands) touch one line that needs no new
    // cut: then the node stays where it was and is not looked up again.
    TLineNode* at = node;
    const int32_t madeBefore = FSegmentsMade;
    if (Recut(node, end)) {
      // Rows past the change may have been cut anew too (a word pushed on from row to row).
      FLastRowMade = std::max(FLastRowMade, index + FSegmentsMade - madeBefore - 1);
      at = store.NodeAtLine(index);
      startKnown = false;
    }
    // The logical lines the change reaches into are cut too (an inserted text with line ends). Only
    // the nodes up to the change's end are looked at: a long wrapped line is not walked to its end.
    TLineNode* nextLine = nullptr;
    int32_t offset = startKnown ? nodeStart : store.NodeStart(at);
    for (TLineNode* n = at; n && offset <= end; offset += n->Length, n = n->Next())
      if (n != at && n->Prev()->EndsLine()) {
        nextLine = n;
        break;
      }
    if (!nextLine) break;
    node = nextLine;
    index = node->Index();
    startKnown = false;
  }
  return firstLine;
}

int32_t TLineLayout::OffsetToColumn(const TLineNode* node, int32_t offset) const {
  if (!node) return 0;
  offset = std::clamp(offset, 0, LineLimit(node));
  const bool utf8 = TextIsUtf8();
  if (!(node->Flags & lnfHasTab) && !utf8) return offset;
  int32_t column = 0;
  // A byte that continues a UTF-8 character takes no column of its own.
  const std::string_view text = node->View();
  for (int32_t i = 0; i < offset; ++i)
    if (!utf8 || !InsideUtf8Char(text, static_cast<size_t>(i)))
      column = node->Text[i] == '\t' ? FTabs.NextTabStop(column) : column + 1;
  return column;
}

int32_t TLineLayout::ColumnToOffset(const TLineNode* node, int32_t column) const {
  if (!node) return 0;
  const int32_t limit = LineLimit(node);
  if (column <= 0) return 0;
  const bool utf8 = TextIsUtf8();
  if (!(node->Flags & lnfHasTab) && !utf8) return std::min(column, limit);
  int32_t col = 0;
  const std::string_view text = node->View();
  for (int32_t i = 0; i < limit; ++i) {
    if (utf8 && InsideUtf8Char(text, static_cast<size_t>(i))) continue;
    const int32_t next = node->Text[i] == '\t' ? FTabs.NextTabStop(col) : col + 1;
    if (column < next) {
      if (column == col || node->Text[i] == '\t') return i;
      // Past a character: past all its bytes.
      int32_t after = i + 1;
      while (utf8 && after < limit && InsideUtf8Char(text, static_cast<size_t>(after))) ++after;
      return after;
    }
    col = next;
  }
  return limit;
}

const TExpandedLine& TLineLayout::Expand(const TLineNode* node, const uint8_t* tokens, int32_t selStart,
                                         int32_t selEnd) const {
  FExpanded.Expand(node, tokens, FTabs, selStart, selEnd);
  return FExpanded;
}

// --- Rows as they are drawn --------------------------------------------------------------------

TRowCells::TRowCells(const TLineLayout& layout, const TLineNode* node, int32_t nodeStart)
    : FLayout(layout),
      FNode(node),
      FNodeStart(nodeStart),
      FLimit(node ? node->RowEnd() : 0),
      FCountColumns(node && (node->Flags & lnfHasTab)),
      FUtf8(TextIsUtf8()) {}

bool TRowCells::Next() {
  const int32_t i = FCell.To;
  FCell.From = i;
  FCell.X += FCell.Width;
  FCell.Width = 0;
  FCell.Fold = nullptr;
  if (!FNode) return false;
  const TTextMeasure& m = FLayout.Measure();
  const int32_t length = FNode->Length;
  const uint8_t* hidden = FNode->Hidden();
  const std::string_view text = FNode->View();
  // A collapsed region is one cell, also where it begins at the line end (its marker is drawn there).
  if (i < length && hidden && hidden[i]) {
    const TEdObjectCollection* regions = FLayout.Document().Store().Regions();
    const TEdObjectItem* region = regions ? regions->Items.FindAt(FNodeStart + i) : nullptr;
    int32_t to = i;
    if (region && region->End() > FNodeStart + i) {
      to = std::min(region->End() - FNodeStart, length);
      const bool marker = region->Start() >= FNodeStart;
      FCell.Width = FLayout.FoldWidth(*region, marker);
      if (marker) FCell.Fold = region;
    } else {
      // Hidden characters without their region (painting leaves the row's rest blank).
      while (to < length && hidden[to]) ++to;
      FCell.Width = m.FixedCharWidth();
    }
    to = std::max(to, i + 1);
    if (FCountColumns)
      for (int32_t k = i; k < to; ++k)
        if (!FUtf8 || !InsideUtf8Char(text, static_cast<size_t>(k))) ++FColumn;
    FCell.To = to;
    return true;
  }
  if (i >= FLimit) {
    FCell.To = i;
    return false;
  }
  const char c = text[static_cast<size_t>(i)];
  const bool fixed = m.FixedPitch();
  if (c == '\t') {
    // The blanks it expands to, as the display copy has them.
    const int32_t blanks = std::max(FLayout.TabStops().NextTabStop(FColumn), FColumn + 1) - FColumn;
    FCell.Width = blanks * (fixed ? m.FixedCharWidth() : m.CharWidth(' '));
    FColumn += blanks;
    FCell.To = i + 1;
    return true;
  }
  int32_t to = i + 1;
  if (FUtf8 && static_cast<uint8_t>(c) >= 0x80) to = static_cast<int32_t>(NextCharStart(text, static_cast<size_t>(i)));
  FCell.To = std::clamp(to, i + 1, FLimit);
  // A fixed-pitch font draws every character in one cell (the painter hands it the advances).
  FCell.Width = fixed ? m.FixedCharWidth() : m.CharWidth(static_cast<uint8_t>(c));
  ++FColumn;
  return true;
}

int32_t TLineLayout::FoldWidth(const TEdObjectItem& region, bool marker) const {
  return marker ? Measure().FoldedWidth(region) : Measure().FixedCharWidth();
}

int32_t TLineLayout::RowX(const TLineNode* node, int32_t nodeStart, int32_t offset) const {
  if (!node) return 0;
  const TTextMeasure& m = Measure();
  // Most rows hold no fold: a fixed-pitch font gives x from the column.
  if (!node->Hidden() && m.FixedPitch()) return OffsetToColumn(node, offset) * m.FixedCharWidth();
  TRowCells cells(*this, node, nodeStart);
  while (cells.Next())
    if (offset < cells.Cell().To) return cells.Cell().X;
  return cells.Cell().X;
}

TRowHit TLineLayout::RowHit(const TLineNode* node, int32_t nodeStart, int32_t x) const {
  TRowHit hit;
  if (!node) return hit;
  const TTextMeasure& m = Measure();
  if (!node->Hidden() && m.FixedPitch() && !(node->Flags & lnfHasTab)) {
    const int32_t width = std::max(1, m.FixedCharWidth());
    hit.Offset = ColumnToOffset(node, x < 0 ? 0 : (x + width / 2) / width);
    return hit;
  }
  if (x < 0) return hit;  // left of the row: its start, never a marker
  TRowCells cells(*this, node, nodeStart);
  while (cells.Next()) {
    const TRowCell& cell = cells.Cell();
    if (x >= cell.X + cell.Width) continue;
    if (cell.Fold) {
      hit.Offset = cell.To;
      hit.Fold = cell.Fold;
    } else {
      hit.Offset = x < cell.X + cell.Width / 2 ? cell.From : cell.To;
    }
    return hit;
  }
  hit.Offset = node->RowEnd();
  return hit;
}
