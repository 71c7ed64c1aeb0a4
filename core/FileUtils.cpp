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
