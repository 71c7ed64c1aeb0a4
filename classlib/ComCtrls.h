// The page control: the system's tab control with one sheet per tab, of which only the active one
// is shown. Sheets are containers like panels; their caption is their tab's text.
#pragma once
#include <functional>
#include <vector>

#include "classlib/Controls.h"

class TPageControl;

class TTabSheet : public TCustomControl {
public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet on a page control as its last page (and makes the control its parent).
  void SetPageControl(TPageControl* pageControl);
  // Position among the page control's pages; -1 without one.
  int PageIndex() const;

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;

private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
  TTabSheet* ActivePage() const { return active_; }
  // Shows the sheet (one of this control's) and hides the others; fires no events.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }
  void SetActivePageIndex(int index);
  // The next (or previous) page, going round, as a click on its tab would choose it.
  void SelectNextPage(bool goForward);
  // The rectangle the sheets fill, in client coordinates.
  TRect DisplayRect();

  // A change asked for by the user (a click on a tab, the arrow keys, Ctrl+Tab): OnChanging may refuse
  // it, OnChange follows it.
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void TabTextChanged(TTabSheet* page);
  void TabsToWindow();
  void PlaceSheets();
  bool ChangeByUser(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};
