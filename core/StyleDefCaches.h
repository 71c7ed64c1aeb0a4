// What a style definition works out from its loaded content on first use and keeps until the next
// load: the property index, the expansions of value types and the compiled value patterns. Private
// to the definition's own sources.
#pragma once
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/RegExpr.h"
#include "core/StyleDefs.h"

// The names open on the way down, and every name expanded so far with its outcome: each name is
// expanded once per load however often the types name it, so the work grows with the definition's
// size.
struct TkqStyleDefinition::ExpandState {
  std::vector<std::string> visiting;
  std::unordered_map<std::string, std::pair<Expansion, std::string>> expanded;
};

// One value definition as the loaded definition reads it.
struct TkqStyleDefinition::CompiledValue {
  bool anything = false;  // "<font-family>"
  bool hasLength = false, hasColor = false, hasFamilyName = false;  // types the text names
  bool selfReference = false;  // names itself: matches nothing
  bool colors = false;         // "<color>" was taken out of the pattern
  bool empty = false;          // nothing is left of the pattern
  std::string error;           // why the pattern cannot be used; empty when it can
  TREProgram program;
};

// What is worked out from the loaded content on first use and kept until the next load.
struct TkqStyleDefinition::Caches {
  // Properties by lower-cased name (the first of a name wins); the properties whose names are not
  // plain ASCII are looked at one by one, through the locale.
  std::unordered_map<std::string, size_t> propertyIndex;
  std::string lookupKey;  // the name FindProperty looks up, lower-cased (kept for its buffer)
  std::vector<size_t> otherProperties;
  const TkqCssPropertyDef* indexedData = nullptr;
  size_t indexedSize = 0;
  bool indexed = false;
  std::unique_ptr<ExpandState> expansion;
  std::unordered_map<std::string, std::unique_ptr<CompiledValue>> values;
  // Value definitions whose pattern cannot be used, told once per load; messages not yet shown.
  std::set<std::string> toldPatterns;
  std::vector<std::string> pendingMessages;
};
