/*
 * Turns the settings' ";"-separated extension lists into dialog filters, tests file names against
 * those lists, and builds url() values and addresses for files the user picks. Filter joins a
 * resource string with the pattern from ExtensionListPattern. IsHtmlFileName takes the extension
 * from FileNameExtension and looks it up with ExtensionInList. DocumentUrl and CssUrlValue stand
 * alone.
 */
#include "app/window/FileTypes.h"

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"
#include "core/Settings.h"

namespace {
// Resource string ids read through LoadResString. The last one is appended unchanged by
// UrlFileFilter, after the image and HTML filters.
constexpr int kCssDocuments = 62310;
constexpr int kHtmlDocuments = 62311;
constexpr int kImageFiles = 62312;
constexpr int kCursorAndAllFiles = 62313;

// Each piece ends in "|" so pieces can be concatenated. An empty list gives "Description||".
std::string Filter(int description, int listId) {
  return LoadResString(description) + "|" + ExtensionListPattern(GetSetting(listId).AsString()) + "|";
}
}  // namespace

std::string ExtensionListPattern(const std::string& list) {
  std::string rest = list;
  // Only one trailing ";" goes: "css;scss;" gives "*.css;*.scss", but "css;;" gives "*.css;*.".
  if (!rest.empty() && rest.back() == ';') rest.pop_back();
  if (rest.empty()) return "";
  std::string pattern = "*.";
  for (char c : rest) {
    pattern += c;
    if (c == ';') pattern += "*.";
  }
  return pattern;
}

std::string CssFileFilter() { return Filter(kCssDocuments, sidCssExtensions); }
std::string HtmlFileFilter() { return Filter(kHtmlDocuments, sidHTMLExtensions); }
std::string ImageFileFilter() { return Filter(kImageFiles, sidImgExtensions); }
std::string UrlFileFilter() { return ImageFileFilter() + HtmlFileFilter() + LoadResString(kCursorAndAllFiles); }

bool ExtensionInList(const std::string& ext, const std::string& list) {
  std::string e = LowerCase(ext);
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  if (e.empty() || list.empty()) return false;
  // Wrapping the list in ";" on both sides makes only whole items match: "css" against "scss;css"
  // finds ";css;" in ";scss;css;", while "ss" finds nothing.
  std::string l = ";" + LowerCase(list);
  if (l.back() != ';') l += ';';
  return l.find(";" + e + ";") != std::string::npos;
}

std::string FileNameExtension(const std::string& name) {
  // ':' counts as a separator too, so a drive prefix is never read as a folder name.
  // "dir.v2/readme" gives "", and "a.tar.gz" gives "gz".
  size_t folder = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (folder != std::string::npos && dot < folder)) return "";
  return name.substr(dot + 1);
}

bool IsHtmlFileName(const std::string& name) {
  std::string ext = FileNameExtension(name);
  // A name ending in "." also yields an empty extension, so it follows this setting as well.
  if (ext.empty()) return GetSetting(sidNoExtIsHTML).AsBool();
  return ExtensionInList(ext, GetSetting(sidHTMLExtensions).AsString());
}

std::string CssUrlValue(const std::string& Address, bool Quoted) {
  // Quoted, only '"' and '\\' need escaping: a"b gives url("a\"b").
  if (Quoted) {
    std::string text = "url(\"";
    for (char c : Address) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    return text + "\")";
  }
  // Unquoted, a blank, a quote or a parenthesis would end or break the address: they are escaped.
  std::string text = "url(";
  for (char c : Address) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\') text += '\\';
    text += c;
  }
  return text + ")";
}

std::string DocumentUrl(const std::string& ChosenFile, const std::string& DocumentFile) {
  std::string address = ChosenFile;
  if (!DocumentFile.empty())
    address = RelativeURL(ExtractPathWithSlash(DocumentFile), ChosenFile) + ExtractNameAfterSlash(ChosenFile);
  // PathToFileURL rewrites address in place.
  if (IsDrivePath(address)) PathToFileURL(address);
  return address;
}
