// Markup and address helpers: tag attributes, "#RRGGBB" colours, relative folders, form encoding,
// URL decoding and "file:" addresses. Input: two texts separated by a 0 byte.
#include <cctype>

#include "FuzzSupport.h"
#include "core/HtmlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string a = in.Until('\0');
  const std::string b = in.Rest();

  std::string value;
  GetTagAttribute(a, b, value);
  FUZZ_CHECK(value.size() <= a.size());
  HtmlToColor(a);
  RelativeURL(a, b);
  RelativeURL(b, a);

  const std::string encoded = FormEncode(a);
  for (char c : encoded) FUZZ_CHECK(c != ' ');
  std::string decoded;
  URLDecode(a, decoded);
  FUZZ_CHECK(decoded.size() <= a.size());

  std::string path = a;
  FileURLToPath(path);
  std::string url = a;
  PathToFileURL(url);
  const bool drivePath = a.size() >= 3 && std::isalpha(static_cast<unsigned char>(a[0])) && a[1] == ':' && a[2] == '\\';
  if (url != a && drivePath) {
    // A drive path goes to a "file:" address and back unchanged, unless it holds what an address
    // reads as an escape or a separator.
    FUZZ_CHECK(IsFileURL(url));
    if (a.find_first_of("%+/|") == std::string::npos) {
      std::string back = url;
      FileURLToPath(back);
      if (back != a) std::fprintf(stderr, "path \"%s\" -> \"%s\" -> \"%s\"\n", a.c_str(), url.c_str(), back.c_str());
      FUZZ_CHECK(back == a);
    }
  }
  return 0;
}
