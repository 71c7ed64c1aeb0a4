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

#include "classlib/ResStrings.h"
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
  // The pattern is one plain word (letters, digits, "-" and "_"), the value definition's own text:
  // it matches that text alone, in its case, so a part that is not the same name cannot match it.
  bool plainWord = false;
  std::string error;           // why the pattern cannot be used; empty when it can
  TREProgram program;
};

// Parts of a value in strings that keep their buffers from one split to the next: once the buffers
// have grown, splitting a value costs no allocation.
struct TkqValueParts {
  std::vector<std::string> items;  // the first count of them are the parts
  size_t count = 0;
  void Clear() { count = 0; }
  void Add(const std::string& text, size_t from, size_t length) {
    if (count == items.size()) items.emplace_back();
    items[count++].assign(text, from, length);
  }
  bool empty() const { return count == 0; }
  size_t size() const { return count; }
  const std::string* begin() const { return items.data(); }
  const std::string* end() const { return items.data() + count; }
};

// The buffers one validation works in, kept for the next. A font shorthand validates its parts one
// level down, each level in buffers of its own.
struct TkqStyleDefinition::ValidationScratch {
  std::string value;  // the value as judged: lower-cased, trimmed, without "!important"
  std::string split;  // the value as the split cuts it up
  TkqValueParts parts;
};

// One value definition of a property as validation reads it, worked out on first use.
struct TkqStyleDefinition::ValueSlot {
  bool known = false;                       // plainAscii is set
  bool plainAscii = false;                  // compared with plain parts past the locale
  const CompiledValue* compiled = nullptr;  // in Caches::values; null until first needed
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
  // Per property (by its index), its value definitions as validation reads them. A definition's
  // content is filled by a load, which drops all this, and not changed in place afterwards; the
  // slots are made anew when the property table moves all the same, as the property index is.
  std::vector<std::vector<ValueSlot>> slots;
  const TkqCssPropertyDef* slotsData = nullptr;
  size_t slotsSize = 0;
  // Validation's buffers, one set per level, and the level in use.
  std::vector<std::unique_ptr<ValidationScratch>> scratch;
  size_t scratchDepth = 0;
  // The texts of the validation errors met so far (by string id), cut up.
  std::vector<std::pair<int, TTextTemplate>> errorTexts;
  // Value definitions whose pattern cannot be used, told once per load; messages not yet shown.
  std::set<std::string> toldPatterns;
  std::vector<std::string> pendingMessages;
};
