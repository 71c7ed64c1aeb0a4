#include "classlib/Menus.h"

#include <cctype>

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
constexpr int kShift = 60060, kCtrl = 60061, kAlt = 60062;

// Named keys and the string-table ids of their names.
struct NamedKey {
  uint16_t key;
  int id;
};
constexpr NamedKey kNamedKeys[] = {
    {0x08, 60063}, {0x09, 60064}, {0x1B, 60065}, {0x0D, 60066}, {0x20, 60067}, {0x21, 60068},
    {0x22, 60069}, {0x23, 60070}, {0x24, 60071}, {0x25, 60072}, {0x26, 60073}, {0x27, 60074},
    {0x28, 60075}, {0x2D, 60076}, {0x2E, 60077}};

// Punctuation keys by the character they carry on the common layout, and the number pad.
struct CharKey {
  uint16_t key;
  const char* name;
};
constexpr CharKey kCharKeys[] = {
    {0xBA, ";"},     {0xBB, "="},     {0xBC, ","},     {0xBD, "-"},     {0xBE, "."},     {0xBF, "/"},
    {0xC0, "`"},     {0xDB, "["},     {0xDC, "\\"},    {0xDD, "]"},     {0xDE, "'"},     {0x6A, "Num *"},
    {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"}};

std::string KeyName(uint16_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= 0x70 && key <= 0x87) return std::string("F").append(std::to_string(key - 0x70 + 1));
  if (key >= 0x60 && key <= 0x69) return std::string("Num ").append(std::to_string(key - 0x60));
  for (const NamedKey& k : kNamedKeys)
    if (k.key == key) return LoadResString(k.id);
  for (const CharKey& k : kCharKeys)
    if (k.key == key) return k.name;
  return {};
}

// Takes a modifier prefix ("Ctrl+") off the front of text, ignoring case.
bool TakePrefix(std::string& text, int id) {
  std::string prefix = LoadResString(id);
  if (prefix.empty() || !StartsText(prefix, text)) return false;
  text = Trim(text.substr(prefix.size()));
  return true;
}
}  // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  if (key & 0xFF00) return scNone;
  TShortCut sc = key;
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

std::string ShortCutToText(TShortCut shortCut) {
  std::string name = KeyName(shortCut & 0xFF);
  if (name.empty()) return {};
  std::string text;
  if (shortCut & scShift) text += LoadResString(kShift);
  if (shortCut & scCtrl) text += LoadResString(kCtrl);
  if (shortCut & scAlt) text += LoadResString(kAlt);
  return text + name;
}

TShortCut TextToShortCut(const std::string& source) {
  std::string text = Trim(source);
  TShortCut modifiers = 0;
  for (bool more = true; more;) {
    more = false;
    if (TakePrefix(text, kShift)) { modifiers |= scShift; more = true; }
    if (TakePrefix(text, kCtrl)) { modifiers |= scCtrl; more = true; }
    if (TakePrefix(text, kAlt)) { modifiers |= scAlt; more = true; }
  }
  if (text.empty()) return scNone;
  for (int key = 1; key < 256; ++key) {
    std::string name = KeyName(static_cast<uint16_t>(key));
    if (!name.empty() && SameText(name, text)) return static_cast<TShortCut>(modifiers | key);
  }
  return scNone;
}

bool IsTextBoxKey(TShortCut shortCut) {
  const uint16_t key = shortCut & 0xFF;
  if (shortCut & scAlt) return false;
  // Moving and deleting: alone, with Shift to select, with Ctrl by words.
  switch (key) {
    case 0x08: case 0x2E: case 0x24: case 0x23: case 0x25: case 0x27: return true;  // Back, Del, Home, End, arrows
    case 0x2D: return (shortCut & (scShift | scCtrl)) != 0;  // Shift+Ins pastes, Ctrl+Ins copies
    default: break;
  }
  // A shortcut made of a character key (with or without Shift) stays the form's, as it always was.
  if (!(shortCut & scCtrl) || (shortCut & scShift)) return false;
  return key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Z';
}
