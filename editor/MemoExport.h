// The text of a document, with the colours and font styles of its highlighting, as an HTML page or
// an RTF document. Each character's style comes from its line's token byte through the settings'
// token-style map; a line without a token cache is written in style 0.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TTextStore;
class TSM_Settings;
struct TLineNode;

struct TExportInfo {
  std::string Title;      // the HTML page's title
  std::string Date;       // the date and time the HTML page names
  std::string FontName;
  int32_t FontSize = 10;  // points
  uint8_t CharSet = 1;
  // A stored colour (a system colour when its top bit is set) as 0x00BBGGRR; none: system colours
  // resolve to the usual window colours (text black, everything else white).
  std::function<uint32_t(int32_t)> ResolveColor;
  // A line's token bytes (the editor's re-scan lexes lines whose cache it dropped); none: the
  // node's own cache.
  std::function<const uint8_t*(const TLineNode*)> TokensOf;
};

// [start, end) of the store, as an HTML page or an RTF document appended to out.
void ExportHtml(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end,
                const TExportInfo& info, std::string& out);
void ExportRtf(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end,
               const TExportInfo& info, std::string& out);

// One character in HTML or RTF form, appended to out.
void HtmlEscape(char c, std::string& out);
void RtfEscape(char c, std::string& out);
