// Tab stops, and the display copy of one line: tabs expanded to blanks up to their stop, with the
// token and depth bytes per display column and the maps between text positions and display columns.
// Windowless: painting and measuring read the copy, the layout and the editing core the stops.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

struct TLineNode;
class TSM_Settings;

// The default tab width and the 32 explicit stops of the editor settings (ascending; an entry below
// 1 ends the list).
class TTabStops {
public:
  static constexpr int32_t kDefaultWidth = 4;
  static constexpr int kStopCount = 32;

  TTabStops() { FStops.fill(-1); }
  // Takes the settings' width and stops. A width of 0 or below is refused: the default width stays.
  explicit TTabStops(const TSM_Settings& settings);

  int32_t Width() const { return FWidth; }
  // Raises ESourceMemo "=Illegal default tab stop value, must be > 0" for a width of 0 or below.
  void SetWidth(int32_t width);
  int32_t Stop(int i) const { return i >= 0 && i < kStopCount ? FStops[static_cast<size_t>(i)] : -1; }
  void SetStop(int i, int32_t column);
  // The tab column after a 0-based column: the first explicit stop beyond it, else the next
  // multiple of the width.
  int32_t NextTabStop(int32_t column) const;

private:
  int32_t FWidth = kDefaultWidth;
  std::array<int32_t, kStopCount> FStops{};
};

// Reused for every line; the buffers only grow, so a line is expanded without allocating unless it
// is longer than every line before it. Characters below 32 other than tab and the line end are
// shown as "." (the text keeps them).
class TExpandedLine {
public:
  // selStart/selEnd are columns of the text counted from firstColumn (the column of the line's
  // first character); they come back as display columns. -1 leaves them alone. The line's token
  // bytes come from the re-scan (none: no highlighting).
  void Expand(const TLineNode* node, const uint8_t* tokens, const TTabStops& tabs, int32_t selStart = -1, int32_t selEnd = -1,
              int32_t firstColumn = 0);

  int32_t Length() const { return FLength; }          // display columns, the line end included
  const char* Chars() const { return FChars.get(); }   // Length() characters
  // The characters as code points, one per display column, when the line holds characters of more
  // than one byte (UTF-8 text): a character is one column, whatever its bytes. None otherwise: Chars
  // are the characters. Chars then holds each character's first byte.
  const char32_t* Wide() const { return FHasWide ? FWide.get() : nullptr; }
  // Token and depth bytes per display column; none when the line has none.
  const uint8_t* Tokens() const { return FHasTokens ? FTokens.get() : nullptr; }
  const uint8_t* Hidden() const { return FHasHidden ? FHidden.get() : nullptr; }
  // Display column of a text position (0..text length), and the text position of a display column
  // (0..Length()); both clamped.
  int32_t TextToDisplay(int32_t position) const;
  int32_t DisplayToText(int32_t column) const;
  int32_t SelStart() const { return FSelStart; }
  int32_t SelEnd() const { return FSelEnd; }
  size_t Capacity() const { return FCapacity; }

  static constexpr size_t kGrowStep = 2048;

private:
  // Makes room for at least the given number of entries, keeping what is there.
  void Reserve(size_t entries);

  size_t FCapacity = 0;
  std::unique_ptr<char[]> FChars;
  std::unique_ptr<char32_t[]> FWide;
  std::unique_ptr<uint8_t[]> FTokens;
  std::unique_ptr<uint8_t[]> FHidden;
  std::unique_ptr<int32_t[]> FTextToDisplay;
  std::unique_ptr<int32_t[]> FDisplayToText;
  int32_t FLength = 0;
  int32_t FTextLength = 0;
  bool FIdentity = true;  // no tab: both maps are the identity
  bool FHasTokens = false;
  bool FHasHidden = false;
  bool FHasWide = false;
  int32_t FSelStart = -1, FSelEnd = -1;
};
