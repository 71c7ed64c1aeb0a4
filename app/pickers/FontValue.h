// The font-family value of the font picker: the checked fonts in the order they were checked, the
// generic families last, and the way back from a value text to the fonts it names.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace fontvalue {

// A family name as it goes into the value: in double quotes when it holds a blank, a quote, a comma
// or a backslash (a quote or backslash inside escaped with a backslash), else as it stands. A piece
// that is a CSS function ("var(--fonts)") is no name and goes in as it stands.
std::string QuoteFamily(const std::string& name);
// The piece is a CSS function call such as "var(--x, serif)": a name, "(" and a closing ")" at the end.
bool IsFunctionPiece(const std::string& piece);
// The fonts that are not generic families first, then the generic ones, joined by ", ". A priority
// ("!important") follows the list after a blank.
std::string BuildValue(const std::vector<std::string>& selected, const std::function<bool(const std::string&)>& isGeneric,
                       const std::string& priority = {});
// The names of a value: cut at the commas outside quotes and brackets, quotes and escapes removed,
// trimmed; empty pieces left out. A function piece ("var(--x, serif)") is kept as it was written, and
// a trailing "!important" is no name: it goes to priority (as "!important") when one is given.
std::vector<std::string> SplitValue(const std::string& value, std::string* priority = nullptr);

}  // namespace fontvalue
