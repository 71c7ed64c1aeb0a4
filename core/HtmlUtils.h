// Markup and address texts handled next to CSS: a tag's attribute, "#RRGGBB" colours, relative
// folders, form encoding and the conversion between local paths and "file:" addresses.
#pragma once
#include <string>

#include "core/SysColors.h"

// The value of a whole attribute name inside a tag's text (quoted or not); empty when absent.
void GetTagAttribute(const std::string& tag, const std::string& name, std::string& value);
// "#" and red, green, blue as upper-case hexadecimal pairs; system colours resolved.
std::string ColorToHtml(TColor color);
// Reads "#rgb" and "#rrggbb" (the "#" optional, short texts padded on the left); 0 for what cannot be read.
TColor HtmlToColor(const std::string& text);
// The folder part of a reference to Target written relative to BaseFolder, ending in "/" (or empty
// when no folder step is needed); the caller appends the target's file name.
std::string RelativeURL(const std::string& baseFolder, const std::string& target);
// Letters and digits stay, a blank becomes "+", everything else "%XX"; empty for a blank text.
std::string FormEncode(const std::string& text);
// "+" becomes a blank and each "%XX" its character, decoded once; a "%" without two hex digits stays.
void URLDecode(const std::string& text, std::string& result);
bool IsFileURL(const std::string& text);
// "file:///C|/a%20b.css" becomes "C:\a b.css"; other texts stay.
void FileURLToPath(std::string& text);
// "C:\a b.css" becomes "file:///C|/a%20b.css"; texts that are not drive paths stay.
void PathToFileURL(std::string& text);
