/*
 * Runs the Windows dialog for customizing a bar manager's bars, the drags of item links between
 * bars, and the right-click popup for one link. ShowCustomizingForm disables the bar-holding forms
 * around their docks, turns customizing mode on and creates the one dialog kept in gForm.
 * HideCustomizingForm hides that dialog, and Finish enables those windows again and turns the mode
 * off. A drag from the command list or from a bar runs DragItemLinkLoop, which tracks the mouse in
 * a capture loop while showing an inverted insertion mark, and then hands the release point to
 * DropItemLink, which changes the link lists. The globals gForm, gNameDialog and gDisabled are
 * shared by all of these functions.
 */
#include "bars/BarCustomize.h"

#include <algorithm>
#include <cstdlib>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarUtils.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/MsgBox.h"
#include "classlib/PlaceControl.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {

// The dialog's lists hold what this dialog put there: the toolbar list its bars, the command list
// its items.
template <class T>
T* EntryObject(TListBox& list, int index) {
  // An index outside the list, including -1 for no selection, gives null, so callers can pass
  // ItemIndex() straight in.
  if (index < 0 || index >= list.Items().Count()) return nullptr;
  // The cast is unchecked: it relies on each entry having been added with AddObject and an object
  // of type T.
  return static_cast<T*>(list.Items().GetObject(index));
}

// Texts of the dialogs (the numbers the texts are known by in translations).
constexpr int sDeleteToolbar = 39006, sBlankName = 39010, sToolbarExists = 39011, sOK = 39210, sCancel = 39211;
constexpr int sCustomName = 39317, sRenameToolbar = 39318, sAddCategory = 39314, sCategoryName = 39324,
              sToolbarName = 39325;
// sAnimNone begins a run of four consecutive text ids, which the Animations combo reads as
// sAnimNone + i.
constexpr int sCustomize = 61412, sToolbarsPage = 61413, sCommandsPage = 61414, sOptionsPage = 61415,
              sClose = 61416, sToolbarsLabel = 61417, sNew = 61418, sRename = 61419, sDelete = 61420,
              sReset = 61421, sCategories = 61422, sCommands = 61423, sCommandsHelp = 61424,
              sPersonalized = 61425, sRecentFirst = 61426, sFullMenus = 61427, sResetUsage = 61428,
              sOther = 61429, sLargeIcons = 61430, sShowTips = 61431, sShortCutsInTips = 61432,
              sAnimations = 61433, sAnimNone = 61434, sHelp = 61439;
// The customizing popup reads its entry texts as sPopupFirst + n, with n from 0 to 9.
constexpr int sPopupFirst = 39150;

// The one open customizing dialog, or null. ShowCustomizingForm refuses to open a second while
// this is set.
TgxBarCustomizingForm* gForm = nullptr;
// Set only while AskName's ShowModal runs; a scope guard clears it again, and OpenNameEditor
// returns it.
TForm* gNameDialog = nullptr;

// Gives an empty title when no Application object exists.
std::string AppTitle() { return Application ? Application->Title() : std::string(); }
// The windows that DisableAroundDocks disabled. Finish enables those still existing and then
// empties the list.
std::vector<HWND> gDisabled;

// A push button that shows a bitmap in place of its text while it has one.
class TGlyphButton : public TButton {
public:
  explicit TGlyphButton(TComponent* owner) : TButton(owner) {}
  // The button does not own the bitmap. After its content changes, call GlyphChanged, because the
  // style and the image are applied only when the window is created.
  const TBitmap* Glyph = nullptr;
  void GlyphChanged() {
    // Recreating the window runs CreateParams and CreateWnd again, so BS_BITMAP is added or
    // dropped to match the current glyph.
    if (HandleAllocated()) RecreateWnd();
  }

protected:
  bool HasGlyph() const { return Glyph && !Glyph->Empty(); }
  void CreateParams(TCreateParams& params) override {
    TButton::CreateParams(params);
    if (HasGlyph()) params.Style |= BS_BITMAP;
  }
  void CreateWnd() override {
    TButton::CreateWnd();
    // Only the bitmap's handle is passed, so the bitmap object has to stay alive as long as the
    // button shows it.
    if (HasGlyph()) SendMessageA(Handle(), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Glyph->Handle()));
  }
};

// A bar the user made (not one the design copy knows).
bool UserMadeBar(TgxBarManager* m, TgxBar* bar) {
  // Without a design copy every bar counts as user-made. With one, a bar counts as user-made only
  // if its index lies past the design bars. For example, with DesignBarCount 3, bars 0 to 2 are
  // designed and bar 3 onward are user-made.
  return bar && m && (!m->HasDesignCopy() || bar->Index() >= m->DesignBarCount());
}

// The main menu can never be closed, whatever its AllowClose says.
bool BarMayClose(TgxBar* bar) { return bar && bar->AllowClose() && !bar->IsMainMenu(); }

TCustomgxBarControl* BarWindowAt(TgxBarManager* m, TPoint screen) {
  HWND w = WindowFromPoint({screen.X, screen.Y});
  // A point over the customizing dialog, or over any of its children, never yields a bar. A drop
  // there therefore cannot reach a bar lying behind the dialog.
  if (gForm && gForm->HandleAllocated() && w && (w == gForm->Handle() || IsChild(gForm->Handle(), w))) return nullptr;
  for (HWND h = w; h; h = GetParent(h)) {
    // Toolbars and the drop-down menus opened from them.
    auto* c = dynamic_cast<TCustomgxBarControl*>(ControlOfWindow(h));
    if (c && c->Manager() == m && IsBarControlAlive(c)) return c;
    // The first bar control found on the walk decides: if it belongs to another manager or is no
    // longer alive, the walk stops without searching its parents.
    if (c) break;
  }
  // Checked from the last bar to the first, so where visible bar windows overlap, the later bar
  // wins.
  for (int i = m->Bars().Count() - 1; i >= 0; --i) {
    auto* c = AsBarControl(m->Bars().Items(i)->Control());
    if (!c || !c->HandleAllocated() || !IsWindowVisible(c->Handle())) continue;
    RECT r;
    GetWindowRect(c->Handle(), &r);
    // The right and bottom edges are exclusive, as in a Windows RECT.
    if (screen.X >= r.left && screen.X < r.right && screen.Y >= r.top && screen.Y < r.bottom) return c;
  }
  return nullptr;
}

TCustomgxBarControl* AsBarWindow(TgxBarControlView* v) { return AsBarControl(v); }

// Entries follow each other downwards: in menus and on vertical toolbars.
bool Stacked(TCustomgxBarControl* w) { return w->IsVertical() || w->ViewKind() == TgxBarViewKind::SubMenu; }

// The window shows the sub-item's own list, or a list opened from it: dropping the sub-item there
// would make it contain itself.
bool InsideOwnMenu(TCustomgxBarControl* target, TgxBarItem* item) {
  // An item without a sub-item cannot contain itself.
  auto* sub = SubItemOf(item);
  if (!sub) return false;
  for (TCustomgxBarControl* c = target; c; c = c->ParentBarControl())
    if (c->ViewLinks() == &sub->ItemLinks()) return true;
  return false;
}

// The window's size follows its entries: a menu is measured and placed again, a toolbar laid out.
// The window is watched from before the drop changed any list: a change may have freed it.
void RelayoutAfterDrop(const TWatch<TCustomgxBarControl>& w) {
  // An empty watch, or one whose window has been freed, does nothing.
  if (!w) return;
  if (auto* menu = SubMenuOf(w.Get()))
    menu->UpdateBounds();
  else
    w->Relayout();
}

// The insertion mark of a drag: a line drawn by inverting the screen (drawn twice it is gone).
class TInsertMark {
public:
  // Destroying the mark erases it, so leaving a scope never leaves the line on the screen.
  ~TInsertMark() { Hide(); }
  void Show(const TRect& screenRect) {
    // Redrawing the same rectangle would invert it a second time and erase it, so the call returns
    // when that rectangle is already shown.
    if (shown_ && rect_.Left == screenRect.Left && rect_.Top == screenRect.Top && rect_.Right == screenRect.Right &&
        rect_.Bottom == screenRect.Bottom)
      return;
    // The old rectangle is inverted back before the new one is drawn, so at most one mark is on
    // screen.
    Hide();
    rect_ = screenRect;
    Invert();
    shown_ = true;
  }
  void Hide() {
    if (!shown_) return;
    Invert();
    shown_ = false;
  }

private:
  void Invert() {
    // The mark is drawn on the whole screen's DC, so it can cross window borders.
    HDC dc = GetDC(nullptr);
    PatBlt(dc, rect_.Left, rect_.Top, rect_.Width(), rect_.Height(), DSTINVERT);
    ReleaseDC(nullptr, dc);
  }
  TRect rect_;
  bool shown_ = false;
};

// The mark's rectangle for a drop at index in the window (screen coordinates).
TRect MarkRectFor(TCustomgxBarControl* w, int index) {
  TgxBarItemLinks* links = w->ViewLinks();
  bool horizontal = !Stacked(w);
  TRect r;
  const auto& shown = links->ShownLinks();
  TgxBarItemLink* at = nullptr;
  TgxBarItemLink* last = nullptr;
  for (auto* l : shown) {
    // Links with an empty ItemRect are not laid out. They count neither as the target entry nor as
    // the last entry.
    if (l->ItemRect.IsEmpty()) continue;
    if (l->Index() >= index && !at) at = l;
    last = l;
  }
  if (at) {
    const TRect& a = at->ItemRect;
    r = horizontal ? TRect{a.Left - 1, a.Top, a.Left + 1, a.Bottom} : TRect{a.Left, a.Top - 1, a.Right, a.Top + 1};
  } else if (last) {
    const TRect& a = last->ItemRect;
    r = horizontal ? TRect{a.Right - 1, a.Top, a.Right + 1, a.Bottom} : TRect{a.Left, a.Bottom - 1, a.Right, a.Bottom + 1};
  } else {
    // A window with no laid-out entries gets the mark near its start edge, 1 pixel in from each
    // end.
    r = horizontal ? TRect{1, 1, 3, w->ClientHeight() - 1} : TRect{1, 1, w->ClientWidth() - 1, 3};
  }
  // Only the two corners are converted to screen coordinates; the size of the rectangle is
  // unchanged.
  TPoint tl = w->ClientToScreen(r.TopLeft()), br = w->ClientToScreen(r.BottomRight());
  return {tl.X, tl.Y, br.X, br.Y};
}

HCURSOR DragCursor(const char* name) {
  HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), name);
  // A cursor missing from the program's resources falls back to the system arrow.
  return c ? c : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
}

}  // namespace

// ---- The toolbar list ----

TgxBarCheckListBox::TgxBarCheckListBox(TComponent* owner) : TListBox(owner) {
  // Fixed entries 18 pixels high. DrawItem paints a check square as wide as the entry is high,
  // followed by the caption.
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  SetItemHeight(18);
}

void TgxBarCheckListBox::DrawItem(int index, TRect r, TOwnerDrawState state) {
  TCanvas& canvas = Canvas();
  int box = r.Height();
  canvas.Brush().SetColor(clWindow);
  canvas.FillRect(TRect{r.Left, r.Top, r.Left + box, r.Bottom});
  // The check square is inset 2 pixels on each side, so an 18-pixel entry gets a 14-pixel square.
  RECT check{r.Left + 2, r.Top + 2, r.Left + box - 2, r.Bottom - 2};
  UINT flags = DFCS_BUTTONCHECK;
  // Both callbacks are optional. Without them every square is drawn unchecked and active.
  if (IsChecked && IsChecked(index)) flags |= DFCS_CHECKED;
  if (IsInactive && IsInactive(index)) flags |= DFCS_INACTIVE;
  DrawFrameControl(canvas.Handle(), &check, DFC_BUTTON, flags);
  TRect text{r.Left + box, r.Top, r.Right, r.Bottom};
  bool selected = (state & odSelected) != 0;
  canvas.Brush().SetColor(selected ? clHighlight : clWindow);
  canvas.FillRect(text);
  canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
  text.Left += 2;
  // The clear brush keeps DrawText from painting its own background over the highlight; the solid
  // style is restored afterwards.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.DrawText(Items().Get(index), text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

void TgxBarCheckListBox::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    // The casts to short keep negative client coordinates, which are packed as signed 16-bit
    // halves of LParam.
    TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
    int index = ItemAtPos(p);
    // The default handling runs first, so the pressed entry is already selected and focused when
    // OnToggle acts.
    TListBox::WndProc(m);
    if (index < 0) return;
    TRect r = ItemRect(index);
    // A press in the check square, or a double click anywhere on the entry.
    if ((p.X < r.Left + r.Height() || m.Msg == WM_LBUTTONDBLCLK) && OnToggle) OnToggle(index);
    return;
  }
  // Space toggles the selected entry and is consumed. The WM_CHAR that follows it is dropped too,
  // so the default handling never sees the space.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_SPACE) {
    if (ItemIndex() >= 0 && OnToggle) OnToggle(ItemIndex());
    return;
  }
  if (m.Msg == WM_CHAR && m.WParam == ' ') return;
  TListBox::WndProc(m);
}

// ---- The command list ----

TgxBarCommandsListBox::TgxBarCommandsListBox(TComponent* owner) : TListBox(owner) {
  // 22-pixel entries leave room for the 22-pixel glyph column drawn by DrawItem.
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  SetItemHeight(22);
}

void TgxBarCommandsListBox::DrawItem(int index, TRect r, TOwnerDrawState state) {
  TCanvas& canvas = Canvas();
  // The item is null for an index outside the list; then only the caption is drawn.
  auto* item = EntryObject<TgxBarItem>(*this, index);
  bool selected = (state & odSelected) != 0;
  // The flat style uses the window colour and other styles the button face, matching WM_ERASEBKGND
  // and RefreshCommands.
  bool flat = Manager && Manager->Style() == TgxBarManagerStyle::bmsFlat;
  canvas.Brush().SetColor(flat ? clWindow : clBtnFace);
  canvas.FillRect(r);
  // The entry is inset 2 pixels sideways and 1 pixel vertically. A selected entry is marked by a
  // raised edge, not by a highlight colour.
  TRect entry{r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1};
  if (selected) {
    RECT e{entry.Left, entry.Top, entry.Right, entry.Bottom};
    DrawEdge(canvas.Handle(), &e, BDR_RAISEDINNER, BF_RECT);
  }
  // The glyph is centred in a 22-pixel column. For example, with GlyphSize 16 it starts (22 - 16)
  // / 2 = 3 pixels in.
  int glyph = 22;
  if (item && Manager) {
    TgxSizeMetrics sm = Manager->SizeMetricsOf();
    TRect g = Bounds(entry.Left + (glyph - sm.GlyphSize) / 2, entry.Top + (entry.Height() - sm.GlyphSize) / 2, sm.GlyphSize,
                     sm.GlyphSize);
    TgxGlyphLook look{true, false, false, false};
    // The item's own glyph string is used before the manager's image list.
    if (!item->Glyph().empty()) {
      TBitmap bmp;
      try {
        bmp.LoadFromString(item->Glyph());
        DrawGlyph(canvas, g, nullptr, -1, &bmp, bmp.EffectiveTransparentColor(), look);
      } catch (...) {
        // A broken glyph draws nothing.
      }
    } else if (Manager->Images() && item->ImageIndex() >= 0) {
      DrawGlyph(canvas, g, Manager->Images(), item->ImageIndex(), nullptr, Manager->ImageListBkColor, look);
    }
  }
  // The text starts 4 pixels after the glyph column and stops 12 pixels short of the right edge,
  // leaving room for the sub-item arrow.
  TRect text{entry.Left + glyph + 4, entry.Top, entry.Right - 12, entry.Bottom};
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Font().SetColor(clBtnText);
  std::string caption = Items().Get(index);
  if (auto* w = WindowItemOf(item)) {
    // A field shows its caption and a small field.
    int tw = canvas.TextWidth(StripAccelerator(caption)) + 6;
    canvas.DrawText(caption, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    RECT f{text.Left + tw, text.Top + 2, std::min(text.Right, text.Left + tw + 60), text.Bottom - 2};
    if (f.right > f.left) {
      DrawEdge(canvas.Handle(), &f, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
      (void)w;
    }
  } else {
    canvas.DrawText(caption, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  // Sub-items get an arrow in the entry's last 10 pixels.
  if (SubItemOf(item)) DrawArrow(canvas, TRect{entry.Right - 12, entry.Top, entry.Right - 2, entry.Bottom}, false, true, false, true);
}

void TgxBarCommandsListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: {
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      int index = ItemAtPos(p);
      // Pressing the entry that is already selected does not fire OnClick again.
      bool onSelected = index >= 0 && index == ItemIndex();
      TListBox::WndProc(m);
      if (index < 0) return;
      if (!onSelected) {
        // A press selects; a move past the drag threshold still drags the entry.
        SetItemIndex(index);
        Fire(OnClick, this);
      }
      POINT sp{p.X, p.Y};
      ::ClientToScreen(Handle(), &sp);
      // The capture the default handling may have taken is released, so DragDetect can track the
      // mouse itself.
      if (GetCapture() == Handle()) ReleaseCapture();
      // DragDetect returns true only when the pointer leaves the drag rectangle with the button
      // held; a plain click ends here.
      if (DragDetect(Handle(), sp) && OnStartDrag) OnStartDrag(index);
      return;
    }
    // A right press focuses the list, selects the entry under the pointer if it is another one,
    // and asks for the popup at the press's screen point. The default handling never runs.
    case WM_RBUTTONDOWN: {
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      SetFocus();
      int index = ItemAtPos(p);
      if (index >= 0 && index != ItemIndex()) {
        SetItemIndex(index);
        Fire(OnClick, this);
      }
      if (OnContextPopup) OnContextPopup(ClientToScreen(p));
      return;
    }
    case WM_KEYDOWN:
      // Insert, Delete, and Ctrl with Up or Down go to OnDesignKey instead of the list, and only
      // when that handler is set. Plain Up and Down still move the selection.
      if (OnDesignKey && (m.WParam == VK_INSERT || m.WParam == VK_DELETE ||
                          ((m.WParam == VK_UP || m.WParam == VK_DOWN) && GetKeyState(VK_CONTROL) < 0))) {
        // The shift state passed holds either ssCtrl or nothing.
        OnDesignKey(static_cast<WORD>(m.WParam), (GetKeyState(VK_CONTROL) < 0 ? static_cast<TShiftState>(ssCtrl) : 0u));
        return;
      }
      break;
    case WM_SETFOCUS:
      TListBox::WndProc(m);
      // Gaining focus with nothing selected selects the first entry and fires OnClick, so the
      // description follows.
      if (ItemIndex() < 0 && Items().Count() > 0) {
        SetItemIndex(0);
        Fire(OnClick, this);
      }
      return;
    case WM_ERASEBKGND: {
      // Below the last entry the list shows its own colour.
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      RECT rc;
      GetClientRect(Handle(), &rc);
      bool flat = Manager && Manager->Style() == TgxBarManagerStyle::bmsFlat;
      FillRect(dc, &rc, GetSysColorBrush(flat ? COLOR_WINDOW : COLOR_BTNFACE));
      // A nonzero result tells Windows the background has already been erased.
      m.Result = 1;
      return;
    }
    default: break;
  }
  TListBox::WndProc(m);
}

// ---- The customizing dialog ----

TgxBarCustomizingForm::TgxBarCustomizingForm(TgxBarManager* manager) : TForm(nullptr), manager_(manager) {
  // Builds the three pages at fixed pixel positions and wires each control either to a member or
  // straight to a manager setter. It then fills every page from the manager, and adds the design
  // parts only in design mode.
  SetCaption(LoadResString(sCustomize));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetClientSize(372, 330);
  Pages = Place<TPageControl>(this, this, 6, 6, 360, 286);
  ToolbarsPage = new TTabSheet(this);
  ToolbarsPage->SetPageControl(Pages);
  ToolbarsPage->SetCaption(LoadResString(sToolbarsPage));
  CommandsPage = new TTabSheet(this);
  CommandsPage->SetPageControl(Pages);
  CommandsPage->SetCaption(LoadResString(sCommandsPage));
  OptionsPage = new TTabSheet(this);
  OptionsPage->SetPageControl(Pages);
  OptionsPage->SetCaption(LoadResString(sOptionsPage));

  // Toolbars.
  auto* barsLabel = Place<TLabel>(ToolbarsPage, this, 8, 6, 200, 14);
  barsLabel->SetCaption(LoadResString(sToolbarsLabel));
  ToolbarList = Place<TgxBarCheckListBox>(ToolbarsPage, this, 8, 22, 226, 226);
  barsLabel->FocusControl = ToolbarList;
  // The check callbacks look the bar up again on every paint, so the squares follow each bar's
  // visibility even when it is changed elsewhere.
  ToolbarList->IsChecked = [this](int i) {
    auto* bar = EntryObject<TgxBar>(*ToolbarList, i);
    return bar && bar->Visible();
  };
  // A row is drawn inactive when its bar cannot be closed; a row with no bar counts as inactive
  // too.
  ToolbarList->IsInactive = [this](int i) { return !BarMayClose(EntryObject<TgxBar>(*ToolbarList, i)); };
  ToolbarList->OnToggle = [this](int i) { ToggleBar(i); };
  ToolbarList->OnClick = [this](TObject*) { UpdateToolbarButtons(); };
  NewButton = Place<TButton>(ToolbarsPage, this, 242, 22, 100, 23);
  NewButton->SetCaption(LoadResString(sNew));
  NewButton->OnClick = [this](TObject*) { NewToolbar(); };
  RenameButton = Place<TButton>(ToolbarsPage, this, 242, 52, 100, 23);
  RenameButton->SetCaption(LoadResString(sRename));
  RenameButton->OnClick = [this](TObject*) { RenameToolbar(); };
  DeleteButton = Place<TButton>(ToolbarsPage, this, 242, 82, 100, 23);
  DeleteButton->SetCaption(LoadResString(sDelete));
  DeleteButton->OnClick = [this](TObject*) { DeleteToolbar(); };
  ResetButton = Place<TButton>(ToolbarsPage, this, 242, 112, 100, 23);
  ResetButton->SetCaption(LoadResString(sReset));
  ResetButton->OnClick = [this](TObject*) { ResetToolbar(); };

  // Commands.
  auto* catLabel = Place<TLabel>(CommandsPage, this, 8, 6, 110, 14);
  catLabel->SetCaption(LoadResString(sCategories));
  CategoryList = Place<TgxBarCategoriesListBox>(CommandsPage, this, 8, 22, 116, 190);
  catLabel->FocusControl = CategoryList;
  CategoryList->OnClick = [this](TObject*) { CategoryChanged(); };
  auto* cmdLabel = Place<TLabel>(CommandsPage, this, 132, 6, 200, 14);
  cmdLabel->SetCaption(LoadResString(sCommands));
  CommandList = Place<TgxBarCommandsListBox>(CommandsPage, this, 132, 22, 210, 190);
  cmdLabel->FocusControl = CommandList;
  CommandList->Manager = manager_;
  CommandList->OnClick = [this](TObject*) { CommandChanged(); };
  // The drag takes its item from commands_, not from the list. This gives the same item, because
  // CategoryChanged fills both in the same order. With a null link, the drop adds a new link.
  CommandList->OnStartDrag = [this](int index) {
    if (index >= 0 && index < static_cast<int>(commands_.size())) DragItemLinkLoop(manager_, commands_[static_cast<size_t>(index)], nullptr);
  };
  Description = Place<TLabel>(CommandsPage, this, 8, 218, 334, 36);
  // The description is a fixed-size label that wraps its text.
  Description->AutoSize = false;
  Description->WordWrap = true;
  Description->SetCaption(LoadResString(sCommandsHelp));

  // Options.
  auto* personal = Personalized = Place<TGroupBox>(OptionsPage, this, 8, 6, 334, 96);
  personal->SetCaption(LoadResString(sPersonalized));
  RecentFirst = Place<TCheckBox>(personal, this, 12, 20, 300, 18);
  RecentFirst->SetCaption(LoadResString(sRecentFirst));
  FullMenusAfterDelay = Place<TCheckBox>(personal, this, 28, 42, 290, 18);
  FullMenusAfterDelay->SetCaption(LoadResString(sFullMenus));
  ResetUsageButton = Place<TButton>(personal, this, 12, 64, 150, 23);
  ResetUsageButton->SetCaption(LoadResString(sResetUsage));
  auto* other = Place<TGroupBox>(OptionsPage, this, 8, 108, 334, 128);
  other->SetCaption(LoadResString(sOther));
  LargeIcons = Place<TCheckBox>(other, this, 12, 20, 300, 18);
  LargeIcons->SetCaption(LoadResString(sLargeIcons));
  ShowTips = Place<TCheckBox>(other, this, 12, 42, 300, 18);
  ShowTips->SetCaption(LoadResString(sShowTips));
  ShortCutsInTips = Place<TCheckBox>(other, this, 28, 64, 290, 18);
  ShortCutsInTips->SetCaption(LoadResString(sShortCutsInTips));
  auto* animLabel = Place<TLabel>(other, this, 12, 96, 110, 14);
  animLabel->SetCaption(LoadResString(sAnimations));
  Animations = Place<TComboBox>(other, this, 126, 92, 120, 21);
  Animations->SetStyle(TComboBoxStyle::csDropDownList);
  animLabel->FocusControl = Animations;
  // The combo row is cast straight to TgxBarMenuAnimations, so the four texts must appear in the
  // enumeration's order.
  for (int i = 0; i < 4; ++i) Animations->Items().Add(LoadResString(sAnimNone + i));
  // Each option applies to the manager as soon as it is clicked; there is no separate apply step.
  // The dependent box is enabled only while its parent box is checked.
  RecentFirst->OnClick = [this](TObject*) {
    manager_->SetMenusShowRecentItemsFirst(RecentFirst->Checked());
    FullMenusAfterDelay->SetEnabled(RecentFirst->Checked());
  };
  FullMenusAfterDelay->OnClick = [this](TObject*) { manager_->SetShowFullMenusAfterDelay(FullMenusAfterDelay->Checked()); };
  ResetUsageButton->OnClick = [this](TObject*) { manager_->ResetUsageData(); };
  LargeIcons->OnClick = [this](TObject*) { manager_->SetLargeIcons(LargeIcons->Checked()); };
  ShowTips->OnClick = [this](TObject*) {
    manager_->SetShowHint(ShowTips->Checked());
    ShortCutsInTips->SetEnabled(ShowTips->Checked());
  };
  ShortCutsInTips->OnClick = [this](TObject*) { manager_->SetShowShortCutInHint(ShortCutsInTips->Checked()); };
  Animations->OnChange = [this](TObject*) {
    int i = Animations->ItemIndex();
    // A row of -1, meaning nothing chosen, changes nothing.
    if (i >= 0) manager_->SetMenuAnimations(static_cast<TgxBarMenuAnimations>(i));
  };

  CloseButton = Place<TButton>(this, this, 291, 300, 75, 23);
  CloseButton->SetCaption(LoadResString(sClose));
  // Close is both the default and the cancel button, so Enter and Escape both hide the dialog.
  CloseButton->SetDefault(true);
  CloseButton->Cancel = true;
  // The dialog is never closed directly: HideCustomizingForm hides it and releases it.
  CloseButton->OnClick = [](TObject*) { HideCustomizingForm(); };
  auto* help = Place<TGlyphButton>(this, this, 210, 300, 75, 23);
  help->Glyph = &helpGlyph_;
  help->SetCaption(LoadResString(sHelp));
  help->OnClick = [this](TObject*) { ShowHelp(); };
  HelpButton = help;
  // The glyph and the button's visibility are loaded only after the button has been placed.
  HelpButtonChanged();
  // Closing from the caption bar is turned into caNone plus a hide, so the dialog always ends
  // through HideCustomizingForm.
  OnClose = [](TObject*, TCloseAction& action) {
    action = TCloseAction::caNone;
    HideCustomizingForm();
  };

  RefreshToolbars();
  RefreshCommands();
  RefreshOptions();
  // The extra design pages are built only for a manager in design mode.
  if (manager_->DesignMode()) BuildDesignParts();
}

TgxBarCustomizingForm::~TgxBarCustomizingForm() {
  // Clears the global pointer only if it still names this form, which covers destruction that does
  // not come through HideCustomizingForm.
  if (gForm == this) gForm = nullptr;
  Finish();
}

void TgxBarCustomizingForm::Finish() {
  // Finish can be reached twice, from HideCustomizingForm and from the destructor after Release;
  // the flag makes the second call do nothing.
  if (finished_) return;
  finished_ = true;
  for (HWND w : gDisabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  gDisabled.clear();
  if (TgxBarManager* m = manager_) {
    // manager_ is cleared before the mode change and the event, so afterwards the members that
    // test manager_ do nothing.
    manager_ = nullptr;
    m->SetCustomizingMode(false);
    // OnHideCustomizingForm fires only after customizing mode is already off.
    Fire(m->OnHideCustomizingForm, m);
  }
}

void TgxBarCustomizingForm::WndProc(TMessage& m) {
  if (m.Msg == WM_ACTIVATE && LOWORD(m.WParam) != WA_INACTIVE && manager_ && manager_->OwnerForm()) {
    // The form's caption stays active while its customizing dialog is.
    TCustomForm* form = manager_->OwnerForm();
    // On activation, the owner form's caption is repainted as active with WM_NCACTIVATE. This is
    // skipped when the window being deactivated (LParam) is the owner form itself.
    if (form->HandleAllocated() && reinterpret_cast<HWND>(m.LParam) != form->Handle())
      SendMessageA(form->Handle(), WM_NCACTIVATE, TRUE, 0);
    // Back in the dialog, the page shows what changed meanwhile (unless a menu of the bars is open).
    if (!ActiveBarControl()) RefreshActivePage();
  }
  // The default handling runs for every message.
  TForm::WndProc(m);
}

void TgxBarCustomizingForm::RefreshActivePage() {
  TTabSheet* page = Pages ? Pages->ActivePage() : nullptr;
  if (!page || !manager_) return;
  // Only the page being shown is refreshed; the design pages are refreshed only if they exist and
  // are active.
  if (page == ToolbarsPage) RefreshToolbars();
  else if (page == CommandsPage) RefreshCommands();
  else if (page == OptionsPage) RefreshOptions();
  else if (page == AllCommandsPage) RefreshAllCommands();
  else if (page == GroupsPage) RefreshGroups();
}

void TgxBarCustomizingForm::HelpButtonChanged() {
  if (!manager_) return;
  // A copy of the manager's glyph is taken, so the pixel changes below never touch the manager's
  // bitmap.
  helpGlyph_.Assign(manager_->HelpButtonGlyph());
  if (!helpGlyph_.Empty()) {
    // The glyph's transparent colour (its bottom-left pixel unless set) shows the button face.
    GdiFlush();
    const COLORREF key = ColorToRGB(helpGlyph_.EffectiveTransparentColor());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF keeps red in its low byte, while the bitmap stores one 0x00RRGGBB value per pixel,
    // so the channels are reordered. For example, RGB(255,0,255) becomes 0xFF00FF.
    const uint32_t keyPixel = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    const uint32_t facePixel = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    uint32_t* bits = helpGlyph_.Bits();
    // Each pixel of the transparent colour is painted with the button face, since BS_BITMAP shows
    // the bitmap without any transparency.
    for (size_t i = 0, n = static_cast<size_t>(helpGlyph_.Width()) * helpGlyph_.Height(); i < n; ++i)
      if ((bits[i] & 0xFFFFFF) == keyPixel) bits[i] = facePixel;
  }
  // Recreates the button window so its bitmap style follows whether the glyph is now empty.
  static_cast<TGlyphButton*>(HelpButton)->GlyphChanged();
  HelpButton->SetVisible(manager_->ShowHelpButton());
}

void TgxBarCustomizingForm::ShowHelp() {
  if (!manager_) return;
  // The program's own handler takes the click; without one the manager's help context opens.
  if (manager_->DoHelpButtonClick()) return;
  // The button's centre is given in screen coordinates when the button has a window.
  TPoint centre{HelpButton->Width() / 2, HelpButton->Height() / 2};
  if (HelpButton->HandleAllocated()) centre = HelpButton->ClientToScreen(centre);
  RequestBarHelp(manager_->HelpContext, false, centre);
}

TgxBar* TgxBarCustomizingForm::SelectedBar() {
  int i = ToolbarList->ItemIndex();
  return EntryObject<TgxBar>(*ToolbarList, i);
}

void TgxBarCustomizingForm::RefreshToolbars() {
  // The selection is kept by row number, not by bar, and clamped to the new count. For example,
  // with row 5 selected and 4 rows left, row 3 is selected; a selection of -1 becomes row 0.
  int selected = ToolbarList->ItemIndex();
  ToolbarList->Items().Clear();
  for (int i = 0; i < manager_->Bars().Count(); ++i) {
    TgxBar* bar = manager_->Bars().Items(i);
    // Hidden bars are not listed, so row numbers need not match bar indices; each row carries its
    // bar object.
    if (bar->Hidden()) continue;
    ToolbarList->Items().AddObject(bar->Caption(), bar);
  }
  if (ToolbarList->Items().Count() > 0)
    ToolbarList->SetItemIndex(std::clamp(selected, 0, ToolbarList->Items().Count() - 1));
  UpdateToolbarButtons();
}

void TgxBarCustomizingForm::UpdateToolbarButtons() {
  TgxBar* bar = SelectedBar();
  bool userMade = UserMadeBar(manager_, bar);
  // Only user-made bars can be renamed, and they can be deleted only if they may also close. Reset
  // applies only to designed bars that allow it, and only when a design copy exists. The Reset
  // button is hidden entirely when the manager disallows reset.
  RenameButton->SetEnabled(userMade);
  DeleteButton->SetEnabled(userMade && BarMayClose(bar));
  ResetButton->SetVisible(manager_->AllowReset);
  ResetButton->SetEnabled(bar && !userMade && bar->AllowReset && manager_->HasDesignCopy());
}

void TgxBarCustomizingForm::ToggleBar(int index) {
  auto* bar = EntryObject<TgxBar>(*ToolbarList, index);
  if (!bar) return;
  // A bar that cannot be closed makes a beep instead of changing.
  if (!BarMayClose(bar)) {
    MessageBeep(0);
    return;
  }
  bar->SetVisible(!bar->Visible());
  // The list is repainted so its check square shows the new visibility.
  if (ToolbarList->HandleAllocated()) InvalidateRect(ToolbarList->Handle(), nullptr, TRUE);
}

void TgxBarCustomizingForm::NewToolbar() {
  std::string name = NewToolbarName(manager_);
  // The user may cancel, and then no bar is made.
  if (!EditBarName(name, false, 0, nullptr, manager_)) return;
  TgxBar* bar = manager_->Bars().Add();
  bar->SetCaption(name);
  // The new bar floats 50 pixels left of the dialog. If that would start left of the work area, it
  // goes 10 pixels to the right of the dialog instead. For example, with the dialog at Left 30 and
  // the work area at 0, 30 - 50 = -20 falls outside, so Left + Width + 10 is used.
  TRect work = GetWorkArea({Left(), Top()});
  int left = Left() - 50;
  if (left < work.Left) left = Left() + Width() + 10;
  bar->FloatLeft = left;
  // The bar's top is kept at least 10 pixels below the top of the work area.
  bar->FloatTop = std::max(Top(), work.Top + 10);
  bar->SetDockingStyle(dsNone);
  bar->SetVisible(true);
  RefreshToolbars();
  // The new bar's row is found by its object, since its position in the list is not known
  // beforehand.
  ToolbarList->SetItemIndex(ToolbarList->Items().IndexOfObject(bar));
  UpdateToolbarButtons();
}

void TgxBarCustomizingForm::RenameToolbar() {
  TgxBar* bar = SelectedBar();
  // Designed bars cannot be renamed; the check is repeated here, not only through the button's
  // enabled state.
  if (!bar || !UserMadeBar(manager_, bar)) return;
  std::string name = bar->Caption();
  // Mode 1 picks the rename caption. The bar is passed so that keeping its own caption is not
  // reported as a duplicate.
  if (!EditBarName(name, false, 1, bar, manager_)) return;
  bar->SetCaption(name);
  BarCaptionChanged(bar);
}

void TgxBarCustomizingForm::BarCaptionChanged(TgxBar* bar) {
  int i = ToolbarList->Items().IndexOfObject(bar);
  // A bar that is not listed (hidden) has no row to update.
  if (i < 0) return;
  ToolbarList->Items().Put(i, bar->Caption());
  ToolbarList->SetItemIndex(i);
}

void TgxBarCustomizingForm::DeleteToolbar() {
  TgxBar* bar = SelectedBar();
  // The same rules that enable the Delete button are checked again here.
  if (!bar || !UserMadeBar(manager_, bar) || !BarMayClose(bar)) return;
  if (MsgBox(FmtLoadStr(sDeleteToolbar, {bar->Caption()}), AppTitle(),
             mb::OKCancel | mb::IconWarning) != mb::IdOK)
    return;
  // The row number is taken before the delete, so the selection stays on the same row, or on the
  // last row if that row is gone.
  int index = ToolbarList->ItemIndex();
  manager_->Bars().Delete(bar->Index());
  RefreshToolbars();
  int count = ToolbarList->Items().Count();
  if (count > 0) ToolbarList->SetItemIndex(std::min(index, count - 1));
  UpdateToolbarButtons();
}

void TgxBarCustomizingForm::ResetToolbar() {
  // Only designed bars that allow reset are reset. The list is repainted either way so its check
  // squares show the current visibility.
  if (TgxBar* bar = SelectedBar(); bar && !UserMadeBar(manager_, bar) && bar->AllowReset) bar->Reset();
  if (ToolbarList->HandleAllocated()) InvalidateRect(ToolbarList->Handle(), nullptr, TRUE);
}

void TgxBarCustomizingForm::RefreshCommands() {
  // With no selection the first category is chosen.
  int category = std::max(CategoryList->ItemIndex(), 0);
  CategoryList->Items().Clear();
  for (int i = 0; i < manager_->Categories().Count(); ++i) CategoryList->Items().Add(manager_->Categories()[i]);
  if (CategoryList->Items().Count() > 0) CategoryList->SetItemIndex(std::min(category, CategoryList->Items().Count() - 1));
  // CategoryChanged clears the command list, so its row is saved first and restored afterwards,
  // clamped to the new count.
  int command = CommandList->ItemIndex();
  CategoryChanged();
  if (command >= 0 && CommandList->Items().Count() > 0) CommandList->SetItemIndex(std::min(command, CommandList->Items().Count() - 1));
  // The list colour matches the background that the command list's own drawing uses.
  bool flat = manager_->Style() == TgxBarManagerStyle::bmsFlat;
  CommandList->SetColor(flat ? clWindow : clBtnFace);
  RefreshAllCommands();
  RefreshGroups();
}

void TgxBarCustomizingForm::CategoryChanged() {
  // commands_ and the list rows are filled together, so row i always shows commands_[i].
  commands_.clear();
  CommandList->Items().Clear();
  int category = CategoryList->ItemIndex();
  if (category >= 0) {
    std::vector<TgxBarItem*> items;
    manager_->GetItemsByCategory(category, items);
    // In design mode every command of the category is worked on, shown or not.
    for (auto* item : items)
      if (item->Shows() || manager_->DesignMode()) {
        commands_.push_back(item);
        CommandList->Items().AddObject(item->Caption(), item);
      }
  }
  // The description is cleared; the next selection sets it again through CommandChanged.
  Description->SetCaption("");
}

void TgxBarCustomizingForm::CommandChanged() {
  // Choosing a command clears the selected control on the bars, so only one of the two is selected
  // at a time.
  manager_->SetSelectedControl(nullptr);
  TgxBarItem* item = SelectedCommand();
  Description->SetCaption(item ? item->Description() : std::string());
}

TgxBarItem* TgxBarCustomizingForm::SelectedCommand() {
  int i = CommandList->ItemIndex();
  // The row is checked against commands_, not against the list's count.
  return i >= 0 && i < static_cast<int>(commands_.size()) ? commands_[static_cast<size_t>(i)] : nullptr;
}

void TgxBarCustomizingForm::SelectItem(TgxBarItem* item) {
  // Commands without a category (a negative index) are ignored.
  if (!item || item->Category() < 0) return;
  Pages->SetActivePage(CommandsPage);
  // The category index serves as the row, because RefreshCommands lists the categories in their
  // own order.
  CategoryList->SetItemIndex(item->Category());
  CategoryChanged();
  auto it = std::find(commands_.begin(), commands_.end(), item);
  // A command that is not listed, for example one that does not show outside design mode, leaves
  // nothing selected.
  if (it != commands_.end()) {
    CommandList->SetItemIndex(static_cast<int>(it - commands_.begin()));
    Description->SetCaption(item->Description());
  }
}

void TgxBarCustomizingForm::RefreshOptions() {
  // In the standard style the personalized group is hidden and the shortcut box is always enabled.
  // Other styles tie the shortcut box to ShowHint.
  bool standard = manager_->Style() == TgxBarManagerStyle::bmsStandard;
  Personalized->SetVisible(!standard);
  RecentFirst->SetChecked(manager_->MenusShowRecentItemsFirst());
  FullMenusAfterDelay->SetChecked(manager_->ShowFullMenusAfterDelay());
  FullMenusAfterDelay->SetEnabled(manager_->MenusShowRecentItemsFirst());
  LargeIcons->SetChecked(manager_->LargeIcons());
  ShowTips->SetChecked(manager_->ShowHint());
  ShortCutsInTips->SetChecked(manager_->ShowShortCutInHint());
  ShortCutsInTips->SetEnabled(standard || manager_->ShowHint());
  // The enumeration value is used directly as the combo row.
  Animations->SetItemIndex(static_cast<int>(manager_->MenuAnimations()));
}

TgxBarCustomizingForm* CustomizingForm() { return gForm; }

namespace {
bool IsDockWindow(HWND w) { return dynamic_cast<TgxDockControl*>(ControlOfWindow(w)) != nullptr; }

bool HoldsDock(HWND parent) {
  // Searches every descendant, depth first, for a dock window.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsDockWindow(child) || HoldsDock(child)) return true;
  return false;
}

// Disables the children of the window but the docks; a child that holds a dock somewhere inside
// (a panel with a dock of the program's own) stays enabled and has its own children treated so.
void DisableAroundDocks(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Docks stay enabled. Children that are already disabled are skipped and not recorded, so
    // Finish does not enable them.
    if (IsDockWindow(child) || !IsWindowEnabled(child)) continue;
    if (HoldsDock(child)) {
      DisableAroundDocks(child);
      continue;
    }
    // Every child disabled here is recorded, so Finish can enable it again.
    EnableWindow(child, FALSE);
    gDisabled.push_back(child);
  }
}
}  // namespace

void ShowCustomizingForm(TgxBarManager* manager) {
  // Only one dialog can be open at a time, and the manager needs an owner form.
  if (gForm || !manager || !manager->OwnerForm()) return;
  Fire(manager->OnShowCustomizingForm, manager);
  manager->SetCustomizingMode(true);
  // The forms with bars stay usable only through their bars while customizing.
  for (int i = 0; i < BarManagerCount(); ++i) {
    auto* m = WindowedManagerOf(BarManagers(i));
    TCustomForm* form = m ? m->OwnerForm() : nullptr;
    if (!form || !form->HandleAllocated()) continue;
    DisableAroundDocks(form->Handle());
  }
  // The dialog is created after customizing mode is on and the windows are disabled, because its
  // constructor fills its pages from the manager.
  gForm = new TgxBarCustomizingForm(manager);
  gForm->Show();
}

void HideCustomizingForm() {
  TgxBarCustomizingForm* form = gForm;
  if (!form) return;
  // The global is cleared first, so a call made from inside Finish's event returns at once.
  gForm = nullptr;
  // The dialog is hidden before Finish enables the other windows again.
  if (form->HandleAllocated()) ShowWindow(form->Handle(), SW_HIDE);
  form->Finish();
  // Release destroys the form later; by then Finish has already run, so the destructor's call to
  // it does nothing.
  form->Release();
}

// ---- The name editor ----

std::string NewToolbarName(TgxBarManager* manager) {
  std::string base = LoadResString(sCustomName);
  // Counts up from 1 until no bar has the candidate caption. For example, if base + "1" is taken,
  // base + "2" is tried next. Without a manager the first candidate is returned.
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (!manager || !manager->BarByCaption(name)) return name;
  }
}

namespace {
// A small modal dialog asking for a name: OK only while the field is not empty; check may refuse
// the entered name (it tells the user itself).
bool AskName(const std::string& caption, const std::string& labelText, std::string& name,
             const std::function<bool(const std::string&)>& check) {
  // The dialog and its controls live on the stack, and the handlers capture them by reference, so
  // they are valid only while ShowModal runs.
  TForm dialog(nullptr);
  dialog.SetCaption(caption);
  dialog.SetBorderStyle(TFormBorderStyle::bsDialog);
  dialog.SetFormStyle(TFormStyle::fsStayOnTop);
  dialog.Position = TPosition::poScreenCenter;
  dialog.SetColor(clBtnFace);
  // The customizing dialog's font is used when that dialog is open.
  if (gForm) dialog.Font().Assign(gForm->Font());
  dialog.SetClientSize(262, 92);
  auto* label = Place<TLabel>(&dialog, &dialog, 10, 10, 200, 14);
  label->SetCaption(labelText);
  auto* edit = Place<TEdit>(&dialog, &dialog, 10, 28, 242, 21);
  edit->SetText(name);
  label->FocusControl = edit;
  auto* ok = Place<TButton>(&dialog, &dialog, 96, 60, 75, 23);
  ok->SetCaption(LoadResString(sOK));
  ok->SetDefault(true);
  auto* cancel = Place<TButton>(&dialog, &dialog, 177, 60, 75, 23);
  cancel->SetCaption(LoadResString(sCancel));
  cancel->Cancel = true;
  // Cancel closes through its modal result. OK has none: its click handler sets mrOk only after
  // the check accepts the name.
  cancel->ModalResult = mrCancel;
  ok->SetEnabled(!name.empty());
  // OK stays enabled only while the field is not empty.
  edit->OnChange = [&](TObject*) { ok->SetEnabled(!edit->Text().empty()); };
  ok->OnClick = [&](TObject*) {
    std::string entered = edit->Text();
    if (entered.empty()) return;
    // A refused name keeps the dialog open and puts focus back in the field.
    if (check && !check(entered)) {
      edit->SetFocus();
      return;
    }
    dialog.SetModalResult(mrOk);
  };
  dialog.SetActiveControl(edit);
  gNameDialog = &dialog;
  // The guard clears gNameDialog on every way out of this function, including an exception.
  struct Clear {
    ~Clear() { gNameDialog = nullptr; }
  } clear;
  if (dialog.ShowModal() != mrOk) return false;
  // The caller's name changes only on OK.
  name = edit->Text();
  return true;
}
}  // namespace

TForm* OpenNameEditor() { return gNameDialog; }

bool EditBarName(std::string& name, bool isCategory, int mode, TgxBar* bar, TgxBarManager* manager) {
  // Category modes 0 to 2 pick one of three consecutive captions starting at sAddCategory, with
  // the mode clamped into that range; for example, mode 5 gives sAddCategory + 2. For a toolbar,
  // mode 0 gives the new-bar caption and any other mode gives the rename caption.
  int captionId = isCategory ? sAddCategory + std::clamp(mode, 0, 2) : (mode == 0 ? sCustomName : sRenameToolbar);
  std::string caption = LoadResString(captionId);
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  auto check = [&](const std::string& entered) {
    // Category names, and calls without a manager, accept every name.
    if (isCategory || !manager) return true;
    TgxBar* other = manager->BarByCaption(entered);
    // A name free of other bars, or the renamed bar's own current name, is accepted.
    if (!other || other == bar) return true;
    MsgBox(FmtLoadStr(sToolbarExists, {entered}), AppTitle(), mb::OK | mb::IconError);
    return false;
  };
  return AskName(caption, LoadResString(isCategory ? sCategoryName : sToolbarName), name, check);
}

// ---- Dragging links while customizing ----

int DropIndexAt(TCustomgxBarControl* w, TPoint p) {
  // Only laid-out links on the same line as the point count: the same row on a horizontal bar, the
  // same column in a stacked window. The first one whose centre lies past the point gives its own
  // index; otherwise the index after the last one on that line is used. For example, with links at
  // X 0–20 and 20–40, X 25 passes the first centre (10) and is before the second (30), so the
  // result is 1.
  TgxBarItemLinks* links = w ? w->ViewLinks() : nullptr;
  if (!links) return 0;
  bool horizontal = !Stacked(w);
  TgxBarItemLink* lastInLine = nullptr;
  for (auto* l : links->ShownLinks()) {
    const TRect& r = l->ItemRect;
    if (r.IsEmpty()) continue;
    bool inLine = horizontal ? (p.Y >= r.Top && p.Y < r.Bottom) : (p.X >= r.Left && p.X < r.Right);
    if (!inLine) continue;
    int along = horizontal ? p.X : p.Y;
    int centre = horizontal ? (r.Left + r.Right) / 2 : (r.Top + r.Bottom) / 2;
    if (along < centre) return l->Index();
    lastInLine = l;
  }
  // A point on no line appends after every link, hidden ones included.
  return lastInLine ? lastInLine->Index() + 1 : links->Count();
}

bool DropItemLink(TgxBarManager* m, TgxBarItem* item, TgxBarItemLink* link, TPoint screen, bool copy, const TPoint* grab) {
  // Returns true only when something changed.
  if (!m || !item) return false;
  // In design mode a command let go over the category list moves to the category under it.
  if (!link && m->DesignMode() && gForm && gForm->Manager() == m) {
    int category = gForm->CategoryAt(screen);
    if (category >= 0) {
      // Dropping a command on its own category changes nothing.
      if (category == item->Category()) return false;
      gForm->MoveCommandToCategory(item, category);
      return true;
    }
  }
  TCustomgxBarControl* target = BarWindowAt(m, screen);
  if (!target) {
    if (gForm && gForm->HandleAllocated()) {
      HWND w = WindowFromPoint({screen.X, screen.Y});
      // Letting go over the dialog keeps the link where it was.
      if (w == gForm->Handle() || IsChild(gForm->Handle(), w)) return false;
    }
    // A new command, or a copy, let go off every bar does nothing.
    if (!link || copy) return false;
    // Dragged off every bar: the link goes.
    m->SetSelectedControl(nullptr);
    TgxBarItemLinks& from = link->Collection();
    from.Delete(from.IndexOf(link));
    m->DesignModified();
    // The window that held the link is laid out again without it.
    RelayoutAfterDrop(TWatch<TCustomgxBarControl>(AsBarWindow(from.BarControl())));
    return true;
  }
  // Drops into the item's own menu, or into a window that cannot be customized, are refused.
  if (InsideOwnMenu(target, item) || !target->CanCustomize()) return false;
  // The target is watched before any list changes, because a change may free its window.
  TWatch<TCustomgxBarControl> shown(target);
  TgxBarItemLinks* links = target->ViewLinks();
  int index = DropIndexAt(target, target->ScreenToClient(screen));
  if (link && &link->Collection() == links && !copy) {
    int own = link->Index();
    // For example, a link at index 3 dropped at index 3 or 4 would end up where it already is.
    if (index == own || index == own + 1) {
      // Nothing would move: a pull along the bar sets or clears the group mark in front of it.
      if (!grab || link->ItemRect.IsEmpty()) return false;
      TPoint p = target->ScreenToClient(screen);
      bool stacked = Stacked(target);
      // moved is how far the pointer travelled along the bar, relative to where the entry was
      // grabbed. For example, with grab.X 5, Left 100 and a drop at X 112, moved is 7, which sets
      // the group mark. A drop at X 102 gives -3, which is ignored.
      int moved = stacked ? (p.Y - link->ItemRect.Top) - grab->Y : (p.X - link->ItemRect.Left) - grab->X;
      // Nothing changes when the pull is 3 pixels or less, or when the mark already has the wanted
      // value.
      if (std::abs(moved) <= 3 || link->BeginGroup() == (moved > 0)) return false;
      link->SetBeginGroup(moved > 0);
      m->DesignModified();
      RelayoutAfterDrop(shown);
      return true;
    }
  }
  m->SetSelectedControl(nullptr);
  // The new link is inserted before the old one is removed, and the index was computed while the
  // old link was still in place.
  TgxBarItemLink* placed = links->AddItem(item, index);
  TWatch<TCustomgxBarControl> source;
  if (link) {
    // The new link takes over the dragged link's settings.
    placed->Assign(*link);
    if (!copy) {
      TgxBarItemLinks& from = link->Collection();
      // The source window is watched only when it differs from the target, which is laid out again
      // anyway.
      if (&from != links) source.Reset(AsBarWindow(from.BarControl()));
      from.Delete(from.IndexOf(link));
    }
  }
  m->DesignModified();
  RelayoutAfterDrop(shown);
  RelayoutAfterDrop(source);
  // The new control is selected in its window and in the manager only if the window survived.
  if (shown && placed->Control()) {
    shown->SetSelectedControl(placed->Control());
    m->SetSelectedControl(placed->Control());
  }
  return true;
}

namespace {
// While a command is dragged, the menu of the sub-item under the pointer opens (so that the command
// can be dropped into it) and a menu opened from another entry of the same window closes. True when
// a menu opened or closed (the mark was taken away first).
bool OpenMenuUnderDrag(TCustomgxBarControl* w, TPoint p, TgxBarItem* dragged, TInsertMark& mark) {
  TgxBarItemControl* under = w->ControlAt(p);
  if (!under || !under->ItemLink()) return false;
  bool changed = false;
  auto* sub = SubItemControlOf(under);
  // The dragged item's own menu never opens under the pointer.
  if (sub && sub->Item() == dragged) sub = nullptr;
  // Another entry's open menu goes.
  if (TgxBarItemLinks* links = w->ViewLinks())
    for (auto* l : links->ShownLinks()) {
      auto* other = SubItemControlOf(l->Control());
      // The menu being opened, and the entry under the pointer, are left alone.
      if (!other || other == sub || !other->SubMenu || other == under) continue;
      // The mark is taken away before any window changes, so the later inversion meets the same
      // pixels it drew on.
      mark.Hide();
      other->Close();
      changed = true;
    }
  if (sub && !sub->SubMenu && sub->Enabled()) {
    mark.Hide();
    sub->Open(true);
    changed = true;
  }
  // Painting at once lets the next mark land on the final pixels.
  if (changed) UpdateWindow(w->Handle());
  return changed;
}
}  // namespace

void DragItemLinkLoop(TgxBarManager* m, TgxBarItem* item, TgxBarItemLink* link) {
  POINT now;
  GetCursorPos(&now);
  DragItemLinkLoop(m, item, link, {now.x, now.y});
}

void DragItemLinkLoop(TgxBarManager* m, TgxBarItem* item, TgxBarItemLink* link, TPoint pressedAt) {
  // A drag already running makes a second call do nothing.
  if (!m || !item || m->Dragging) return;
  // Where the press lay inside the dragged link's entry.
  TPoint grab{-1, -1};
  bool grabbed = false;
  // The grab offset is known only for a laid-out link in a window with a handle. Otherwise
  // DropItemLink gets no grab, and a short pull cannot set the group mark.
  if (link && !link->ItemRect.IsEmpty())
    if (auto* w = AsBarWindow(link->Collection().BarControl()); w && w->HandleAllocated()) {
      TPoint p = w->ScreenToClient(pressedAt);
      grab = {p.X - link->ItemRect.Left, p.Y - link->ItemRect.Top};
      grabbed = true;
    }
  // The capture loop runs on the dialog if it is open, otherwise on the owner form; with neither
  // there is no drag.
  HWND holder = gForm && gForm->HandleAllocated() ? gForm->Handle()
                : m->OwnerForm() && m->OwnerForm()->HandleAllocated() ? m->OwnerForm()->Handle()
                                                                      : nullptr;
  if (!holder) return;
  // The category row is remembered so it can be restored when the drag only passed over other
  // categories.
  const int startCategory = gForm ? gForm->CategoryList->ItemIndex() : -1;
  // The customizing frame moves to the dragged link for the drag, and back to the selected entry
  // (which may have changed meanwhile).
  TWatch<TgxBarItemControl> draggedControl(link ? link->Control() : nullptr), selectedControl;
  // Repaints the dragged control and the selected control, except those whose parent window is
  // being destroyed. The watches turn freed controls into null.
  auto repaintFramed = [&] {
    selectedControl.Reset(m->SelectedControl());
    for (TgxBarItemControl* c : {draggedControl.Get(), selectedControl.Get()})
      if (c && c->Parent() && !c->Parent()->ViewDestroying()) c->Parent()->RepaintControl(c);
  };
  // The drag state is set before the repaint, so the frame can move to the dragged link.
  m->Dragging = true;
  m->DraggedLink = link;
  repaintFramed();
  // The callers start the loop once the mouse has passed the drag threshold: it has moved.
  bool copy = GetKeyState(VK_CONTROL) < 0, dropped = false;
  POINT start;
  GetCursorPos(&start);
  TPoint at{start.x, start.y};
  // The callers start the loop once the mouse has passed the drag threshold: it has moved.
  HCURSOR oldCursor = GetCursor();
  TInsertMark mark;
  auto track = [&] {
    if (!link && m->DesignMode() && gForm && gForm->Manager() == m) {
      // Over the category list the category under the cursor is chosen for the drop.
      int category = gForm->CategoryAt(at);
      if (category >= 0) {
        mark.Hide();
        if (category != gForm->CategoryList->ItemIndex()) gForm->CategoryList->SetItemIndex(category);
        SetCursor(DragCursor(category == item->Category() ? "GXBARDRAGNODROPCURSOR" : "GXBARDRAGCURSOR"));
        return;
      }
    }
    TCustomgxBarControl* target = BarWindowAt(m, at);
    // Opening or closing a menu can change which window lies under the pointer, so it is looked up
    // again.
    if (target && OpenMenuUnderDrag(target, target->ScreenToClient(at), item, mark)) target = BarWindowAt(m, at);
    bool own = target && (InsideOwnMenu(target, item) || !target->CanCustomize());
    if (target && !own) {
      int index = DropIndexAt(target, target->ScreenToClient(at));
      mark.Show(MarkRectFor(target, index));
    } else {
      mark.Hide();
    }
    // The no-drop cursor shows when the target refuses the drop, or when the pointer is off every
    // bar and there is no link to remove (a new command or a copy).
    bool noDrop = own || (!target && (!link || copy));
    SetCursor(DragCursor(noDrop ? "GXBARDRAGNODROPCURSOR" : copy ? "GXBARDRAGCOPYCURSOR" : "GXBARDRAGCURSOR"));
  };
  TCaptureLoop loop;
  // Mouse moves and Ctrl key changes are swallowed after tracking. A left release ends the loop
  // with a drop. Escape, a right press or WM_CANCELMODE end it without one. Every other message is
  // dispatched normally.
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_MOUSEMOVE) {
      at = {msg.pt.x, msg.pt.y};
      track();
      return TCaptureStep::csSwallow;
    }
    if (msg.message == WM_LBUTTONUP) {
      at = {msg.pt.x, msg.pt.y};
      dropped = true;
      return TCaptureStep::csEnd;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.wParam == VK_ESCAPE) return TCaptureStep::csEnd;
      if (msg.wParam == VK_CONTROL) {
        // Key down turns copying on and key up turns it off.
        copy = msg.message == WM_KEYDOWN;
        track();
      }
      return TCaptureStep::csSwallow;
    }
    if (msg.message == WM_CANCELMODE || msg.message == WM_RBUTTONDOWN) return TCaptureStep::csEnd;
    return TCaptureStep::csDispatch;
  };
  loop.Run(holder);
  // The mark is erased and the drag state cleared before the drop, so list changes and repaints
  // never meet a mark still on screen.
  mark.Hide();
  SetCursor(oldCursor);
  m->Dragging = false;
  m->DraggedLink = nullptr;
  repaintFramed();
  if (dropped) DropItemLink(m, item, link, at, copy, grabbed ? &grab : nullptr);
  // A category passed over on the way but not dropped on: the list shows the commands' one again.
  if (gForm && startCategory >= 0 && gForm->CategoryList->ItemIndex() != startCategory &&
      item->Category() != gForm->CategoryList->ItemIndex())
    gForm->CategoryList->SetItemIndex(startCategory);
}

// ---- The customizing popup ----

void ShowCustomizingPopup(TgxBarManager* m, TgxBarItemLink* link, TPoint at) {
  // Needs a link with an item and a manager with an owner form.
  if (!m || !link || !link->Item() || !m->OwnerForm()) return;
  TgxBarItemLinks* owner = &link->Collection();
  TgxBarItem* linkItem = link->Item();
  TgxBarPopupMenu popup(nullptr);
  popup.SetBarManager(m);
  TgxBarItemLinks& links = popup.ItemLinks();
  // The popup's links are temporary and are cleared once the popup is done.
  links.Temporary = true;
  // The link may go while the menu is open (its item freed): every entry checks it first.
  auto alive = [owner, link] { return owner->IndexOf(link) >= 0; };
  // Makes a temporary button owned by the owner form, with text sPopupFirst + n. Its action runs
  // only while the link is alive, and it is appended to the popup.
  auto add = [&](int n, TgxBarButtonStyle style, std::function<void()> act) {
    auto* b = new TgxBarButton(m->OwnerForm());
    b->SetBarManager(m);
    AddTemporaryItem(b);
    b->SetCaption(LoadResString(sPopupFirst + n));
    b->SetButtonStyle(style);
    b->OnClick = [alive, act](TObject*) {
      if (alive()) act();
    };
    links.AddItem(b);
    return b;
  };
  // The first entry sets the link's user define to 0.
  add(0, TgxBarButtonStyle::bsDefault, [link] { link->SetUserDefine(0); });
  // The second entry removes the link from its bar.
  add(1, TgxBarButtonStyle::bsDefault, [m, owner, link] {
    m->SetSelectedControl(nullptr);
    owner->Delete(owner->IndexOf(link));
    m->DesignModified();
  });
  // The link's name, edited where it stands: a new text becomes the link's own caption; an empty
  // one closes the popup, and once it has gone the user is told why the name is refused.
  bool blankName = false;
  auto* name = new TgxBarEdit(m->OwnerForm());
  name->SetBarManager(m);
  AddTemporaryItem(name);
  name->SetCaption(LoadResString(sPopupFirst + 2));
  name->SetText(link->Caption());
  name->OnChange = [alive, link, name, &blankName, &popup](TObject*) {
    if (!alive()) return;
    if (name->Text().empty()) {
      // The field's own key handling is still running: the popup's loop ends at its next message.
      blankName = true;
      // Clearing Running ends the popup's loop. The posted WM_NULL wakes that loop so it sees the
      // flag.
      popup.Running = false;
      PostMessageA(nullptr, WM_NULL, 0, 0);
      return;
    }
    link->SetUserCaption(name->Text());
  };
  // The name field starts a new group.
  links.AddItem(name)->SetBeginGroup(true);
  // The styles matter only to a button that has a glyph to show (its own, or an image of the list).
  auto* button = ButtonOf(linkItem);
  TCustomImageList* images = button ? m->ImagesFor(button->ImageIndex(), false) : nullptr;
  // The styles are enabled only when the link has its own glyph, or when the button's image index
  // lies inside the list. For example, index 5 in a list of 5 images does not count.
  bool styles = button && (!link->Glyph().empty() ||
                           (images && button->ImageIndex() >= 0 && button->ImageIndex() < images->Count()));
  // Without a glyph, the standard style is shown checked.
  TgxBarPaintStyle current = styles ? link->PaintStyle() : TgxBarPaintStyle::psStandard;
  const TgxBarPaintStyle kStyles[] = {TgxBarPaintStyle::psStandard, TgxBarPaintStyle::psCaption,
                                      TgxBarPaintStyle::psCaptionInMenu, TgxBarPaintStyle::psCaptionGlyph};
  for (int s = 0; s < 4; ++s) {
    TgxBarPaintStyle style = kStyles[s];
    auto* b = add(3 + s, TgxBarButtonStyle::bsChecked, [link, style] { link->SetUserPaintStyle(style); });
    // The four style buttons share one group index.
    b->SetGroupIndex(-1000);
    b->SetDown(style == current);
    b->SetEnabled(styles);
    // The first style button starts a new group.
    if (s == 0) links.Items(links.Count() - 1)->SetBeginGroup(true);
  }
  auto* group = add(7, TgxBarButtonStyle::bsChecked, [link] { link->SetBeginGroup(!link->BeginGroup()); });
  // The group toggle is disabled for the first link.
  group->SetEnabled(link->Index() > 0);
  group->SetDown(link->BeginGroup());
  links.Items(links.Count() - 1)->SetBeginGroup(true);
  if (m->DesignMode()) {
    // The link's own visibility and recent-use flag are set while designing only.
    auto* visible = add(8, TgxBarButtonStyle::bsChecked, [link] { link->SetVisible(!link->Visible()); });
    visible->SetDown(link->Visible());
    if (m->Style() != TgxBarManagerStyle::bmsStandard) {
      auto* recent = add(9, TgxBarButtonStyle::bsChecked, [link] { link->SetMostRecentlyUsed(!link->MostRecentlyUsed()); });
      recent->SetDown(link->MostRecentlyUsed());
    }
  }
  // The program can change the popup's links before they are shown.
  Fire(m->OnShowCustomizingPopup, m, &links);
  // The code that follows treats the menu as closed.
  popup.Popup(at.X, at.Y);
  links.Clear();
  // The temporary items are freed once the links no longer use them.
  FreeUnusedTemporaryItems();
  // If the link still exists and its control is selected in its window, that selection is cleared.
  if (alive())
    if (auto* w = AsBarControl(owner->BarControl()); w && link->Control() && w->SelectedControl() == link->Control())
      w->SetSelectedControl(nullptr);
  // An empty name: the link keeps its caption.
  if (blankName) MsgBox(LoadResString(sBlankName), AppTitle(), mb::OK | mb::IconError);
}
