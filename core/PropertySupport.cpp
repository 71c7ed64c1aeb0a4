/*
 * Only the first letter counts: "yes" and "Yes" are Yes, "perhaps" is Partly, "N/A" is No.
 */
#include "core/PropertySupport.h"

uint8_t SupportLevelOf(const std::string& Value) {
  if (Value.empty()) return psl::No;
  switch (Value[0]) {
    case 'U': case 'u': return psl::Unknown;
    case 'Y': case 'y': return psl::Yes;
    case 'P': case 'p': return psl::Partly;
    default: return psl::No;
  }
}
