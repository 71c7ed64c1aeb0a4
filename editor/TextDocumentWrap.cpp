// The word-wrap operations of the change path: cutting a logical line's segments again. The text
// does not change, so no view is told; the layout that calls these repaints what it re-cut.
#include <algorithm>
#include <cstring>

#include "editor/Regions.h"
#include "editor/Scratch.h"
#include "editor/TextDocument.h"

const std::vector<TLineNode*>& TTextDocument::Resegment(TLineNode* first, int32_t count,
                                                        const std::vector<int32_t>& cuts) {
  // Gather the run: text, and token, depth and scan state where the old nodes had them (into
  // buffers kept from call to call: a re-wrap of the whole text makes one call a line, an undo of
  // many changes one a change).
  TSegmentScratch& scratch = segmentScratch_;
  std::vector<TLineNode*>& result = scratch.Made;
  result.clear();
  if (!first || count <= 0) return result;
  const TStoreKey key;
  std::string& text = scratch.Text;
  std::basic_string<uint8_t>& tokens = scratch.Tokens;
  std::basic_string<uint8_t>& hidden = scratch.Hidden;
  std::vector<std::pair<int32_t, uint32_t>>& starts = scratch.Starts;  // old node starts with their scan state
  text.clear();
  tokens.clear();
  hidden.clear();
  starts.clear();
  bool allTokens = true, anyHidden = false;
  TLineNode* node = first;
  for (int32_t i = 0; i < count && node; ++i, node = node->Next()) {
    starts.push_back({static_cast<int32_t>(text.size()), node->ScanState});
    text.append(node->View());
    if (node->Tokens())
      tokens.append(node->Tokens(), static_cast<size_t>(node->Length));
    else
      allTokens = false;
    if (node->Hidden()) {
      hidden.append(node->Hidden(), static_cast<size_t>(node->Length));
      anyHidden = true;
    } else {
      hidden.append(static_cast<size_t>(node->Length), 0);
    }
  }
  count = static_cast<int32_t>(starts.size());
  std::vector<int32_t>& pieces = scratch.Pieces;  // piece starts
  pieces.clear();
  pieces.push_back(0);
  for (int32_t c : cuts)
    if (c > pieces.back() && c < static_cast<int32_t>(text.size())) pieces.push_back(c);
  pieces.push_back(static_cast<int32_t>(text.size()));

  const int32_t made = static_cast<int32_t>(pieces.size()) - 1;
  std::vector<TLineNode*>& olds = scratch.Olds;
  olds.clear();
  for (TLineNode* n = first; n && static_cast<int32_t>(olds.size()) < count; n = n->Next()) olds.push_back(n);
  // A piece that starts where an old node started keeps that node's lexer state; others are not known.
  size_t old = 0;
  auto stateAt = [&](int32_t at) -> uint32_t {
    while (old < starts.size() && starts[old].first < at) ++old;
    return old < starts.size() && starts[old].first == at ? starts[old].second : 0;
  };
  // The first piece continues a wrapped line when the re-cut began at a row inside it. (A re-wrap of
  // the whole text cuts every line from its start, while the rows before it are not linked yet.)
  const bool firstContinues = !store_.InRows() && first->Prev() && !first->Prev()->EndsLine();
  auto fill = [&](TLineNode* n, int32_t piece, bool row = false) {
    const size_t from = static_cast<size_t>(pieces[static_cast<size_t>(piece)]);
    const size_t length = static_cast<size_t>(pieces[static_cast<size_t>(piece) + 1]) - from;
    const uint32_t state = piece == 0 ? n->ScanState : stateAt(static_cast<int32_t>(from));
    const std::string_view part = std::string_view(text).substr(from, length);
    const uint8_t* depths = anyHidden ? hidden.data() + from : nullptr;
    if (row)
      store_.RowText(key, n, part, depths);
    else
      n->SetText(key, part, depths);
    if (allTokens) {
      std::memcpy(n->MakeTokens(), tokens.data() + from, length);
    }
    n->ScanState = state;
    if (piece > 0) {
      n->Flags |= lnfWrapped;
      n->CopyLineColors(*first);
    } else if (firstContinues) {
      n->Flags |= lnfWrapped;
    } else {
      n->Flags &= static_cast<uint16_t>(~lnfWrapped);
    }
  };
  // The old nodes are reused for the first pieces, so that a re-cut that keeps the number of
  // segments changes no line numbers.
  const bool firstInRegion = first->Flags & lnfInRegion;
  // A piece that begins where a fold begins (a cut falls before a fold, never inside one) does not
  // begin inside it: it is a row of its own, with the fold's marker, even when the fold fills it.
  auto startsFold = [&](int32_t piece) {
    const size_t from = static_cast<size_t>(pieces[static_cast<size_t>(piece)]);
    return anyHidden && from > 0 && hidden[from] != 0 && hidden[from - 1] == 0;
  };
  for (int32_t i = 0; i < std::min(count, made); ++i) {
    TLineNode* n = olds[static_cast<size_t>(i)];
    const bool inRegion = n->Flags & lnfInRegion;
    const int32_t oldLength = n->Length;
    fill(n, i);
    store_.NodeResized(key, n, n->Length - oldLength);
    UpdateHiddenState(store_, n, i == 0 ? !firstInRegion : startsFold(i));
    (void)inRegion;
    result.push_back(n);
  }
  if (made < count) store_.RemoveNodes(key, olds[static_cast<size_t>(made)], count - made);
  if (made > count && store_.InRows()) {
    // A re-wrap of the whole text: the new rows come from the store's blocks of rows, in order.
    std::vector<TLineNode*>& rows = scratch.Rows;
    rows.clear();
    for (int32_t i = count; i < made; ++i) {
      TLineNode* n = store_.RowNode(key);
      fill(n, i, true);
      result.push_back(n);
      rows.push_back(n);
    }
    store_.LinkRows(key, olds.back(), rows);
    for (size_t i = static_cast<size_t>(count); i < result.size(); ++i) UpdateHiddenState(store_, result[i], false);
  } else if (made > count) {
    std::vector<std::unique_ptr<TLineNode>> nodes;
    nodes.reserve(static_cast<size_t>(made - count));
    for (int32_t i = count; i < made; ++i) {
      auto n = TTextStore::NewNode();
      fill(n.get(), i);
      result.push_back(n.get());
      nodes.push_back(std::move(n));
    }
    store_.LinkNodes(key, olds.back(), std::move(nodes));
    for (size_t i = static_cast<size_t>(count); i < result.size(); ++i)
      UpdateHiddenState(store_, result[i], startsFold(static_cast<int32_t>(i)));
  }
  DropScratchIfLarge(text);
  DropScratchIfLarge(tokens);
  DropScratchIfLarge(hidden);
  DropScratchIfLarge(starts);
  DropScratchIfLarge(pieces);
  DropScratchIfLarge(olds);
  DropScratchIfLarge(scratch.Rows);
  return result;
}

void TTextDocument::RecomputeLongestLine() { store_.SetLongestLine(TStoreKey(), store_.MeasureLongestLine()); }
