/*
 * Keeps a combo box's list of recent entries under a registry key of the current user, one value
 * name per entry. Setting the key or creating the window loads the list, and every change rewrites
 * the whole key. AddText and AddCurrentText move an entry to the top. Delete in the open list
 * removes the highlighted entry. With MinimizePaths on, the box is owner-drawn so that paths can
 * be shortened to its width.
 */
#include "app/widgets/RegCombo.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "classlib/FileCtrl.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"
#include "classlib/SysUtils.h"

TkqRegCombo::TkqRegCombo(TComponent* owner) : TComboBox(owner) {}

void TkqRegCombo::SetRegistryLoc(const std::string& key) {
  registryLoc_ = key;
  // Without a window the list waits for CreateWnd, which loads it once the handle exists.
  if (HandleAllocated()) LoadList();
}

void TkqRegCombo::SetMinimizePaths(bool v) {
  minimizePaths_ = v;
  // Turning the option on switches to owner drawing so that DrawItem runs. Turning it off leaves
  // the style as it is, and DrawItem then hands drawing back to the base class.
  if (v) SetStyle(TComboBoxStyle::csOwnerDrawFixed);
}

void TkqRegCombo::CreateWnd() {
  TComboBox::CreateWnd();
  if (!registryLoc_.empty()) LoadList();
}

// The list is kept as the key's value names. The registry does not promise to enumerate values in
// the order they were written (Wine sorts them by name), so each value's data holds its place in the
// list; names stored without it (empty data) keep the registry's order.
void TkqRegCombo::LoadList() {
  if (registryLoc_.empty()) return;
  Items().BeginUpdate();
  Items().Clear();
  // Each pair holds a value name and its place from the data, or -1 when the data gives none.
  std::vector<std::pair<std::string, long>> stored;
  // Stays true only if every entry has a place; one entry without a place keeps the registry's
  // order for the whole list.
  bool allPlaced = true;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, registryLoc_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::vector<char> name(16384);
    char data[32];
    for (DWORD i = 0;; ++i) {
      DWORD nameLen = static_cast<DWORD>(name.size()), dataLen = sizeof data - 1, type = 0;
      LONG rc = RegEnumValueA(key, i, name.data(), &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      long place = -1;
      // REG_SZ data counts its terminator, so "3" arrives as 2 bytes. strtol then gives 3 and
      // stops on the stored '\0', which passes the check below. Text such as "3x" or an empty
      // string gives no place.
      if (rc == ERROR_SUCCESS && type == REG_SZ && dataLen > 0) {
        data[dataLen] = '\0';
        char* end = nullptr;
        place = std::strtol(data, &end, 10);
        if (end == data || *end != '\0') place = -1;
      } else if (rc == ERROR_MORE_DATA) {
        // A long data text is no place; the name is still an entry.
        nameLen = static_cast<DWORD>(name.size());
        // The first call failed only for lack of data room, so the name is read again without
        // asking for data.
        if (RegEnumValueA(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      } else if (rc != ERROR_SUCCESS) {
        continue;
      }
      if (place < 0) allPlaced = false;
      stored.emplace_back(std::string(name.data(), nameLen), place);
    }
    RegCloseKey(key);
  }
  if (allPlaced)
    std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  // Entries past MaxItems are dropped from the list but stay in the registry until the next
  // SaveList rewrites the key.
  for (size_t i = 0; i < stored.size() && static_cast<int>(i) < MaxItems; ++i) Items().Add(stored[i].first);
  Items().EndUpdate();
}

void TkqRegCombo::SaveList() {
  if (registryLoc_.empty()) return;
  // The key is removed first, so names no longer in the list do not survive the rewrite.
  RegRemoveKey(registryLoc_);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, registryLoc_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (int i = 0; i < Items().Count(); ++i) {
    // The place is the item's index as decimal text, written with its terminator; LoadList reads
    // it back to restore this order.
    std::string place = std::to_string(i);
    RegSetValueExA(key, Items().Get(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(place.c_str()),
                   static_cast<DWORD>(place.size() + 1));
  }
  RegCloseKey(key);
}

void TkqRegCombo::AddText(const std::string& text) {
  if (registryLoc_.empty() || text.empty()) return;
  for (int i = 0; i < Items().Count(); ++i) {
    // The match ignores case, so "C:\A" replaces "c:\a" instead of being added next to it. Only
    // the first match is removed.
    if (SameText(Items().Get(i), text)) {
      Items().Delete(i);
      break;
    }
  }
  // Sorting is switched off so that the insert at index 0 stays at the top.
  Items().SetSorted(false);
  Items().Insert(0, text);
  SaveList();
}

void TkqRegCombo::AddCurrentText() {
  std::string text = Text();
  AddText(text);
  // Puts back the edit text read before the list changed.
  SetText(text);
}

void TkqRegCombo::CNKeyDown(TMessage& m) {
  if (EnableQuickDelete && m.WParam == VK_DELETE && HandleAllocated() && DroppedDown()) {
    int index = ItemIndex();
    if (index >= 0 && index < Items().Count()) {
      Items().Delete(index);
      SaveList();
      // The entry above the deleted one is selected, or the new first entry when the top one was
      // deleted. For example, deleting index 3 selects index 2, and deleting index 0 selects index
      // 0.
      int next = index > 0 && Items().Count() > 0 ? index - 1 : 0;
      if (Items().Count() > 0) SetItemIndex(next);
      m.Result = 1;  // the key is used up: the edit part never sees it
      return;
    }
  }
  TComboBox::CNKeyDown(m);
}

void TkqRegCombo::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (!minimizePaths_) {
    TComboBox::DrawItem(index, rect, state);
    return;
  }
  TCanvas& c = Canvas();
  bool selected = (state & odSelected) != 0;
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(selected ? clHighlight : clWindow);
  // The row is filled before the index check, so a row with no item is still painted in the
  // background colour.
  c.FillRect(rect);
  if (index < 0 || index >= Items().Count()) return;
  std::string text = Items().Get(index);
  // The text counts as a path when it contains a drive colon and backslash, or a double backslash
  // together with a valid file name.
  bool isPath = text.find(":\\") != std::string::npos ||
                (text.find("\\\\") != std::string::npos && IsValidFileName(text));
  // The width left for the text is the control's width minus that of a vertical scroll bar.
  if (isPath) text = MinimizeName(text, c, Width() - GetSystemMetrics(SM_CXVSCROLL));
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(rect.Left + 2, rect.Top, text);
}
