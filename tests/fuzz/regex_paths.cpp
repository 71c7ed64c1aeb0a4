// Differential: the short cuts of a search over a string (scans for where a match begins, the set of
// literals a match begins with looked for together, a pattern of literals alone taken at the place
// found, settled repeats, straight runs and their loops, passes of a group taken whole, runs given
// back straight to where what follows them can begin, runs of "[^...]" sixteen places at a time)
// against the same program with none of them, which tries every place and takes node after node.
// Every match with every section, from every place, greedy, with and without case, and under a
// small bound of steps (the same answer: a match, none, or the bound reached); choices of two looked
// up by the character at hand against each alternative tried in turn, under any bound of steps; the
// search without the set of literals, as where the processor cannot scan for it. The same over the
// editor's document (its lines as loaded scanned as one run, lines changed or cut into rows by the
// input) with the editor's dialect. The pattern is built from the input out of the pieces the short
// cuts serve.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/RegExpr.h"
#include "core/RegexMatcher.h"
#include "core/RegexStringCursor.h"
#include "editor/EditorRegExpr.h"
#include "editor/StoreCursor.h"
#include "editor/TextDocument.h"

namespace {

void Alternation(fuzz::Input& in, std::string& out, int depth);

void Atom(fuzz::Input& in, std::string& out, int depth) {
  static const char* const kAtoms[] = {"a", "b", "x;", "ab", "[Aa]", "[Bb]", "[a-c]", "[^;}]", "\\s", ";", "\\{",
                                       "\\}", "[ab]", "A", ":", "[x]", "aB", "b:", "x\\n", " x"};
  if (depth < 2 && in.Below(5) == 0) {
    out += '(';
    Alternation(in, out, depth + 1);
    out += ')';
  } else {
    out += kAtoms[in.Below(std::size(kAtoms))];
  }
}

void Piece(fuzz::Input& in, std::string& out, int depth) {
  Atom(in, out, depth);
  switch (in.Below(8)) {
    case 0: out += '*'; break;
    case 1: out += '+'; break;
    case 2: out += '?'; break;
    case 3: out += '{' + std::to_string(1 + in.Below(3)) + '}'; break;
    default: break;
  }
}

void Alternation(fuzz::Input& in, std::string& out, int depth) {
  const unsigned branches = in.Below(4) == 0 ? 2 : 1;
  for (unsigned b = 0; b < branches; ++b) {
    if (b) out += '|';
    const unsigned pieces = 1 + in.Below(4);
    for (unsigned p = 0; p < pieces; ++p) Piece(in, out, depth);
  }
}

// Every match from every place on, with its sections, or the bound reached.
std::vector<int> Answers(const TREProgram& program, const std::string& text, bool caseSensitive, long long steps,
                         int depth) {
  std::vector<int> out;
  TREMatchState<int> state;
  TRELimits limits;
  limits.BaseSteps = steps;
  limits.StepsPerStart = 1;
  limits.MaxDepth = depth;
  for (int at = 0; at <= static_cast<int>(text.size());) {
    TREStringCursor cursor(text.c_str());
    cursor.End = cursor.Start + text.size();
    cursor.SetPosition(at);
    TREMatcher<TREStringCursor> m(program, cursor, state, true, caseSensitive, limits);
    const bool found = m.Search(true);
    out.push_back(found ? 1 : m.Aborted() ? -1 : 0);
    if (!found) break;
    for (int i = 0; i <= state.SectionCount; ++i) out.push_back(state.Sections[i]);
    const int a = state.Sections[0], b = state.Sections[state.SectionCount];
    at = b > a ? b : b + 1;
  }
  return out;
}

// The same over a document, with the editor's cursor; scans off tries every place.
std::vector<int> StoreAnswers(const TREProgram& program, const TTextStore& store, bool caseSensitive, long long steps,
                              int depth, bool scans) {
  std::vector<int> out;
  TREMatchState<int32_t> state;
  TRELimits limits;
  limits.BaseSteps = steps;
  limits.StepsPerStart = 1;
  limits.MaxDepth = depth;
  TStoreCursor::TRunHint hint;  // kept from search to search, as the editor's parser keeps it
  for (int32_t at = 0; at <= store.TextLength();) {
    TStoreCursor cursor(store, at);
    cursor.Scans = scans;
    cursor.RunHint = &hint;
    if (scans && !program.PairTable.empty()) {
      cursor.PairTable = program.PairTable.data();
      cursor.PairBit = caseSensitive ? 1 : 2;
    }
    TREMatcher<TStoreCursor> m(program, cursor, state, true, caseSensitive, limits);
    const bool found = m.Search(true);
    out.push_back(found ? 1 : m.Aborted() ? -1 : 0);
    if (!found) break;
    for (int i = 0; i <= state.SectionCount; ++i) out.push_back(state.Sections[i]);
    const int32_t a = state.Sections[0], b = state.Sections[state.SectionCount];
    at = b > a ? b : b + 1;
  }
  return out;
}

// The editor's search over the text as loaded into a document, then with a line changed, or cut
// into two rows, where the input says.
void CompareOverStore(fuzz::Input& in, const std::string& pattern, const std::string& text, long long steps) {
  TREProgram full;
  int error = 0;
  try {
    TRECompile(pattern, ed::EditorDialect(), full, error);
  } catch (const ERegExprError&) {
    return;
  }
  TREComputePairs(full);
  TREComputePairTable(full);
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(text);
  const unsigned edit = in.Below(3);
  const auto line = static_cast<int32_t>(in.Below(static_cast<unsigned>(store.NodeCount() + 1)));
  if (TLineNode* node = store.NodeAtLine(line)) {
    if (edit == 1 && node->Length > 1) {
      doc.SplitNode(node, 1 + static_cast<int32_t>(in.Below(static_cast<unsigned>(node->Length - 1))));
    } else if (edit == 2 && node->Length > 0) {
      // The same character again: the line is as it was, though no longer where the load put it.
      const int32_t at = store.LineStart(line);
      doc.Replace(at, 1, StoredRange(store, at, 1));
    }
  }
  TREProgram plain = full;
  plain.LeadSet[0] = plain.LeadSet[1] = re::TLiteralSet{};
  plain.WholeLiterals.clear();
  plain.HasFirstSet = false;
  plain.LeadNode = plain.LeadLength = plain.LeadRepeat = plain.RunLiteralNode = plain.RunLiteralLength = 0;
  TREProgram whole = full;
  whole.WholeLiterals.clear();
  // What a processor without the byte shuffle searches with: no set of literals, the pairs instead.
  TREProgram shuffleless = full;
  shuffleless.LeadSet[0] = shuffleless.LeadSet[1] = re::TLiteralSet{};
  for (const bool caseSensitive : {true, false}) {
    const std::vector<int> got = StoreAnswers(full, store, caseSensitive, 1000000, 4000, true);
    const std::vector<int> expected = StoreAnswers(plain, store, caseSensitive, 1000000, 4000, false);
    const bool bounded = got.back() == -1 || expected.back() == -1;
    if (!bounded && got != expected)
      std::fprintf(stderr, "store: pattern %s, text \"%s\", case %d\n", pattern.c_str(), text.c_str(), caseSensitive);
    FUZZ_CHECK(bounded || got == expected);
    const std::vector<int> pairs = StoreAnswers(shuffleless, store, caseSensitive, 1000000, 4000, true);
    FUZZ_CHECK(pairs.back() == -1 || expected.back() == -1 || pairs == expected);
    // Literals alone taken at the place found: the same answers under any bound.
    FUZZ_CHECK(StoreAnswers(full, store, caseSensitive, steps, 12, true) == StoreAnswers(whole, store, caseSensitive, steps, 12, true));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string pattern;
  Alternation(in, pattern, 0);
  std::string text;
  const unsigned length = in.Below(60);
  for (unsigned i = 0; i < length; ++i) text += "abAB x;{}: \r"[in.Below(12)];
  const long long steps = 20 + in.Below(400);

  TREProgram full;
  int error = 0;
  try {
    TRECompile(pattern, TREStyleSheetDialect(), full, error);
  } catch (const ERegExprError&) {
    return 0;
  }
  TREComputePairs(full);
  TREComputePairTable(full);
  TREProgram plain = full;
  plain.Pairs.clear();
  plain.PairsFolded.clear();
  plain.PairTable.clear();
  plain.HasFirstSet = false;
  plain.LeadNode = plain.LeadLength = plain.LeadRepeat = plain.RunLiteralNode = plain.RunLiteralLength = 0;
  plain.LeadSet[0] = plain.LeadSet[1] = re::TLiteralSet{};
  plain.WholeLiterals.clear();
  plain.Settled.clear();
  plain.BackScans = false;
  plain.RunStops.clear();
  for (int i = 0; i < 2; ++i) {
    plain.MaskedLeadLength[i] = 0;
    plain.StraightAt[i].clear();
    plain.StraightLoop[i].clear();
  }
  for (const bool caseSensitive : {true, false}) {
    // Where neither reaches a bound, the answers agree (without the short cuts a search may take
    // more steps or nest deeper, and so reach one first).
    const std::vector<int> got = Answers(full, text, caseSensitive, 1000000, 4000);
    const std::vector<int> expected = Answers(plain, text, caseSensitive, 1000000, 4000);
    const bool bounded = got.back() == -1 || expected.back() == -1;
    if (!bounded && got != expected)
      std::fprintf(stderr, "pattern %s, text \"%s\", case %d\n", pattern.c_str(), text.c_str(), caseSensitive);
    FUZZ_CHECK(bounded || got == expected);
    // The straight runs and their loops count steps and levels as the nodes one by one would: the
    // same answers under any bound.
    TREProgram nodes = full;
    for (int i = 0; i < 2; ++i) {
      nodes.StraightAt[i].clear();
      nodes.StraightLoop[i].clear();
    }
    FUZZ_CHECK(Answers(full, text, caseSensitive, steps, 12) == Answers(nodes, text, caseSensitive, steps, 12));
    // So do runs given back straight to where what follows them can begin, runs of a class
    // sixteen places at a time, passes of a group taken whole, the look for the first characters
    // sixteen places at a time and literals alone taken at the place found.
    TREProgram stepwise = full;
    stepwise.BackScans = false;
    stepwise.WholeLiterals.clear();
    stepwise.RunStops.clear();
    stepwise.FirstChars[0] = stepwise.FirstChars[1] = 0;
    for (auto& runs : stepwise.Straights)
      for (auto& run : runs) run.Inner = 0;
    FUZZ_CHECK(Answers(full, text, caseSensitive, steps, 12) == Answers(stepwise, text, caseSensitive, steps, 12));
    // The lookup of a choice of two (the patterns made here hold no longer choices) counts the steps
    // that trying each alternative in turn counts: the same answers under any bound of steps (it
    // nests no deeper; the levels left here are more than these texts reach).
    TREProgram tried = full;
    tried.Alternations.clear();
    FUZZ_CHECK(Answers(full, text, caseSensitive, steps, 4000) == Answers(tried, text, caseSensitive, steps, 4000));
    // What a processor without the byte shuffle searches with: no set of literals, the pairs instead.
    TREProgram shuffleless = full;
    shuffleless.LeadSet[0] = shuffleless.LeadSet[1] = re::TLiteralSet{};
    const std::vector<int> pairs = Answers(shuffleless, text, caseSensitive, 1000000, 4000);
    FUZZ_CHECK(pairs.back() == -1 || expected.back() == -1 || pairs == expected);
  }
  CompareOverStore(in, pattern, text, steps);
  return 0;
}
