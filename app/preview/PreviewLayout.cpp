#include "app/preview/PreviewLayout.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory_resource>
#include <sstream>
#include <unordered_map>

#include "classlib/AnsiText.h"

namespace preview {

void TBoxReach::Take(const TBoxRect& r) {
  Top = std::min(Top, r.Y);
  Bottom = std::max(Bottom, r.Bottom());
  Right = std::max(Right, r.Right());
}

void TBoxReach::Take(const TBoxReach& r) {
  Top = std::min(Top, r.Top);
  Bottom = std::max(Bottom, r.Bottom);
  Right = std::max(Right, r.Right);
}

namespace {

bool PreviewLayoutIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsBlockLevel(TDisplay d) {
  return d == TDisplay::dBlock || d == TDisplay::dListItem || d == TDisplay::dTable ||
         d == TDisplay::dTableRow || d == TDisplay::dTableCell;
}

bool IsAtomicTag(const std::string& tag) {
  return tag == "img" || tag == "input" || tag == "select" || tag == "textarea" || tag == "button" || tag == "hr";
}

std::string Transform(const std::string& text, TTextTransform t, bool& wordStart) {
  std::string out = text;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (t) {
      case TTextTransform::ttUppercase: c = static_cast<char>(std::toupper(u)); break;
      case TTextTransform::ttLowercase: c = static_cast<char>(std::tolower(u)); break;
      case TTextTransform::ttCapitalize:
        if (wordStart && std::isalpha(u)) c = static_cast<char>(std::toupper(u));
        break;
      default: break;
    }
    wordStart = PreviewLayoutIsSpace(c) || c == '-' || c == '(';
  }
  return out;
}

// The text as its transform shows it: the text itself when it has none (a text node is not copied
// for each layout), else store made from it.
const std::string& Transformed(const std::string& text, TTextTransform t, bool& wordStart, std::string& store) {
  if (t != TTextTransform::ttNone) return store = Transform(text, t, wordStart);
  if (!text.empty()) wordStart = PreviewLayoutIsSpace(text.back()) || text.back() == '-' || text.back() == '(';
  return text;
}

std::string Roman(int n, bool upper) {
  static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                      {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},
                                                      {5, "v"},    {4, "iv"},   {1, "i"}};
  if (n <= 0 || n >= 4000) return std::to_string(n);
  std::string s;
  for (const auto& e : table)
    while (n >= e.first) {
      s += e.second;
      n -= e.first;
    }
  if (upper)
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Edges of a box resolved against the containing width.
struct TEdges {
  int T = 0, R = 0, B = 0, L = 0;
};

TEdges ResolveEdges(const TLength (&e)[4], int containing) {
  return {e[0].Resolve(containing), e[1].Resolve(containing), e[2].Resolve(containing), e[3].Resolve(containing)};
}
TEdges BorderEdges(const TComputedStyle& s) {
  return {s.Border[0].Used(), s.Border[1].Used(), s.Border[2].Used(), s.Border[3].Used()};
}

// One piece of inline content before line breaking.
struct TPiece {
  enum TKind { pkWord, pkAtomic, pkBreak, pkOpen, pkClose } Kind = pkWord;
  std::string Text;
  bool SpaceAfter = false;  // a collapsible blank follows the word
  int Width = 0, SpaceWidth = 0;
  int Ascent = 0, Descent = 0;  // with half the leading
  const TComputedStyle* Style = nullptr;
  const THtmlNode* Node = nullptr;
  bool NoWrap = false;
  // An inline block: its box laid out at 0,0 without its margins (moved into place with its line),
  // its left and top margins, and the narrowest it can be (for the widths of table columns).
  std::shared_ptr<TLayoutBox> Block;
  int MarginLeft = 0, MarginTop = 0;
  int MinWidth = -1;
};

// Moves a laid-out box: its own edges, lines and reach at once, what it holds later (Settle).
void ShiftBox(TLayoutBox& box, int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  box.Border.X += dx;
  box.Border.Y += dy;
  box.Content.X += dx;
  box.Content.Y += dy;
  for (TBoxRect& line : box.Lines) {
    line.X += dx;
    line.Y += dy;
  }
  for (TLineItem& item : box.Items) {
    item.Rect.X += dx;
    item.Rect.Y += dy;
    item.Baseline += dy;
  }
  box.Reach.Top += dy;
  box.Reach.Bottom += dy;
  box.Reach.Right += dx;
  box.LastBaseline += dy;
  box.PendingX += dx;
  box.PendingY += dy;
}

// Makes the moves left pending in a box and everything inside it, each box once, parents first.
void SettleBox(TLayoutBox& root) {
  std::vector<TLayoutBox*> pending{&root};
  while (!pending.empty()) {
    TLayoutBox& box = *pending.back();
    pending.pop_back();
    const int dx = std::exchange(box.PendingX, 0), dy = std::exchange(box.PendingY, 0);
    for (TLineItem& item : box.Items)
      if (item.Block) {
        ShiftBox(*item.Block, dx, dy);
        pending.push_back(item.Block.get());
      }
    for (auto& child : box.Children) {
      ShiftBox(*child, dx, dy);
      pending.push_back(child.get());
    }
  }
}

void ExtendOverItems(TBoxReach& e, const TLayoutBox& box, size_t firstItem) {
  for (size_t i = firstItem; i < box.Items.size(); ++i) {
    const TLineItem& item = box.Items[i];
    e.Take(item.Rect);
    if (item.Block) e.Take(item.Block->Reach);
  }
}

// Takes the reach and the last baseline of a box whose lines and children are all laid out (theirs
// are known by then).
void SealBox(TLayoutBox& box) {
  TBoxReach e{box.Border.Y, box.Border.Y, box.Border.X};
  e.Take(box.Border);
  ExtendOverItems(e, box, 0);
  for (const auto& child : box.Children) e.Take(child->Reach);
  box.Reach = e;
  // The baseline of its last line: its last child's that has one, else its own last line's.
  box.HasBaseline = false;
  for (auto it = box.Children.rbegin(); it != box.Children.rend() && !box.HasBaseline; ++it)
    if ((*it)->HasBaseline) box.LastBaseline = (*it)->LastBaseline, box.HasBaseline = true;
  for (auto it = box.Items.rbegin(); it != box.Items.rend() && !box.HasBaseline; ++it)
    if (it->Kind != TLineItem::ikMarker) box.LastBaseline = it->Baseline, box.HasBaseline = true;
}

class TLayoutEngine {
public:
  TLayoutEngine(const TStyleSheetSet& styles, TTextMeasurer& measurer) : styles_(styles), measurer_(measurer) {}

  // forcedWidth >= 0: the border box takes exactly that width, without margins (a table cell).
  std::unique_ptr<TLayoutBox> Block(const THtmlNode* node, const TComputedStyle& style, int x, int y, int containing,
                                    int forcedWidth = -1);
  // Smallest and largest widths the content of a block may take (border box).
  std::pair<int, int> Intrinsic(const THtmlNode& node, const TComputedStyle& style);
  std::pair<int, int> MeasureIntrinsic(const THtmlNode& node, const TComputedStyle& style);
  // The number of list items among an element and the elements before it in its parent (a list
  // item's number).
  int ItemsUpTo(const THtmlNode& element);

private:
  const TComputedStyle* StyleOf(const THtmlNode& e) const { return styles_.StyleOf(e); }
  int Width(const TPreviewFont& f, const std::string& t);
  TFontMetrics Metrics(const TPreviewFont& f);
  // Half-leading added to the font's ascent and descent for a line height.
  void LineExtent(const TComputedStyle& s, int& ascent, int& descent);

  // How a child takes part in its block's flow: not at all (display none, neither text nor an
  // element), in the inline run (text, inline content), or as a block of its own (block level, or
  // an inline element that holds a block). style: the element's, else none.
  enum class TFlow { Out, Inline, Block };
  TFlow FlowOf(const THtmlNode& child, const TComputedStyle*& style) const;
  bool HasBlockInside(const THtmlNode& e) const;
  void LayoutChildren(TLayoutBox& box, const THtmlNode& node, const TComputedStyle& style);
  void Inline(TLayoutBox& box, const std::vector<const THtmlNode*>& nodes, const TComputedStyle& blockStyle,
              int& cursorY, const THtmlNode* listItem);
  void Collect(const THtmlNode& n, const TComputedStyle& inherited, std::vector<TPiece>& pieces, bool& wordStart);
  TPiece Atomic(const THtmlNode& e, const TComputedStyle& s);
  // An inline block: a block of its own inside the line, as wide as its content (or its width).
  TPiece InlineBlock(const THtmlNode& e, const TComputedStyle& s);
  std::unique_ptr<TLayoutBox> Table(const THtmlNode& node, const TComputedStyle& style, int x, int y, int containing);
  void InlineIntrinsic(const std::vector<const THtmlNode*>& nodes, const TComputedStyle& style, int& minW, int& maxW);

  const TStyleSheetSet& styles_;
  TTextMeasurer& measurer_;
  // What is known of words and elements only grows while a page is laid out: its tables take their
  // entries from one arena let go with the engine, not one by one from the heap.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::unordered_map<std::pmr::string, int, TCustomNameHash, std::equal_to<>> widths_{&arena_};
  std::unordered_map<const TPreviewFont*, std::string> fontKeys_;
  std::string widthKey_;
  mutable std::pmr::unordered_map<const THtmlNode*, bool> blockInside_{&arena_};
  std::pmr::unordered_map<const THtmlNode*, std::pair<int, int>> intrinsic_{&arena_};
  std::pmr::unordered_map<const THtmlNode*, int> itemsUpTo_{&arena_};
  // The content width of the block whose inline content is being collected (what an inline block
  // may take), and whether the content is only measured (no inline block laid out).
  int available_ = 0;
  bool measuring_ = false;
};

int TLayoutEngine::Width(const TPreviewFont& f, const std::string& t) {
  // The font's part of the key is made once for each font of the styles (every word asks).
  auto font = fontKeys_.find(&f);
  if (font == fontKeys_.end())
    font = fontKeys_
               .emplace(&f, f.Family + '\x01' + std::to_string(static_cast<int>(f.Size * 4)) + '\x01' +
                                std::to_string(f.Weight) + (f.Italic ? "i" : "n") + '\x01')
               .first;
  std::string& key = widthKey_;
  key.assign(font->second).append(t);
  auto it = widths_.find(std::string_view(key));
  if (it != widths_.end()) return it->second;
  int w = measurer_.TextWidth(f, t);
  widths_.emplace(std::pmr::string(key, &arena_), w);
  return w;
}

int TLayoutEngine::ItemsUpTo(const THtmlNode& element) {
  // Counted on from the element before, so that a list of thousands of items is not counted again
  // from its start at each one.
  std::vector<const THtmlNode*> uncounted;
  int count = 0;
  for (const THtmlNode* e = &element; e; e = e->PreviousElement()) {
    if (auto known = itemsUpTo_.find(e); known != itemsUpTo_.end()) {
      count = known->second;
      break;
    }
    uncounted.push_back(e);
  }
  for (auto it = uncounted.rbegin(); it != uncounted.rend(); ++it) {
    if ((*it)->Tag() == "li") ++count;
    itemsUpTo_.emplace(*it, count);
  }
  return count;
}

TFontMetrics TLayoutEngine::Metrics(const TPreviewFont& f) { return measurer_.Metrics(f); }

void TLayoutEngine::LineExtent(const TComputedStyle& s, int& ascent, int& descent) {
  TFontMetrics m = Metrics(s.Font);
  int lh = s.LineHeight > 0 ? static_cast<int>(s.LineHeight + 0.5f) : m.Height();
  int leading = lh - m.Height();
  ascent = m.Ascent + leading / 2;
  descent = m.Descent + (leading - leading / 2);
}

TLayoutEngine::TFlow TLayoutEngine::FlowOf(const THtmlNode& child, const TComputedStyle*& style) const {
  style = nullptr;
  if (child.IsText()) return TFlow::Inline;
  if (!child.IsElement()) return TFlow::Out;
  style = StyleOf(child);
  if (!style || style->Display == TDisplay::dNone) return TFlow::Out;
  const bool block =
      IsBlockLevel(style->Display) || (style->Display == TDisplay::dInline && HasBlockInside(child));
  return block ? TFlow::Block : TFlow::Inline;
}

bool TLayoutEngine::HasBlockInside(const THtmlNode& e) const {
  // Asked again of the same element at each level of the blocks around it: known once.
  if (auto known = blockInside_.find(&e); known != blockInside_.end()) return known->second;
  const TComputedStyle* style = nullptr;
  bool inside = false;
  for (const auto& c : e.Children())
    if (FlowOf(*c, style) == TFlow::Block) {
      inside = true;
      break;
    }
  blockInside_.emplace(&e, inside);
  return inside;
}

TPiece TLayoutEngine::Atomic(const THtmlNode& e, const TComputedStyle& s) {
  TPiece p;
  p.Kind = TPiece::pkAtomic;
  p.Style = &s;
  p.Node = &e;
  const std::string& tag = e.Tag();
  TFontMetrics m = Metrics(s.Font);
  int charWidth = std::max(1, Width(s.Font, "x"));
  int w = 0, h = m.Height();
  if (tag == "img") {
    std::string alt = e.Attribute("alt");
    w = std::max(16, Width(s.Font, alt) + 8);
    h = std::max(16, m.Height() + 4);
  } else if (tag == "input") {
    std::string type = e.Attribute("type");
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "checkbox" || type == "radio") {
      w = h = 13;
    } else if (type == "submit" || type == "button" || type == "reset") {
      std::string v = e.HasAttribute("value") ? e.Attribute("value") : (type == "reset" ? "Reset" : "Submit");
      w = Width(s.Font, v) + 12;
    } else if (type == "hidden") {
      w = h = 0;
    } else {
      int size = std::atoi(e.Attribute("size").c_str());
      w = std::max(Width(s.Font, e.Attribute("value")) + 4, (size > 0 ? std::min(size, 200) : 20) * charWidth);
    }
  } else if (tag == "select") {
    int widest = 0;
    for (const auto& o : e.Children())
      if (o->IsElement() && o->Tag() == "option")
        for (const auto& t : o->Children())
          if (t->IsText()) widest = std::max(widest, Width(s.Font, t->Text()));
    w = widest + 4 + 16;  // the drop-down button
  } else if (tag == "textarea") {
    int cols = std::atoi(e.Attribute("cols").c_str()), rows = std::atoi(e.Attribute("rows").c_str());
    w = (cols > 0 ? std::min(cols, 200) : 20) * charWidth + 4;
    h = (rows > 0 ? std::min(rows, 100) : 2) * m.Height() + 4;
  } else if (tag == "button") {
    std::string text;
    for (const auto& t : e.Children())
      if (t->IsText()) text += t->Text();
    w = Width(s.Font, text) + 12;
  }
  if (!s.Width.IsAuto() && s.Width.Unit == TLength::luPx) w = s.Width.Resolve(0);
  if (!s.Height.IsAuto() && s.Height.Unit == TLength::luPx) h = s.Height.Resolve(0);
  TEdges b = BorderEdges(s), pad = ResolveEdges(s.Padding, 0), mar = ResolveEdges(s.Margin, 0);
  p.Width = w + b.L + b.R + pad.L + pad.R + mar.L + mar.R;
  p.Ascent = h + b.T + b.B + pad.T + pad.B + mar.T + mar.B;
  p.Descent = 0;
  return p;
}

TPiece TLayoutEngine::InlineBlock(const THtmlNode& e, const TComputedStyle& s) {
  TPiece p;
  p.Kind = TPiece::pkAtomic;
  p.Style = &s;
  p.Node = &e;
  if (measuring_) {
    auto [minW, maxW] = Intrinsic(e, s);
    p.Width = maxW;
    p.MinWidth = minW;
    return p;
  }
  const int available = std::max(0, available_);
  const TEdges m = ResolveEdges(s.Margin, available), pad = ResolveEdges(s.Padding, available), b = BorderEdges(s);
  const int edges = pad.L + pad.R + b.L + b.R;
  int borderW;
  if (!s.Width.IsAuto()) {
    borderW = std::max(0, s.Width.Resolve(available)) + edges;
  } else {
    // Shrunk to its content: no wider than its widest line, no narrower than its longest word.
    auto [minW, maxW] = Intrinsic(e, s);
    borderW = std::max(edges, std::min(std::max(minW, available), maxW) - m.L - m.R);
  }
  std::shared_ptr<TLayoutBox> box = Block(&e, s, 0, 0, available, borderW);
  // Its baseline is that of its last line; an inline block without a line sits on its bottom margin
  // edge.
  const int outerH = box->Border.H + m.T + m.B;
  p.Ascent = box->HasBaseline ? box->LastBaseline - box->Border.Y + m.T : outerH;
  p.Descent = outerH - p.Ascent;
  p.Width = borderW + m.L + m.R;
  // Content that overflows the box's set size takes room in the line too: what follows it (on the
  // preview, the next sample) is not drawn over it.
  const TBoxReach& reach = box->Reach;
  p.Width = std::max(p.Width, m.L + reach.Right);
  p.Descent = std::max(p.Descent, m.T + reach.Bottom - p.Ascent);
  p.MinWidth = p.Width;
  p.MarginLeft = m.L;
  p.MarginTop = m.T;
  p.Block = std::move(box);
  return p;
}

void TLayoutEngine::Collect(const THtmlNode& n, const TComputedStyle& inherited, std::vector<TPiece>& pieces,
                            bool& wordStart) {
  if (n.IsText()) {
    const TComputedStyle& s = inherited;
    int ascent, descent;
    LineExtent(s, ascent, descent);
    std::string transformed;
    const std::string& text = Transformed(n.Text(), s.Transform, wordStart, transformed);
    auto word = [&](const std::string& w, bool spaceAfter) {
      TPiece p;
      p.Kind = TPiece::pkWord;
      p.Text = w;
      p.SpaceAfter = spaceAfter;
      p.Style = &s;
      p.Node = n.Parent();
      p.Ascent = ascent;
      p.Descent = descent;
      p.NoWrap = s.WhiteSpace != TWhiteSpace::wsNormal;
      // The spacing follows each character drawn, not each byte of one (counted only when there is
      // spacing: the system is asked for its code page each time).
      const size_t chars = s.LetterSpacing == 0 ? 0
                           : TextIsUtf8() ? static_cast<size_t>(std::count_if(w.begin(), w.end(), [](char c) {
                                            return !IsUtf8Continuation(c);
                                          }))
                                        : w.size();
      p.Width = Width(s.Font, w) + static_cast<int>(s.LetterSpacing * static_cast<float>(chars));
      if (spaceAfter) p.SpaceWidth = Width(s.Font, " ") + static_cast<int>(s.WordSpacing + s.LetterSpacing);
      pieces.push_back(std::move(p));
    };
    if (s.WhiteSpace == TWhiteSpace::wsPre) {
      // Blanks and line ends stay as written; tabs go to the next multiple of eight.
      std::string line;
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
          word(line, false);
          TPiece br;
          br.Kind = TPiece::pkBreak;
          br.Style = &s;
          br.Ascent = ascent;
          br.Descent = descent;
          pieces.push_back(br);
          line.clear();
        } else if (c == '\t') {
          line.append(8 - line.size() % 8, ' ');
        } else {
          line += c;
        }
      }
      if (!line.empty()) word(line, false);
      return;
    }
    // Blanks collapse: a blank after a blank (across elements) is dropped.
    size_t i = 0;
    const size_t len = text.size();
    if (len && PreviewLayoutIsSpace(text[0])) {
      if (!pieces.empty() && pieces.back().Kind == TPiece::pkWord && !pieces.back().SpaceAfter) {
        TPiece& prev = pieces.back();
        prev.SpaceAfter = true;
        prev.SpaceWidth = Width(prev.Style->Font, " ") + static_cast<int>(prev.Style->WordSpacing + prev.Style->LetterSpacing);
      } else if (!pieces.empty() && pieces.back().Kind != TPiece::pkWord && pieces.back().Kind != TPiece::pkBreak) {
        word("", true);
      }
    }
    while (i < len) {
      while (i < len && PreviewLayoutIsSpace(text[i])) ++i;
      if (i >= len) break;
      size_t start = i;
      while (i < len && !PreviewLayoutIsSpace(text[i])) ++i;
      word(text.substr(start, i - start), i < len);
    }
    return;
  }
  if (!n.IsElement()) return;
  const TComputedStyle* s = StyleOf(n);
  if (!s || s->Display == TDisplay::dNone) return;
  if (n.Tag() == "br") {
    TPiece br;
    br.Kind = TPiece::pkBreak;
    br.Style = &inherited;
    LineExtent(inherited, br.Ascent, br.Descent);
    pieces.push_back(br);
    return;
  }
  if (IsAtomicTag(n.Tag()) || s->Display == TDisplay::dInlineBlock) {
    TPiece p = IsAtomicTag(n.Tag()) ? Atomic(n, *s) : InlineBlock(n, *s);
    pieces.push_back(std::move(p));
    wordStart = false;
    return;
  }
  // An inline element: its left and right edges take room.
  TEdges pad = ResolveEdges(s->Padding, 0), mar = ResolveEdges(s->Margin, 0), b = BorderEdges(*s);
  TPiece open;
  open.Kind = TPiece::pkOpen;
  open.Style = s;
  open.Node = &n;
  open.Width = pad.L + mar.L + b.L;
  pieces.push_back(open);
  for (const auto& c : n.Children()) Collect(*c, *s, pieces, wordStart);
  open.Kind = TPiece::pkClose;
  open.Width = pad.R + mar.R + b.R;
  pieces.push_back(std::move(open));
}

void TLayoutEngine::Inline(TLayoutBox& box, const std::vector<const THtmlNode*>& nodes, const TComputedStyle& blockStyle,
                           int& cursorY, const THtmlNode* listItem) {
  std::vector<TPiece> pieces;
  bool wordStart = true;
  {
    const int outerAvailable = available_;
    const bool outerMeasuring = measuring_;
    available_ = box.Content.W;
    measuring_ = false;
    for (const THtmlNode* n : nodes) Collect(*n, blockStyle, pieces, wordStart);
    available_ = outerAvailable;
    measuring_ = outerMeasuring;
  }
  // Nothing but blanks makes no line (unless a list marker needs one).
  bool content = std::any_of(pieces.begin(), pieces.end(), [](const TPiece& p) {
    return (p.Kind == TPiece::pkWord && !p.Text.empty()) || p.Kind == TPiece::pkAtomic || p.Kind == TPiece::pkBreak ||
           ((p.Kind == TPiece::pkOpen || p.Kind == TPiece::pkClose) && p.Width > 0);
  });
  if (!content && !listItem) return;

  const int left = box.Content.X, width = box.Content.W;
  int strutAscent, strutDescent;
  LineExtent(blockStyle, strutAscent, strutDescent);
  size_t i = 0;
  bool firstLine = true;
  // A line after a forced break starts a new sample of the preview: it goes below the whole extent
  // of the lines before it, whatever overflows them, so that no two are drawn over each other.
  // (Lines a text wraps into keep their line height, tight or not.)
  bool afterBreak = false;
  int linesBottom = cursorY;
  while (i < pieces.size() || firstLine) {
    // Pieces of this line: as many as fit (at least one).
    size_t end = i;
    int used = 0;
    int lastSpace = 0;
    bool forced = false;
    while (end < pieces.size()) {
      const TPiece& p = pieces[end];
      if (p.Kind == TPiece::pkBreak) {
        forced = true;
        break;
      }
      int w = p.Width;
      bool canBreakBefore = end > i && !(p.NoWrap && pieces[end - 1].NoWrap) && (pieces[end - 1].SpaceAfter || p.Kind == TPiece::pkAtomic || pieces[end - 1].Kind == TPiece::pkAtomic);
      if (canBreakBefore && used + w > width && p.Kind != TPiece::pkClose) break;
      used += w + (p.SpaceAfter ? p.SpaceWidth : 0);
      lastSpace = p.SpaceAfter ? p.SpaceWidth : 0;
      ++end;
    }
    // A line never starts with the blank of a collapsed space.
    int ascent = strutAscent, descent = strutDescent;
    for (size_t k = i; k < end; ++k) {
      ascent = std::max(ascent, pieces[k].Ascent);
      descent = std::max(descent, pieces[k].Descent);
    }
    if (forced && end < pieces.size()) {
      ascent = std::max(ascent, pieces[end].Ascent);
      descent = std::max(descent, pieces[end].Descent);
    }
    const int lineWidth = used - lastSpace;
    int x = left;
    if (blockStyle.TextAlign == TTextAlign::taRight) x = left + std::max(0, width - lineWidth);
    else if (blockStyle.TextAlign == TTextAlign::taCenter) x = left + std::max(0, (width - lineWidth) / 2);
    const size_t firstItem = box.Items.size();
    const int top = cursorY, baseline = top + ascent;
    if (firstLine && listItem) {
      TLineItem marker;
      marker.Kind = TLineItem::ikMarker;
      marker.Style = &blockStyle;
      marker.Node = listItem;
      marker.Text = ListMarkerText(blockStyle.ListStyle, ItemsUpTo(*listItem));
      TFontMetrics m = Metrics(blockStyle.Font);
      int w = marker.Text.empty() ? m.Ascent / 2 : Width(blockStyle.Font, marker.Text);
      marker.Rect = {left - w - std::max(4, m.Ascent / 2), baseline - m.Ascent, w, m.Height()};
      marker.Baseline = baseline;
      if (blockStyle.ListStyle != TListStyle::lsNone) box.Items.push_back(marker);
    }
    for (size_t k = i; k < end; ++k) {
      TPiece& p = pieces[k];
      if (p.Kind == TPiece::pkWord || p.Kind == TPiece::pkAtomic) {
        TLineItem item;
        item.Kind = p.Kind == TPiece::pkWord ? TLineItem::ikText : TLineItem::ikAtomic;
        item.Style = p.Style;
        item.Node = p.Node;
        item.Text = p.Text;
        int w = p.Width + (p.SpaceAfter && k + 1 < end ? p.SpaceWidth : 0);
        if (p.SpaceAfter && k + 1 < end) item.Text += ' ';
        if (p.Block) {
          // The inline block goes where its line puts it.
          const int top = baseline - p.Ascent;
          ShiftBox(*p.Block, x + p.MarginLeft - p.Block->Border.X, top + p.MarginTop - p.Block->Border.Y);
          item.Rect = {x, top, p.Width, p.Ascent + p.Descent};
          item.Block = std::move(p.Block);
        } else if (p.Kind == TPiece::pkAtomic) {
          item.Rect = {x, baseline - p.Ascent, p.Width, p.Ascent};
        } else {
          TFontMetrics m = Metrics(p.Style->Font);
          item.Rect = {x, baseline - m.Ascent, w, m.Height()};
        }
        item.Baseline = baseline;
        // Runs of one element on one line become one item.
        if (item.Kind == TLineItem::ikText && !box.Items.empty()) {
          TLineItem& last = box.Items.back();
          if (last.Kind == TLineItem::ikText && last.Node == item.Node && last.Style == item.Style &&
              last.Baseline == baseline && last.Rect.Right() == item.Rect.X) {
            last.Text += item.Text;
            last.Rect.W += item.Rect.W;
            x += w;
            continue;
          }
        }
        if (!item.Text.empty() || item.Kind == TLineItem::ikAtomic) box.Items.push_back(std::move(item));
        x += w;
      } else {
        x += p.Width;  // the edges of an inline element
      }
    }
    const int lineHeight = ascent + descent;
    TBoxReach reach{top, top + lineHeight, left};
    ExtendOverItems(reach, box, firstItem);
    if (afterBreak && reach.Top < linesBottom) {
      const int down = linesBottom - reach.Top;
      for (size_t k = firstItem; k < box.Items.size(); ++k) {
        TLineItem& item = box.Items[k];
        item.Rect.Y += down;
        item.Baseline += down;
        if (item.Block) ShiftBox(*item.Block, 0, down);
      }
      reach.Top += down;
      reach.Bottom += down;
      cursorY += down;
    }
    linesBottom = std::max(linesBottom, reach.Bottom);
    box.Lines.push_back({left, cursorY, std::max(lineWidth, 0), lineHeight});
    cursorY += lineHeight;
    firstLine = false;
    afterBreak = forced;
    i = forced ? end + 1 : end;
    if (i >= pieces.size() && !forced) break;
    if (forced && i >= pieces.size()) break;
  }
}

std::unique_ptr<TLayoutBox> TLayoutEngine::Block(const THtmlNode* node, const TComputedStyle& style, int x, int y,
                                                 int containing, int forcedWidth) {
  auto box = std::make_unique<TLayoutBox>();
  box->Node = node;
  box->Style = &style;
  TEdges m = ResolveEdges(style.Margin, containing), p = ResolveEdges(style.Padding, containing), b = BorderEdges(style);
  int contentW;
  if (forcedWidth >= 0) {
    m = {};
    contentW = std::max(0, forcedWidth - p.L - p.R - b.L - b.R);
  } else if (!style.Width.IsAuto()) {
    contentW = std::max(0, style.Width.Resolve(containing));
    // Auto side margins centre a block of a given width.
    int rest = containing - contentW - p.L - p.R - b.L - b.R;
    if (style.Margin[1].IsAuto() && style.Margin[3].IsAuto()) m.L = m.R = std::max(0, rest / 2);
    else if (style.Margin[3].IsAuto()) m.L = std::max(0, rest - m.R);
  } else {
    contentW = std::max(0, containing - m.L - m.R - p.L - p.R - b.L - b.R);
  }
  box->Border = {x + m.L, y + m.T, contentW + p.L + p.R + b.L + b.R, 0};
  box->Content = {box->Border.X + b.L + p.L, box->Border.Y + b.T + p.T, contentW, 0};
  if (node) LayoutChildren(*box, *node, style);
  if (!style.Height.IsAuto() && style.Height.Unit == TLength::luPx) box->Content.H = style.Height.Resolve(0);
  box->Border.H = box->Content.H + p.T + p.B + b.T + b.B;
  SealBox(*box);
  return box;
}

void TLayoutEngine::LayoutChildren(TLayoutBox& box, const THtmlNode& node, const TComputedStyle& style) {
  int cursor = box.Content.Y;
  int pendingMargin = 0;
  // The bottom of the whole extent of the content so far (none yet). Each block, and each run of
  // lines, goes below it: a preview's samples are never drawn over each other, not even where one
  // overflows its set height or a negative margin pulls the next one up.
  bool placedAny = false;
  int placedBottom = cursor;
  auto place = [&](TLayoutBox& placed) {
    TBoxReach reach = placed.Reach;
    if (placedAny && reach.Top < placedBottom) {
      ShiftBox(placed, 0, placedBottom - reach.Top);
      reach.Bottom += placedBottom - reach.Top;
    }
    placedAny = true;
    placedBottom = cursor = reach.Bottom;
  };
  std::vector<const THtmlNode*> run;
  const THtmlNode* marker = style.Display == TDisplay::dListItem ? &node : nullptr;
  auto flush = [&] {
    if (run.empty() && !marker) return;
    cursor += pendingMargin;
    pendingMargin = 0;
    if (box.Items.empty() && box.Children.empty()) {
      Inline(box, run, style, cursor, marker);
      TBoxReach reach{cursor, cursor, box.Content.X};
      ExtendOverItems(reach, box, 0);
      placedAny = true;
      placedBottom = reach.Bottom;
    } else {
      // Inline content between blocks goes into an anonymous block.
      auto anon = std::make_unique<TLayoutBox>();
      anon->Style = &style;
      anon->Border = anon->Content = {box.Content.X, cursor, box.Content.W, 0};
      int y = cursor;
      Inline(*anon, run, style, y, marker);
      anon->Content.H = anon->Border.H = y - cursor;
      cursor = y;
      if (!anon->Items.empty() || !anon->Lines.empty()) {
        SealBox(*anon);
        place(*anon);
        box.Children.push_back(std::move(anon));
      }
    }
    marker = nullptr;
    run.clear();
  };
  for (const auto& c : node.Children()) {
    const TComputedStyle* cs = nullptr;
    const TFlow flow = FlowOf(*c, cs);
    if (flow == TFlow::Out) continue;
    if (flow == TFlow::Inline) {
      run.push_back(c.get());
      continue;
    }
    if (!run.empty()) flush();
    if (marker) {
      // A list item that starts with a block still gets its marker on the first line.
      std::vector<const THtmlNode*> none;
      int y = cursor;
      Inline(box, none, style, y, marker);
      box.Lines.clear();
      marker = nullptr;
    }
    const int topMargin = cs->Display == TDisplay::dInline ? 0 : cs->Margin[0].Resolve(box.Content.W);
    // Adjoining vertical margins of siblings collapse to the larger one.
    int collapsed = std::max(pendingMargin, topMargin);
    int top = cursor + collapsed - topMargin;
    std::unique_ptr<TLayoutBox> child;
    if (cs->Display == TDisplay::dTable) {
      child = Table(*c, *cs, box.Content.X, top, box.Content.W);
    } else {
      child = Block(c.get(), *cs, box.Content.X, top, box.Content.W);
    }
    place(*child);
    pendingMargin = cs->Display == TDisplay::dInline ? 0 : cs->Margin[2].Resolve(box.Content.W);
    box.Children.push_back(std::move(child));
  }
  flush();
  cursor += pendingMargin;
  box.Content.H = std::max(0, cursor - box.Content.Y);
}

void TLayoutEngine::InlineIntrinsic(const std::vector<const THtmlNode*>& nodes, const TComputedStyle& style, int& minW,
                                    int& maxW) {
  std::vector<TPiece> pieces;
  bool wordStart = true;
  const bool outerMeasuring = measuring_;
  measuring_ = true;
  for (const THtmlNode* n : nodes) Collect(*n, style, pieces, wordStart);
  measuring_ = outerMeasuring;
  int line = 0, word = 0;
  for (const TPiece& p : pieces) {
    if (p.Kind == TPiece::pkBreak) {
      maxW = std::max(maxW, line);
      line = 0;
      word = 0;
      continue;
    }
    line += p.Width + (p.SpaceAfter ? p.SpaceWidth : 0);
    // An inline block may be narrower than its widest line: it wraps inside.
    word += p.MinWidth >= 0 ? p.MinWidth : p.Width;
    if (p.SpaceAfter || p.Kind == TPiece::pkAtomic || !p.NoWrap) {
      if (p.SpaceAfter || p.Kind == TPiece::pkAtomic) {
        minW = std::max(minW, word);
        word = 0;
      }
    }
    if (p.NoWrap) minW = std::max(minW, line);
  }
  minW = std::max(minW, word);
  maxW = std::max(maxW, line);
}

std::pair<int, int> TLayoutEngine::Intrinsic(const THtmlNode& node, const TComputedStyle& style) {
  // The widths come of the element alone, and inline blocks and table cells inside one another ask
  // them at every level: each element is measured once.
  if (auto known = intrinsic_.find(&node); known != intrinsic_.end()) return known->second;
  const std::pair<int, int> widths = MeasureIntrinsic(node, style);
  intrinsic_.emplace(&node, widths);
  return widths;
}

std::pair<int, int> TLayoutEngine::MeasureIntrinsic(const THtmlNode& node, const TComputedStyle& style) {
  int minW = 0, maxW = 0;
  std::vector<const THtmlNode*> run;
  auto flush = [&] {
    if (!run.empty()) InlineIntrinsic(run, style, minW, maxW);
    run.clear();
  };
  for (const auto& c : node.Children()) {
    const TComputedStyle* cs = nullptr;
    const TFlow flow = FlowOf(*c, cs);
    if (flow == TFlow::Out) continue;
    if (flow == TFlow::Inline) {
      run.push_back(c.get());
      continue;
    }
    flush();
    auto [cmin, cmax] = Intrinsic(*c, *cs);
    minW = std::max(minW, cmin);
    maxW = std::max(maxW, cmax);
  }
  flush();
  if (style.Display == TDisplay::dTable) {
    // A nested table: its cells side by side.
    int rowMin = 0, rowMax = 0;
    std::vector<const THtmlNode*> stack{&node};
    int tMin = 0, tMax = 0;
    std::function<void(const THtmlNode&)> rows = [&](const THtmlNode& n) {
      for (const auto& c : n.Children()) {
        if (!c->IsElement()) continue;
        const TComputedStyle* cs = StyleOf(*c);
        if (!cs || cs->Display == TDisplay::dNone) continue;
        if (c->Tag() == "tr" || cs->Display == TDisplay::dTableRow) {
          rowMin = rowMax = 0;
          for (const auto& cell : c->Children()) {
            if (!cell->IsElement()) continue;
            const TComputedStyle* ss = StyleOf(*cell);
            if (!ss || ss->Display == TDisplay::dNone) continue;
            auto [a, b] = Intrinsic(*cell, *ss);
            rowMin += a + 2;
            rowMax += b + 2;
          }
          tMin = std::max(tMin, rowMin + 2);
          tMax = std::max(tMax, rowMax + 2);
        } else if (c->Tag() != "td" && c->Tag() != "th") {
          rows(*c);
        }
      }
    };
    rows(node);
    minW = std::max(minW, tMin);
    maxW = std::max(maxW, tMax);
  }
  TEdges p = ResolveEdges(style.Padding, 0), b = BorderEdges(style), m = ResolveEdges(style.Margin, 0);
  int edges = p.L + p.R + b.L + b.R + m.L + m.R;
  if (!style.Width.IsAuto() && style.Width.Unit == TLength::luPx) {
    int w = style.Width.Resolve(0);
    minW = std::max(minW, w);
    maxW = std::max(minW, w);
  }
  return {minW + edges, std::max(minW, maxW) + edges};
}

std::unique_ptr<TLayoutBox> TLayoutEngine::Table(const THtmlNode& node, const TComputedStyle& style, int x, int y,
                                                 int containing) {
  // Rows (directly or inside row groups) and their cells.
  std::vector<const THtmlNode*> rows;
  std::function<void(const THtmlNode&)> findRows = [&](const THtmlNode& n) {
    for (const auto& c : n.Children()) {
      if (!c->IsElement()) continue;
      const TComputedStyle* cs = StyleOf(*c);
      if (!cs || cs->Display == TDisplay::dNone) continue;
      if (c->Tag() == "tr" || cs->Display == TDisplay::dTableRow) rows.push_back(c.get());
      else if (c->Tag() != "td" && c->Tag() != "th" && c->Tag() != "caption") findRows(*c);
    }
  };
  findRows(node);
  std::vector<std::vector<const THtmlNode*>> cells(rows.size());
  size_t columns = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const auto& c : rows[r]->Children()) {
      if (!c->IsElement()) continue;
      const TComputedStyle* cs = StyleOf(*c);
      if (!cs || cs->Display == TDisplay::dNone) continue;
      cells[r].push_back(c.get());
    }
    columns = std::max(columns, cells[r].size());
  }
  const int spacing = 2;
  TEdges m = ResolveEdges(style.Margin, containing), p = ResolveEdges(style.Padding, containing), b = BorderEdges(style);
  std::vector<int> colMin(columns, 0), colMax(columns, 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cells[r].size(); ++c) {
      const TComputedStyle& cs = *StyleOf(*cells[r][c]);
      auto [a, bb] = Intrinsic(*cells[r][c], cs);
      colMin[c] = std::max(colMin[c], a);
      colMax[c] = std::max(colMax[c], bb);
    }
  const int edges = p.L + p.R + b.L + b.R + spacing * static_cast<int>(columns + 1);
  int sumMin = 0, sumMax = 0;
  for (size_t c = 0; c < columns; ++c) {
    sumMin += colMin[c];
    sumMax += colMax[c];
  }
  const bool fixedWidth = !style.Width.IsAuto();
  int available = fixedWidth ? style.Width.Resolve(containing) - (edges - spacing * static_cast<int>(columns + 1)) - spacing * static_cast<int>(columns + 1)
                             : containing - m.L - m.R - edges;
  available = std::max(available, 0);
  std::vector<int> widths(columns, 0);
  if (sumMax <= available) {
    int extra = fixedWidth ? available - sumMax : 0;
    for (size_t c = 0; c < columns; ++c)
      widths[c] = colMax[c] + (sumMax > 0 ? static_cast<int>(static_cast<long long>(extra) * colMax[c] / sumMax)
                                           : extra / static_cast<int>(columns));
  } else if (sumMin >= available) {
    widths = colMin;
  } else {
    const long long room = available - sumMin, spread = std::max(1, sumMax - sumMin);
    for (size_t c = 0; c < columns; ++c) widths[c] = colMin[c] + static_cast<int>(room * (colMax[c] - colMin[c]) / spread);
  }
  int contentW = spacing * static_cast<int>(columns + 1);
  for (int w : widths) contentW += w;

  auto box = std::make_unique<TLayoutBox>();
  box->Node = &node;
  box->Style = &style;
  box->Border = {x + m.L, y + m.T, contentW + p.L + p.R + b.L + b.R, 0};
  if (style.Margin[1].IsAuto() && style.Margin[3].IsAuto()) box->Border.X = x + std::max(0, (containing - box->Border.W) / 2);
  box->Content = {box->Border.X + b.L + p.L, box->Border.Y + b.T + p.T, contentW, 0};
  int cursor = box->Content.Y + spacing;
  for (size_t r = 0; r < rows.size(); ++r) {
    auto row = std::make_unique<TLayoutBox>();
    row->Node = rows[r];
    row->Style = StyleOf(*rows[r]);
    int cx = box->Content.X + spacing, rowHeight = 0;
    for (size_t c = 0; c < cells[r].size(); ++c) {
      const TComputedStyle& cs = *StyleOf(*cells[r][c]);
      // The cell takes its column's width whatever width it asked for.
      auto cell = Block(cells[r][c], cs, cx, cursor, widths[c], widths[c]);
      rowHeight = std::max(rowHeight, cell->Border.H);
      cx += widths[c] + spacing;
      row->Children.push_back(std::move(cell));
    }
    for (auto& cell : row->Children) {
      int grow = rowHeight - cell->Border.H;
      cell->Border.H = rowHeight;
      cell->Content.H += grow;
      cell->Reach.Take(cell->Border);
    }
    row->Border = row->Content = {box->Content.X + spacing, cursor, contentW - 2 * spacing, rowHeight};
    SealBox(*row);
    cursor += rowHeight + spacing;
    box->Children.push_back(std::move(row));
  }
  box->Content.H = cursor - box->Content.Y;
  if (!style.Height.IsAuto() && style.Height.Unit == TLength::luPx) box->Content.H = std::max(box->Content.H, style.Height.Resolve(0));
  box->Border.H = box->Content.H + p.T + p.B + b.T + b.B;
  SealBox(*box);
  return box;
}

void Dump(const TLayoutBox& box, int depth, std::ostringstream& out) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << (box.Node ? box.Node->Tag() : std::string("(anonymous)")) << ' '
      << box.Border.X << ',' << box.Border.Y << ' ' << box.Border.W << 'x' << box.Border.H << '\n';
  for (const TLineItem& item : box.Items) {
    out << std::string(static_cast<size_t>(depth) * 2 + 2, ' ');
    switch (item.Kind) {
      case TLineItem::ikText: out << '"' << item.Text << '"'; break;
      case TLineItem::ikAtomic: out << '[' << item.Node->Tag() << ']'; break;
      case TLineItem::ikMarker: out << "marker \"" << item.Text << '"'; break;
    }
    out << ' ' << item.Rect.X << ',' << item.Rect.Y << ' ' << item.Rect.W << 'x' << item.Rect.H << '\n';
    if (item.Block) Dump(*item.Block, depth + 2, out);
  }
  for (const auto& c : box.Children) Dump(*c, depth + 1, out);
}

}  // namespace

std::string ListMarkerText(TListStyle style, int number) {
  switch (style) {
    case TListStyle::lsDecimal: return std::to_string(number) + ".";
    case TListStyle::lsLowerAlpha:
    case TListStyle::lsUpperAlpha: {
      std::string s;
      for (int n = number; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>((style == TListStyle::lsLowerAlpha ? 'a' : 'A') + (n - 1) % 26));
      return s + ".";
    }
    case TListStyle::lsLowerRoman: return Roman(number, false) + ".";
    case TListStyle::lsUpperRoman: return Roman(number, true) + ".";
    default: return {};
  }
}

TLayoutResult LayoutDocument(const THtmlDocument& document, const TStyleSheetSet& styles, int viewportWidth,
                             TTextMeasurer& measurer) {
  TLayoutResult result;
  const THtmlNode* html = document.HtmlElement();
  const TComputedStyle* style = html ? styles.StyleOf(*html) : nullptr;
  if (!style) return result;
  TLayoutEngine engine(styles, measurer);
  result.Root = engine.Block(html, *style, 0, 0, std::max(viewportWidth, 0));
  // The canvas takes the html element's background, else the body's.
  result.Background = style->Background;
  if (result.Background == clNone)
    if (const THtmlNode* body = document.Body())
      if (const TComputedStyle* bs = styles.StyleOf(*body)) result.Background = bs->Background;
  // Every move left pending is made, and the extent of everything is the root's reach (for scrolling).
  SettleBox(*result.Root);
  const int right = std::max(0, result.Root->Reach.Right), bottom = std::max(0, result.Root->Reach.Bottom);
  result.Width = right;
  result.Height = bottom;
  return result;
}

std::string DumpLayout(const TLayoutBox& box) {
  std::ostringstream out;
  Dump(box, 0, out);
  return out.str();
}

namespace {
bool LinkOfBox(const TLayoutBox& box, int x, int y, std::string& href) {
  for (const TLineItem& item : box.Items) {
    const TBoxRect& r = item.Rect;
    // A link inside an inline block first, then the block itself (a link made an inline block).
    if (item.Block && LinkOfBox(*item.Block, x, y, href)) return true;
    if (x < r.X || x >= r.Right() || y < r.Y || y >= r.Bottom()) continue;
    for (const THtmlNode* n = item.Node; n; n = n->Parent())
      if (n->IsElement() && n->Tag() == "a" && n->HasAttribute("href")) {
        href = n->Attribute("href");
        return true;
      }
  }
  for (const auto& child : box.Children)
    if (LinkOfBox(*child, x, y, href)) return true;
  return false;
}
}  // namespace

std::string LinkAt(const TLayoutResult& layout, int x, int y) {
  std::string href;
  if (layout.Root) LinkOfBox(*layout.Root, x, y, href);
  return href;
}

}  // namespace preview
