// The font-family value of the font picker: the checked fonts in the order they were checked, the
// generic families last, and the way back from a value text to the fonts it names.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace fontvalue {

// A family name as it goes into the value: in double quotes when it holds a blank, a quote, a comma
// or a backslash (a quote or backslash inside escaped with a backslash), else as it stands.
std::string QuoteFamily(const std::string& name);
// The fonts that are not generic families first, then the generic ones, joined by ", ".
std::string BuildValue(const std::vector<std::string>& selected, const std::function<bool(const std::string&)>& isGeneric);
// The names of a value: cut at the commas outside quotes, quotes and escapes removed, trimmed; empty
// pieces left out.
std::vector<std::string> SplitValue(const std::string& value);

}  // namespace fontvalue
