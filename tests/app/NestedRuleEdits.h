// Edits of the rules of sheets/nesting-declarations.css as the inspector makes them (a property added,
// changed, cleared), each from every place of the caret at which that rule is the one shown: among
// its own declarations before, between and after the rules nested in it, one and two levels deep,
// and in an @media block inside a rule. Each edit changes the rule's own declarations and nothing
// else: not a rule nested in it, not the rule around it.
#pragma once
#include <string>
#include <vector>

struct TNestedRuleEdit {
  const char* caretIn;  // the caret stands 3 characters into the first place of this text ("\n" a line end)
  const char* property;
  const char* value;  // "" clears the declaration; colours as the pick list names them
  const char* from;   // the sheet after the edit: the first place of from replaced by to
  const char* to;
};

inline std::vector<TNestedRuleEdit> NestedRuleEdits() {
  struct TRule {
    std::vector<const char*> places;
    std::vector<TNestedRuleEdit> edits;  // caretIn left empty
  };
  const TRule rules[] = {
      // .card: before, between and after its nested rules; a width and a background colour only its
      // nested rules have, and it ends with a nested rule.
      {{"padding: 1em;\n  color: black", "margin: 0 auto", "border: 1px solid"},
       {{"", "width", "10em", "  border: 1px solid;\n", "  border: 1px solid;\n  width: 10em;\n"},
        {"", "background-color", "Silver", "  border: 1px solid;\n",
         "  border: 1px solid;\n  background-color: Silver;\n"},
        {"", "color", "Gray", "  padding: 1em;\n  color: black;\n", "  padding: 1em;\n  color: Gray;\n"},
        {"", "padding", "", "  padding: 1em;\n  color: black;\n", "  color: black;\n"}}},
      // & .title, one level deep: before and after the rule nested in it, which has a width.
      {{"font-weight: bold", "color: navy"},
       {{"", "width", "10em", "    color: navy;\n", "    color: navy;\n    width: 10em;\n"},
        {"", "color", "Gray", "    color: navy;\n", "    color: Gray;\n"},
        {"", "font-weight", "", "    font-weight: bold;\n", ""}}},
      // & em, two levels deep.
      {{"font-style: italic"},
       {{"", "height", "10em", "      width: 2em;\n", "      width: 2em;\n      height: 10em;\n"},
        {"", "width", "3em", "      width: 2em;\n", "      width: 3em;\n"},
        {"", "font-style", "", "      font-style: italic;\n", ""}}},
      // &:hover, between two other nested rules.
      {{"color: teal"},
       {{"", "width", "10em", "    background-color: yellow;\n", "    background-color: yellow;\n    width: 10em;\n"},
        {"", "color", "Gray", "    color: teal;\n", "    color: Gray;\n"},
        {"", "background-color", "", "    background-color: yellow;\n", ""}}},
      // The @media block inside .card holds declarations of its own.
      {{"padding: 2em"},
       {{"", "height", "10em", "    width: 30em;\n", "    width: 30em;\n    height: 10em;\n"},
        {"", "padding", "3em", "    padding: 2em;\n", "    padding: 3em;\n"},
        {"", "width", "", "    width: 30em;\n", ""}}},
      // & .foot, the last of .card's nested rules.
      {{"font-weight: normal"},
       {{"", "width", "10em", "    height: 1em;\n", "    height: 1em;\n    width: 10em;\n"},
        {"", "font-weight", "bold", "    font-weight: normal;\n", "    font-weight: bold;\n"},
        {"", "height", "", "    height: 1em;\n", ""}}},
  };
  std::vector<TNestedRuleEdit> out;
  for (const TRule& rule : rules)
    for (const char* place : rule.places)
      for (TNestedRuleEdit edit : rule.edits) {
        edit.caretIn = place;
        out.push_back(edit);
      }
  return out;
}

// A text of the table with its line ends as the sheet has them ("\n", "\r" or "\r\n").
inline std::string NestedRuleText(std::string text, const std::string& lineEnd) {
  for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + lineEnd.size()))
    text.replace(p, 1, lineEnd);
  return text;
}

// Where the caret of the edit stands in the sheet; npos when its place is not there.
inline size_t NestedRuleCaret(const std::string& sheet, const TNestedRuleEdit& edit, const std::string& lineEnd) {
  const size_t at = sheet.find(NestedRuleText(edit.caretIn, lineEnd));
  return at == std::string::npos ? at : at + 3;
}

// The sheet with the edit's change made.
inline std::string SheetAfterEdit(std::string sheet, const TNestedRuleEdit& edit, const std::string& lineEnd) {
  const std::string from = NestedRuleText(edit.from, lineEnd);
  const size_t at = sheet.find(from);
  if (at == std::string::npos) return "(" + from + " is not in the sheet)";
  return sheet.replace(at, from.size(), NestedRuleText(edit.to, lineEnd));
}
