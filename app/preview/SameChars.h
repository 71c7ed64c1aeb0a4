// Whether two short texts (tag, attribute, property and unit names, keywords) are the same: their
// lengths first, then their characters here. The C library's compare is a call for each, and under
// Wine one that goes a byte a step: the preview asks this hundreds of thousands of times a page.
#pragma once
#include <string_view>

namespace preview {

inline bool SameChars(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace preview
