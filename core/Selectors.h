// The selectors of a style sheet, as written, for the selector tree and the lists that jump to a rule.
#pragma once
#include <string>

class TStrings;

// Appends the trimmed items of Text separated by Separator (empty items included; tabs and line
// breaks dropped). True when Items is not empty afterwards.
bool SplitSelectorList(const std::string& text, TStrings& items, char separator);
// Appends the selector text of every rule of Sheet (a group such as "h1, h2" is one item), skipping
// comments, @import statements and the heads of @media blocks. True when Items is not empty afterwards.
bool ExtractSelectors(const std::string& sheet, TStrings& items);
// The same, working in the sheet given (a big sheet that is let go is not copied first).
bool ExtractSelectors(std::string&& sheet, TStrings& items);
