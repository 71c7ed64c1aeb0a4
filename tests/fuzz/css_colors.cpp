// Colour texts: every reader of a colour text, and the written forms read back to the same colour.
#include "FuzzSupport.h"
#include "core/CssColors.h"
#include "core/HtmlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int byte = CssComponentToByte(text);
  FUZZ_CHECK(byte >= 0 && byte <= 255);
  const TColor color = CssTextToColor(text);
  IsValidRgbColor(text);
  if (IsValidHexColor(text)) FUZZ_CHECK(IsValidCssColor(text));
  IsNamedColor(text);
  IsSystemColor(text);
  ColorNameToColor(text);
  ColorLuminance(color);

  // A plain colour (no system colour) written in any form reads back as itself.
  fuzz::Input in(data, size);
  const TColor plain = static_cast<TColor>(in.U32() & 0xFFFFFF);
  for (int format : {cfHex, cfRgb, cfName}) {
    const std::string written = ColorToCssTextAs(plain, format, in.Bool());
    FUZZ_CHECK(IsValidCssColor(written));
    FUZZ_CHECK(CssTextToColor(written) == plain);
  }
  FUZZ_CHECK(HtmlToColor(ColorToHtml(plain)) == plain);
  const std::string percent = ColorToCssTextAs(plain, cfRgbPercent, false);
  FUZZ_CHECK(IsValidRgbColor(percent));
  ColorToCssTextAs(plain, static_cast<int>(in.Byte()), in.Bool());
  return 0;
}
