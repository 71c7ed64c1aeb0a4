/*
 * Shows the template list as a borderless pop-up at the caret and moves its highlight without
 * taking the focus. Popup copies the names and descriptions, measures them to size the window,
 * places it inside the work area and shows it without activating it. Filter, HandleKey and mouse
 * clicks all go through SetItemIndex, which clamps the index and keeps it among the eight rows
 * shown from top_. Return or a double click hides the list, then raises OnInsert with the
 * highlighted index.
 */
#include "editor/TemplatePopup.h"

#include <algorithm>

#include "classlib/WinGuards.h"
#include "editor/CodeTemplates.h"

TTemplatePopup::TTemplatePopup(TComponent* owner) : TCustomControl(owner) {
  Font().SetName("Arial");
  Font().SetSize(9);
  SetVisible(false);
}

void TTemplatePopup::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // A top-level pop-up rather than a child window; WS_EX_NOACTIVATE leaves the memo active, so the
  // memo keeps receiving the keys.
  p.Style &= ~(WS_CHILD | WS_VISIBLE);
  p.Style |= WS_POPUP | WS_BORDER;
  p.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  // A window of its own on the desktop, so that it may reach outside the editor's form.
  p.WndParent = nullptr;
}

void TTemplatePopup::Measure() {
  // Text widths in the list's own font, the names in bold.
  TWindowDC dc(nullptr);
  TGdiObject<HFONT> plain(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
  TGdiObject<HFONT> bold(CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
  auto width = [&](HFONT font, const std::string& text) {
    TSelectedObject sel(dc, font);
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    // Each measured text can raise the row height to its own height plus 2, never below the 16 set
    // before measuring.
    itemHeight_ = std::max(itemHeight_, static_cast<int>(s.cy) + 2);
    return static_cast<int>(s.cx);
  };
  // Reset so a list shown again is sized for its new entries, not for a wider earlier list.
  nameWidth_ = descriptionWidth_ = 0;
  itemHeight_ = 16;
  for (size_t i = 0; i < names_.size(); ++i) {
    nameWidth_ = std::max(nameWidth_, width(bold.Get(), names_[i]));
    descriptionWidth_ = std::max(descriptionWidth_, width(plain.Get(), descriptions_[i]));
  }
}

void TTemplatePopup::Popup(const TMacroKeywords& templates, const std::string& partial, TPoint rowTop,
                           TPoint rowBottom) {
  templates_ = &templates;
  names_.clear();
  descriptions_.clear();
  for (int i = 0; i < templates.Macros().Count(); ++i) {
    names_.push_back(templates.Macros()[i]);
    descriptions_.push_back(templates.MacroAt(i)->Description);
  }
  if (names_.empty()) return;
  Measure();
  // Paint draws names at x 4 and descriptions 24 pixels after the widest name, so 48 covers both
  // gaps and a right margin: names 60 and descriptions 150 give 258.
  const int width = nameWidth_ + descriptionWidth_ + 48;
  // With 20 templates and rows of 16, min(20, 8) * 16 + 2 = 130 pixels; the rest scroll.
  const int height = std::min(Count(), kVisibleItems) * itemHeight_ + 2;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The list is moved left so its right edge stays inside the work area, but never past the work
  // area's left edge.
  const int x = std::max(static_cast<int>(work.left), std::min(rowTop.X, static_cast<int>(work.right) - width));
  // With rowBottom.Y 1000, height 130 and a work-area bottom of 1040, 1130 would overflow, so the
  // list sits 130 above the row's top.
  const int y = rowBottom.Y + height <= work.bottom ? rowBottom.Y : rowTop.Y - height;
  top_ = 0;
  index_ = templates.PopupIndex(partial);
  ScrollIntoView();
  SetBounds(x, y, width, height);
  active_ = true;
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void TTemplatePopup::Close() {
  // A second Close does nothing, and no window is created just to be hidden.
  if (!active_) return;
  active_ = false;
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TTemplatePopup::Filter(const std::string& partial) {
  if (!active_ || !templates_) return;
  SetItemIndex(templates_->PopupIndex(partial));
}

void TTemplatePopup::SetItemIndex(int index) {
  if (names_.empty()) return;
  // At index 3, Page Up asks for -5 and lands on 0.
  index = std::clamp(index, 0, Count() - 1);
  if (index == index_) return;
  index_ = index;
  ScrollIntoView();
  Invalidate();
}

void TTemplatePopup::ScrollIntoView() {
  if (index_ < top_) top_ = index_;
  // With index 10 and top 0, top becomes 3, so rows 3 to 10 are shown.
  if (index_ >= top_ + kVisibleItems) top_ = index_ - kVisibleItems + 1;
  top_ = std::max(0, top_);
}

bool TTemplatePopup::HandleKey(unsigned key) {
  if (!active_) return false;
  switch (key) {
    case VK_UP: SetItemIndex(index_ - 1); return true;
    case VK_DOWN: SetItemIndex(index_ + 1); return true;
    case VK_PRIOR: SetItemIndex(index_ - kVisibleItems); return true;
    case VK_NEXT: SetItemIndex(index_ + kVisibleItems); return true;
    case VK_HOME: SetItemIndex(0); return true;
    case VK_END: SetItemIndex(Count() - 1); return true;
    case VK_ESCAPE: Close(); return true;
    case VK_RETURN: {
      const int index = index_;
      Close();
      // Runs after the list is hidden; an index of -1 inserts nothing.
      if (OnInsert && index >= 0) OnInsert(index);
      return true;
    }
    default: return false;
  }
}

void TTemplatePopup::Paint() {
  TCanvas& c = Canvas();
  const TRect all{0, 0, ClientWidth(), ClientHeight()};
  c.Brush().SetColor(clWindow);
  c.FillRect(all);
  c.Font().SetName("Arial");
  c.Font().SetHeight(12);
  for (int row = 0; row < kVisibleItems && top_ + row < Count(); ++row) {
    const int i = top_ + row;
    const TRect r{0, row * itemHeight_, ClientWidth(), (row + 1) * itemHeight_};
    const bool selected = i == index_;
    c.Brush().SetColor(selected ? clHighlight : clWindow);
    c.FillRect(r);
    c.Font().SetColor(selected ? clHighlightText : clWindowText);
    c.Font().SetStyle(fsBold);
    c.TextOut(4, r.Top + 1, names_[static_cast<size_t>(i)]);
    c.Font().SetStyle(0);
    c.TextOut(4 + nameWidth_ + 24, r.Top + 1, descriptions_[static_cast<size_t>(i)]);
  }
}

void TTemplatePopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  (void)x;
  // With top 3, y 40 and rows of 16, row 5 is highlighted; the max guards against a zero height.
  if (button == TMouseButton::mbLeft && y >= 0) SetItemIndex(top_ + y / std::max(1, itemHeight_));
}

void TTemplatePopup::DblClick() {
  TCustomControl::DblClick();
  // A double click takes the Return path, so it also closes the list before inserting.
  HandleKey(VK_RETURN);
}
