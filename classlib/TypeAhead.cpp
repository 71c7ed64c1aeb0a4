#include "classlib/TypeAhead.h"

#include <cctype>

bool TTypeAhead::Add(char key, uint32_t now, uint32_t pause) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (up < 'A' || up > 'Z') return false;
  // Unsigned, so the difference stays right across the tick count's wrap.
  if (now - last_ > pause) typed_.clear();
  last_ = now;
  typed_ += up;
  return true;
}
