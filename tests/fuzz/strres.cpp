// String-resource tables ("STR0"): any bytes open as a table or are refused, and every id looked up
// in an opened table gives its text or the table's error.
#include "FuzzSupport.h"
#include "core/StringResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCtStringResource table(nullptr, "");
  try {
    table.OpenData(data, size);
  } catch (const ECtStringResourceError&) {
    return 0;
  }
  uint32_t count = 0;
  std::memcpy(&count, data + 4, 4);
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    int32_t id;
    std::memcpy(&id, data + 8 + 12 * i, 4);
    for (bool report : {false, true}) {
      table.ReportError = report;
      try {
        table.GetString(id);
        table.GetString(static_cast<int32_t>(static_cast<uint32_t>(id) + 1));  // the id after it
      } catch (const ECtStringResourceError&) {
      }
    }
  }
  return 0;
}
