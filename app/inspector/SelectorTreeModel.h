// What the selector tree lists, without its window: the selectors of a style sheet, sorted and
// without duplicates (ignoring case), the kind of each, and whether a new text changes the list.
#pragma once
#include <string>

#include "classlib/StringList.h"

// Kinds of a selector, which are also its image indexes: element, class, ID; image 3 is a group.
namespace selkind {
constexpr int Element = 0, Class = 1, ID = 2, Group = 3;
}

// Class when the text holds ".", else ID when it holds "#", else element.
int SelectorKind(const std::string& selector);
// The selector as a node shows it: tabs as blanks, trimmed, line breaks removed.
std::string SelectorDisplayText(const std::string& selector);

// The selectors of a sheet's style rules, appended to Items as written (the way ExtractSelectors
// gives them): rules inside @media, @supports, @container, @layer, @document, @scope and
// @starting-style keep their selectors, while at-rule heads ("@keyframes spin", "@font-face"),
// statements ("@custom-media --narrow (...);", "@layer a, b;") and what the other at-rule blocks
// hold (keyframe steps such as "from" and "50%", descriptors) are no selectors.
bool ExtractRuleSelectors(const std::string& sheet, TStrings& Items);

enum class TkqSelectorChange { Unchanged, Changed, NoSelectors };

// The selectors last shown and the text they came from.
class TkqSelectorCache {
public:
  TkqSelectorCache();
  // Reads the sheet. Changed when the tree is to be built again from Selectors() (always when
  // forced); NoSelectors when the sheet has none (the cache is then empty).
  // The sheet is kept (moved in when the caller lets it go: a large sheet is not copied again).
  TkqSelectorChange Update(std::string sheet, bool force);
  // Sorted ignoring case (by the locale), without duplicates.
  const TStringList& Selectors() const { return selectors_; }
  const std::string& Text() const { return text_; }
  void Clear();

private:
  TStringList selectors_;
  std::string text_;
};
