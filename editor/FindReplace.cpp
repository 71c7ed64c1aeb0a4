/*
 * Finds plain text or a regular expression in the document's text store and replaces matches,
 * either all at once or one by one after asking. Locate is the core that every search goes
 * through: it reuses one stream over the store between calls and, for a regular expression, leaves
 * the latest match's groups in expression_ for ReplacementFor to read. Find records the search
 * text, and FindNext starts a new search only when the text differs. Both use LastFindPosition to
 * move past the last match. Replacements run inside one ugReplace undo group, so a single undo
 * reverts them.
 */
#include "editor/FindReplace.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "classlib/ResStrings.h"
#include "editor/UndoStack.h"

namespace {

// Puts the lower end in Anchor and the higher in Caret, so {9, 4} becomes {4, 9}; callers then
// need not care which way the selection was made.
TUndoSelection Ordered(const TUndoSelection& s) { return {std::min(s.Anchor, s.Caret), std::max(s.Anchor, s.Caret)}; }

// Value of one hex digit in either case, or -1 for any other character.
int ReplaceHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length the text has once its line ends are converted to the store's form, which can differ from
// size(); positions after an insert are advanced by this.
int32_t StoredLength(const std::string& text) { return static_cast<int32_t>(ToStoreLineEnds(text).size()); }

}  // namespace

std::string TFindReplace::NotFoundMessage(const std::string& text) {
  return LoadResString(kNotFoundHead) + " \"" + text + "\" " + LoadResString(kNotFoundTail);
}

// The caret line puts "^" under the 1-based error position: position 3 gives two blanks and "^",
// and position 0 or below puts it in the first column.
std::string TFindReplace::ExpressionErrorMessage(const std::string& error, const std::string& pattern, int position) {
  return error + "\r\n\r\n" + pattern + "\r\n" + std::string(static_cast<size_t>(std::max(position - 1, 0)), ' ') + "^";
}

// "%" followed by digits inserts that group (1..255), and a backslash starts an escape; anything
// else is copied as it is. Example: "%2-\x41" gives group 2, then "-", then "A".
std::string TFindReplace::ExpandReplacement(const std::string& replacement,
                                            const std::function<std::string(int)>& group) {
  std::string out;
  const size_t n = replacement.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = replacement[i];
    if (c == '%') {
      if (i + 1 >= n) {
        out.push_back('%');
        break;
      }
      const char d = replacement[i + 1];
      if (d >= '0' && d <= '9') {
        long number = 0;
        size_t j = i + 1;
        // Reads the whole run of digits. The number is capped at 100000 so a long run cannot
        // overflow, and "%0" or "%300" inserts nothing but still uses up its digits.
        for (; j < n && replacement[j] >= '0' && replacement[j] <= '9'; ++j) number = std::min(number * 10 + (replacement[j] - '0'), 100000L);
        if (number >= 1 && number <= 255) out += group(static_cast<int>(number));
        // Leaves i on the last digit, so the loop's ++i lands on the character after the run.
        i = j - 1;
      } else {
        out.push_back(d);  // "%%" and "%" before any other character
        ++i;
      }
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= n) {
      out.push_back('\\');
      break;
    }
    // Lower-cased so that escape letters work in either case.
    const char e = static_cast<char>(std::tolower(static_cast<unsigned char>(replacement[i + 1])));
    ++i;
    switch (e) {
      case 'n': out.push_back('\r'); continue;
      case 'r': out.push_back('\n'); continue;
      case 't': out.push_back('\t'); continue;
      case 's': out.push_back(' '); continue;
      case 'b': out.push_back('\b'); continue;
      case 'f': out.push_back('\f'); continue;
      case 'x': {
        int value = -1;
        size_t j = i + 1;
        // Reads at most two hex digits, and value stays -1 when there is none. "\x41z" gives "A"
        // then "z", and "\x4g" gives byte 4 then "g".
        for (; j < n && j < i + 3 && ReplaceHexValue(replacement[j]) >= 0; ++j) value = std::max(value, 0) * 16 + ReplaceHexValue(replacement[j]);
        if (value < 0) return out;  // "\x" without a hex digit ends the replacement here
        // A 0 byte would end the line's text in the store: it inserts nothing.
        if (value > 0) out.push_back(static_cast<char>(value));
        i = j - 1;
        continue;
      }
      default:
        break;
    }
    // An octal escape starts at the digit itself and reads up to three digits: "\101" gives 65.
    // "\777" is 511, which ends the output there, and "\0" inserts nothing.
    if (e >= '0' && e <= '7') {
      int value = 0;
      size_t j = i;
      for (; j < n && j < i + 3 && replacement[j] >= '0' && replacement[j] <= '7'; ++j) value = value * 8 + (replacement[j] - '0');
      if (value > 255) return out;  // a code above 255 ends the replacement here
      if (value > 0) out.push_back(static_cast<char>(value));
      i = j - 1;
      continue;
    }
    // A backslash before any other character drops the backslash and keeps the character.
    out.push_back(replacement[i]);  // "\\" and "\" before any other character
  }
  return out;
}

// Fails at once for an empty search text, an empty store, or a start outside 0..length. start and
// end are set only when it succeeds.
bool TFindReplace::Locate(const std::string& text, uint32_t flags, int32_t from, bool allowEmpty, int32_t& start,
                          int32_t& end) {
  const TTextStore& store = document_.Store();
  const int32_t n = store.TextLength();
  const bool backward = flags & sfBackward;
  if (text.empty() || n == 0 || from < 0 || from > n) return false;
  // Find next runs once a match, and a stream made anew and set by a look-up in the line index each
  // time cost more than the scan between two matches: the stream is made once, and where the last
  // search left it at the place this one starts from (the end of its match), with no node added,
  // freed or resized since, it goes on from there.
  if (!stream_) stream_ = std::make_unique<TEdStream>(&store);
  // The stream is placed again only when it has no node, the store's nodes have changed, or it
  // stopped somewhere other than from.
  if (!stream_->Node() || streamRevision_ != store.NodesRevision() || stream_->GetPosition() != from) {
    int32_t nodeStart = 0;
    TLineNode* node = store.FindNode(from, &nodeStart);
    if (!node) return false;
    stream_->SetRange(node, from - nodeStart, nodeStart);
    streamRevision_ = store.NodesRevision();
  }
  if (flags & sfRegExpr) {
    expression_.CaseSensitive = flags & sfMatchCase;
    expression_.SetPattern(text);
    // An empty match is refused unless allowEmpty is set, and the search retries one place further
    // on in its direction. For example, "^" matching empty at 5 going forward retries from 6.
    for (int32_t at = from; at >= 0 && at <= n;) {
      stream_->SetPosition(at);
      if (!expression_.Search(*stream_, !backward)) return false;
      start = expression_.MatchStart();
      end = expression_.MatchEnd();
      if (end > start || allowEmpty) return true;
      at = backward ? start - 1 : start + 1;
    }
    return false;
  }
  const std::string stored = ToStoreLineEnds(text);
  const int32_t hit = StreamSearch(*stream_, from, tables_, flags & sfWholeWord, flags & sfMatchCase, backward, stored);
  // A hit at or past the text length counts as not found.
  if (hit < 0 || hit >= n) return false;
  start = hit;
  end = hit + static_cast<int32_t>(stored.size());
  return true;
}

// Tries from the given position, then with wrap-around once more from the end (backward) or the
// start. Expression errors become messages: a search that is too complex shows only its text, and
// any other error shows the pattern with a caret.
TFindResult TFindReplace::Search(const std::string& text, uint32_t flags, int32_t from) {
  TFindResult r;
  try {
    const int32_t n = document_.Store().TextLength();
    if (Locate(text, flags, from, false, r.Start, r.End) ||
        ((flags & sfWrapAround) && Locate(text, flags, (flags & sfBackward) ? n : 0, false, r.Start, r.End))) {
      r.Found = true;
      return r;
    }
    r.Message = NotFoundMessage(text);
  } catch (const ERegExprError& e) {
    r.Error = true;
    r.Message = e.Kind == TREErrorKind::SearchTooComplex ? std::string(e.what())
                                                         : ExpressionErrorMessage(e.what(), text, e.Position);
  } catch (const Exception& e) {
    r.Error = true;
    r.Message = e.what();
  }
  return r;
}

TFindResult TFindReplace::FindNext(const std::string& text, uint32_t flags, TUndoSelection& selection) {
  if (!re::SameText(text, LastSearchText)) NewSearch(text);
  const int32_t n = document_.Store().TextLength();
  const TUndoSelection s = Ordered(selection);
  int32_t from;
  if (!(flags & sfBackward)) {
    // A repeat starts after the match it found last, so that find next always moves on.
    from = s.Anchor == LastFindPosition ? std::max(s.Caret, s.Anchor + 1) : s.Caret;
    if (from >= n && !(flags & sfWrapAround)) return {false, 0, 0, false, NotFoundMessage(text)};
  } else {
    // Starts one place before the selection's lower end so that the current match is not found
    // again.
    from = s.Anchor - 1;
    if (from < 0 && !(flags & sfWrapAround)) return {false, 0, 0, false, NotFoundMessage(text)};
  }
  TFindResult r = Search(text, flags, from);
  if (r.Found) {
    selection = {r.Start, r.End};
    LastFindPosition = r.Start;
  }
  return r;
}

TFindResult TFindReplace::Find(const std::string& text, uint32_t flags, TUndoSelection& selection) {
  const int32_t n = document_.Store().TextLength();
  // Recording the text here keeps the next FindNext with the same text from starting a new search.
  LastSearchText = text;
  if (n == 0 || text.empty()) return {false, 0, 0, false, NotFoundMessage(text)};
  const TUndoSelection s = Ordered(selection);
  const bool wrap = flags & sfWrapAround;
  if (!(flags & sfBackward) && s.Caret >= n && !wrap) return {false, 0, 0, false, NotFoundMessage(text)};
  if ((flags & sfBackward) && s.Anchor == 0 && !wrap) return {false, 0, 0, false, NotFoundMessage(text)};
  TFindResult r = Search(text, flags, (flags & sfBackward) ? s.Anchor - 1 : s.Caret);
  if (r.Found) {
    selection = {r.Start, r.End};
    LastFindPosition = r.Start;
  }
  return r;
}

std::string TFindReplace::ReplacementFor(const std::string& replacement, uint32_t flags) {
  if (!(flags & sfRegExpr)) return replacement;
  // The groups come from the most recent Locate, so this must be called right after the match it
  // is for.
  return ExpandReplacement(replacement, [this](int n) { return expression_.Group(document_.Store(), n); });
}

int TFindReplace::ReplaceAll(const std::string& text, const std::string& replacement, uint32_t flags,
                             TUndoSelection& selection, TFindResult* result) {
  TFindResult scratch;
  TFindResult& r = result ? *result : scratch;
  r = {};
  const int32_t n = document_.Store().TextLength();
  const TUndoSelection s = Ordered(selection);
  // The range is the selection with sfInSelection, the whole text with wrap-around, and otherwise
  // from the selection's start to the end.
  int32_t from = s.Anchor, limit = n;
  if (flags & sfInSelection) {
    limit = s.Caret;
  } else if (flags & sfWrapAround) {
    from = 0;
  }
  struct TMatch {
    int32_t Start, End;
    std::string Replacement;
  };
  std::vector<TMatch> matches;
  const uint32_t forward = flags & ~static_cast<uint32_t>(sfBackward);
  // Empty matches (a "^" or "$" alone) are replaced too, once at each place.
  const bool allowEmpty = flags & sfRegExpr;
  try {
    // All matches and their replacements are collected before any edit, because group text has to
    // be read from the text before it changes.
    for (int32_t at = from; at <= limit;) {
      int32_t a = 0, b = 0;
      if (!Locate(text, forward, at, allowEmpty, a, b) || b > limit) break;
      matches.push_back({a, b, ReplacementFor(replacement, flags)});
      // After an empty match the scan moves one place on, otherwise it would find the same place
      // forever.
      at = b > a ? b : b + 1;
    }
  } catch (const ERegExprError& e) {
    r.Error = true;
    r.Message = e.Kind == TREErrorKind::SearchTooComplex ? std::string(e.what())
                                                         : ExpressionErrorMessage(e.what(), text, e.Position);
    return 0;
  }
  if (matches.empty()) {
    r.Message = NotFoundMessage(text);
    return 0;
  }
  // The views finish the changes once, at the end.
  const TTextDocument::TChangeBatch batch(document_);
  document_.BeginUndoGroup(ugReplace, selection);
  int32_t growth = 0, last = 0;
  for (const TMatch& m : matches) {
    // Earlier replacements shift later matches by growth. Matches 5..8 and 20..23 with a
    // 5-character replacement give growth 2, so the second is replaced at 22.
    last = m.Start + growth;
    document_.Replace(last, m.End - m.Start, m.Replacement);
    growth += StoredLength(m.Replacement) - (m.End - m.Start);
  }
  // Within a selection, the selection keeps covering the changed range; otherwise the caret goes
  // to the start of the last replacement.
  selection = (flags & sfInSelection) ? TUndoSelection{s.Anchor, s.Caret + growth} : TUndoSelection{last, last};
  document_.EndUndoGroup(ugReplace, selection);
  LastFindPosition = selection.Caret;
  r.Found = true;
  r.Start = matches.front().Start;
  r.End = matches.back().End + growth;
  return static_cast<int>(matches.size());
}

// Selects each match and asks: No skips it, All replaces it and every later match without asking,
// and Cancel stops. The undo group opens at the first real replacement, so a run that replaces
// nothing leaves no group.
int TFindReplace::ReplacePrompting(const std::string& text, const std::string& replacement, uint32_t flags,
                                   TUndoSelection& selection, const TAsk& ask, TFindResult* result) {
  TFindResult scratch;
  TFindResult& r = result ? *result : scratch;
  r = {};
  const bool backward = flags & sfBackward;
  int32_t at = Ordered(selection).Anchor;
  int count = 0;
  bool all = false, grouped = false;
  for (;;) {
    int32_t a = 0, b = 0;
    std::string with;
    try {
      if (!Locate(text, flags, at, false, a, b)) {
        if (!all) r.Message = NotFoundMessage(text);
        break;
      }
      with = ReplacementFor(replacement, flags);
    } catch (const ERegExprError& e) {
      r.Error = true;
      r.Message = e.Kind == TREErrorKind::SearchTooComplex ? std::string(e.what())
                                                           : ExpressionErrorMessage(e.what(), text, e.Position);
      break;
    }
    selection = {a, b};
    LastFindPosition = a;
    const TReplaceAnswer answer = all ? TReplaceAnswer::raYes : ask(selection, with);
    if (answer == TReplaceAnswer::raCancel) break;
    if (answer == TReplaceAnswer::raNo) {
      // Skipping moves forward past the match, or by one for an empty one, and backward to just
      // before it.
      at = backward ? a - 1 : std::max(b, a + 1);
      continue;
    }
    if (answer == TReplaceAnswer::raAll) all = true;
    if (!grouped) {
      document_.BeginUndoGroup(ugReplace, selection);
      grouped = true;
    }
    document_.Replace(a, b - a, with);
    const int32_t after = a + StoredLength(with);
    selection = {after, after};
    LastFindPosition = after;
    ++count;
    // Going forward the search resumes after the inserted text, so the replacement itself is never
    // matched again.
    at = backward ? a - 1 : after;
  }
  if (grouped) document_.EndUndoGroup(ugReplace, selection);
  r.Found = count > 0;
  return count;
}
