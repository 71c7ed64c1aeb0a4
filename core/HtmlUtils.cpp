#include "core/HtmlUtils.h"

#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysColors.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hexadecimal digits at i; -1 when they are not both there.
int HexPair(const std::string& s, size_t i) {
  if (i + 1 >= s.size()) return -1;
  int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAttrNameChar(char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == ':' || c == '.'; }

std::string FolderPart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string AfterFirstColon(const std::string& s) {
  size_t p = s.find(':');
  return p == std::string::npos ? s : s.substr(p + 1);
}

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// "\\server\share" of a network path, lower case with "/" separators; empty for any other path.
std::string NetworkRoot(const std::string& path) {
  if (path.size() < 2 || !IsSlash(path[0]) || !IsSlash(path[1])) return {};
  size_t end = path.find_first_of("/\\", 2);                              // after the server
  if (end != std::string::npos) end = path.find_first_of("/\\", end + 1);  // after the share
  return AnsiLowerCase(ReplaceChar(path.substr(0, end), '\\', '/'));
}

}  // namespace

void GetTagAttribute(const std::string& tag, const std::string& name, std::string& value) {
  value.clear();
  // Blanks around "=" go, so that name and value stand next to each other.
  std::string flat = ReplaceChar(tag, '\t', ' ');
  ReplaceAllInPlace(flat, "\r\n", " ", false);
  // Markup saved with bare line ends separates its attributes by them just the same.
  flat = ReplaceChar(ReplaceChar(flat, '\r', ' '), '\n', ' ');
  std::string work;
  for (size_t i = 0; i < flat.size(); ++i) {
    if (flat[i] == ' ') {
      size_t j = i;
      while (j < flat.size() && flat[j] == ' ') ++j;
      if ((j < flat.size() && flat[j] == '=') || (!work.empty() && work.back() == '=')) {
        i = j - 1;
        continue;
      }
    }
    work += flat[i];
  }
  const std::string n = AnsiUpperCase(Trim(name));
  if (n.empty()) return;
  const std::string upper = AnsiUpperCase(work);

  // The name must stand whole: "href" is not found in "hreflang".
  auto findWhole = [&](const std::string& key) -> size_t {
    for (size_t p = upper.find(key); p != std::string::npos; p = upper.find(key, p + 1)) {
      size_t after = p + key.size();
      if (after >= upper.size() || !IsAttrNameChar(upper[after])) return after;
    }
    return std::string::npos;
  };
  size_t p = findWhole("<" + n);
  if (p == std::string::npos) p = findWhole(" " + n);
  if (p == std::string::npos) return;

  if (work.compare(p, 2, "\"\"") == 0) return;
  while (p < work.size() && (work[p] == ' ' || work[p] == '=')) ++p;
  char quote = 0;
  if (p < work.size() && (work[p] == '"' || work[p] == '\'')) quote = work[p++];
  if (p + 1 >= work.size()) return;
  size_t end = quote ? work.find(quote, p) : work.find_first_of(" \">", p);
  value = work.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

std::string ColorToHtml(TColor color) {
  unsigned rgb = static_cast<unsigned>(ResolveSysColor(color));
  return "#" + IntToHex(rgb & 0xFF, 2) + IntToHex((rgb >> 8) & 0xFF, 2) + IntToHex((rgb >> 16) & 0xFF, 2);
}

TColor HtmlToColor(const std::string& text) {
  std::string t = text.substr(0, 255);
  size_t hash = t.find('#');
  if (hash != std::string::npos) t.erase(hash, 1);
  if (t.size() == 3) t = std::string{t[0], t[0], t[1], t[1], t[2], t[2]};
  if (t.size() < 6) t.insert(0, 6 - t.size(), '0');
  auto component = [&](size_t i) {
    int v = HexPair(t, i);
    return v < 0 ? 0 : v;
  };
  return RGBColor(component(0), component(2), component(4));
}

std::string RelativeURL(const std::string& baseFolder, const std::string& target) {
  std::string f = FolderPart(target);
  std::string p = baseFolder;
  const std::string targetRoot = NetworkRoot(target);
  if (targetRoot.empty() && !target.empty() && IsSlash(target[0])) return {};
  // A network path on either side: another server or share (or a drive) cannot be reached by steps
  // up and down, so the target's folder stands whole.
  const std::string baseRoot = NetworkRoot(p);
  if ((!targetRoot.empty() || !baseRoot.empty()) && !f.empty() && !p.empty() && targetRoot != baseRoot) return f;
  if (p.size() >= 2 && f.size() >= 2 && p[1] == ':' && f[1] == ':' &&
      UpperCase(p.substr(0, 1)) != UpperCase(f.substr(0, 1)))
    return f;  // another drive: no relative way there
  if (p.empty()) return AfterFirstColon(f);
  if (f.empty()) return p;

  auto withSlash = [](std::string s) {
    if (s.back() != '/' && s.back() != '\\') s += '\\';
    return ReplaceChar(s, '\\', '/');
  };
  p = withSlash(p);
  f = withSlash(f);
  if (AnsiSameText(p, f)) return {};
  const std::string lp = AnsiLowerCase(p), lf = AnsiLowerCase(f);
  if (lf.compare(0, lp.size(), lp) == 0) {
    std::string rest = f.substr(p.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    return rest + "/";
  }
  // The longest leading folder both share, then one step up for every folder of the base below it.
  for (size_t len = p.size(); len > 0; --len) {
    if (p[len - 1] != '/' || len > f.size() || lp.compare(0, len, lf, 0, len) != 0) continue;
    std::string result = RepeatString("../", CharCount(p.substr(len), '/')) + f.substr(len);
    if (result.empty() || result.back() != '/') result += '/';
    return result;
  }
  if (f.find(':') != std::string::npos && f.find("//") == std::string::npos) return AfterFirstColon(f);
  return f;
}

std::string FormEncode(const std::string& text) {
  if (Trim(text).empty()) return {};
  std::string result;
  for (char c : text) {
    if (c == '\r') continue;  // a line break travels as a single LF
    if (IsAsciiAlnum(c)) result += c;
    else if (c == ' ') result += '+';
    else result += "%" + IntToHex(static_cast<unsigned char>(c), 2);
  }
  return result;
}

void URLDecode(const std::string& text, std::string& result) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && HexPair(text, i + 1) >= 0) {
      int code = HexPair(text, i + 1);
      if (code != 0) out += static_cast<char>(code);
      i += 2;
    } else {
      out += c;
    }
  }
  result = out;
}

bool IsFileURL(const std::string& text) { return StartsText("file:", text); }

void FileURLToPath(std::string& text) {
  if (!IsFileURL(text)) return;
  std::string t = text.substr(5);
  size_t slashes = t.find_first_not_of('/');
  t.erase(0, slashes == std::string::npos ? t.size() : slashes);
  URLDecode(t, t);
  t = ReplaceChar(t, '|', ':');
  text = ReplaceChar(t, '/', '\\');
}

void PathToFileURL(std::string& text) {
  if (!IsDrivePath(text)) return;
  // Everything that decoding would change is encoded, so that the address turns back into the path.
  std::string t;
  for (char c : text) {
    switch (c) {
      case '\\': t += '/'; break;
      case ':': t += '|'; break;
      case ' ': t += "%20"; break;
      case '%': t += "%25"; break;
      case '#': t += "%23"; break;
      case '+': t += "%2B"; break;
      default: t += c;
    }
  }
  text = "file:///" + t;
}
