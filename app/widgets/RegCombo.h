// TkqRegCombo: a combo box that keeps the texts entered into it as a most-recently-used list under a
// registry key of HKEY_CURRENT_USER, newest first (one value name per entry, with empty data).
#pragma once
#include <string>

#include "classlib/StdCtrls.h"

class TkqRegCombo : public TComboBox {
public:
  explicit TkqRegCombo(TComponent* owner);

  // The key below HKEY_CURRENT_USER; empty keeps the list in memory only.
  const std::string& RegistryLoc() const { return registryLoc_; }
  void SetRegistryLoc(const std::string& key);
  // How many stored entries a load takes.
  int MaxItems = 15;
  // Kept for stored forms; adding always replaces an earlier equal entry.
  bool AllowDuplicates = false;
  // Delete in the open list removes the highlighted entry.
  bool EnableQuickDelete = true;
  bool MinimizePaths() const { return minimizePaths_; }
  void SetMinimizePaths(bool v);

  // Puts the control's text at the top of the list and saves the list.
  void AddCurrentText();
  // Puts the text at the top (an equal entry, ignoring case, goes) and saves; nothing for an empty
  // text or without a registry key.
  void AddText(const std::string& text);
  void LoadList();
  void SaveList();

protected:
  void CreateWnd() override;
  void CNKeyDown(TMessage& m) override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;

private:
  std::string registryLoc_;
  bool minimizePaths_ = false;
};

