#include <windows.h>

#include "app/pickers/FontLists.h"
#include "classlib/StringList.h"
#include "classlib/WinGuards.h"
#include "core/FontListHooks.h"
#include "core/RegUtils.h"
#include "core/Settings.h"

bool GetUserFonts(TStrings& Fonts) {
  return RegReadList(SettingsBaseKey() + "\\UserFonts", Fonts);
}

namespace {
int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM list) {
  // Faces beginning with "@" are the vertical forms of East Asian fonts, never picked by name.
  try {
    if (font->lfFaceName[0] != '@') reinterpret_cast<TStringList*>(list)->Add(font->lfFaceName);
    return 1;
  } catch (...) {
    return 0;  // nothing may unwind through the system's enumeration
  }
}
}  // namespace

bool GetScreenFonts(TStrings& Fonts) {
  TStringList faces;
  faces.SetSorted(true);
  faces.Duplicates = TDuplicates::dupIgnore;
  LOGFONTA query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(TWindowDC(), &query, AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  Fonts.Assign(faces);
  return Fonts.Count() > 0;
}

void InstallFontListHooks() {
  SetUserFontsHook(GetUserFonts);
  SetScreenFontsHook(GetScreenFonts);
}
