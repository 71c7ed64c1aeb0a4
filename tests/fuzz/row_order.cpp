// The inspector's stored row order over any bytes: the size field and body are split or refused with
// the reader's error, and applying a body only ever places, collapses and expands by the names it
// holds; a stream that stops early says so and never runs past its bytes.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "grids/RowOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t known = in.Byte();  // which names the grid bears: by their first letter's low bits
  const std::string value = in.Rest();
  std::string body;
  size_t pos = 0;
  try {
    body = ReadRowOrderBody(value, pos);
  } catch (const Exception&) {
    body = value;  // the body reader must stand a stream without its size field too
  }
  FUZZ_CHECK(pos <= value.size());
  int placed = 0;
  TgxRowOrderTarget target;
  target.Place = [&](const std::string& name, const std::string*) {
    ++placed;
    return name.empty() || ((static_cast<uint8_t>(name[0]) & 7) & known) != 0 || (known & 0x80) != 0;
  };
  target.CollapseAll = [] {};
  target.Expand = [](const std::string&) { return true; };
  ApplyRowOrder(body, target);
  FUZZ_CHECK(static_cast<size_t>(placed) <= body.size());
  return 0;
}
