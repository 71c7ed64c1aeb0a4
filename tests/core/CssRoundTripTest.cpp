// A rule's text edited the way the style inspector does it: one property set, added or removed in
// the text, then the whole rule reformatted. No other declaration may change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CssRule.h"
#include "core/CssText.h"

namespace {

using CssRoundTripDecls = std::vector<std::pair<std::string, std::string>>;

// Runs of white space count as one blank: the formatter may join the lines of a value.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      // A blank is added only after a non-blank, so "a \r\n\tb" becomes "a b" and leading blanks
      // are dropped.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  // Because runs are already merged, at most one trailing blank can remain here.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads the declarations as the parser sees them, dropping nameless entries such as the one a
// stray ";" leaves, and squeezing each value so that layout alone cannot make two results differ.
CssRoundTripDecls Declarations(const std::string& text) {
  TkqCssRule rule;
  rule.ParseDeclarations(text);
  CssRoundTripDecls d;
  for (const auto& r : rule.Declarations())
    if (!r.Name.empty()) d.emplace_back(r.Name, Squeeze(r.Value));
  return d;
}

CssRoundTripDecls Expected(const std::string& text, const std::string& name, const std::string& value) {
  TkqCssRule rule;
  rule.ParseDeclarations(text);
  TkqCssRule edited;
  // An empty value stands for deleting: only the first declaration whose name matches exactly is
  // dropped, and the others are copied in order.
  if (value.empty()) {
    bool removed = false;
    for (const auto& r : rule.Declarations()) {
      if (!removed && r.Name == name) {
        removed = true;
        continue;
      }
      edited.AddRecord(r);
    }
  } else {
    // Otherwise the parsed rule is copied and SetValue changes or appends the property, giving the
    // result the text edit must match.
    edited.Assign(rule);
    edited.SetValue(name, value);
  }
  CssRoundTripDecls d;
  for (const auto& r : edited.Declarations())
    if (!r.Name.empty()) d.emplace_back(r.Name, Squeeze(r.Value));
  return d;
}

const char* const kRules[] = {
    "{ color: red; background: url(data:image/png;base64,AAA) no-repeat; }",
    "{\r\n\tfont-family: \"Tom's Font\", serif;\r\n\tcontent: \"a;b}{ c\";\r\n\tcolor: red\r\n}",
    "{ margin: 0\r\n\t1px; /* note; with } brace */ padding: 2px !important }",
    "{ background-color: #fff; color: blue }",
    "{ quotes: '\"' '\"'; background: url('a b;c.png') }",
    "{}",
    "{ *color: red; color: blue; *margin: 1px }",
    "{ content: \"a\\\"; b\"; color: red; quotes: '\\'' '\\'' }",
    "{ content: \"/*\"; color: red; /* x */ margin: 0 }",
    "{ font-family: Tom's Font; color: red; margin: 0 }",
    "{ background: image(f(x);y) no-repeat; color: red }",
};

struct Edit {
  const char* name;
  const char* value;
};
const Edit kEdits[] = {
    {"color", "green"}, {"background", "none"}, {"margin", ""}, {"background", ""},
    {"border", "1px solid"}, {"content", "\"x;y\""}, {"color", ""},
};

TEST(CssRoundTrip, EditingOnePropertyKeepsTheOthers) {
  for (const char* rule : kRules) {
    for (const Edit& e : kEdits) {
      SCOPED_TRACE(std::string(rule) + " <- " + e.name + ": " + e.value);
      std::string text = rule;
      // Every rule here has its closing brace, so each edit must succeed; ASSERT stops the test at
      // the first one that does not.
      ASSERT_TRUE(SetBlockProperty(e.name, e.value, text));
      EXPECT_EQ(Declarations(text), Expected(rule, e.name, e.value));
      // The edited text must keep the same declarations after both single-line and multi-line
      // formatting.
      for (std::uint8_t options : {std::uint8_t(0), std::uint8_t(cssFormatMultiLine)}) {
        std::string formatted = text;
        FormatDeclarationBlock(formatted, options, "\t");
        EXPECT_EQ(Declarations(formatted), Expected(rule, e.name, e.value)) << formatted;
      }
    }
  }
}

}  // namespace
