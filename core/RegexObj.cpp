#include "core/RegexObj.h"

#include <algorithm>
#include <cstring>

#include "core/RegexScan.h"

namespace {

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The searched text ends at its first zero, as the matcher reads it: nothing behind a zero is found,
// whichever way the search runs.
constexpr size_t kRememberedEnd = 64 * 1024;

// On Windows with the engine's own scan, sixteen places a step: the system's memchr is not as quick
// everywhere (Wine's went at 3 GB/s, so the first search of a text of 9 MB paid 3 ms for it).
// Elsewhere the C library's, quicker still than the engine's scan.
size_t FirstZero(const std::string& text) {
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
  const auto* const start = reinterpret_cast<const unsigned char*>(text.data());
  return static_cast<size_t>(re::FindStop(start, start + text.size(), 0) - start);  // at the latest its terminating zero
#else
  const void* zero = std::memchr(text.data(), 0, text.size());
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
#endif
}

// Skip values are bytes; a smaller skip than the true one only costs a few more comparisons.
uint8_t Skip(size_t v) { return static_cast<uint8_t>(std::min<size_t>(v, 255)); }

}  // namespace

TrvxRegExpr::TrvxRegExpr() : parser_(std::make_unique<TREParser>()) { SetOptions(roDefault); }

void TrvxRegExpr::SetOptions(uint8_t options) {
  if (options == options_) return;
  const bool wasPlain = (options_ & roPlainText) != 0;
  parser_->Greedy = (options & roGreedy) != 0;
  parser_->CaseSensitive = (options & roCaseSensitive) != 0;
  options_ = options;
  if (wasPlain && !(options & roPlainText) && !pattern_.empty()) parser_->SetPattern(pattern_);
}

bool TrvxRegExpr::SetPattern(const std::string& pattern) {
  pattern_ = pattern;
  if (options_ & roPlainText) return true;
  return parser_->SetPattern(pattern);
}

size_t TrvxRegExpr::TextEnd(const std::string& text) {
  // A search loop passes the same text from match to match: the end of a long one is looked for
  // once, not once a match (which made a search of many matches quadratic). A short one is looked
  // at every time: a string made anew in the same place and of the same length costs nothing then.
  if (text.size() < kRememberedEnd) return FirstZero(text);
  if (text.data() != endText_ || text.size() != endSize_ || (endAt_ < endSize_ && text[endAt_] != 0)) {
    endText_ = text.data();
    endSize_ = text.size();
    endAt_ = FirstZero(text);
  }
  return endAt_;
}

int TrvxRegExpr::Search(const std::string& text, int start, int& length) {
  if (options_ & roPlainText) {
    int pos = PlainSearch(text, start);
    if (pos > 0) length = static_cast<int>(pattern_.size());
    return pos;
  }
  if (!parser_->Search(text.c_str(), TextEnd(text), start - 1, (options_ & roForward) != 0)) return -1;
  const int from = parser_->Section(0);
  length = parser_->Section(parser_->SectionCount()) - from;
  return from + 1;
}

bool TrvxRegExpr::MatchWhole(const std::string& text) {
  if (options_ & roPlainText) return false;
  if (text.find('\0') != std::string::npos) return false;
  return parser_->MatchWhole(text.c_str());
}

bool TrvxRegExpr::MatchWhole(const TREProgram& program, const std::string& text) {
  if (options_ & roPlainText) return false;
  if (text.find('\0') != std::string::npos) return false;
  return parser_->MatchWhole(program, text.c_str());
}

void TrvxRegExpr::Compile(const std::string& pattern, TREProgram& program) {
  int errorPosition = 0;
  TRECompile(pattern, TREStyleSheetDialect(), program, errorPosition);
}

void TrvxRegExpr::BuildSkipTables() {
  const size_t m = pattern_.size();
  plainPattern_ = pattern_;
  plainUpper_ = pattern_;
  for (char& c : plainUpper_) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  std::memset(forwardSkip_, Skip(m), 256);
  std::memset(backwardSkip_, Skip(m), 256);
  std::memset(forwardSkipUpper_, Skip(m), 256);
  std::memset(backwardSkipUpper_, Skip(m), 256);
  for (size_t i = 1; i <= m; ++i) {
    unsigned char c = static_cast<unsigned char>(pattern_[i - 1]);
    forwardSkip_[c] = Skip(m - i);
    forwardSkipUpper_[Upper(c)] = Skip(m - i);
  }
  for (size_t i = m; i >= 1; --i) {
    unsigned char c = static_cast<unsigned char>(pattern_[i - 1]);
    backwardSkip_[c] = Skip(i - 1);
    backwardSkipUpper_[Upper(c)] = Skip(i - 1);
  }
  tablesBuilt_ = true;
}

// Horspool's search over text, forward or backward, from the 1-based start.
int TrvxRegExpr::PlainSearch(const std::string& text, int start) {
  const bool caseSensitive = (options_ & roCaseSensitive) != 0;
  if (!tablesBuilt_ || pattern_ != plainPattern_) BuildSkipTables();
  const long m = static_cast<long>(pattern_.size());
  const long n = static_cast<long>(TextEnd(text));
  if (m == 0 || m > n || start < 1) return 0;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(
      caseSensitive ? plainPattern_.data() : plainUpper_.data());
  const uint8_t* fwd = caseSensitive ? forwardSkip_ : forwardSkipUpper_;
  const uint8_t* bwd = caseSensitive ? backwardSkip_ : backwardSkipUpper_;
  auto ch = [&](long i) { return caseSensitive ? t[i] : Upper(t[i]); };
  auto wholeWord = [&](long hit) {
    if (!(options_ & roWholeWords)) return true;
    if (hit > 0 && IsWordChar(t[hit - 1])) return false;
    if (hit + m < n && IsWordChar(t[hit + m])) return false;
    return true;
  };

  if (options_ & roForward) {
    long i = (start - 1) + m - 1;  // the window's last character
    while (i < n) {
      long matched = 0;
      while (matched < m && ch(i - matched) == p[m - 1 - matched]) ++matched;
      if (matched == m) {
        const long hit = i - m + 1;
        if (wholeWord(hit)) return static_cast<int>(hit + 1);
        i = hit + m + m - 1;  // go on from the end of the rejected hit
        continue;
      }
      const long k = matched + 1;
      const long skip = fwd[ch(i - matched)];
      i = (i - matched) + (skip >= k ? skip : k);
    }
    return 0;
  }
  long i = std::min<long>(start - 1, n - m);  // the window's first character
  while (i >= 0) {
    long matched = 0;
    while (matched < m && ch(i + matched) == p[matched]) ++matched;
    if (matched == m) {
      if (wholeWord(i)) return static_cast<int>(i + 1);
      --i;  // go on from the character before the rejected hit
      continue;
    }
    const long k = matched + 1;
    const long skip = bwd[ch(i + matched)];
    i = (i + matched) - (skip >= k ? skip : k);
  }
  return 0;
}

std::unique_ptr<TkqRegexObj> CreateRegexObj(const std::string& pattern, uint8_t options) {
  auto obj = std::make_unique<TkqRegexObj>();
  obj->SetOptions(options);
  obj->SetPattern(pattern);
  return obj;
}

void EscapeRegexText(std::string& text) {
  if (text.empty()) return;
  static const char kSpecial[] = "\t\"()*+,-.?[\\]^{|}$";
  std::string escaped;
  escaped.reserve(text.size() * 2);
  for (char c : text) {
    if (std::strchr(kSpecial, c) && c != '\0') escaped += '\\';
    escaped += c;
  }
  // A line break may be written as any line break in the searched text. A single break is CR with an
  // optional LF or LF with an optional CR; a run of k breaks is one repeat of the line-break class
  // taking k to 2k characters. Either way the matcher has one way through a run: a pair of optional
  // classes per break (whose class held "|" too) gave it exponentially many, and a search gave up
  // before finding even the text the pattern was made from.
  std::string out;
  out.reserve(escaped.size());
  bool anyBreak = false;
  for (size_t i = 0; i < escaped.size();) {
    char c = escaped[i];
    if (c != '\r' && c != '\n') {
      out += c;
      ++i;
      continue;
    }
    int breaks = 0;
    while (i < escaped.size() && (escaped[i] == '\r' || escaped[i] == '\n')) {
      const char next = i + 1 < escaped.size() ? escaped[i + 1] : '\0';
      if ((next == '\r' || next == '\n') && next != escaped[i]) ++i;  // CR LF or LF CR
      ++i;
      ++breaks;
    }
    anyBreak = true;
    // (In patterns "\n" is CR and "\r" is LF.) A single break takes no interval counter: a
    // pattern has at most 256 of them.
    if (breaks == 1) out += "(\\n\\r?|\\r\\n?)";
    else out += "[\\r\\n]{" + std::to_string(breaks) + "," + std::to_string(2 * breaks) + "}";
  }
  // A match records a section for each piece it passes outside a group and fails at the 256th: a
  // text of many lines goes into one group, which counts as one section.
  text = anyBreak ? "(" + out + ")" : std::move(out);
}

bool DeleteAllMatches(std::string& text, const std::string& pattern, uint8_t options) {
  auto obj = CreateRegexObj(pattern, options);
  bool deleted = false;
  int length = 0;
  for (;;) {
    const int pos = obj->Search(text, 1, length);
    // A match that removes nothing would be found again at once.
    if (pos < 1 || length <= 0) break;
    text.erase(static_cast<size_t>(pos - 1), static_cast<size_t>(length));
    deleted = true;
  }
  return deleted;
}
