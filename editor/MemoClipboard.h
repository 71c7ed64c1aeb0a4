// What the memo's clipboard and drop handling decide without a window: the format flags of what
// is offered, and the shaping of "HTML Format" text.
#pragma once
#include <cstdint>
#include <string>

// Paste and drop flags: formats available, then bits that shape HTML text and the drop.
enum : uint16_t {
  cpfFiles = 0x1,          // CF_HDROP (drops only)
  cpfUnicode = 0x2,        // CF_UNICODETEXT (drops only)
  cpfText = 0x4,           // CF_TEXT
  cpfHtml = 0x100,         // "HTML Format"
  cpfAny = 0x200,          // set whenever anything is available
  cpfHtmlAsIs = 0x400,     // paste: leave HTML text as it is; drop: keep the drag-over state
  cpfDropFiles = 0x800,    // drop: hand dropped files to the drop-files event
  cpfNoDrop = 0x1000,      // drop: read nothing
  cpfHtmlFragment = 0x2000,
  cpfHtmlFromTag = 0x4000,
  cpfPrivate = 0x8000,     // "SourceMemo Custom Text Format"
};

// HTML text shaped by the flags (only with cpfHtml and without cpfHtmlAsIs): from its first "<"
// on (cpfHtmlFromTag), or that and then only what lies between the fragment markers
// (cpfHtmlFragment).
std::string ExtractHtmlFragment(std::string text, uint16_t flags);
