// Which page of the CSS reference describes a property: a map from property names to pages, read
// from the reference's topic index (an XML file named by the settings, read line by line).
#pragma once
#include <string>

#include "core/Containers.h"

// Property name -> page; the names without regard to letter case.
class TkqCssPropertyHelpTable : public TCtDictionary {
public:
  TkqCssPropertyHelpTable();
  // Empties the table and reads an index file: "<root location=...>" and "<topic name=...
  // location=...>" lines; placeholders "%ROOT%", "%WDGCSSROOT%" (cssHelpDir without its trailing
  // separator) and "%PROPNAME%" in a topic's location are replaced. False when the file is missing.
  bool LoadIndex(const std::string& fileName, const std::string& cssHelpDir);
  // The page as stored; empty when the property has none.
  std::string Location(const std::string& name);
};

// The index the settings name (a bare file name is looked for in the help folder), read into the
// program's table; true when it holds at least one entry.
bool LoadPropertyHelpIndex();
// The page of a property, beginning with the reference's folder and with "/" separators; empty when
// the index has none. Both lookups load the index first when it is not loaded (a failed load is
// tried again on the next lookup).
void GetPropertyHelpLocation(const std::string& Name, std::string& Location);
std::string GetPropertyHelpLocation(const std::string& Name);
bool HasPropertyHelp(const std::string& Name);
// Forgets the loaded index (after the settings changed).
void UnloadPropertyHelpIndex();
