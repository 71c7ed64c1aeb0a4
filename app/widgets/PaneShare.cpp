#include "app/widgets/PaneShare.h"

#include <algorithm>
#include <cstdint>

void TPaneShare::Set(int size, int client) {
  size_ = std::max(0, size);
  client_ = std::max(0, client);
  current_ = size;
}

int TPaneShare::SizeFor(int client, int minSize, int keep) const {
  int size = minSize;
  if (!Empty()) {
    // Whole pixels the way a user reads them: 95 of 480 is 190 of 960, and 95 again of 480.
    const int64_t scaled = (static_cast<int64_t>(size_) * client + client_ / 2) / client_;
    size = static_cast<int>(std::min<int64_t>(scaled, INT32_MAX));
  }
  return std::max(minSize, std::min(size, client - keep));
}
