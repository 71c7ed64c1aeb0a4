// The declarations of one CSS rule: an ordered list of property/value records, parsed from the text
// between a rule's braces and written back as text. Knows nothing of selectors or style definitions.
#pragma once
#include <string>
#include <vector>

#include "classlib/Object.h"

struct TkqCssDeclarationRec {
  std::string Name;   // the property as written
  std::string Value;  // the value as written, without the closing ";"
  std::string Extra;  // carried along with the declaration; the parser leaves it empty
};

using TkqCssDeclarationRecArray = std::vector<TkqCssDeclarationRec>;

class TkqCssRule : public TObject {
public:
  TkqCssRule() = default;

  void AddRecord(const TkqCssDeclarationRec& rec);
  void Add(const std::string& name, const std::string& value, const std::string& extra = {});
  void Assign(const TkqCssRule& source);
  void Clear() { FDeclarations.clear(); }
  int Count() const { return static_cast<int>(FDeclarations.size()); }
  const TkqCssDeclarationRec& Declaration(int index) const;
  const TkqCssDeclarationRecArray& Declarations() const { return FDeclarations; }
  // For a reader that takes the texts out of the declarations read rather than copying them.
  TkqCssDeclarationRecArray& Declarations() { return FDeclarations; }

  // Lookups find the first declaration of the name, compared without regard to case.
  int IndexOf(const std::string& name) const;
  std::string GetValue(const std::string& name) const;
  bool HasValue(const std::string& name) const { return !GetValue(name).empty(); }
  // Replaces value and extra of the first declaration of the name (keeping the name's spelling),
  // or appends a declaration.
  void SetValue(const std::string& name, const std::string& value, const std::string& extra = {});

  // Replaces the contents by the declarations of a declaration-block text (braces and comments
  // allowed); true when at least one declaration results.
  bool ParseDeclarations(const std::string& text);
  // "{", then CRLF + "name: value;" for each declaration with a value, then CRLF + "}".
  void AsText(std::string& text) const;
  std::string AsText() const;

private:
  // The declarations of a text without comments or braces, trimmed.
  bool ReadDeclarationList(const std::string& work);

  TkqCssDeclarationRecArray FDeclarations;
};
