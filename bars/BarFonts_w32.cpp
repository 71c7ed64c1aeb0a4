// The fonts of the bars: each bar has a font of its own, a copy of the manager's until the program
// changes it; the bars' windows follow every change of the font they use.
#include <algorithm>

#include "bars/BarControls.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"

TFont& TgxBarManager::BarFont(TgxBar* bar) {
  std::unique_ptr<TFont>& font = barFonts_[bar];
  if (!font) {
    font = std::make_unique<TFont>();
    CopyManagerFont(*font);
    font->OnChange = [this, bar](TObject*) {
      if (copyingBarFont_) return;
      // Changed by the program: the bar keeps this font from now on.
      bar->UseOwnFont = true;
      BarFontChanged(bar);
    };
  }
  return *font;
}

void TgxBarManager::SetBarUseOwnFont(TgxBar* bar, bool v) {
  bar->UseOwnFont = v;
  if (!v) ResetBarFont(bar);
}

void TgxBarManager::CopyManagerFont(TFont& font) {
  copyingBarFont_ = true;
  font.Assign(font_);
  font.SetColor(font_.Color());
  copyingBarFont_ = false;
}

void TgxBarManager::ResetBarFont(TgxBar* bar) {
  CopyManagerFont(BarFont(bar));
  BarFontChanged(bar);
}

void TgxBarManager::FontToBars() {
  // Fonts of bars that are gone are dropped.
  for (auto it = barFonts_.begin(); it != barFonts_.end();)
    it = Bars().IndexOf(it->first) < 0 ? barFonts_.erase(it) : std::next(it);
  for (int i = 0; i < Bars().Count(); ++i) {
    TgxBar* bar = Bars().Items(i);
    if (!bar->UseOwnFont) ResetBarFont(bar);
  }
}

void TgxBarManager::BarFontChanged(TgxBar* bar) {
  if (TgxBarControlView* view = bar->Control(); TgxBarControl* c = view ? view->AsToolbar() : nullptr) c->TakeFont(BarFont(bar));
}

void TgxBarControl::TakeFont(const TFont& font) {
  if (destroying_) return;
  Font().Assign(font);
  Font().SetColor(font.Color());
  if (!HandleAllocated()) return;
  CalcFontMetrics();
  if (dock_) {
    Relayout();
    return;
  }
  // Floating: the window is sized anew for its entries, at the width the bar was given, else on one
  // line.
  TSize size = floatingFrame_.SizeForWidth(std::max(floatingFrame_.NaturalClientWidth(), 24));
  TSize border = TgxFloatingBarFrame::BorderSize(manager_);
  SetWindowPos(Handle(), nullptr, 0, 0, size.cx + border.cx, size.cy + border.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Relayout();
}
