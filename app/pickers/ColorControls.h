// The two views of a colour set: TkqCssColorList (a list of swatches with their texts) and
// TkqColorChooser (a grid of boxes). Both report a colour being moved to (selection change), a
// colour chosen, and a double click.
#pragma once
#include <functional>
#include <string>

#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"
#include "classlib/TypeAhead.h"
#include "core/CssColors.h"

using TkqColorSelectedEvent = std::function<void(TObject* Sender, const TkqColorRec& ColorRec)>;

class TkqCssColorList : public TListBox {
public:
  explicit TkqCssColorList(TComponent* owner);
  TkqCssColorListType ListType() const { return listType_; }
  void SetListType(TkqCssColorListType type);
  // The colours of a custom list.
  void SetCustomColors(const TkqColorRecArray& colors);
  const TkqColorRecArray& Colors() const { return colors_; }
  // The selected entry; an empty name and colour 0 when none.
  TkqColorRec SelectedColor();
  // The first entry with the name, else the first with the colour.
  void SetSelectedColor(const TkqColorRec& rec);
  TColor SelectedColorVal() { return SelectedColor().Value; }
  void SetSelectedColorVal(TColor color);

  TkqColorSelectedEvent OnColorSelected, OnColorSelectionChange, OnColorDblClick;

protected:
  void CreateWnd() override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void WndProc(TMessage& message) override;
  void KeyPress(char& key) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void Fill();
  void Fire(const TkqColorSelectedEvent& event);
  TkqCssColorListType listType_ = kqclStandardColors;
  TkqColorRecArray colors_;
  int hexWidth_ = 60;
  bool loading_ = false;
  TTypeAhead typed_;
};

class TkqColorChooser : public TCustomControl {
public:
  explicit TkqColorChooser(TComponent* owner);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor c);
  TkqCssColorListType ListType() const { return listType_; }
  void SetListType(TkqCssColorListType type);
  int BoxWidth() const { return boxWidth_; }
  // A width below 1 is refused (the grid divides by it): the old width stays.
  void SetBoxWidth(int v);
  int BoxHeight() const { return boxHeight_; }
  void SetBoxHeight(int v);
  int BorderLeft = 1, BorderTop = 2;
  bool QuickSelect = false;

  const TkqColorRecArray& Colors() const { return colors_; }
  int ColorCount() const { return static_cast<int>(colors_.size()); }
  // Custom colours: appended one at a time, or a whole list at once, and removed by index.
  void AddColor(const TkqColorRec& rec);
  void AddColors(const TkqColorRecArray& recs);
  void DeleteColor(int index);
  void ClearColors();
  int SelectedIndex() const { return selected_; }
  void SelectIndex(int index);
  TkqColorRec SelectedColor() const;
  // The box under a client point (by geometry: grey boxes too), -1 for none.
  int BoxAt(TPoint p) const;
  TRect BoxRect(int index) const;

  TkqColorSelectedEvent OnColorSelected, OnColorSelectionChange, OnColorDblClick;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  void Fill();
  void Fire(const TkqColorSelectedEvent& event);
  TColor backgroundColor_ = static_cast<TColor>(0x808080);
  TkqCssColorListType listType_ = kqclStandardColors;
  int boxWidth_ = 16, boxHeight_ = 14;
  TkqColorRecArray colors_;
  int selected_ = -1;
  unsigned long lastClick_ = 0;
  int lastClickIndex_ = -1;
};
