// Find and replace without a window: the searches of the find dialog, replace all in one undo step,
// the prompting replace and the replacement texts of regular expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classlib/ResStrings.h"
#include "editor/FindReplace.h"

namespace {

// Reads the whole store from offset 0 through TextLength, so expectations compare against the
// stored form, in which each line end is a single CR.
std::string FindReplaceText(const TTextStore& store) { return StoredRange(store, 0, store.TextLength()); }

// The members are built in declaration order, and each is constructed from the one above it:
// Store, then Doc over Store, then Find over Doc. Reordering them would hand a constructor an
// unbuilt object.
struct TFixture {
  TTextStore Store;
  TTextDocument Doc{Store};
  TFindReplace Find{Doc};
  explicit TFixture(const char* text) { Doc.SetText(text); }
};

}  // namespace

TEST(FindReplace, FindNextFromTheSelection) {
  // "ab Ab ab\nab" as stored: a0 b1 _2 A3 b4 _5 a6 b7 CR8 a9 b10.
  struct TCase {
    const char* Name;
    const char* Text;
    uint32_t Flags;
    TUndoSelection Selection;
    // Copied into LastFindPosition before the search. It is -1 in most cases; otherwise it equals
    // the selection's anchor, as if the previous search had found that selection.
    int32_t LastFind;
    TUndoSelection Expected;  // {-1, -1}: not found
  };
  // Traced on the stored text. "case" skips "Ab" at 3 and lands on 6..8. "across the line end"
  // shows the pattern's CRLF matching the single stored CR (b7 CR8 a9 gives 7..10). "[aA]b$"
  // passes over 0..2 because only 6..8 ends at a line end. "b*" from 0 skips the empty match at 0
  // and takes the b at 1..2.
  const TCase cases[] = {
      {"forward from the caret", "ab", 0, {1, 1}, -1, {3, 5}},
      {"case", "ab", sfMatchCase, {1, 1}, -1, {6, 8}},
      {"from inside a selection: after it", "ab", 0, {0, 4}, -1, {6, 8}},
      {"a repeat moves past the last match", "ab", 0, {3, 5}, 3, {6, 8}},
      {"backward: before the selection", "ab", sfBackward, {6, 8}, 6, {3, 5}},
      {"backward at the start finds nothing", "ab", sfBackward, {0, 2}, 0, {-1, -1}},
      {"forward at the end finds nothing", "ab", 0, {11, 11}, -1, {-1, -1}},
      {"wrap around", "ab", sfWrapAround, {11, 11}, -1, {0, 2}},
      {"wrap around backward", "ab", sfBackward | sfWrapAround, {0, 2}, 0, {9, 11}},
      {"across the line end", "b\r\na", 0, {0, 0}, -1, {7, 10}},
      {"whole words", "b", sfWholeWord, {0, 0}, -1, {-1, -1}},
      {"regular expression", "[aA]b$", sfRegExpr, {0, 0}, -1, {6, 8}},
      {"regular expression at the end", "b$", sfRegExpr, {9, 9}, -1, {10, 11}},
      {"an empty match is passed over", "b*", sfRegExpr, {0, 0}, -1, {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new fixture for each case, so no match position or edit carries over from one case to the
    // next.
    TFixture f("ab Ab ab\nab");
    f.Find.NewSearch(c.Text);
    // Set after NewSearch, so the case's value overrides whatever NewSearch leaves there.
    f.Find.LastFindPosition = c.LastFind;
    TUndoSelection selection = c.Selection;
    const TFindResult r = f.Find.FindNext(c.Text, c.Flags, selection);
    // A miss is not an error. It builds its message from the head string, the quoted search text
    // and the tail string, and leaves the selection exactly as it was.
    if (c.Expected.Anchor < 0) {
      EXPECT_FALSE(r.Found);
      EXPECT_FALSE(r.Error);
      EXPECT_EQ(r.Message, LoadResString(kNotFoundHead) + " \"" + c.Text + "\" " + LoadResString(kNotFoundTail));
      EXPECT_EQ(selection, c.Selection);
    } else {
      EXPECT_TRUE(r.Found) << r.Message;
      // On a hit the selection becomes the match, and LastFindPosition records the match's anchor
      // for the next repeat.
      EXPECT_EQ(selection, c.Expected);
      EXPECT_EQ(f.Find.LastFindPosition, c.Expected.Anchor);
    }
  }
}

TEST(FindReplace, RepeatedFindAlwaysMovesOn) {
  // Forward through every match and backward through them again; overlapping matches are not
  // entered, an empty-looking repeat never stands still.
  TFixture f("aaaa aa");
  TUndoSelection selection{0, 0};
  std::vector<int32_t> found;
  // The cap of five tries ends the loop even if a search kept returning the same place; the list
  // comparison then shows it.
  for (int i = 0; i < 5; ++i) {
    const TFindResult r = f.Find.FindNext("aa", 0, selection);
    if (!r.Found) break;
    found.push_back(r.Start);
  }
  // Forward, each search starts at the end of the last match, so 1 and 3 are skipped: 0..2, then
  // 2..4, then 5..7 past the space.
  EXPECT_EQ(found, (std::vector<int32_t>{0, 2, 5}));
  found.clear();
  for (int i = 0; i < 5; ++i) {
    const TFindResult r = f.Find.FindNext("aa", sfBackward, selection);
    if (!r.Found) break;
    found.push_back(r.Start);
  }
  // Backward from 5..7, each step takes the nearest match that starts before the current anchor,
  // so the starts walk 2, 1, 0, overlaps included.
  EXPECT_EQ(found, (std::vector<int32_t>{2, 1, 0}));
  // The direct search: the same moves without the repeat logic.
  TUndoSelection direct{0, 0};
  // Find with sfNow also starts at the selection's end: from 0..0 it gives 0..2, and from there
  // 2..4.
  EXPECT_TRUE(f.Find.Find("aa", sfNow, direct).Found);
  EXPECT_EQ(direct, (TUndoSelection{0, 2}));
  EXPECT_TRUE(f.Find.Find("aa", sfNow, direct).Found);
  EXPECT_EQ(direct, (TUndoSelection{2, 4}));
  TUndoSelection empty{0, 0};
  TFixture none("");
  // An empty document has nothing to match, so the search reports not found.
  EXPECT_FALSE(none.Find.Find("aa", sfNow, empty).Found);
}

// Find next goes on from where its last search left off while the document's lines are as that
// search left them; an edit between two searches (lines added or taken out, a line changed in
// length, a long line cut into rows and joined again as word wrap does, an undo) has it look the
// place up anew: each search finds what a finder made just then finds from the same selection.
TEST(FindReplace, FindNextAfterEditsFindsWhatAFreshFinderFinds) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "p" + std::to_string(i) + " { color: red; margin: 0 }\n";
  // The long line is 3000 + 14 + 3000 + 6 = 6020 characters. Its first "color" sits at offset
  // 3001, which is past the 2047-character first row once the line is cut.
  text += std::string(3000, 'c') + " color margin " + std::string(3000, 'm') + " color\n";  // line 40, cut below
  for (int i = 0; i < 10; ++i) text += "q { margin: 1px }\n";
  TFixture f(text.c_str());
  // The long line (its first row once cut) and its line number.
  const auto longLineAt = [&f] {
    int32_t line = 0;
    for (TLineNode* node = f.Store.FirstNode(); node; node = node->Next(), ++line)
      if (node->Length > 1000) return line;
    return -1;
  };
  const auto longLine = [&f, longLineAt] { return f.Store.NodeAtLine(longLineAt()); };
  const auto cut = [&f, longLine] {
    // Keeps splitting the node that SplitNode returns until it is 2047 or shorter: 6020 becomes
    // 2047 + 2047 + 1926.
    for (TLineNode* node = longLine(); node->Length > 2047;) node = f.Doc.SplitNode(node, 2047);
  };
  const struct {
    const char* Name;
    std::function<void(const TUndoSelection&)> Edit;
  } steps[] = {
      {"the first search", [](const TUndoSelection&) {}},
      {"nothing changed", [](const TUndoSelection&) {}},
      {"a line added before the match", [&](const TUndoSelection&) { f.Doc.Insert(0, "x { }\n"); }},
      {"the match's line lengthened after it", [&](const TUndoSelection& s) { f.Doc.Insert(s.Caret + 1, "xx"); }},
      {"the match's line shortened before it", [&](const TUndoSelection& s) { f.Doc.Delete(s.Anchor - 2, 2); }},
      {"lines taken out before the match", [&](const TUndoSelection&) { f.Doc.Delete(0, 30); }},
      {"undone", [&](const TUndoSelection&) { f.Doc.Undo(); }},
      {"the long line cut into rows", [&](const TUndoSelection&) { cut(); }},
      {"on in its rows", [](const TUndoSelection&) {}},
      {"its rows joined again", [&](const TUndoSelection&) { f.Doc.JoinSegments(longLine()); }},
      {"cut again", [&](const TUndoSelection&) { cut(); }},
      {"on in its rows", [](const TUndoSelection&) {}},
      {"its rows joined again", [&](const TUndoSelection&) { f.Doc.JoinSegments(longLine()); }},
      {"everything undone", [&](const TUndoSelection&) { while (f.Doc.Undo()) {} }},
  };
  const std::string pattern = "color|margin";
  TUndoSelection selection{f.Store.LineStart(39), f.Store.LineStart(39)};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    // Each edit gets the last match as its selection, so the edits can land just before or just
    // after the match.
    step.Edit(selection);
    // The long line's match that the edit left the search standing in: the search goes on from there.
    if (std::string(step.Name) == "the long line cut into rows") {
      // Cutting 6020 characters into three rows adds nodes, which pushes the count past 52.
      ASSERT_GT(f.Store.NodeCount(), 52);  // cut into rows
      const int32_t start = f.Store.LineStart(longLineAt());
      const size_t at = StoredRange(f.Store, start, 4000).find("color");
      ASSERT_GT(at, 2047u);  // in the second row
      const int32_t color = start + static_cast<int32_t>(at);
      selection = {color, color + 5};
    }
    // Deletions and undos can shorten the text below the old match, so both ends are clamped to
    // the text length.
    selection = {std::min(selection.Anchor, f.Store.TextLength()), std::min(selection.Caret, f.Store.TextLength())};
    // The fresh finder sees only the current lines plus the same LastFindPosition, so its result
    // is the reference the long-lived finder must equal.
    TFindReplace fresh(f.Doc);
    fresh.NewSearch(pattern);
    fresh.LastFindPosition = f.Find.LastFindPosition;
    // FindNext writes its match into the selection it is given, so the reference search works on a
    // copy.
    TUndoSelection expected = selection;
    const TFindResult wanted = fresh.FindNext(pattern, sfRegExpr | sfMatchCase, expected);
    const TFindResult r = f.Find.FindNext(pattern, sfRegExpr | sfMatchCase, selection);
    // ASSERT rather than EXPECT: without a reference match, the comparison below would mean
    // nothing.
    ASSERT_TRUE(wanted.Found);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(selection, expected);
    const std::string found = StoredRange(f.Store, selection.Anchor, selection.Caret - selection.Anchor);
    EXPECT_TRUE(found == "color" || found == "margin") << found;
  }
}

TEST(FindReplace, ErrorsComeBackAsMessages) {
  TFixture f("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  TUndoSelection selection{0, 0};
  // An unmatched parenthesis comes back as an error whose message is the resource text, a blank
  // line, the pattern, and a marker line, all joined by CRLF.
  TFindResult r = f.Find.FindNext("a(b", sfRegExpr, selection);
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(r.Message, LoadResString(ed::kReUnmatchedParen) + "\r\n\r\na(b\r\n  ^");
  // Against forty a's and no b, the nested quantifier is reported as too complex rather than as
  // not found.
  r = f.Find.FindNext("(a+)+b", sfRegExpr, selection);
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(r.Message, LoadResString(ed::kReTooComplex));  // never a silent "not found"
  // ReplaceAll reports the same error through r, replaces nothing and returns 0.
  EXPECT_EQ(f.Find.ReplaceAll("(a+)+b", "x", sfRegExpr, selection, &r), 0);
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(FindReplaceText(f.Store), std::string(40, 'a'));
}

TEST(FindReplace, ReplaceAllIsOneUndoStep) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Search;
    const char* Replacement;
    uint32_t Flags;
    TUndoSelection Selection;
    const char* Expected;  // stored: line ends as CR
    int Count;
  };
  // Worked cases. "a" to "aa" gives 3, not a runaway, because inserted text is not searched again.
  // "only the selection" 1..5 covers just the a's at 2 and 4. "^" counts 3 because the empty line
  // after the last CR has a start too. "[%0%256%2%%]" keeps only group 2's "b" and one literal
  // "%".
  const TCase cases[] = {
      {"longer text holding the search text", "a-a-a", "a", "aa", 0, {0, 0}, "aa-aa-aa", 3},
      {"from the selection start on", "a-a-a", "a", "b", 0, {1, 1}, "a-b-b", 2},
      {"wrap around: the whole text", "a-a-a", "a", "b", sfWrapAround, {3, 3}, "b-b-b", 3},
      {"only the selection", "a-a-a-a", "a", "b", sfInSelection, {1, 5}, "a-b-b-a", 2},
      {"case", "Red red", "red", "blue", sfMatchCase, {0, 0}, "Red blue", 1},
      {"whole words", "or color or", "or", "and", sfWholeWord, {0, 0}, "and color and", 2},
      {"a plain text with a line break", "a\nb a\nb", "a\r\nb", "x", 0, {0, 0}, "x x", 2},
      {"groups", "color: red; margin: 0;", "([a-z]+): ([a-z0-9]+)", "%2=%1", sfRegExpr, {0, 0},
       "red=color; 0=margin;", 2},
      {"group 0 and a group past 255 insert nothing", "ab", "(a)(b)", "[%0%256%2%%]", sfRegExpr, {0, 0}, "[b%]", 1},
      {"escapes", "a;b", ";", "\\n\\t\\s\\x41\\101\\\\", sfRegExpr, {0, 0}, "a\r\t AA\\b", 1},
      {"x$ keeps the line ends", "ax\nbx\ncx", "x$", "", sfRegExpr, {0, 0}, "a\rb\rc", 3},
      {"^ prefixes every line", "a\nb\n", "^", "> ", sfRegExpr, {0, 0}, "> a\r> b\r> ", 3},
      {"nothing to replace", "abc", "x", "y", 0, {0, 0}, "abc", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f(c.Text);
    const std::string before = FindReplaceText(f.Store);
    TUndoSelection selection = c.Selection;
    TFindResult r;
    // ReplaceAll returns the number of replacements, and r carries the message when nothing is
    // replaced.
    EXPECT_EQ(f.Find.ReplaceAll(c.Search, c.Replacement, c.Flags, selection, &r), c.Count) << r.Message;
    EXPECT_EQ(FindReplaceText(f.Store), c.Expected);
    // With no replacement there is no undo step to check; instead, a not-found message must be
    // present.
    if (c.Count == 0) {
      EXPECT_FALSE(r.Found);
      EXPECT_FALSE(r.Message.empty());
      continue;
    }
    // A single undo restores the text from before all the replacements.
    EXPECT_TRUE(f.Doc.Undo());
    EXPECT_EQ(FindReplaceText(f.Store), before);
    // The second undo finds nothing left, which proves the whole replacement was one step.
    EXPECT_FALSE(f.Doc.Undo());
    EXPECT_TRUE(f.Doc.Redo());
    EXPECT_EQ(FindReplaceText(f.Store), c.Expected);
  }
}

TEST(FindReplace, ReplacementTexts) {
  // Supplies group texts: "one" for 1, "twelve" for 12, and empty for every other number.
  auto groups = [](int n) { return n == 1 ? std::string("one") : n == 12 ? std::string("twelve") : std::string(); };
  struct TCase {
    const char* Replacement;
    const char* Expected;
  };
  // Per these cases, "%12" reads both digits as one group number. A "%" before a non-digit is
  // dropped ("%x" gives "x"), but a trailing "%" is kept. Escapes are case-insensitive ("\T"). An
  // octal escape stops at the first non-octal digit ("\7a"). An unknown escape yields its letter
  // ("\q"), and a trailing backslash stays.
  const TCase cases[] = {
      {"%1", "one"},      {"%12", "twelve"},  {"%0", ""},         {"%256", ""},        {"%%", "%"},
      {"a%", "a%"},       {"%x", "x"},        {"\\n", "\r"},      {"\\r", "\n"},       {"\\T", "\t"},
      {"\\s", " "},       {"\\b", "\b"},      {"\\f", "\f"},      {"\\101", "A"},      {"\\7a", "\7a"},
      {"a\\400b", "a"},   {"\\x41z", "Az"},   {"a\\xzb", "a"},    {"\\\\", "\\"},      {"a\\", "a\\"},
      {"\\q", "q"},       {"\\0x", "x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Replacement);
    EXPECT_EQ(TFindReplace::ExpandReplacement(c.Replacement, groups), c.Expected);
  }
}

TEST(FindReplace, PromptingReplace) {
  using A = TReplaceAnswer;
  struct TCase {
    const char* Name;
    std::vector<A> Answers;
    const char* Expected;
    int Asked;
  };
  // "xa xa xa": the last match ends at the very last character.
  const TCase cases[] = {
      {"yes to each", {A::raYes, A::raYes, A::raYes}, "b b b", 3},
      {"no, then yes", {A::raNo, A::raYes, A::raYes}, "xa b b", 3},
      {"all replaces the rest without asking", {A::raNo, A::raAll}, "xa b b", 2},
      {"cancel leaves the rest", {A::raYes, A::raCancel}, "b xa xa", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f("xa xa xa");
    TUndoSelection selection{0, 0};
    size_t asked = 0;
    std::vector<TUndoSelection> offered;
    // Records every offered match, then answers from the case's script.
    f.Find.ReplacePrompting("xa", "b", 0, selection, [&](const TUndoSelection& match, const std::string& with) {
      EXPECT_EQ(with, "b");
      offered.push_back(match);
      // Once the scripted answers run out, the callback answers cancel.
      return asked < c.Answers.size() ? c.Answers[asked++] : A::raCancel;
    });
    // "all" replaces the remaining matches without asking again, and "cancel" leaves every later
    // match as it is.
    EXPECT_EQ(FindReplaceText(f.Store), c.Expected);
    EXPECT_EQ(static_cast<int>(offered.size()), c.Asked);
    // Even a partial run ends up as one undo step that restores the original text.
    EXPECT_TRUE(f.Doc.Undo());
    EXPECT_EQ(FindReplaceText(f.Store), "xa xa xa");
  }
  // The prompts show the match selected; a regular expression offers its expanded replacement.
  TFixture f("a1 a22");
  TUndoSelection selection{0, 0};
  std::vector<std::string> withs;
  TFindResult r;
  EXPECT_EQ(f.Find.ReplacePrompting("a([0-9]+)", "<%1>", sfRegExpr, selection,
                                    [&](const TUndoSelection& match, const std::string& with) {
                                      withs.push_back(with);
                                      // The match is the source text, so its length is the
                                      // expansion's length minus 1. "<1>" is 3 characters for "a1"
                                      // (0..2), and "<22>" is 4 characters for "a22".
                                      EXPECT_EQ(match, (TUndoSelection{match.Anchor, match.Anchor + 1 + static_cast<int32_t>(with.size()) - 2}));
                                      return A::raYes;
                                    },
                                    &r),
            2);
  EXPECT_EQ(withs, (std::vector<std::string>{"<1>", "<22>"}));
  EXPECT_EQ(FindReplaceText(f.Store), "<1> <22>");
  EXPECT_TRUE(r.Found);
}
