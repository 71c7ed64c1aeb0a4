/*
 * Builds the grid's date editor: an in-place text editor whose drop-down is a month calendar, and
 * a month list that pops over the calendar's title. TgxInplaceDateEdit::DropDown creates or reuses
 * a TgxGridDatePopup, passes it the cell's date and shows it under the editor. Clicks and keys in
 * the calendar end in Choose, which closes the popup and hands the day to PopupCloseUp to write
 * the text. A press on the title opens a TAMonthListBox, which holds the mouse capture, scrolls
 * months on a timer past its edges and reports the released month through MonthChosen. Names,
 * formats and the week's first day come from the user's locale.
 */
#include "grids/DateEdit.h"

#include <oleauto.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "classlib/Forms.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {

constexpr int idToday = 38903;
constexpr int idClear = 38904;
constexpr int idInvalidDate = 38927;
// Timer ids: each is set on its own window (the calendar's arrow repeat, the month list's
// scrolling), so the equal values do not collide.
constexpr UINT_PTR kArrowTimer = 1;
constexpr UINT_PTR kScrollTimer = 1;

// GetLocaleInfoA counts the terminating null, so a result above 1 means a non-empty value; an
// empty value or a failed call yields the fallback.
std::string LocaleText(LCTYPE type, const char* fallback) {
  char buf[128] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof(buf)) > 1) return buf;
  return fallback;
}

// The locale's first day of the week, 0 Sunday .. 6 Saturday.
int LocaleFirstDayOfWeek() {
  const std::string s = LocaleText(LOCALE_IFIRSTDAYOFWEEK, "0");
  // Windows numbers the week from 0 Monday to 6 Sunday; adding 1 and wrapping 7 to 0 converts
  // that, so "6" (Sunday) gives 0 and "0" (Monday) gives 1. A non-digit counts as "0", so it gives
  // Monday.
  int day = (s.empty() || s[0] < '0' || s[0] > '9' ? 0 : s[0] - '0') + 1;
  return day >= 7 ? 0 : day;
}

// 0 Sunday .. 6 Saturday; day 0 (30 December 1899) was a Saturday.
int DayOfWeek(double date) {
  const long long d = static_cast<long long>(std::floor(date));
  // Floors first so a time of day does not shift the day; the double modulo keeps negative days in
  // range, e.g. day -1 gives (5 % 7 + 7) % 7 = 5, Friday.
  return static_cast<int>(((d + 6) % 7 + 7) % 7);
}

double FirstOfMonth(double date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return EncodeDate(y, m, 1);
}

double AddMonths(double firstOfMonth, int delta) { return AddMonthsTo(firstOfMonth, delta); }

// A date in a Windows date format (d, dd, ddd, M, MM, MMM, y, yy, yyyy, quoted literals).
std::string FormatWithLocale(double date, const std::string& format) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  // Years outside 1601..9999 skip the locale call and, like a failed call below, are formatted by
  // FormatDate.
  if (y < 1601 || y > 9999) return FormatDate(date, format);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  char buf[128] = {};
  if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, format.c_str(), buf, sizeof(buf)) > 0) return buf;
  return FormatDate(date, format);
}

}  // namespace

// The local date with no time fraction, so it compares equal to the whole-day values used by the
// calendar.
double Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return EncodeDate(now.wYear, now.wMonth, now.wDay);
}

// ---- TgxGridDatePopup ----

TgxGridDatePopup::TgxGridDatePopup(TgxInplaceDateEdit* editor) : TgxInplacePopupControl(editor), editor_(editor) {
  IsPopup = true;
  SetEditor(editor);
  SetColor(clWindow);
  // The week start and today's month are defaults; DropDown sets the cell's month and date before
  // each show.
  FirstDayOfWeek = LocaleFirstDayOfWeek();
  shown_ = FirstOfMonth(Today());
}

TgxGridDatePopup::~TgxGridDatePopup() {
  // The arrow repeat timer belongs to this window, so it is killed only while the handle still
  // exists.
  if (HandleAllocated()) KillTimer(Handle(), kArrowTimer);
}

// ---- TAMonthListBox ----

TAMonthListBox::TAMonthListBox(TgxGridDatePopup* calendar) : TCustomControl(calendar), calendar_(calendar) {
  SetVisible(false);
  SetColor(clWindow);
  // Starts hidden; ShowOver sets the real top month, row height and size each time the list opens.
  top_ = FirstOfMonth(Today());
}

TAMonthListBox::~TAMonthListBox() {
  if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
}

std::string TAMonthListBox::ItemText(double month) {
  int y = 0, m = 0, d = 0;
  DecodeDate(month, y, m, d);
  // Month name from the locale (LOCALE_SMONTHNAME1 is January, the following constants run through
  // December) plus the year, e.g. month 3 of 2024 gives the third name then " 2024".
  return LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(m - 1), "") + " " + std::to_string(y);
}

void TAMonthListBox::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // A top-level popup with no parent, so it can reach outside the calendar; topmost and a tool
  // window, so it stays above and out of the taskbar.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  p.WndParent = nullptr;
  p.WinClassName = "MvGridMonthList";
  p.ClassStyle |= CS_SAVEBITS;
}

// Item 0 is top_; each later item is one month further on.
double TAMonthListBox::ItemMonth(int item) const { return AddMonths(top_, item); }

void TAMonthListBox::SetTopMonth(double month) {
  const double first = FirstOfMonth(month);
  // Compares first-of-month values, so any day in the month already shown causes no repaint.
  if (first == top_) return;
  top_ = first;
  if (HandleAllocated()) Invalidate();
}

void TAMonthListBox::SetSelectedItem(int item) {
  // Anything outside 0..kItems-1 becomes -1, meaning no selection; a release then chooses nothing.
  if (item < -1 || item >= kItems) item = -1;
  if (item == selected_) return;
  selected_ = item;
  if (HandleAllocated()) Invalidate();
}

void TAMonthListBox::ShowOver(const TRect& screenRect, double month) {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(Font());
  // Rows are sized on a 1x1 scratch bitmap carrying the list's font, so no window is needed yet;
  // the width fits the widest of the twelve month names for a fixed year.
  itemHeight_ = measure.Canvas().TextHeight("Wg") + 2;
  int widest = 0;
  for (int m = 1; m <= 12; ++m) widest = std::max(widest, measure.Canvas().TextWidth(ItemText(EncodeDate(2000, m, 1))));
  const int w = widest + 16, h = kItems * itemHeight_ + 2;
  // top_ goes back kItems / 2 months and that row is selected, so the calendar's month is the
  // selected middle row.
  top_ = AddMonths(FirstOfMonth(month), -kItems / 2);
  selected_ = kItems / 2;
  // Centred over the given screen rectangle, which is the calendar's header.
  const int x = (screenRect.Left + screenRect.Right - w) / 2, y = (screenRect.Top + screenRect.Bottom - h) / 2;
  HandleNeeded();
  SetBounds(x, y, w, h);
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Capture keeps mouse moves coming while the button is held, also outside the list, where Track
  // scrolls.
  SetCapture(Handle());
  Invalidate();
}

void TAMonthListBox::StopScrolling() {
  // A nonzero level_ means the scroll timer is running.
  if (level_ && HandleAllocated()) KillTimer(Handle(), kScrollTimer);
  level_ = 0;
  direction_ = 0;
}

void TAMonthListBox::CloseList() {
  StopScrolling();
  if (!HandleAllocated()) return;
  // Capture is released only if this window still holds it.
  if (GetCapture() == Handle()) ReleaseCapture();
  if (IsWindowVisible(Handle()))
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void TAMonthListBox::Track(int y) {
  const int height = ClientHeight();
  if (y >= 0 && y < height) {
    StopScrolling();
    // Inside the list, the row under the mouse is selected: y 37 with itemHeight_ 16 selects row
    // 2. The max guards a zero height, and the min puts any leftover bottom pixels on the last
    // row.
    SetSelectedItem(std::min(y / std::max(itemHeight_, 1), kItems - 1));
    return;
  }
  const int direction = y < 0 ? -1 : 1;
  // Outside the list, the distance past the edge sets the speed level, e.g. y = height + 9 is 10
  // pixels below; the edge row stays selected while months scroll under it.
  const int level = MonthScrollLevel(y < 0 ? -y : y - height + 1);
  SetSelectedItem(direction < 0 ? 0 : kItems - 1);
  direction_ = direction;
  // The timer restarts only when the speed changes.
  if (level != level_) {
    level_ = level;
    // SetTimer with the same id replaces the running timer with the new interval.
    SetTimer(Handle(), kScrollTimer, static_cast<UINT>(MonthScrollInterval(level)), nullptr);
  }
}

void TAMonthListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE:
      // The list never takes activation, so the calendar keeps its own.
      m.Result = MA_NOACTIVATE;
      return;
    case WM_MOUSEMOVE:
      if (GetCapture() == Handle()) Track(GET_Y_LPARAM(m.LParam));
      return;
    case WM_TIMER:
      if (m.WParam == kScrollTimer) {
        // Each tick shifts the whole list by one month in the drag direction; selected_ stays on
        // the edge row, so the chosen month moves with it.
        if (direction_) SetTopMonth(AddMonths(top_, direction_));
        return;
      }
      break;
    case WM_LBUTTONUP: {
      // The month is read before CloseList and then handed to the calendar, which only changes the
      // shown month.
      const double month = selected_ >= 0 ? ItemMonth(selected_) : kNoDate;
      CloseList();
      if (!IsNoDate(month) && calendar_) calendar_->MonthChosen(month);
      return;
    }
    case WM_CANCELMODE:
      CloseList();
      return;
    case WM_CAPTURECHANGED:
      // The mouse taken away ends the list without a choice.
      if (reinterpret_cast<HWND>(m.LParam) != Handle()) CloseList();
      break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

// The selected row is drawn in inverted window colours; the text uses a clear brush to keep the
// row's fill, and the space below the last row is filled separately.
void TAMonthListBox::Paint() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  for (int i = 0; i < kItems; ++i) {
    const bool selected = i == selected_;
    TRect r(0, i * itemHeight_, ClientWidth(), (i + 1) * itemHeight_);
    c.Brush().SetColor(selected ? clWindowText : clWindow);
    c.FillRect(r);
    c.Font().SetColor(selected ? clWindow : clWindowText);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.DrawText(ItemText(ItemMonth(i)), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  const TRect rest(0, kItems * itemHeight_, ClientWidth(), ClientHeight());
  if (rest.Bottom > rest.Top) {
    c.Brush().SetColor(clWindow);
    c.FillRect(rest);
  }
}

void TgxGridDatePopup::CreateParams(TCreateParams& p) {
  TgxInplacePopupControl::CreateParams(p);
  // Strips the child, visible and border styles so the calendar becomes a framed top-level popup.
  // SingleBorder is read here, which is why DropDown recreates an existing window after setting
  // it.
  p.Style = (p.Style & ~(WS_BORDER | WS_CHILD | WS_VISIBLE)) | WS_POPUP | WS_DLGFRAME;
  if (!SingleBorder) p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WinClassName = "MvGridDatePopup";
  p.ClassStyle |= CS_SAVEBITS;
}

void TgxGridDatePopup::SetShownMonth(double date) {
  const double first = FirstOfMonth(date);
  if (first == shown_) return;
  shown_ = first;
  Invalidate();
}

void TgxGridDatePopup::SetDate(double date) {
  // The time is dropped so current_ matches the whole-day grid dates that Paint compares; only a
  // real date brings its month into view.
  const double d = IsNoDate(date) ? kNoDate : std::floor(date);
  if (d == current_) return;
  current_ = d;
  if (!IsNoDate(d)) SetShownMonth(d);
  Invalidate();
}

double TgxGridDatePopup::GridStart() const {
  // offset is how many days the 1st falls after the week's first day. A 0 offset shows a whole
  // week of the previous month first, so the grid always begins in the prior month. E.g. with
  // Sunday first and the 1st on a Wednesday, the grid starts on the Sunday before it.
  const int offset = (DayOfWeek(shown_) - FirstDayOfWeek + 7) % 7;
  return shown_ - (offset == 0 ? 7 : offset);
}

void TgxGridDatePopup::Measure() {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(Font());
  const int th = measure.Canvas().TextHeight("Wg");
  // Cells fit two digits plus padding and are never narrower than 22 pixels; the header is tall
  // enough for the scroll-arrow frames.
  cellW_ = std::max(measure.Canvas().TextWidth("00") + 10, 22);
  cellH_ = th + 4;
  headerH_ = std::max(th + 8, GetSystemMetrics(SM_CYHSCROLL) + 4);
  namesH_ = th + 4;
  // The button row takes space only when a button is shown; ButtonRect treats a zero height as no
  // buttons.
  buttonsH_ = ShowToday || ShowClear ? th + 12 : 0;
}

TRect TgxGridDatePopup::DayRect(double date) const {
  // Cells run row by row from GridStart over six weeks: index 9 is row 1, column 2. Dates off the
  // 42-day grid get a rectangle at -1.
  const int index = static_cast<int>(std::floor(date) - GridStart());
  if (index < 0 || index >= 42) return TRect(-1, -1, -1, -1);
  const int left = 2 + (index % 7) * cellW_, top = headerH_ + namesH_ + (index / 7) * cellH_;
  return TRect(left, top, left + cellW_, top + cellH_);
}

TRect TgxGridDatePopup::ArrowRect(bool next) const {
  const int w = GetSystemMetrics(SM_CXHSCROLL), h = headerH_ - 6;
  const int width = 4 + 7 * cellW_;
  // Each arrow sits 3 pixels in from one end of the header and is as wide as a system scroll
  // arrow.
  return next ? TRect(width - 3 - w, 3, width - 3, 3 + h) : TRect(3, 3, 3 + w, 3 + h);
}

TRect TgxGridDatePopup::ButtonRect(TDateButton button) const {
  if (buttonsH_ == 0) return TRect(-1, -1, -1, -1);
  const int top = headerH_ + namesH_ + 6 * cellH_ + 4, bottom = top + buttonsH_ - 6;
  const int width = 4 + 7 * cellW_, bw = 3 * cellW_ - 6;
  // With both buttons shown they sit either side of the centre, 6 pixels apart: cellW_ 22 gives
  // width 158 and bw 60, so Today spans 16..76 and Clear 82..142. A single button is centred
  // alone.
  if (ShowToday && ShowClear)
    return button == TDateButton::btnToday ? TRect(width / 2 - bw - 3, top, width / 2 - 3, bottom)
                                           : TRect(width / 2 + 3, top, width / 2 + 3 + bw, bottom);
  const bool shown = button == TDateButton::btnToday ? ShowToday : ShowClear;
  if (!shown) return TRect(-1, -1, -1, -1);
  return TRect((width - bw) / 2, top, (width + bw) / 2, bottom);
}

void TgxGridDatePopup::ShowUnder(const TRect& editorRect) {
  Measure();
  HandleNeeded();
  // Measure must run first because the client size comes from the cell sizes; HandleNeeded creates
  // the window that ShowPopupUnder expects to exist.
  ShowPopupUnder(*this, editorRect, 4 + 7 * cellW_, headerH_ + namesH_ + 6 * cellH_ + buttonsH_ + 4);
}

TRect TgxGridDatePopup::TitleRect() {
  int y = 0, mo = 0, d = 0;
  DecodeDate(shown_, y, mo, d);
  const std::string title = LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(mo - 1), "") + " " + std::to_string(y);
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(Font());
  measure.Canvas().Font().SetStyle(fsBold);
  const int w = measure.Canvas().TextWidth(title), h = measure.Canvas().TextHeight(title);
  const int width = 4 + 7 * cellW_;
  // The extent of the bold title, centred in the header as Paint draws it; a press inside it opens
  // the month list.
  return TRect((width - w) / 2, (headerH_ - h) / 2, (width + w) / 2, (headerH_ + h) / 2);
}

// Only the view changes; the selected date stays until a day is clicked.
void TgxGridDatePopup::MonthChosen(double month) { SetShownMonth(month); }

void TgxGridDatePopup::ClosePopup(bool byMouse) {
  // closing_ stops re-entry: editor_->CloseUp below calls ClosePopup again, and that call returns
  // at once.
  if (closing_) return;
  closing_ = true;
  if (monthList_) {
    monthList_->CloseList();
    // The month list is destroyed rather than hidden; the next title press creates a new one.
    delete monthList_;
    monthList_ = nullptr;
  }
  if (HandleAllocated()) KillTimer(Handle(), kArrowTimer);
  arrowTimer_ = 0;
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  TgxInplacePopupControl::ClosePopup(byMouse);
  if (editor_ && editor_->DroppedDown()) editor_->CloseUp(false);
  closing_ = false;
}

void TgxGridDatePopup::Choose(double date) {
  ClosePopup(false);
  // Closes first, then the editor writes the text; kNoDate from the Clear button empties it.
  if (editor_) editor_->PopupCloseUp(date);
}

void TgxGridDatePopup::MoveMonth(int delta) {
  shown_ = AddMonths(shown_, delta);
  Invalidate();
}

bool TgxGridDatePopup::CalendarKey(WORD key) {
  // Movement starts from today when no date is selected; each handled key returns true so WndProc
  // swallows it.
  const double base = IsNoDate(current_) ? Today() : current_;
  int y = 0, m = 0, d = 0;
  DecodeDate(base, y, m, d);
  switch (key) {
    // Enter takes current_ as it is, so with no selection it clears the cell.
    case VK_RETURN: Choose(current_); return true;
    case VK_ESCAPE:
    case VK_F4: ClosePopup(false); return true;
    case VK_LEFT: SetDate(base - 1); return true;
    case VK_RIGHT: SetDate(base + 1); return true;
    case VK_UP: SetDate(base - 7); return true;
    case VK_DOWN: SetDate(base + 7); return true;
    case VK_HOME: SetDate(EncodeDate(y, m, 1)); return true;
    case VK_END: SetDate(EncodeDate(y, m, DaysInMonth(y, m))); return true;
    case VK_PRIOR:
    case VK_NEXT: {
      // The page keys keep the day of the month, clamped to the target month: 31 January with Next
      // gives the last day of February.
      const double month = AddMonths(EncodeDate(y, m, 1), key == VK_PRIOR ? -1 : 1);
      int ny = 0, nm = 0, nd = 0;
      DecodeDate(month, ny, nm, nd);
      SetDate(EncodeDate(ny, nm, std::min(d, DaysInMonth(ny, nm))));
      return true;
    }
    default: return false;
  }
}

void TgxGridDatePopup::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
      // Keys the calendar does not handle go on to the base class; WM_CHAR is dropped, so typing
      // does nothing in the calendar.
      if (CalendarKey(static_cast<WORD>(m.WParam))) return;
      break;
    case WM_CHAR: return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      for (bool next : {false, true})
        if (ArrowRect(next).Contains(p)) {
          MoveMonth(next ? 1 : -1);
          // arrowTimer_ records the held arrow (1 previous, 2 next); the capture makes the
          // mouse-up arrive here even off the window, which ends the repeat.
          arrowTimer_ = next ? 2 : 1;
          SetCapture(Handle());
          SetTimer(Handle(), kArrowTimer, 170, nullptr);
          return;
        }
      if (TitleRect().Contains(p)) {
        if (!monthList_) {
          monthList_ = new TAMonthListBox(this);
          monthList_->Font().Assign(Font());
        }
        // The header's span in screen coordinates; the month list is centred over it.
        POINT a{0, 0}, b{4 + 7 * cellW_, headerH_};
        ::ClientToScreen(Handle(), &a);
        ::ClientToScreen(Handle(), &b);
        monthList_->ShowOver(TRect(a.x, a.y, b.x, b.y), shown_);
        return;
      }
      if (ButtonRect(TDateButton::btnToday).Contains(p)) {
        Choose(Today());
        return;
      }
      if (ButtonRect(TDateButton::btnClear).Contains(p)) {
        Choose(kNoDate);
        return;
      }
      const double start = GridStart();
      // The first of the 42 cells that holds the point is chosen, including days of the
      // neighbouring months.
      for (int i = 0; i < 42; ++i)
        if (DayRect(start + i).Contains(p)) {
          Choose(start + i);
          return;
        }
      // A press on none of these parts is swallowed and never reaches the base class.
      return;
    }
    case WM_TIMER:
      if (m.WParam == kArrowTimer) {
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(Handle(), &p);
        // Each tick moves only while the mouse is still over the held arrow.
        if (arrowTimer_ && ArrowRect(arrowTimer_ == 2).Contains({p.x, p.y})) MoveMonth(arrowTimer_ == 2 ? 1 : -1);
        return;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      // Mouse-up or cancel ends an arrow repeat; the message then still goes to the base class.
      if (arrowTimer_) {
        KillTimer(Handle(), kArrowTimer);
        arrowTimer_ = 0;
        if (GetCapture() == Handle()) ReleaseCapture();
      }
      break;
    default: break;
  }
  TgxInplacePopupControl::WndProc(m);
}

void TgxGridDatePopup::Paint() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  const int width = 4 + 7 * cellW_;
  c.Brush().SetColor(clWindow);
  c.FillRect(ClientRect());
  // Header: the month and year between the arrows.
  c.Brush().SetColor(clBtnFace);
  c.FillRect(TRect(0, 0, width, headerH_));
  for (bool next : {false, true}) {
    const TRect a = ArrowRect(next);
    RECT r{a.Left, a.Top, a.Right, a.Bottom};
    DrawFrameControl(c.Handle(), &r, DFC_SCROLL, next ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT);
  }
  int y = 0, mo = 0, d = 0;
  DecodeDate(shown_, y, mo, d);
  const std::string title = LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(mo - 1), "") + " " + std::to_string(y);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetColor(clBtnText);
  c.Font().SetStyle(fsBold);
  TRect header(0, 0, width, headerH_);
  c.DrawText(title, header, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  c.Font().SetStyle(0);
  // Day names, from the first day of the week.
  c.Font().SetColor(clGrayText);
  for (int i = 0; i < 7; ++i) {
    // day runs 0 Sunday .. 6 Saturday, while the abbreviated names run from Monday (NAME1) to
    // Sunday (NAME7), hence the remap.
    const int day = (FirstDayOfWeek + i) % 7;
    std::string name = LocaleText(day == 0 ? LOCALE_SABBREVDAYNAME7 : LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(day - 1), "?");
    // Each name is cut to its first two chars to fit a cell.
    if (name.size() > 2) name.resize(2);
    TRect r(2 + i * cellW_, headerH_, 2 + (i + 1) * cellW_, headerH_ + namesH_);
    c.DrawText(name, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  c.Pen().SetColor(clBtnShadow);
  c.MoveTo(2, headerH_ + namesH_ - 1);
  c.LineTo(width - 2, headerH_ + namesH_ - 1);
  // The days: other months grayed, the selected day highlighted, today framed.
  const double start = GridStart(), today = Today();
  for (int i = 0; i < 42; ++i) {
    const double date = start + i;
    const TRect r = DayRect(date);
    int dy = 0, dm = 0, dd = 0;
    DecodeDate(date, dy, dm, dd);
    // An exact comparison works because SetDate floors current_ and the grid dates are whole days
    // counted from GridStart.
    const bool selected = !IsNoDate(current_) && date == current_;
    if (selected) {
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(clHighlight);
      c.FillRect(r);
      c.Brush().SetStyle(TBrushStyle::bsClear);
    }
    // mo is the shown month decoded above, so days of the neighbouring months are grey.
    c.Font().SetColor(selected ? clHighlightText : dm == mo ? clWindowText : clGrayText);
    TRect text = r;
    c.DrawText(std::to_string(dd), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The frame is drawn after the text, so today is framed even when it is the selected day.
    if (date == today) {
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(clMaroon);
      c.FrameRect(r);
      c.Brush().SetStyle(TBrushStyle::bsClear);
    }
  }
  // The buttons.
  c.Font().SetColor(clBtnText);
  for (TDateButton b : {TDateButton::btnToday, TDateButton::btnClear}) {
    const TRect br = ButtonRect(b);
    // A hidden button has a rectangle at -1 and is skipped.
    if (br.Left < 0) continue;
    RECT r{br.Left, br.Top, br.Right, br.Bottom};
    DrawFrameControl(c.Handle(), &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    TRect t = br;
    c.DrawText(LoadResString(b == TDateButton::btnToday ? idToday : idClear), t,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The brush is left solid for later drawing.
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- TgxInplaceDateEdit ----

TgxInplaceDateEdit::TgxInplaceDateEdit(TComponent* owner) : TgxInplaceDropDownEdit(owner) {}

TgxInplaceDateEdit::~TgxInplaceDateEdit() {
  // A calendar still on screen is closed before the editor goes.
  if (calendar_ && calendar_->HandleAllocated() && IsWindowVisible(calendar_->Handle())) calendar_->ClosePopup(false);
}

// The locale's short date pattern, with a month/day/year pattern when the locale gives none.
std::string TgxInplaceDateEdit::ShortDateFormat() { return LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy"); }

std::string TgxInplaceDateEdit::GetMask() {
  if (GetUseEditMask()) return DateEditMask(ShortDateFormat());
  return TgxInplaceDropDownEdit::GetMask();
}

std::string TgxInplaceDateEdit::DateToText(double date) {
  const bool masked = GetUseEditMask();
  if (IsNoDate(date)) {
    if (!masked) return {};
    // The blank text of the mask: its literals, blanks in its places.
    std::string body = DateEditMask(ShortDateFormat());
    // Drops the first character and everything from the first ';' on, then turns every '9' and 'l'
    // into a space, so only the other characters stay visible.
    body = body.substr(1, body.find(';') - 1);
    for (char& ch : body)
      if (ch == '9' || ch == 'l') ch = ' ';
    return body;
  }
  const std::string format = DateDisplayFormat(ShortDateFormat());
  // Masked text, and editors that do not save the time, show the date alone; otherwise the time
  // follows after a space.
  if (masked || !GetSaveTime()) return FormatWithLocale(date, format);
  return FormatWithLocale(date, format) + " " + TimeToText(date);
}

bool TgxInplaceDateEdit::TextToDate(const std::string& text, double& date) {
  // Blank text is not a date; date is left unchanged whenever this returns false.
  if (Trim(text).empty()) return false;
  // The first call counts the wide chars including the terminator; the buffer holds at least one
  // char.
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 1)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  DATE value = 0;
  // VarDateFromStr parses by the user's locale into an OLE DATE, the same day count used
  // throughout.
  if (FAILED(VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &value))) return false;
  date = value;
  return true;
}

void TgxInplaceDateEdit::ValidateEdit() {
  TgxInplaceDropDownEdit::ValidateEdit();
  const std::string text = Text();
  // Text equal to the blank mask text also counts as empty.
  const bool empty = Trim(text).empty() || text == DateToText(kNoDate);
  // A cell passed through without an edit keeps its text.
  if (!Modified() && !ValueChanged && !GetDateValidation()) return;
  // Unreadable text falls back by DateOnError: no date, or today.
  double date = GetDateOnError() == TDateOnError::deNull ? kNoDate : Today();
  bool error = false;
  if (empty) {
    date = kNoDate;
  } else if (!TextToDate(text, date)) {
    date = GetDateOnError() == TDateOnError::deNull ? kNoDate : Today();
    error = true;
  }
  if (GetDateValidation() || error) {
    std::string message = LoadResString(idInvalidDate);
    // DoValidateInput may change the date, the message and the error flag; only the flag it leaves
    // decides the throw.
    DoValidateInput(text, date, message, error);
    if (error) {
      // Unless the editor is being destroyed, focus returns to it and all text is selected for
      // retyping; the beep and the exception come in every case.
      if (!Destroying()) {
        if (HandleAllocated() && IsWindowVisible(Handle()) && GetFocus() != Handle()) ::SetFocus(Handle());
        SelectAll();
      }
      MessageBeep(0);
      throw EDBEditError(message);
    }
  }
  if (!Modified() && !ValueChanged && !error) return;
  const std::string rewritten = DateToText(date);
  // Rewrites the text in the display format, e.g. parsed text in the locale's short date; an empty
  // date gets the blank text.
  if (rewritten != text) SetText(rewritten);
}

void TgxInplaceDateEdit::DropDown() {
  // Read-only editors and editors without a window do not open.
  if (ReadOnly || GetReadOnly() || !HandleAllocated()) return;
  DoButtonClick();
  if (!calendar_) calendar_ = new TgxGridDatePopup(this);
  calendar_->SingleBorder = PopupSingleBorder();
  // An existing window is recreated so the SingleBorder set above reaches CreateParams.
  if (calendar_->HandleAllocated()) calendar_->RecreateWnd();
  calendar_->Font().Assign(Font());
  // The button flags are set before ShowUnder, because Measure sizes the button row from them.
  calendar_->ShowToday = GetShowTodayButton();
  calendar_->ShowClear = GetShowClearButton();
  const double date = GridTextToDate(Text());
  // SetDate moves the view only for a real date, so the shown month is set from the same value
  // first.
  calendar_->SetShownMonth(date);
  calendar_->SetDate(date);
  RECT r;
  GetWindowRect(Handle(), &r);
  SetPopupControl(calendar_);
  // The editor is marked dropped down before the popup shows; CloseUp does nothing unless this
  // flag is set.
  SetDroppedDown(true);
  calendar_->ShowUnder(TRect(r.left, r.top, r.right, r.bottom));
}

void TgxInplaceDateEdit::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  SetDroppedDown(false);
  // The date is read before ClosePopup, and only an accepting close writes it to the text.
  const double date = calendar_ ? calendar_->Date() : kNoDate;
  if (calendar_) calendar_->ClosePopup(false);
  if (accept) PopupCloseUp(date);
}

void TgxInplaceDateEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
  // Alt+Up, Alt+Down and plain F4 toggle the popup. Closing by F4 discards the calendar's date,
  // while closing by Alt+arrow takes it. The key is zeroed so nothing else acts on it.
  if (((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) || (key == VK_F4 && !(shift & ssAlt))) {
    if (DroppedDown()) CloseUp(key != VK_F4);
    else DropDown();
    key = 0;
    return;
  }
  TgxInplaceDropDownEdit::DropDownKeyDown(key, shift);
}

void TgxInplaceDateEdit::PopupCloseUp(double date) {
  // A cell that cannot be modified ignores the choice.
  if (!CanModify()) return;
  // The day is chosen; the time of day stays what it was.
  if (!IsNoDate(date) && GetSaveTime()) {
    double current = 0;
    // E.g. text holding 45123.75 (18:00) and a chosen day 45130 give 45130.75; unreadable text
    // keeps the chosen day's own fraction.
    if (TextToDate(Text(), current) && !IsNoDate(current)) date = std::floor(date) + (current - std::floor(current));
  }
  // No date gives empty text whatever the mask; marking the text modified makes ValidateEdit
  // process it.
  SetText(IsNoDate(date) ? std::string() : DateToText(date));
  SetModified(true);
}
