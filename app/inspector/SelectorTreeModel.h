// What the selector tree lists, without its window: the selectors of a style sheet, sorted and
// without duplicates (ignoring case), the kind of each, and whether a new text changes the list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/StringList.h"
#include "core/TextSource.h"

// Kinds of a selector, which are also its image indexes: element, class, ID; image 3 is a group.
namespace selkind {
constexpr int Element = 0, Class = 1, ID = 2, Group = 3;
}

// Class when the text holds ".", else ID when it holds "#", else element.
int SelectorKind(const std::string& selector);
// The selector as a node shows it: every run of white space (a line break or a tab between two
// compound selectors too) one blank, trimmed.
std::string SelectorDisplayText(const std::string& selector);

// The selectors of a sheet's style rules, appended to Items as written (the way ExtractSelectors
// gives them): rules inside @media, @supports, @container, @layer, @document, @scope and
// @starting-style keep their selectors, while at-rule heads ("@keyframes spin", "@font-face"),
// statements ("@custom-media --narrow (...);", "@layer a, b;") and what the other at-rule blocks
// hold (keyframe steps such as "from" and "50%", descriptors) are no selectors.
bool ExtractRuleSelectors(const std::string& sheet, TStrings& Items);
// The same on a sheet the caller lets go: it is read in place, not copied.
bool ExtractRuleSelectors(std::string&& sheet, TStrings& Items);
// The same on a sheet the caller keeps, copied a piece of about pieceSize bytes at a time (a
// piece that ends inside a comment, a quote or a block grows until it ends after a whole rule): a
// huge sheet is not held twice. The selectors are those ExtractRuleSelectors gives.
constexpr size_t kSelectorPieceSize = 1u << 20;
bool ExtractRuleSelectorsInPieces(std::string_view sheet, TStrings& Items, size_t pieceSize = kSelectorPieceSize);
// The same on a sheet read from a source a piece at a time (the editor's text, not copied whole).
bool ExtractRuleSelectorsInPieces(const TTextSource& sheet, TStrings& Items, size_t pieceSize = kSelectorPieceSize);

enum class TkqSelectorChange { Unchanged, Changed, NoSelectors };

// The selectors last shown and a print of the text they came from.
class TkqSelectorCache {
public:
  TkqSelectorCache();
  // Reads the sheet. Changed when the tree is to be built again from Selectors() (always when
  // forced); NoSelectors when the sheet has none (the cache is then empty). The same text again is
  // not read again: the cache knows it by its print (its length and a 64-bit hash of its bytes),
  // not by a copy of it (a big sheet would be held twice). The sheet is read in place (moved in
  // when the caller lets it go: a big sheet is not copied for the reading either).
  TkqSelectorChange Update(std::string sheet, bool force);
  // Sorted ignoring case (by the locale), without duplicates; there from a change until the tree
  // has taken them (ReleaseSelectors).
  const TStringList& Selectors() const { return selectors_; }
  // The tree holds the selectors in its nodes now: the list is let go (a huge sheet has a million
  // selectors) and only its print stays, the count and a 64-bit hash of the texts in their order,
  // which the next sheet's selectors are compared with.
  void ReleaseSelectors() { selectors_.Clear(); }
  // Whether the selectors were last read from this text (by its print).
  bool ReadFrom(const std::string& sheet) const;
  void Clear();

private:
  TStringList selectors_;
  size_t textSize_ = 0, listCount_ = 0;
  uint64_t textHash_ = 0, listHash_ = 0;
};
