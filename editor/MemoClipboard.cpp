/*
 * Trims HTML clipboard text by the flags, and returns it unchanged when no shaping bit applies.
 */
#include "editor/MemoClipboard.h"

std::string ExtractHtmlFragment(std::string text, uint16_t flags) {
  if (!(flags & cpfHtml) || (flags & cpfHtmlAsIs)) return text;
  if (!(flags & (cpfHtmlFromTag | cpfHtmlFragment))) return text;
  const size_t tag = text.find('<');
  if (tag != std::string::npos) text.erase(0, tag);
  if (flags & cpfHtmlFromTag) return text;
  static const std::string kStart = "<!--StartFragment-->", kEnd = "<!--EndFragment-->";
  const size_t start = text.find(kStart);
  // A missing start or end marker returns the text as trimmed to its first "<", not as it came in.
  if (start == std::string::npos) return text;
  const size_t from = start + kStart.size();
  const size_t end = text.find(kEnd, from);
  if (end == std::string::npos) return text;
  return text.substr(from, end - from);
}
