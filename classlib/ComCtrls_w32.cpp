/*
 * TPageControl wraps the system tab control, and its pages_ vector sets the tab order, which
 * TabsToWindow copies into the control's items. Each TTabSheet points back through pageControl_:
 * it joins with SetPageControl, leaves with RemovePage (also from its destructor), and its caption
 * changes update its tab. Only active_ is shown. SetActivePage switches sheets silently, while
 * ChangeByUser and the tab notifications consult OnChanging and fire OnChange.
 */
#include "classlib/ComCtrls.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "classlib/Graphics.h"

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) {
  ControlStyle |= csAcceptsControls | csOpaque;
  ControlStyle &= ~csSetCaption;
  SetColor(clBtnFace);
  // The sheet stays hidden until its page control makes it the active page.
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  // The sheet leaves the control's list so that pages_ holds no pointer to a destroyed sheet. The
  // control's destructor clears pageControl_ first, so this step is skipped then.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pageControl;
  SetParent(pageControl);
  if (pageControl_) pageControl_->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::Paint() {
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(ClientRect());
}

void TTabSheet::WndProc(TMessage& m) {
  TCustomControl::WndProc(m);
  // The base handling runs first, so Caption() already holds the new text when the tab is updated.
  if (m.Msg == CM_TEXTCHANGED && pageControl_) pageControl_->TabTextChanged(this);
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  ControlStyle |= csAcceptsControls;
  SetTabStop(true);
  SetColor(clBtnFace);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // The sheets may outlive the control's list (the base class frees the children after this body).
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

void TPageControl::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.SystemClass = WC_TABCONTROLA;
  p.Style |= WS_CLIPCHILDREN | TCS_FOCUSONBUTTONDOWN;
}

void TPageControl::CreateWnd() {
  TWinControl::CreateWnd();
  TabsToWindow();
  PlaceSheets();
}

void TPageControl::TabsToWindow() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  // The items are rebuilt from pages_ rather than patched, so tab positions always match page
  // indexes.
  SendMessageA(h, TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < pages_.size(); ++i) {
    std::string text = pages_[i]->Caption();
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageA(h, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageA(h, TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
}

void TPageControl::TabTextChanged(TTabSheet* page) {
  if (!HandleAllocated()) return;
  std::string text = page->Caption();
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  SendMessageA(Handle(), TCM_SETITEMA, static_cast<WPARAM>(page->PageIndex()), reinterpret_cast<LPARAM>(&item));
  PlaceSheets();  // the row of tabs may have changed height
}

TRect TPageControl::DisplayRect() {
  RECT r{0, 0, Width(), Height()};
  if (HandleAllocated()) {
    GetClientRect(Handle(), &r);
    SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  } else {
    // Before the window exists: the usual frame and one row of tabs.
    r.left += 4;
    r.top += 24;
    r.right -= 4;
    r.bottom -= 4;
  }
  // For example, Width 200 and Height 100 before the window exists give (4, 24, 196, 96). With
  // Width 6, right would be 2, so max clamps it to 4 and the rectangle comes out empty rather than
  // inverted.
  return Rect(r.left, r.top, std::max(r.right, r.left), std::max(r.bottom, r.top));
}

void TPageControl::PlaceSheets() {
  const TRect r = DisplayRect();
  for (TTabSheet* page : pages_) page->SetBoundsRect(r);
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->SetBoundsRect(DisplayRect());
  TabsToWindow();
  // The first page added becomes active, and later ones stay hidden.
  if (!active_) SetActivePage(page);
  else page->SetVisible(false);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  const size_t index = static_cast<size_t>(it - pages_.begin());
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (active_ == page) {
    active_ = nullptr;
    // The page that moved into the removed one's place becomes active, or else the new last page.
    // For example, removing the active index 2 of 3 leaves 2 pages and activates index 1.
    if (!pages_.empty()) SetActivePage(pages_[std::min(index, pages_.size() - 1)]);
  }
  TabsToWindow();
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  if (page == active_) return;
  // Show the new page before hiding the old one, so the focus never falls out of the form.
  TTabSheet* old = active_;
  active_ = page;
  if (page) {
    page->SetBoundsRect(DisplayRect());
    page->SetVisible(true);
    page->BringToFront();
  }
  if (old) old->SetVisible(false);
  if (HandleAllocated()) SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
}

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

bool TPageControl::ChangeByUser(TTabSheet* page) {
  // Choosing the active page again asks nothing and fires nothing.
  if (page == active_) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(page);
  Fire(OnChange, this);
  return true;
}

void TPageControl::SelectNextPage(bool goForward) {
  if (pages_.empty()) return;
  const int n = PageCount();
  int i = ActivePageIndex();
  // Backward adds n-1 instead of subtracting 1, so the modulo never sees a negative value. With 3
  // pages, going back from 0 gives 2 and going forward from 2 gives 0. With no active page, the
  // count starts at 0.
  i = i < 0 ? 0 : (i + (goForward ? 1 : n - 1)) % n;
  ChangeByUser(pages_[static_cast<size_t>(i)]);
}

void TPageControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
      if (hdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
        bool allow = true;
        if (OnChanging) OnChanging(this, allow);
        // A TRUE result tells the tab control to keep its current tab.
        m.Result = allow ? FALSE : TRUE;
        return;
      }
      if (hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        const int index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
        // The tab control has already moved its selection, so the sheet follows it. OnChanging was
        // already asked at TCN_SELCHANGING.
        SetActivePageIndex(index);
        Fire(OnChange, this);
        return;
      }
      break;
    }
    case WM_SIZE:
      TWinControl::WndProc(m);
      PlaceSheets();
      return;
    case WM_ERASEBKGND: {
      // The strip beside the tabs shows the parent's colour (the control itself paints only the tabs).
      RECT r;
      GetClientRect(Handle(), &r);
      TBrush brush;
      brush.SetColor(Parent() ? Parent()->Color() : Color());
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush.Handle());
      m.Result = 1;
      return;
    }
    case WM_KEYDOWN:
      if (m.WParam == VK_TAB && (KeyboardShiftState() & ssCtrl)) {
        // Shift reverses the direction. The change goes through ChangeByUser, so OnChanging can
        // refuse it.
        SelectNextPage(!(KeyboardShiftState() & ssShift));
        return;
      }
      break;
    default: break;
  }
  TWinControl::WndProc(m);
}
