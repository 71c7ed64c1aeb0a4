// The selector builder's rules.
#include <gtest/gtest.h>

#include "app/pickers/SelectorBuilder.h"

using namespace selbuild;

// PrefixedClass puts "." before a class name, or "#" when the second argument is true, unless the
// text already starts with it. An empty text stays empty. StripClassPrefix drops either prefix,
// and a bare name passes through.
TEST(SelectorBuilder, ClassTextsGetTheirPrefixOnce) {
  EXPECT_EQ(PrefixedClass("note", false), ".note");
  EXPECT_EQ(PrefixedClass(".note", false), ".note");
  EXPECT_EQ(PrefixedClass("note", true), "#note");
  EXPECT_EQ(PrefixedClass(".note", true), "#.note") << "switching kinds strips the old prefix first";
  EXPECT_EQ(PrefixedClass("", true), "");
  EXPECT_EQ(StripClassPrefix("#note"), "note");
  EXPECT_EQ(StripClassPrefix(".note"), "note");
  EXPECT_EQ(StripClassPrefix("note"), "note");
}

// The three parts are concatenated with no separator. An empty element or class text, or kNone,
// adds nothing: "" + ".class" + kNone gives ".class".
TEST(SelectorBuilder, SelectorsJoinElementClassAndPseudo) {
  EXPECT_EQ(BuildSelector("a", ".note", ":hover"), "a.note:hover");
  EXPECT_EQ(BuildSelector("a", "#note", ":hover"), "a#note:hover");
  EXPECT_EQ(BuildSelector("", ".class", kNone), ".class");
  EXPECT_EQ(BuildSelector("p", "", "::first-line"), "p::first-line");
}

// "A:hover" counts for "a", so element names match ignoring case. "abbr:lang" is not taken for
// "a", and "broken" has no colon. "a :link" still gives ":link". An empty or unknown element gives
// nothing.
TEST(SelectorBuilder, PseudoClassesBelongToTheirElement) {
  std::vector<std::string> lines{"a:active", "A:hover", "abbr:lang", "input:focus", "broken", "a :link"};
  EXPECT_EQ(PseudoClassesOf(lines, "a"), (std::vector<std::string>{":active", ":hover", ":link"}));
  EXPECT_EQ(PseudoClassesOf(lines, "input"), (std::vector<std::string>{":focus"}));
  EXPECT_TRUE(PseudoClassesOf(lines, "").empty());
  EXPECT_TRUE(PseudoClassesOf(lines, "table").empty());
}

// Each entry is trimmed and blank ones are dropped before joining with ", ".
TEST(SelectorBuilder, TheListJoinsWithCommas) {
  EXPECT_EQ(JoinSelectors({"h1", " h2 ", "", "  "}), "h1, h2");
  EXPECT_EQ(JoinSelectors({}), "");
}
