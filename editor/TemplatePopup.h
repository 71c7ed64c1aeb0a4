// The pop-up list of code templates: a borderless list at the caret of the names (in bold) and
// descriptions of the templates, one highlighted. It never takes the focus: the memo hands it the
// keys that move the highlight, and inserts the highlighted template.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "classlib/Controls.h"

class TMacroKeywords;

using TTemplateInsertEvent = std::function<void(int Index)>;

class TTemplatePopup : public TCustomControl {
public:
  explicit TTemplatePopup(TComponent* owner);

  // Lists the templates, highlights the one for the partial word and shows the list below the
  // caret's line (screen points of the caret's row top and bottom), or above it where the work
  // area ends.
  void Popup(const TMacroKeywords& templates, const std::string& partial, TPoint rowTop, TPoint rowBottom);
  void Close();
  bool Active() const { return active_; }
  // Highlights the entry for a new partial word.
  void Filter(const std::string& partial);
  // Up, Down, Page Up, Page Down, Home, End move the highlight; Return inserts; Escape closes. True
  // when the key was the list's.
  bool HandleKey(unsigned key);
  int ItemIndex() const { return index_; }
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& Name(int index) const { return names_.at(static_cast<size_t>(index)); }
  int ItemHeight() const { return itemHeight_; }
  // The highlighted entry is to be inserted (Return or a double click).
  TTemplateInsertEvent OnInsert;

  static constexpr int kVisibleItems = 8;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;

private:
  void Measure();
  void ScrollIntoView();
  const TMacroKeywords* templates_ = nullptr;
  std::vector<std::string> names_, descriptions_;
  int index_ = -1;
  int top_ = 0;
  int nameWidth_ = 0, descriptionWidth_ = 0;
  int itemHeight_ = 16;
  bool active_ = false;
};
