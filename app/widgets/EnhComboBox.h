// TEnhComboBox: a combo box with a flat look, an automatic drop-down width and horizontal scrolling.
// TkqStyleDefCombo (below) lists the installed style definitions with their pictures.
#pragma once
#include <functional>
#include <string>

#include "classlib/StdCtrls.h"

class TCustomEnhComboBox : public TComboBox {
public:
  explicit TCustomEnhComboBox(TComponent* owner);

  // Never less than the control's width.
  int DropDownWidth();
  void SetDropDownWidth(int width);
  int HorizontalExtent();
  void SetHorizontalExtent(int extent);
  bool ExtendedInterface();
  void SetExtendedInterface(bool v);
  // The two exclude each other: setting one on sets the other off.
  bool AutoDropDownWidth() const { return autoDropDownWidth_; }
  void SetAutoDropDownWidth(bool v);
  bool AutoHorizontalScroll() const { return autoHorizontalScroll_; }
  void SetAutoHorizontalScroll(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool AlwaysShowBorder() const { return alwaysShowBorder_; }
  void SetAlwaysShowBorder(bool v);
  // Whether the flat frame is drawn in its active form now.
  bool ShowsActive();
  // The shown item is wider than the edit area: while the mouse is over the combo it is the hint.
  bool ShowsLongItemHint() const { return longHint_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void MeasureItem(int index, int& height) override;
  void SetEnabledLook();
  void DrawFlatFrame();

private:
  void AdjustDropDown();
  void SetDroppedWidthNow(int width);
  int ButtonWidth() const;
  void UpdateLongItemHint();
  void EndLongItemHint();
  std::string savedHint_;
  bool savedShowHint_ = false, savedParentShowHint_ = true, longHint_ = false;
  int dropDownWidth_ = 0, horizontalExtent_ = 0;
  bool extendedInterface_ = false;
  bool autoDropDownWidth_ = false, autoHorizontalScroll_ = false;
  bool flat_ = true, alwaysShowBorder_ = false;
  bool mouseInside_ = false, buttonPressed_ = false;
  TColor savedColor_ = clWindow;
  bool savedParentColor_ = false;
  bool lookDisabled_ = false;
};

class TEnhComboBox : public TCustomEnhComboBox {
public:
  explicit TEnhComboBox(TComponent* owner) : TCustomEnhComboBox(owner) {}
};

using TkqStyleDefSelectedEvent = std::function<void(TObject* Sender, const std::string& DefinitionFile)>;

class TkqStyleDefCombo : public TEnhComboBox {
public:
  explicit TkqStyleDefCombo(TComponent* owner);
  // The installed definitions' names replace the items.
  void Fill();
  // Selects the item of the definition file (filling the list first when empty); a file that is not
  // installed leaves the selection as it is.
  void SelectDefinition(const std::string& definitionFile);
  // The selected definition's file; empty when nothing is selected.
  std::string SelectedDefinitionFile();

  TkqStyleDefSelectedEvent OnDefinitionSelected;

protected:
  void WndProc(TMessage& message) override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
};
