#include "classlib/ScrollRequest.h"

#include <algorithm>
#include <cstdint>

std::optional<int> ScrollTarget(unsigned code, int pos, const TScrollSteps& steps, int thumb) {
  // Wide enough that a page past a position near the end of the range cannot overflow.
  int64_t target = pos;
  switch (code) {
    case scLineUp: target -= steps.Line; break;
    case scLineDown: target += steps.Line; break;
    case scPageUp: target -= steps.Page; break;
    case scPageDown: target += steps.Page; break;
    case scThumbPosition:
    case scThumbTrack: target = thumb; break;
    case scTop: target = 0; break;
    case scBottom: target = steps.Last; break;
    default: return std::nullopt;
  }
  return static_cast<int>(std::clamp<int64_t>(target, 0, std::max(0, steps.Last)));
}
