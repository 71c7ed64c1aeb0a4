// The completion list's lines and the rules of its behaviour that need no window: the delay, the
// list's height and width, the search as the user types and what is inserted when an entry is
// taken. The pop-up window (InsightPopup) runs them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Types.h"

// One line of the list.
struct TkqInsightRecord {
  std::string Text;       // shown
  std::string Value;      // kept for the descendant; the list does not read it
  bool Bold = false;
  uintptr_t Icon = 0;     // a 16 x 16 icon handle; 0: none
  int IconKind = -1;      // an icon of the style icons by kind, used when Icon is 0; -1: none
  bool ShowSwatch = false;
  bool Shaded = false;    // an action entry, drawn on the button face
  bool FontSample = false;
  TColor SwatchColor = 0;
  int Data = 0;
};
using TkqInsightRecordArray = std::vector<TkqInsightRecord>;

namespace insight {

constexpr int kDefaultDelay = 1500, kMinDelay = 250;
constexpr int kVisibleLines = 8;
// Left of the text: the icon or swatch stands in front of it.
constexpr int kTextLeft = 22, kTextTop = 2;

inline int ClampDelay(int ms) { return ms < kMinDelay ? kMinDelay : ms; }
// Eight lines at most; a shorter list gets one empty line more.
inline int ListHeight(int lines, int lineHeight) {
  return (lines >= kVisibleLines ? kVisibleLines : lines + 1) * lineHeight;
}
// The index of the longest text by character count (the first of equal ones); -1 for none.
int LongestText(const TkqInsightRecordArray& records);
// The first line that begins with the filter, ignoring case; -1 when none.
int FindPrefix(const TkqInsightRecordArray& records, const std::string& filter);
// What is still to be inserted of a taken entry once the filter was typed: the text without its
// leading characters that the filter already typed (compared without case).
std::string RestAfterFilter(const std::string& text, const std::string& filter);
// Whether a character starts the delay: it is among the triggers (compared in upper case).
bool IsTrigger(const std::string& triggers, char key);

}  // namespace insight
