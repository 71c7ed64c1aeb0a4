#include "core/FileUtils.h"

bool IsValidFileNameChar(char c) {
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return false;
    default:
      return true;
  }
}

bool IsValidFileName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!IsValidFileNameChar(c)) return false;
  return true;
}

std::string ExtractNameAfterSlash(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractPathWithSlash(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string FileNameNoExt(std::string_view path) {
  std::string name = ExtractNameAfterSlash(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsURL(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return true;
  return text.find(":\\\\") != std::string_view::npos;
}

bool IsDrivePath(std::string_view text) { return text.size() < 2 || text[1] == ':'; }

bool IsDeviceName(std::string_view path) {
  if (path.substr(0, 4) == "\\\\.\\" || path.substr(0, 4) == "//./") return true;
  // The last component (after a drive's colon too: "c:nul"), up to its first dot, without the blanks
  // and dots the system drops at the end of a name.
  const size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  const std::string upper = UpperCase(name);
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (std::string_view device : kDevices)
    if (upper == device) return true;
  // COM1 to COM9 and LPT1 to LPT9 (COM0 and LPT0 are ordinary names).
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

bool LooksBinary(std::string_view bytes) {
  // UTF-16 and UTF-32 text after its byte-order mark is text, whatever its zero bytes.
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
      bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
    return false;
  if (bytes.find('\0') != std::string_view::npos) return true;
  const std::string_view head = bytes.substr(0, 8192);
  size_t controls = 0;
  for (char c : head) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && u != 0x1A) ++controls;
  }
  return controls * 16 > head.size();
}

std::vector<std::string> RemovalsAtRestart(std::string_view pendingRenames) {
  std::vector<std::string> removals;
  // The strings one after the other, each ended by a NUL; the list may end with an empty one more.
  std::vector<std::string_view> strings;
  for (size_t from = 0; from < pendingRenames.size();) {
    size_t end = pendingRenames.find('\0', from);
    if (end == std::string_view::npos) end = pendingRenames.size();
    strings.push_back(pendingRenames.substr(from, end - from));
    from = end + 1;
  }
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    std::string_view source = strings[i];
    if (!strings[i + 1].empty()) continue;  // renamed, not deleted
    if (source.substr(0, 4) == "\\??\\") source.remove_prefix(4);
    if (!source.empty()) removals.emplace_back(source);
  }
  return removals;
}
