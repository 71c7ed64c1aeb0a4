#include "editor/RuleScanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/Selectors.h"
#include "core/StyleDefStrings.h"
#include "core/StyleDefs.h"
#include "editor/CodeTemplates.h"
#include "editor/EditorSettings.h"
#include "editor/Regions.h"
#include "editor/SchemeBuilder.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"

namespace {

// Walks the characters of a store one at a time in either direction; a step costs a compare, a
// step over a line end a link.
class TCharWalk {
public:
  TCharWalk(const TTextStore& store, int32_t pos) : total_(store.TextLength()) {
    if (store.NodeCount() == 0) return;
    pos_ = std::clamp(pos, 0, total_);
    int32_t start = 0;
    node_ = store.FindNode(std::min(pos_, std::max(0, total_ - 1)), &start);
    nodeStart_ = start;
  }
  int32_t Pos() const { return pos_; }
  // 0 outside the text.
  char Char() const {
    if (!node_ || pos_ < 0 || pos_ >= total_) return 0;
    return node_->Text[pos_ - nodeStart_];
  }
  void Next() {
    if (pos_ >= total_) return;
    ++pos_;
    if (node_ && pos_ - nodeStart_ >= node_->Length && node_->Next()) {
      nodeStart_ += node_->Length;
      node_ = node_->Next();
    }
  }
  void Prev() {
    if (pos_ <= 0) {
      pos_ = -1;
      return;
    }
    --pos_;
    while (node_ && pos_ < nodeStart_ && node_->Prev()) {
      node_ = node_->Prev();
      nodeStart_ -= node_->Length;
    }
  }

private:
  const TLineNode* node_ = nullptr;
  int32_t nodeStart_ = 0;
  int32_t pos_ = 0;
  int32_t total_ = 0;
};

// Scans over a store a line at a time, through each line's own characters in a tight loop: a caret
// in a rule of a thousand lines looked for the rule's braces at every key, a character walk's step
// at a time. Each gives the position of the first character for which stop answers true, going
// forward from from, or going back from from down to 1 (offset 0 is never looked at); -1 when
// there is none.
template <typename TStop>
int32_t ScanForward(const TTextStore& store, int32_t from, TStop stop) {
  from = std::max(from, 0);
  int32_t start = 0;
  for (const TLineNode* node = from < store.TextLength() ? store.FindNode(from, &start) : nullptr; node;
       start += node->Length, node = node->Next()) {
    const char* text = node->Text.get();
    for (int32_t i = std::max(from - start, 0); i < node->Length; ++i)
      if (stop(text[i])) return start + i;
  }
  return -1;
}

template <typename TStop>
int32_t ScanBack(const TTextStore& store, int32_t from, TStop stop) {
  from = std::min(from, store.TextLength() - 1);
  if (from < 1) return -1;
  int32_t start = 0;
  for (const TLineNode* node = store.FindNode(from, &start); node && start + node->Length > 1;) {
    const char* text = node->Text.get();
    for (int32_t i = from - start; i >= 0 && start + i >= 1; --i)
      if (stop(text[i])) return start + i;
    if ((node = node->Prev())) {
      from = start - 1;
      start -= node->Length;
    }
  }
  return -1;
}

bool IsSheetBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// The editor's whitespace: NUL, TAB, LF, CR, blank.
bool IsWhitespace(char c) { return c == 0 || IsSheetBlank(c); }

std::string Cleaned(std::string text) {
  StripCssComments(text, 0);
  return Trim(text);
}

}  // namespace

// --- The scanner -----------------------------------------------------------------------------------

char TRuleScanner::At(int32_t offset) const { return TCharWalk(store_, offset).Char(); }

int32_t TRuleScanner::Length() const { return store_.TextLength(); }

bool TRuleScanner::WholeRuleSelected(int32_t selStart, int32_t selEnd) const {
  return selEnd > selStart && At(selStart) == kRuleOpenBrace && At(selEnd - 1) == kRuleCloseBrace;
}

int32_t TRuleScanner::BackTo(int32_t pos, std::string_view stops, bool failOnClose) const {
  bool stop[256] = {};
  for (char c : stops) stop[static_cast<unsigned char>(c)] = c != 0;
  const int32_t at = ScanBack(store_, pos, [&](char c) {
    return stop[static_cast<unsigned char>(c)] || (failOnClose && c == kRuleCloseBrace);
  });
  return at >= 0 && stop[static_cast<unsigned char>(At(at))] ? at : -1;
}

bool TRuleScanner::CaretInsideRule(int32_t caret, int32_t* open) const {
  int32_t pos = caret;
  if (At(pos) == kRuleCloseBrace) --pos;
  int32_t at = BackTo(pos, "{", true);
  if (at < 0) {
    at = NestedRuleOpen(pos);
  } else if (const int32_t next = FindForwardOf(std::max(caret, 0), ";{}");
             next >= 0 && At(next) == kRuleOpenBrace && !BlankBefore(caret, BackTo(pos, ";{", false)) &&
             !AtRuleBlock(at)) {
    at = -1;  // in the selector of the first rule nested in a style rule, not among declarations
  }
  if (open) *open = at;
  return at >= 0;
}

int32_t TRuleScanner::FindForwardOf(int32_t from, std::string_view chars) const {
  return ScanForward(store_, from, [&](char c) { return chars.find(c) != std::string_view::npos; });
}

int32_t TRuleScanner::NestedRuleOpen(int32_t pos) const {
  // A "}" came first going back: the caret may stand among a rule's own declarations after a rule
  // nested in it. So it does when a ";" ends the text at the caret, or the rule's "}" ends a stretch
  // after the nested rule that holds more than blanks; never in a selector (a "{" ends the text at
  // the caret) or an at-rule's statement.
  const int32_t close = BackTo(pos, "{}", false);
  if (close < 0 || At(close) != kRuleCloseBrace) return -1;
  const int32_t length = Length();
  int32_t end = std::max(pos, 0);
  while (end < length && At(end) != ';' && At(end) != kRuleOpenBrace && At(end) != kRuleCloseBrace) ++end;
  if (end >= length) return -1;
  if (At(end) == kRuleOpenBrace) {
    // Before a nested rule's selector: among the declarations only right after one's ";".
    const int32_t semicolon = BackTo(std::max(pos, 0), ";}", false);
    if (semicolon <= close || At(semicolon) != ';' || !BlankBefore(pos + 1, semicolon)) return -1;
    end = semicolon;
  }
  // The text of the declaration at the caret (or of the whole stretch, before the rule's "}").
  int32_t from = At(end) == ';' ? std::max(BackTo(end - 1, ";}", false), close) : close;
  bool text = false;
  for (int32_t p = from + 1; p < end; ++p) {
    const char c = At(p);
    if (IsSheetBlank(c)) continue;
    if (!text && c == '@') return -1;
    text = true;
    if (At(end) != ';') break;
  }
  if (!text && At(end) != ';') return -1;
  // Back over the rules nested before it to the rule's "{": a style rule's, not an at-rule's block.
  int32_t depth = 0;
  for (TCharWalk w(store_, close); w.Pos() >= 1; w.Prev()) {
    const char c = w.Char();
    if (c == kRuleCloseBrace) {
      ++depth;
    } else if (c == kRuleOpenBrace) {
      if (depth == 0) return AtRuleBlock(w.Pos()) ? -1 : w.Pos();
      --depth;
    }
  }
  return -1;
}

bool TRuleScanner::BlankBefore(int32_t caret, int32_t from) const {
  for (int32_t p = from + 1; p < caret; ++p)
    if (!IsSheetBlank(At(p))) return false;
  return true;
}

bool TRuleScanner::AtRuleBlock(int32_t open) const {
  std::string reversed;
  TCharWalk w(store_, open);
  for (w.Prev(); w.Pos() >= 0; w.Prev()) {
    const char c = w.Char();
    if (c == kRuleCloseBrace || c == kRuleOpenBrace || c == ';') break;
    reversed += c;
  }
  const std::string head = Cleaned(std::string(reversed.rbegin(), reversed.rend()));
  return !head.empty() && head[0] == '@';
}

int32_t TRuleScanner::RuleClose(int32_t from, bool atRule) const {
  // Past the rules nested in it; an at-rule's block holding rules ends, as it always did, at the
  // first "}". A rule left open would take the rest of a huge sheet: the walk stops after
  // kMostNestedText characters.
  const int32_t length = Length();
  const int32_t most = from > length - kMostNestedText ? length : from + kMostNestedText;
  int32_t depth = 0;
  for (TCharWalk w(store_, from); w.Pos() < most; w.Next()) {
    const char c = w.Char();
    if (c == kRuleOpenBrace) {
      if (atRule) return w.Pos() < length ? FindForward(w.Pos(), kRuleCloseBrace) : -1;
      ++depth;
    } else if (c == kRuleCloseBrace && depth-- == 0) {
      return w.Pos();
    }
  }
  return -1;
}

bool TRuleScanner::FindRuleAt(int32_t caret, int32_t& ruleStart, int32_t& ruleEnd, std::string& body) const {
  int32_t open = -1;
  if (!CaretInsideRule(caret, &open)) return false;
  // The rule's own declarations: rules nested in it, with their selectors, are left out. An at-rule's
  // block that holds a rule before any declaration is no rule (an @media block's rules).
  bool atRule = false, atRuleKnown = false;
  std::string text;
  size_t segment = 0;  // where the text since the last ";" or nested rule began
  TCharWalk w(store_, open);
  const int32_t length = Length();
  const int32_t most = open > length - kMostNestedText ? length : open + kMostNestedText;
  int32_t depth = 0;
  for (w.Next();; w.Next()) {
    if (w.Pos() >= most) return false;
    const char c = w.Char();
    if (depth > 0) {
      if (c == kRuleOpenBrace) ++depth;
      else if (c == kRuleCloseBrace) --depth;
      if (depth == 0) segment = text.size();
      continue;
    }
    if (c == kRuleCloseBrace) break;
    if (c == kRuleOpenBrace) {
      if (!atRuleKnown) {
        atRule = AtRuleBlock(open);
        atRuleKnown = true;
      }
      if (atRule && text.find(';') == std::string::npos) return false;
      text.resize(segment);  // the nested rule's selector
      depth = 1;
      continue;
    }
    text += c;
    if (c == ';') segment = text.size();
  }
  ruleStart = open;
  ruleEnd = w.Pos();
  body = std::move(text);
  return true;
}

bool TRuleScanner::RuleAround(int32_t caret, int32_t selStart, int32_t selEnd, int32_t& open,
                              int32_t& close) const {
  if (WholeRuleSelected(selStart, selEnd)) {
    open = selStart;
    close = selEnd - 1;
    return true;
  }
  int32_t at = -1;
  if (!CaretInsideRule(caret, &at)) return false;
  open = at;
  close = FindForward(caret, kRuleCloseBrace);
  // Rules nested ahead: the rule ends at its own "}", not at theirs (else moving from the rule into
  // a nested one would keep one bound and count as staying).
  const int32_t nextOpen = FindForward(caret, kRuleOpenBrace);
  if (close >= 0 && nextOpen >= 0 && nextOpen < close) close = RuleClose(caret, AtRuleBlock(at));
  // A rule left open runs to the end of the text.
  if (close < 0) close = Length();
  return true;
}

int32_t TRuleScanner::NestingStart(int32_t open) const {
  // Back over the rules before it to each "{" that holds it: the last one of a style rule found is
  // the outermost. Whether a rule is nested is known only at the start of the text, so the walk is
  // bounded: a rule whose parent opened further back is read as not nested. A line at a time, the
  // braces looked for in its characters without a step object: the walk goes over every rule
  // before the caret's, up to the bound.
  const int32_t stop = std::max(1, open - kMostParentText);
  int32_t outer = -1, depth = 0;
  int32_t nodeStart = 0;
  const TLineNode* node = open > stop ? store_.FindNode(open - 1, &nodeStart) : nullptr;
  for (int32_t last = open - 1 - nodeStart; node;) {
    const char* text = node->Text.get();
    for (int32_t i = last; i >= 0 && nodeStart + i >= stop; --i) {
      const char c = text[i];
      if (c != kRuleOpenBrace && c != kRuleCloseBrace) continue;
      if (c == kRuleCloseBrace) ++depth;
      else if (depth > 0) --depth;
      else if (!AtRuleBlock(nodeStart + i)) outer = nodeStart + i;
    }
    const TLineNode* before = nodeStart > stop ? node->Prev() : nullptr;
    if (before) {
      nodeStart -= before->Length;
      last = before->Length - 1;
    }
    node = before;
  }
  if (outer < 0) return -1;
  // At the top a ";" ends an at-rule's statement ("@layer a, b;"), which the selector tree leaves out.
  return BackTo(outer - 1, "{};", false) + 1;
}

bool TRuleScanner::GetSelectorAt(int32_t caret, std::string& selector) const {
  int32_t open = -1;
  if (!CaretInsideRule(caret, &open)) return false;
  if (const int32_t start = NestingStart(open); start >= 0) {
    // As the selector tree reads the rule and the rules around it: the same selector, so that the
    // preview finds its sample.
    selector = SelectorOfRuleAtEnd(StoredRange(store_, start, open + 1 - start));
    return !selector.empty();
  }
  // Back to the brace before the selector: the "}" of the rule before it, or the "{" of the block
  // that holds it (the first rule of a media block), or the start of the text.
  std::string reversed;
  TCharWalk w(store_, open);
  for (w.Prev(); w.Pos() >= 0; w.Prev()) {
    const char c = w.Char();
    if (c == kRuleCloseBrace || c == kRuleOpenBrace) break;
    reversed += c;
  }
  std::string text(reversed.rbegin(), reversed.rend());
  selector = Cleaned(std::move(text));
  // Statements before the sheet's first rule ("@charset "UTF-8";", "@import url(a.css);", "@layer a,
  // b;") are no part of its selector: with them the preview found no sample to follow. A ";" inside
  // quotes, brackets or parentheses belongs to the selector.
  size_t cut = std::string::npos;
  for (size_t at = FindInSelector(selector, ";"); at != std::string::npos; at = FindInSelector(selector, ";", at + 1))
    cut = at;
  if (cut != std::string::npos) selector = Trim(selector.substr(cut + 1));
  return !selector.empty();
}

int32_t TRuleScanner::DeclarationStart(int32_t pos) const {
  const int32_t from = BackTo(pos, ";{", true);
  if (from >= 0 || At(pos) == kRuleCloseBrace) return from;
  // The first of a rule's own declarations after a rule nested in it begins at that rule's "}".
  const int32_t close = BackTo(pos, "{};", false);
  return close >= 0 && At(close) == kRuleCloseBrace && NestedRuleOpen(pos) >= 0 ? close : -1;
}

bool TRuleScanner::GetPropertyAt(int32_t caret, std::string& name) const {
  if (!CaretInsideRule(caret)) return false;
  int32_t pos = caret;
  if (At(pos) == ';') --pos;
  const int32_t from = DeclarationStart(pos);
  if (from < 0) return false;
  std::string text;
  TCharWalk w(store_, from);
  for (w.Next(); w.Pos() < Length(); w.Next()) {
    const char c = w.Char();
    if (c == ':' || c == ';' || c == kRuleOpenBrace || c == kRuleCloseBrace) break;
    if (!IsWhitespace(c)) text += c;
  }
  name = Cleaned(std::move(text));
  return !name.empty();
}

bool TRuleScanner::GetDeclarationAt(int32_t caret, bool skipBack, std::string& name, std::string& value,
                                    int32_t& start, int32_t& end) const {
  if (!CaretInsideRule(caret)) return false;
  TCharWalk w(store_, caret);
  if (skipBack) {
    // The end of the text counts as white space: a ";" typed last still finds its declaration.
    while (w.Pos() > 0 && (w.Pos() >= Length() || IsSheetBlank(w.Char()) || w.Char() == ';')) w.Prev();
  } else if (w.Char() == ';') {
    w.Prev();  // the caret before the ";" still stands in its declaration
  }
  const int32_t from = DeclarationStart(std::max(0, w.Pos()));
  if (from < 0) return false;
  TCharWalk r(store_, from);
  r.Next();
  while (r.Pos() < Length() && IsSheetBlank(r.Char())) r.Next();
  const int32_t first = r.Pos();
  std::string n, v;
  bool inValue = false;
  for (; r.Pos() < Length(); r.Next()) {
    const char c = r.Char();
    if (c == ';' || c == kRuleOpenBrace || c == kRuleCloseBrace) break;
    // Only the first ":" ends the name: a value keeps its own (url(http://...)).
    if (!inValue && c == ':') {
      inValue = true;
      continue;
    }
    if (inValue) v += c;
    else if (!IsWhitespace(c)) n += c;
  }
  if (r.Char() == ';' && r.Pos() < Length()) r.Next();
  n = Cleaned(std::move(n));
  v = Cleaned(std::move(v));
  if (n.empty() || v.empty()) return false;
  name = std::move(n);
  value = std::move(v);
  start = first;
  end = r.Pos();
  return true;
}

bool TRuleScanner::GetValueRangeAt(int32_t caret, int32_t& from, int32_t& to) const {
  if (caret < 0 || caret > Length() || !CaretInsideRule(caret)) return false;
  const auto ends = [](char c) { return c == ';' || c == kRuleOpenBrace || c == kRuleCloseBrace; };
  // Back to the declaration's start; its first ":" begins the value (url(http://...) has more).
  int32_t colon = -1;
  for (int32_t p = caret - 1; p >= 0 && !ends(At(p)); --p)
    if (At(p) == ':') colon = p;
  if (colon < 0) return false;
  from = colon + 1;
  while (from < caret && IsSheetBlank(At(from))) ++from;
  to = caret;
  while (to < Length() && !ends(At(to))) ++to;
  while (to > caret && IsSheetBlank(At(to - 1))) --to;
  return true;
}

int32_t TRuleScanner::FindForward(int32_t from, char c) const { return FindIn(from, Length(), c); }

bool TRuleScanner::RangeHolds(int32_t from, int32_t to, char c) const { return FindIn(from, to, c) >= 0; }

int32_t TRuleScanner::FindIn(int32_t from, int32_t to, char c) const {
  // A line at a time: a caret in a rule of a thousand lines looks for the rule's "}" at every key.
  from = std::max(from, 0);
  to = std::min(to, Length());
  int32_t start = 0;
  for (const TLineNode* node = from < to ? store_.FindNode(from, &start) : nullptr; node && start < to;
       start += node->Length, node = node->Next()) {
    const int32_t first = std::max(from - start, 0), last = std::min(to - start, node->Length);
    if (first >= last) continue;
    if (const void* hit = std::memchr(node->Text.get() + first, c, static_cast<size_t>(last - first)))
      return start + static_cast<int32_t>(static_cast<const char*>(hit) - node->Text.get());
  }
  return -1;
}

int32_t TRuleScanner::FindBackward(int32_t from, char c) const {
  TCharWalk w(store_, from);
  for (w.Prev(); w.Pos() >= 0; w.Prev())
    if (w.Char() == c) return w.Pos();
  return -1;
}

bool TRuleScanner::FindFoldableRule(int32_t from, bool blankLines, int32_t& start, int32_t& end) const {
  // The first match of "{[^{}]*}" (with blankLines: "[\r\n\t ]*{[^{}]*}[\r\n]*") at or after from.
  // A "{" followed by another brace before its "}" cannot match; the search goes on from that brace.
  const int32_t length = Length();
  TCharWalk w(store_, from);
  int32_t blanksFrom = -1;  // where the run of blanks before the current character began
  while (w.Pos() < length) {
    const char c = w.Char();
    if (c != kRuleOpenBrace) {
      if (IsSheetBlank(c)) {
        if (blanksFrom < 0) blanksFrom = w.Pos();
      } else {
        blanksFrom = -1;
      }
      w.Next();
      continue;
    }
    const int32_t open = w.Pos();
    const int32_t matchStart = blankLines && blanksFrom >= 0 ? blanksFrom : open;
    blanksFrom = -1;
    w.Next();
    while (w.Pos() < length && w.Char() != kRuleOpenBrace && w.Char() != kRuleCloseBrace) {
      if (IsSheetBlank(w.Char())) {
        if (blanksFrom < 0) blanksFrom = w.Pos();
      } else {
        blanksFrom = -1;
      }
      w.Next();
    }
    if (w.Pos() >= length) return false;
    if (w.Char() == kRuleOpenBrace) continue;  // this "{" may start the match, with the blanks before it
    w.Next();
    if (blankLines)
      while (w.Pos() < length && (w.Char() == '\r' || w.Char() == '\n')) w.Next();
    start = matchStart;
    end = w.Pos();
    return true;
  }
  return false;
}

// --- Rule tracking ---------------------------------------------------------------------------------

TRuleTracker::TChange TRuleTracker::Check(const TRuleScanner& scanner, int32_t caret, int32_t selStart,
                                          int32_t selEnd) {
  int32_t open = -1, close = -1;
  if (scanner.RuleAround(caret, selStart, selEnd, open, close)) {
    if (InsideRule && (open == RuleStart || close == RuleEnd)) return rcNone;
    InsideRule = true;
    RuleStart = open;
    RuleEnd = close;
    return rcEntered;
  }
  if (!InsideRule) return rcNone;
  InsideRule = false;
  return rcExited;
}

// --- A new rule's place ----------------------------------------------------------------------------

namespace {

// At-rules whose blocks hold rules rather than declarations: a rule in one means what it says.
bool HoldsRulesAsGroup(const std::string& head) {
  if (head.empty() || head[0] != '@') return false;
  size_t end = 1;
  while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-')) ++end;
  return AtRuleHoldsStyleRules(LowerCase(head.substr(1, end - 1)));
}

// Passes a comment, or a quoted text (which a line's end closes when its quote does not), that
// begins where the walk stands; false when none does.
bool PassCommentOrQuote(TCharWalk& w, int32_t length) {
  const char c = w.Char();
  if (c == '/') {
    TCharWalk next = w;
    next.Next();
    if (next.Char() != '*') return false;
    w = next;
    w.Next();
    for (char last = 0; w.Pos() < length; w.Next()) {
      if (last == '*' && w.Char() == '/') break;
      last = w.Char();
    }
    w.Next();
    return true;
  }
  if (c != '"' && c != '\'') return false;
  for (w.Next(); w.Pos() < length && w.Char() != c && w.Char() != kLineEnd && w.Char() != '\n'; w.Next())
    if (w.Char() == '\\') w.Next();
  w.Next();
  return true;
}

}  // namespace

TNewRulePlace TRuleScanner::NewRulePlace(int32_t caret, const std::string& unit) const {
  const int32_t length = Length();
  caret = std::clamp(caret, 0, length);
  // The blocks open at the caret, from the outside in, and the statement it stands in: a walk from
  // the start of the text (a command's cost, not a key's), comments and quoted texts passed over.
  struct TOpenBlock {
    int32_t head;  // the first character of its selector or at-rule
    int32_t open;
    bool group;    // an at-rule's block that holds rules
  };
  std::vector<TOpenBlock> blocks;
  int32_t head = -1;  // the first character of the statement the caret is in
  std::string headText;
  for (TCharWalk w(store_, 0); w.Pos() < caret && w.Pos() < length;) {
    const int32_t p = w.Pos();
    const char c = w.Char();
    if (PassCommentOrQuote(w, length)) {
      if (c != '/' && head < 0) head = p;
      continue;
    }
    if (c == kRuleOpenBrace || c == kRuleCloseBrace || c == ';') {
      if (c == kRuleOpenBrace) blocks.push_back({head < 0 ? p : head, p, HoldsRulesAsGroup(headText)});
      else if (c == kRuleCloseBrace && !blocks.empty()) blocks.pop_back();
      head = -1;
      headText.clear();
    } else if (!IsWhitespace(c)) {
      if (head < 0) head = p;
      if (headText.size() < 64) headText += c;
    } else if (head >= 0 && headText.size() < 64) {
      headText += ' ';
    }
    w.Next();
  }
  // The blanks at the start of the line that holds at.
  const auto lineIndent = [&](int32_t at) {
    TCharWalk w(store_, at);
    while (w.Pos() > 0) {
      TCharWalk before = w;
      before.Prev();
      if (before.Char() == kLineEnd || before.Char() == '\n') break;
      w = before;
    }
    std::string indent;
    for (; w.Pos() < length && (w.Char() == ' ' || w.Char() == '\t'); w.Next()) indent += w.Char();
    return indent;
  };
  // Past the block that the walk meets at depth 1 when it closes ("}" of depth 0): one past that
  // "}", or the end of the text when it stays open.
  const auto pastClose = [&](int32_t from, int depth) {
    TCharWalk w(store_, from);
    while (w.Pos() < length) {
      if (PassCommentOrQuote(w, length)) continue;
      if (w.Char() == kRuleOpenBrace) ++depth;
      else if (w.Char() == kRuleCloseBrace && --depth == 0) return w.Pos() + 1;
      w.Next();
    }
    return length;
  };
  TNewRulePlace place;
  const auto holder = std::find_if(blocks.begin(), blocks.end(), [](const TOpenBlock& b) { return !b.group; });
  if (holder != blocks.end()) {
    // After the outermost style rule around the caret (or a block of declarations: @font-face).
    place.From = place.To = pastClose(caret, static_cast<int>(blocks.end() - holder));
    place.Apart = true;
    place.Indent = lineIndent(holder->head);
    return place;
  }
  if (head >= 0) {
    // In the middle of a statement (a selector being typed, "@import ...;"): after it.
    int32_t at = length;
    for (TCharWalk w(store_, caret); w.Pos() < length;) {
      if (PassCommentOrQuote(w, length)) continue;
      const char c = w.Char();
      if (c == kRuleOpenBrace) {
        at = pastClose(w.Pos(), 0);
        break;
      }
      if (c == ';' || c == kRuleCloseBrace) {
        at = c == ';' ? w.Pos() + 1 : w.Pos();
        break;
      }
      w.Next();
    }
    place.From = place.To = at;
    place.Apart = true;
    place.Indent = lineIndent(head);
    return place;
  }
  // Between rules: at the caret, indented as the rules of the block that holds it are (the first
  // thing in it that begins a line), or one unit in from the block's own line.
  if (!blocks.empty()) {
    const TOpenBlock& block = blocks.back();
    TCharWalk w(store_, block.open);
    for (w.Next(); w.Pos() < length && IsSheetBlank(w.Char()); w.Next()) {
    }
    const int32_t first = w.Pos();
    const std::string indent = lineIndent(first);
    TCharWalk lineFirst(store_, first);
    bool begins = first < length && At(first) != kRuleCloseBrace;
    for (lineFirst.Prev(); begins && lineFirst.Pos() >= 0; lineFirst.Prev()) {
      const char c = lineFirst.Char();
      if (c == kLineEnd || c == '\n') break;
      if (c != ' ' && c != '\t') begins = false;
    }
    place.Indent = begins && lineFirst.Pos() >= 0 ? indent : lineIndent(block.head) + unit;
  }
  // Blanks before the caret on its line give way to the rule's own indentation; other text keeps it
  // apart.
  place.From = place.To = caret;
  TCharWalk w(store_, caret);
  for (w.Prev(); w.Pos() >= 0 && (w.Char() == ' ' || w.Char() == '\t'); w.Prev()) {
  }
  if (w.Pos() < 0 || w.Char() == kLineEnd || w.Char() == '\n') place.From = w.Pos() + 1;
  else place.Apart = true;
  return place;
}

// --- Folding ---------------------------------------------------------------------------------------

TEdObjectItem* FoldRule(TTextDocument& doc, int32_t start, int32_t end, bool blankLines) {
  // The place after a folded rule is where the next row starts. A rule that ends the text at its "}"
  // gets the line end that every other rule's fold takes, and its fold takes it too: left out, the
  // line of the "}" stayed a row of its own below the folded rule.
  if (blankLines && end > start && end == doc.Store().TextLength() && TRuleScanner(doc.Store()).At(end - 1) != kLineEnd) {
    doc.Insert(end, "\r");
    ++end;
  }
  return CollapseRegion(doc, start, end, 0);
}

int32_t CollapseAllRules(TTextDocument& doc, bool blankLines) {
  const TRuleScanner scanner(doc.Store());
  int32_t from = 0, start = 0, end = 0, folded = 0;
  while (scanner.FindFoldableRule(from, blankLines, start, end)) {
    const TEdObjectItem* fold = FoldRule(doc, start, end, blankLines);
    if (!fold) break;
    ++folded;
    from = fold->End();
  }
  return folded;
}

int32_t BraceAfterLine(const TLineNode* node) {
  if (!node) return -1;
  // A comment left open on the line goes on below it.
  bool comment = false;
  const std::string_view line = node->View();
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (!comment && line[i] == '/' && line[i + 1] == '*') comment = true, ++i;
    else if (comment && line[i] == '*' && line[i + 1] == '/') comment = false, ++i;
  }
  // A long run of blank lines or comments is not walked to its end: what follows it is no longer
  // this line's.
  int32_t budget = 4096, distance = 0;
  for (const TLineNode* n = node->Next(); n; n = n->Next()) {
    const std::string_view text = n->View();
    for (size_t i = 0; i < text.size(); ++i, ++distance) {
      if (--budget == 0) return -1;
      const char c = text[i];
      const bool pair = i + 1 < text.size();
      if (comment) {
        if (c == '*' && pair && text[i + 1] == '/') comment = false, ++i, ++distance;
        continue;
      }
      if (c == ' ' || c == '\t' || c == kLineEnd) continue;
      if (c == '/' && pair && text[i + 1] == '*') {
        comment = true, ++i, ++distance;
        continue;
      }
      return c == kRuleOpenBrace ? distance : -1;
    }
  }
  return -1;
}

namespace {

// A rule's head begins with one of these (after blanks and class dots): a selector's name, or the
// mark that begins a rule nested in a rule's declarations.
bool HeadKind(uint8_t kind) {
  return kind == ctkSelector || kind == ctkNestingSelector || kind == ctkNestedDot || kind == ctkNestedMark;
}

// The selector on the node goes on to its rule's "{": the node holds that "{", or the first character
// after it other than blanks, line ends and comments is one. A line of a selector list that goes on
// below (after its comma) is no rule's head: its rule folds from the line its "{" follows.
bool SelectorReachesBrace(const TLineNode* node, const uint8_t* tokens) {
  for (int32_t i = 0; i < node->Length; ++i)
    if (tokens[i] == ctkOpenBrace || tokens[i] == ctkNestedOpen) return true;
  return BraceAfterLine(node) >= 0;
}

}  // namespace

bool IsCollapsibleRuleLine(const TLineNode* node, const uint8_t* tokens) {
  if (!node || !node->Text || !tokens || node->Length <= 0) return false;
  const int32_t n = std::min<int32_t>(node->Length, 51);
  bool text = false;  // a selector of plain characters ("*") before the brace
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t kind = tokens[i];
    if (kind == 0 || kind == ctkClassDot) {
      const char c = node->Text[i];
      text = text || (c != ' ' && c != '\t' && c != ';' && c != kLineEnd);
      continue;
    }
    if (kind == ctkOpenBrace || kind == ctkNestedOpen) return text;
    if (!HeadKind(kind)) return false;
    const std::string_view line = node->View();
    if (line.find('@') != std::string_view::npos) {
      std::string lower(line);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
      if (lower.find("@media") != std::string::npos) return false;
    }
    return SelectorReachesBrace(node, tokens);
  }
  return false;
}

// --- Typing ----------------------------------------------------------------------------------------

TBraceCompletion BraceCompletionText(const std::string& pattern) {
  TBraceCompletion result;
  result.Text = pattern;
  const size_t bar = pattern.find('|');
  if (bar != std::string::npos) {
    result.Text.erase(bar, 1);
    result.CaretAt = static_cast<int32_t>(bar);
  }
  return result;
}

bool ClosingBraceOvertype(const TRuleScanner& scanner, int32_t caret, int32_t brace, TBraceOvertype& result) {
  if (caret < 0 || brace < caret || brace >= scanner.Length() || scanner.At(brace) != kRuleCloseBrace) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  bool lineEnd = false;  // a line end between the caret and the brace
  for (int32_t p = caret; p < brace; ++p) {
    const char c = scanner.At(p);
    if (c == kLineEnd) lineEnd = true;
    else if (!blank(c)) return false;
  }
  result = {caret, caret};
  if (!lineEnd) return true;  // the brace stands on the caret's line: step over it
  int32_t braceLine = brace;
  while (scanner.At(braceLine - 1) != kLineEnd) --braceLine;
  int32_t lineStart = caret;
  while (lineStart > 0 && blank(scanner.At(lineStart - 1))) --lineStart;
  // Only blanks on the caret's line: that line and any blank ones after it go, and the brace keeps
  // its own indentation. Otherwise the blanks and blank lines between the text and the brace go,
  // those typed before the caret too.
  if (lineStart == 0 || scanner.At(lineStart - 1) == kLineEnd) result = {lineStart, braceLine};
  else result = {lineStart, braceLine - 1};
  return true;
}

void SetPropertyKeywords(TSM_Settings& settings, const TkqStyleDefinition* definition) {
  std::vector<TSM_KeywordEntry> keywords;
  if (definition) {
    keywords.reserve(definition->Properties.size());
    for (const TkqCssPropertyDef& p : definition->Properties)
      if (!p.Name.empty()) keywords.push_back({p.Name, kStylePropertyKind});
  }
  // A name given twice (a definition may repeat a section) would be a duplicate keyword.
  std::sort(keywords.begin(), keywords.end(), [](const TSM_KeywordEntry& a, const TSM_KeywordEntry& b) {
    return LowerCase(a.Keyword) < LowerCase(b.Keyword);
  });
  keywords.erase(std::unique(keywords.begin(), keywords.end(),
                             [](const TSM_KeywordEntry& a, const TSM_KeywordEntry& b) {
                               return LowerCase(a.Keyword) == LowerCase(b.Keyword);
                             }),
                 keywords.end());
  settings.AddKeywordTable(TSet256::Of({cssProperty}), kPropertyNameEnd, 0, keywords);
  settings.SetTokenStyle(kStylePropertyKind, cssStyleProperties);
  settings.SetTokenStyle(kPropertyLinkKind, cssStylePropertyLinks);
  settings.SetTokenStyle(kUnknownPropertyLinkKind, cssStyleUrlLinks);
}

// --- Validation ------------------------------------------------------------------------------------

TValidationReport ValidatePropertyName(TkqStyleDefinition& definition, const TAutoReplace* autoReplace,
                                       const std::string& name) {
  TValidationReport r;
  if (name.empty()) return r;
  std::string body;
  if (autoReplace && autoReplace->Find(name + ":", body)) return r;
  r.Report = true;
  r.Property = name;
  r.Valid = definition.IsPropertyName(name);
  if (!r.Valid) {
    TkqValidationError error;
    error.Id = sdsNoSuchProperty;
    error.Arg1 = name;
    r.ErrorText = error.Text();
  }
  return r;
}

TValidationReport ValidateDeclarationText(TkqStyleDefinition& definition, const std::string& name,
                                          const std::string& value) {
  TValidationReport r;
  TkqValidationError error;
  r.Report = true;
  r.Property = name;
  r.Value = value;
  r.Valid = definition.ValidateDeclaration(name, value, error);
  if (!r.Valid) r.ErrorText = error.Text();
  return r;
}

bool UrlOfToken(const std::string& token, std::string& url) { return ExtractCssURL(token, url); }

std::string PropertyOfToken(const std::string& token) {
  std::string name = token;
  name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
  return Trim(name);
}
