/*
 * Shortens a path until its width in the canvas's current font is at most maxWidth. It splits off
 * the drive or the "\\server\share" prefix, then the file name, then the folders between them. It
 * then tries replacing more and more leading folders with "...". If nothing fits, it falls back to
 * "...\name" and finally to the bare file name.
 */
#include "classlib/FileCtrl.h"

#include <vector>

std::string MinimizeName(const std::string& fileName, TCanvas& canvas, int maxWidth) {
  auto fits = [&](const std::string& s) { return canvas.TextWidth(s) <= maxWidth; };
  if (fits(fileName)) return fileName;

  // Drive ("C:" or "\\server\share"), folders, file name.
  std::string drive, rest = fileName;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest = rest.substr(2);
  } else if (rest.rfind("\\\\", 0) == 0) {
    size_t server = rest.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : rest.find('\\', server + 1);
    drive = rest.substr(0, share);
    rest = share == std::string::npos ? std::string() : rest.substr(share);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    // Empty segments from doubled or trailing backslashes are skipped, so no part is ever empty.
    if (end > start) parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return fileName;
  const std::string file = parts.back();
  parts.pop_back();

  // For "C:\web\css\main.css" the tries are "C:\...\css\main.css" and then "C:\...\main.css". The
  // last try replaces every folder.
  for (size_t skip = 1; skip <= parts.size(); ++skip) {
    std::string s = drive + "\\...";
    for (size_t i = skip; i < parts.size(); ++i) s += "\\" + parts[i];
    s += "\\" + file;
    if (fits(s)) return s;
  }
  if (!drive.empty() && fits("...\\" + file)) return "...\\" + file;
  // The bare name is returned even when it is still too wide.
  return file;
}
