/*
 * Lists the installed definitions on Windows and finds their pictures, keeping three caches in one
 * static: the sorted names, found by a single folder scan on first request; each definition's icon
 * keyword, read once from the [definition] section of its file; and one bitmap per resource name,
 * loaded from the module's resources and shared by every definition with that icon.
 * FreeStyleDefinitionCaches empties all three, so the next call scans and loads again.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "classlib/IniFile.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/FileUtils.h"
#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/StyleDefIcons.h"

namespace {

struct TkqStyleDefIconRec {
  std::string Name, Icon;
};
// One shared bitmap per resource name.
struct TkqStyleDefRec {
  std::string ResName;
  TGdiObject<HBITMAP> Bitmap;
};

struct Caches {
  std::unique_ptr<TStringList> Names;
  std::vector<TkqStyleDefIconRec> Icons;
  std::vector<TkqStyleDefRec> Bitmaps;
  ~Caches() { Free(); }
  void Free() {
    Bitmaps.clear();
    Icons.clear();
    Names.reset();
  }
};

Caches& TheCaches() {
  static Caches caches;
  return caches;
}

std::string DefsFolder() { return GetSetting(sidCSSDefDir).AsString(); }

// Looked up by name ignoring case; a resource that fails to load is not cached, so each later call
// tries again and returns null.
HBITMAP SharedBitmap(const std::string& resName) {
  for (const TkqStyleDefRec& rec : TheCaches().Bitmaps)
    if (SameText(rec.ResName, resName)) return rec.Bitmap.Get();
  auto bitmap = static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), resName.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap) TheCaches().Bitmaps.push_back({resName, TGdiObject<HBITMAP>(bitmap)});
  return bitmap;
}

}  // namespace

bool GetStyleDefinitionList(TStrings& Items) {
  Caches& caches = TheCaches();
  // The folder is scanned only while no list exists, so files added later are not seen until the
  // caches are freed; dupIgnore drops a repeated name.
  if (!caches.Names) {
    caches.Names = std::make_unique<TStringList>();
    caches.Names->SetSorted(true);
    caches.Names->Duplicates = TDuplicates::dupIgnore;
    const std::string mask = DefsFolder() + "*" + ".def";
    WIN32_FIND_DATAA data;
    TFindHandle find(FindFirstFileA(mask.c_str(), &data));
    if (find) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) caches.Names->Add(FileNameNoExt(data.cFileName));
      } while (FindNextFileA(find.Get(), &data));
    }
  }
  Items.Assign(*caches.Names);
  return Items.Count() > 0;
}

bool StyleDefinitionsExist() {
  const std::string mask = DefsFolder() + "*" + ".def";
  WIN32_FIND_DATAA data;
  TFindHandle find(FindFirstFileA(mask.c_str(), &data));
  return find.Valid();
}

bool GetStyleDefinitionIcon(const std::string& FileName, HBITMAP& Bitmap) {
  Bitmap = nullptr;
  const std::string name = StyleDefinitionName(FileName);
  std::vector<TkqStyleDefIconRec>& icons = TheCaches().Icons;
  const TkqStyleDefIconRec* cached = nullptr;
  for (const TkqStyleDefIconRec& rec : icons)
    if (AnsiSameText(rec.Name, name)) cached = &rec;
  // A cached keyword is used only while the file still exists; a missing file returns false and
  // leaves Bitmap null.
  if (!FileExists(FileName)) return false;
  std::string icon;
  if (cached) {
    icon = cached->Icon;
  } else {
    icon = Trim(LowerCase(TIniFile(FileName).ReadString("definition", "icon", "")));
    icons.push_back({name, icon});
  }
  Bitmap = SharedBitmap(IconResourceName(icon));
  return Bitmap != nullptr;
}

HBITMAP GetStyleDefinitionIcon(const std::string& Name) {
  HBITMAP bitmap = nullptr;
  GetStyleDefinitionIcon(StyleDefinitionFileName(Name), bitmap);
  return bitmap;
}

void FreeStyleDefinitionCaches() { TheCaches().Free(); }
