// The rules of the selector builder dialog, apart from its windows: the class or ID text with its
// prefix, the pseudo-classes offered for an element, and the grouped selector text.
#pragma once
#include <string>
#include <vector>

namespace selbuild {

// The entry shown for "nothing chosen" at the top of the element and pseudo lists.
extern const char* const kNone;  // "(none)"

// A class text with "." (class) or "#" (ID) in front unless it already starts with it; an empty text
// stays empty.
std::string PrefixedClass(const std::string& text, bool id);
// The text without one leading "." or "#".
std::string StripClassPrefix(const std::string& text);
// Element + class + the pseudo entry ("(none)" and an empty entry add nothing).
std::string BuildSelector(const std::string& element, const std::string& cls, const std::string& pseudo);
// The pseudo-classes of the lines "element:pseudo" that name the element (ignoring case), each from
// its ":" on, in the lines' order.
std::vector<std::string> PseudoClassesOf(const std::vector<std::string>& lines, const std::string& element);
// The trimmed, non-empty entries joined with ", ".
std::string JoinSelectors(const std::vector<std::string>& selectors);

}  // namespace selbuild
