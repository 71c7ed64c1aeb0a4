/*
 * Looks up string-table texts by id, from the executable's resources on Windows or from a
 * compiled-in table elsewhere. Format handles a printf subset, converting each argument to the
 * kind a directive needs and never reading past the last argument. FmtLoadStr joins the two.
 * TTextTemplate splits a text whose only directives are %s and %% once, so Into can rebuild it
 * without parsing it again.
 */
#include "classlib/ResStrings.h"

#include <cstdio>

#include "classlib/Exception.h"

#ifdef _WIN32
#include <windows.h>

std::string LoadResString(int id) {
  // LoadStringA copies at most the buffer; grow until the text fits.
  std::string buf(256, '\0');
  for (;;) {
    int n = LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buf.data(),
                        static_cast<int>(buf.size()));
    // LoadStringA gives the number of characters copied, without the zero, and 0 for no such
    // entry. Example: a 300-character text fills 255 of the 256 places and may have been cut, so
    // the buffer grows to 512, where all 300 fit.
    if (n <= 0) return {};
    // Growth stops once the buffer reaches 65536, and whatever fit is returned.
    if (n < static_cast<int>(buf.size()) - 1 || buf.size() >= 65536) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}
#else
#include <algorithm>
#include <iterator>

namespace {
struct Entry {
  int id;
  const char* text;
};
const Entry kStrings[] = {
#include "strings_table.inc"
    {-1, ""}};
}  // namespace

std::string LoadResString(int id) {
  for (const Entry& e : kStrings)
    if (e.id == id) return e.text;
  return {};
}
#endif

Exception Exception::FromRes(int id) { return Exception(LoadResString(id)); }

namespace {

std::string ArgAsText(const FmtArg& a) {
  if (auto s = std::get_if<std::string>(&a.value())) return *s;
  if (auto i = std::get_if<long long>(&a.value())) return std::to_string(*i);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", std::get<double>(a.value()));
  return buf;
}

long long ArgAsInt(const FmtArg& a) {
  if (auto i = std::get_if<long long>(&a.value())) return *i;
  if (auto d = std::get_if<double>(&a.value())) return static_cast<long long>(*d);
  // A text that does not start with a number reads as 0. One that does start with a number reads
  // only its leading part, so "12ab" gives 12.
  try {
    return std::stoll(std::get<std::string>(a.value()));
  } catch (...) {
    return 0;
  }
}

double ArgAsDouble(const FmtArg& a) {
  if (auto d = std::get_if<double>(&a.value())) return *d;
  if (auto i = std::get_if<long long>(&a.value())) return static_cast<double>(*i);
  try {
    return std::stod(std::get<std::string>(a.value()));
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::string Format(const std::string& fmt, std::initializer_list<FmtArg> args) {
  std::string out;
  auto next = args.begin();
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false, zero = false;
    // Flags may repeat in any order. When both are given, "-" wins over "0" in the padding below.
    while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '0')) {
      (fmt[i] == '-' ? left : zero) = true;
      ++i;
    }
    int width = 0, precision = -1;
    // Width digits stop being read once the width reaches 1000, so padding stays under 10000
    // characters. A digit left over becomes the conversion, and the directive is then copied as
    // text.
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && width < 1000)
      width = width * 10 + (fmt[i++] - '0');
    if (i < fmt.size() && fmt[i] == '.') {
      precision = 0;
      ++i;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && precision < 100)
        precision = precision * 10 + (fmt[i++] - '0');
    }
    // An unfinished directive at the end of the text is copied as it stands, e.g. "50%" or "%-5".
    if (i >= fmt.size()) {
      out.append(fmt, start, std::string::npos);
      break;
    }
    char conv = fmt[i++];
    std::string piece;
    bool numeric = true;
    const FmtArg* arg = next != args.end() ? &*next : nullptr;
    switch (conv) {
      case 's':
        numeric = false;
        if (arg) piece = ArgAsText(*arg);
        // A precision cuts a %s argument: "%.2s" with "abcd" gives "ab".
        if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) piece.resize(precision);
        break;
      case 'd':
      case 'u':
        if (arg) piece = std::to_string(ArgAsInt(*arg));
        break;
      case 'x':
      case 'X': {
        if (arg) {
          char buf[32];
          std::snprintf(buf, sizeof buf, conv == 'x' ? "%llx" : "%llX",
                        static_cast<unsigned long long>(ArgAsInt(*arg)));
          piece = buf;
        }
        break;
      }
      case 'f': {
        if (arg) {
          char buf[400];
          // %f without a precision uses 2 places: 3.14159 gives "3.14".
          std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 2 : precision, ArgAsDouble(*arg));
          piece = buf;
        }
        break;
      }
      default:
        // An unknown conversion copies its directive text. Because continue skips the increment
        // below, its argument stays for the next directive: "%q%d" with 7 gives "%q7".
        out.append(fmt, start, i - start);
        continue;
    }
    // Arguments are taken in order, one per recognised directive.
    if (arg) ++next;
    if (static_cast<int>(piece.size()) < width) {
      size_t pad = static_cast<size_t>(width) - piece.size();
      if (left)
        piece.append(pad, ' ');
      else if (zero && numeric) {
        // Zeros go after a leading minus: "%05d" with -42 gives "-0042". Text from %s is padded
        // with spaces even with the 0 flag.
        size_t at = (!piece.empty() && piece[0] == '-') ? 1 : 0;
        piece.insert(at, pad, '0');
      } else
        piece.insert(0, pad, ' ');
    }
    out += piece;
  }
  return out;
}

std::string FmtLoadStr(int id, std::initializer_list<FmtArg> args) {
  return Format(LoadResString(id), args);
}

TTextTemplate::TTextTemplate(std::string_view fmt) {
  std::string text;
  int placeholders = 0;
  // Example: "a%sb%%c" becomes the pieces ("a",0) and ("b%c",-1).
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      text += fmt[i];
      continue;
    }
    if (i + 1 >= fmt.size()) return;  // a "%" at the end: Format's own way
    const char conv = fmt[++i];
    if (conv == '%') {
      text += '%';
    } else if (conv == 's') {
      pieces_.emplace_back(std::move(text), placeholders++);
      text.clear();
    } else {
      return;  // flags, a width or another directive
    }
  }
  pieces_.emplace_back(std::move(text), -1);
  usable_ = true;
}

void TTextTemplate::Into(std::string& out, std::initializer_list<std::string_view> args) const {
  out.clear();
  for (const auto& [text, arg] : pieces_) {
    out += text;
    // As in Format, the nth "%s" takes the nth argument; past the last one they print nothing.
    if (arg >= 0 && static_cast<size_t>(arg) < args.size()) out += args.begin()[arg];
  }
}
