#include "grids/PickSearch.h"

#include <algorithm>
#include <numeric>

namespace {

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

int FindPickItem(const std::vector<std::string>& items, const std::string& text, bool skipDialogItems) {
  if (items.empty() || text.empty()) return -1;
  const std::string typed = Lower(text);
  if (skipDialogItems) {
    for (size_t i = 0; i < items.size(); ++i)
      if (Lower(items[i]).compare(0, typed.size(), typed) == 0 && items[i].find("...") == std::string::npos)
        return static_cast<int>(i);
    return -1;
  }
  // A sorted view; each prefix of the text, one character longer at a time, moves the position
  // forward to the first entry not less than it.
  std::vector<std::string> lowered(items.size());
  std::transform(items.begin(), items.end(), lowered.begin(), Lower);
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lowered[a] < lowered[b]; });
  size_t pos = 0;
  for (size_t len = 1; len <= typed.size(); ++len) {
    const std::string prefix = typed.substr(0, len);
    while (pos < order.size() && lowered[order[pos]] < prefix) ++pos;
  }
  if (pos < order.size() && lowered[order[pos]].compare(0, typed.size(), typed) == 0)
    return static_cast<int>(order[pos]);
  return -1;
}
