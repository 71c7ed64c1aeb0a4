// The font picker's value text.
#include <gtest/gtest.h>

#include "app/pickers/FontValue.h"

using namespace fontvalue;

namespace {
// Exactly these three names count as generic, and BuildValue uses this test to decide which names
// go last.
bool Generic(const std::string& s) { return s == "serif" || s == "sans-serif" || s == "monospace"; }
}  // namespace

TEST(FontValue, CheckedFontsComeFirstQuotedWhenNeededAndGenericsLast) {
  // Non-generic names keep their checked order, "Times New Roman" gets quotes for its spaces, and
  // serif moves to the end.
  EXPECT_EQ(BuildValue({"Times New Roman", "serif", "Arial"}, Generic), "\"Times New Roman\", Arial, serif");
  EXPECT_EQ(BuildValue({}, Generic), "");
  EXPECT_EQ(BuildValue({"monospace"}, Generic), "monospace");
}

TEST(FontValue, NamesWithQuotesOrCommasStayValid) {
  struct Case {
    const char* name;
    const char* quoted;
  } cases[] = {
      {"Arial", "Arial"},
      {"Times New Roman", "\"Times New Roman\""},
      {"Foo, Bar", "\"Foo, Bar\""},
      {"My \"Best\" Font", "\"My \\\"Best\\\" Font\""},
      {"O'Neil", "\"O'Neil\""},
      {"Back\\slash", "\"Back\\\\slash\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteFamily(c.name), c.quoted) << c.name;
    // Splitting each quoted form must give back the one original name, so SplitValue has to undo
    // the escaped quotes and backslashes.
    EXPECT_EQ(SplitValue(QuoteFamily(c.name)), std::vector<std::string>{c.name}) << "round trip of " << c.name;
  }
}

TEST(FontValue, ValuesSplitIntoTheirNames) {
  EXPECT_EQ(SplitValue("\"Times New Roman\", Arial, serif"),
            (std::vector<std::string>{"Times New Roman", "Arial", "serif"}));
  // Single quotes are accepted, and empty entries between commas or after the last comma are
  // dropped.
  EXPECT_EQ(SplitValue("'Comic Sans MS',verdana,,  "), (std::vector<std::string>{"Comic Sans MS", "verdana"}));
  EXPECT_EQ(SplitValue(""), std::vector<std::string>{});
  // A quote left open runs to the end of the value, and the commas inside it stay in the name.
  EXPECT_EQ(SplitValue("\"unclosed, quote"), (std::vector<std::string>{"unclosed, quote"}));
}

TEST(FontValue, FunctionsAndThePriorityAreNoNames) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
    const char* priority;
  } cases[] = {
      {"var(--f)", {"var(--f)"}, ""},
      {"var(--f, \"A B\"), serif", {"var(--f, \"A B\")", "serif"}, ""},
      {"Arial, sans-serif !important", {"Arial", "sans-serif"}, "!important"},
      {"Arial,serif! Important ", {"Arial", "serif"}, "!important"},
      {"\"Imp !important\"", {"Imp !important"}, ""},
      {"var(--open, serif", {"var(--open, serif"}, ""},
  };
  for (const Case& c : cases) {
    // The "?" seed shows that SplitValue always sets the priority, to empty when the value has
    // none.
    std::string priority = "?";
    EXPECT_EQ(SplitValue(c.value, &priority), c.names) << c.value;
    EXPECT_EQ(priority, c.priority) << c.value;
  }
  EXPECT_EQ(BuildValue({"var(--f, serif)", "Times New Roman", "serif"}, Generic, "!important"),
            "var(--f, serif), \"Times New Roman\", serif !important");
  // An empty list gives empty text even when a priority is passed, so no bare "!important" is
  // written.
  EXPECT_EQ(BuildValue({}, Generic, "!important"), "");
}
