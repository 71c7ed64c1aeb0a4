/*
 * Serves the store's text a range at a time. The constructor sums every line's length once for
 * Size. AppendRange copies from the lines, keeping the line where the last copy stopped so that
 * reading forward does not walk again from the first line.
 */
#include "editor/StoreTextSource.h"

#include <algorithm>

#include "editor/TextStore.h"

TStoreTextSource::TStoreTextSource(const TTextStore& store) : store_(store) {
  for (const TLineNode* n = store_.FirstNode(); n; n = n->Next()) size_ += LengthOf(*n);
}

size_t TStoreTextSource::LengthOf(const TLineNode& node) const {
  // A line end is kept as one character and given as two (CR LF), as GetText does.
  return static_cast<size_t>(node.Length) + (!store_.RawText() && node.EndsLine() ? 1 : 0);
}

void TStoreTextSource::AppendRange(std::string& out, size_t from, size_t count) const {
  if (from >= size_ || count == 0) return;
  count = std::min(count, size_ - from);
  // The cached line only moves forward, so a range that starts before it restarts from the first
  // line.
  if (!node_ || from < nodeStart_) {
    node_ = store_.FirstNode();
    nodeStart_ = 0;
  }
  // Skips whole lines that end at or before from. A line that ends exactly at from is skipped too,
  // so the copy begins at the start of the next line.
  while (node_ && nodeStart_ + LengthOf(*node_) <= from) {
    nodeStart_ += LengthOf(*node_);
    node_ = node_->Next();
  }
  size_t offset = from - nodeStart_;
  while (node_ && count > 0) {
    const std::string_view text = node_->View();
    const size_t length = LengthOf(*node_);
    if (offset < text.size()) {
      const size_t take = std::min(count, text.size() - offset);
      out.append(text.substr(offset, take));
      count -= take;
      offset += take;
    }
    // The extra character of a line that ends a line is given as '\n', once its text has been
    // copied. For example, "ab" with a line end has length 3: from 1 with count 5 gives "b\n" and
    // goes on to the next line.
    if (count > 0 && offset == text.size() && length > text.size()) {
      out.push_back('\n');
      --count;
      ++offset;
    }
    // The count ran out inside this line, so the line stays cached for the next read.
    if (offset < length) break;
    nodeStart_ += length;
    node_ = node_->Next();
    offset = 0;
  }
}
