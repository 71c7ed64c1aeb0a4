#include "editor/ExpandedLine.h"

#include <algorithm>
#include <cstring>

#include "classlib/AnsiText.h"
#include "editor/EditorSettings.h"
#include "editor/SMExceptions.h"
#include "editor/TextStore.h"

// --- Tab stops -----------------------------------------------------------------------------------

TTabStops::TTabStops(const TSM_Settings& settings) {
  // A width of 0 or below would put every tab at its own column (or divide by zero): refused.
  if (settings.DefaultTabStop > 0) FWidth = settings.DefaultTabStop;
  for (int i = 0; i < kStopCount; ++i) FStops[static_cast<size_t>(i)] = settings.TabStop(i);
}

void TTabStops::SetWidth(int32_t width) {
  if (width <= 0) throw ESourceMemo("=Illegal default tab stop value, must be > 0");
  FWidth = width;
}

void TTabStops::SetStop(int i, int32_t column) {
  if (i >= 0 && i < kStopCount) FStops[static_cast<size_t>(i)] = column;
}

int32_t TTabStops::NextTabStop(int32_t column) const {
  if (column < 0) column = 0;
  // The explicit stops are ascending; the first one below 1 ends them (-1: unused). A stop of 0
  // would send the tab back to the line start, so it ends the list as well.
  for (int32_t stop : FStops) {
    if (stop < 1) break;
    if (stop > column) return stop;
  }
  return column + FWidth - column % FWidth;
}

// --- Expanded line -------------------------------------------------------------------------------

void TExpandedLine::Reserve(size_t entries) {
  if (entries <= FCapacity) return;
  const size_t capacity = (entries + kGrowStep - 1) / kGrowStep * kGrowStep;
  auto grow = [&](auto& buffer) {
    using T = std::remove_reference_t<decltype(buffer[0])>;
    auto bigger = std::make_unique<T[]>(capacity);
    if (buffer) std::memcpy(bigger.get(), buffer.get(), FCapacity * sizeof(T));
    buffer = std::move(bigger);
  };
  grow(FChars);
  grow(FWide);
  grow(FTokens);
  grow(FHidden);
  grow(FTextToDisplay);
  grow(FDisplayToText);
  FCapacity = capacity;
}

int32_t TExpandedLine::TextToDisplay(int32_t position) const {
  position = std::clamp(position, 0, FTextLength);
  return FIdentity ? position : FTextToDisplay[static_cast<size_t>(position)];
}

int32_t TExpandedLine::DisplayToText(int32_t column) const {
  column = std::clamp(column, 0, FLength);
  return FIdentity ? column : FDisplayToText[static_cast<size_t>(column)];
}

void TExpandedLine::Expand(const TLineNode* node, const uint8_t* tokens, const TTabStops& tabs, int32_t selStart,
                           int32_t selEnd, int32_t firstColumn) {
  FLength = FTextLength = 0;
  FIdentity = true;
  FHasTokens = FHasHidden = FHasWide = false;
  FSelStart = selStart >= 0 ? selStart - firstColumn : selStart;
  FSelEnd = selEnd >= 0 ? selEnd - firstColumn : selEnd;
  if (!node || node->Length <= 0) {
    Reserve(1);
    return;
  }
  const int32_t n = node->Length;
  FTextLength = n;
  FHasTokens = tokens != nullptr;
  FHasHidden = node->Hidden() != nullptr;
  const char* text = node->Text.get();
  auto shown = [](char c) { return static_cast<uint8_t>(c) < 32 && c != '\t' && c != '\r' ? '.' : c; };
  // UTF-8 text with a character of several bytes: one column for each character.
  const bool multiByte = TextIsUtf8() && !IsSevenBit(std::string_view(text, static_cast<size_t>(n)));
  if (!(node->Flags & lnfHasTab) && !multiByte) {
    // No tab: a copy with control characters shown; both maps are the identity.
    Reserve(static_cast<size_t>(n) + 1);
    for (int32_t i = 0; i < n; ++i) FChars[static_cast<size_t>(i)] = shown(text[i]);
    if (FHasTokens) std::memcpy(FTokens.get(), tokens, static_cast<size_t>(n));
    if (FHasHidden) std::memcpy(FHidden.get(), node->Hidden(), static_cast<size_t>(n));
    FLength = n;
    return;
  }
  FIdentity = false;
  FHasWide = multiByte;
  Reserve(static_cast<size_t>(n) + 1);
  const std::string_view all(text, static_cast<size_t>(n));
  int32_t d = 0;
  const int32_t selStartText = FSelStart, selEndText = FSelEnd;
  for (int32_t t = 0; t < n;) {
    const char c = text[t];
    const int32_t target = c == '\t' ? std::max(tabs.NextTabStop(d), d + 1) : d + 1;
    size_t bytes = 1;
    const char32_t wide = multiByte ? DecodeUtf8At(all, static_cast<size_t>(t), &bytes) : 0;
    // Room for every column this character takes and for the line end's entry after it.
    Reserve(static_cast<size_t>(target) + 1);
    for (size_t k = 0; k < bytes; ++k) FTextToDisplay[static_cast<size_t>(t) + k] = d;
    const uint8_t token = FHasTokens ? tokens[static_cast<size_t>(t)] : 0;
    const uint8_t depth = FHasHidden ? node->Hidden()[static_cast<size_t>(t)] : 0;
    for (int32_t col = d; col < target; ++col) {
      FChars[static_cast<size_t>(col)] = c == '\t' ? ' ' : shown(c);
      if (multiByte) FWide[static_cast<size_t>(col)] = c == '\t' ? U' ' : bytes > 1 ? wide : static_cast<unsigned char>(shown(c));
      FTokens[static_cast<size_t>(col)] = token;
      FHidden[static_cast<size_t>(col)] = depth;
      FDisplayToText[static_cast<size_t>(col)] = t;
    }
    // Every blank a tab adds moves selection ends that lie after it, every byte beyond a character's
    // first takes them back.
    const int32_t added = target - d - 1 - static_cast<int32_t>(bytes - 1);
    if (added != 0) {
      if (selStartText > t) FSelStart += added;
      if (selEndText > t) FSelEnd += added;
    }
    d = target;
    t += static_cast<int32_t>(bytes);
  }
  FTextToDisplay[static_cast<size_t>(n)] = d;
  FDisplayToText[static_cast<size_t>(d)] = n;
  FLength = d;
}
