// The date editor: a drop-down editor whose text follows the system's short date format, with an
// optional edit mask made from that format, a validation when the edit ends, and a month calendar
// as its popup (Today and Clear buttons, arrows to the months before and after).
#pragma once
#include <functional>
#include <string>

#include "grids/DropDownEdit.h"
#include "grids/EditValues.h"

enum class TDateButton { btnToday, btnClear };
enum class TDateOnError { deToday, deNull };
// A set of date buttons: one bit per button.
using TDateButtons = unsigned;
constexpr TDateButtons DateButtonBit(TDateButton b) { return 1u << static_cast<unsigned>(b); }
constexpr TDateButtons kAllDateButtons = DateButtonBit(TDateButton::btnToday) | DateButtonBit(TDateButton::btnClear);

class TgxInplaceDateEdit;
class TgxGridDatePopup;

// The calendar's month list: seven months under the mouse while it is held on the calendar's
// title. Over the list the month under the mouse is selected; above or below it the list scrolls,
// faster the farther away the mouse is; the release chooses the selected month.
class TAMonthListBox : public TCustomControl {
public:
  explicit TAMonthListBox(TgxGridDatePopup* calendar);
  ~TAMonthListBox() override;
  static constexpr int kItems = 7;
  // The first day of the month at the top.
  double TopMonth() const { return top_; }
  void SetTopMonth(double month);
  // 0 to 6; -1 for none.
  int SelectedItem() const { return selected_; }
  void SetSelectedItem(int item);
  double ItemMonth(int item) const;
  int ItemHeight() const { return itemHeight_; }
  // The scrolling now: 0 none, else the level (1 to 4) with its direction (-1 earlier, 1 later).
  int ScrollLevel() const { return level_; }
  int ScrollDirection() const { return direction_; }
  // Shows the list with the month in its middle, centred on a rectangle of the screen (the
  // calendar's header), and takes the mouse.
  void ShowOver(const TRect& screenRect, double month);
  void CloseList();
  static std::string ItemText(double month);

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;

private:
  void Track(int y);
  void StopScrolling();
  TgxGridDatePopup* calendar_;
  double top_ = 0;
  int selected_ = -1, itemHeight_ = 16;
  int level_ = 0, direction_ = 0;
};

// A month as a grid of days under a header with the month and year between two arrow buttons.
class TgxGridDatePopup : public TgxInplacePopupControl {
public:
  explicit TgxGridDatePopup(TgxInplaceDateEdit* editor);
  ~TgxGridDatePopup() override;
  // The first day of the month shown.
  double ShownMonth() const { return shown_; }
  void SetShownMonth(double date);
  // The selected date (kNoDate for none).
  double Date() const { return current_; }
  void SetDate(double date);
  bool ShowToday = true, ShowClear = true;
  bool SingleBorder = false;
  int FirstDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  // The first date of the grid: on or before the month's first day, a whole week before it when
  // the month begins on the first day of the week.
  double GridStart() const;
  // Where things are, in client coordinates.
  TRect DayRect(double date) const;
  TRect ArrowRect(bool next) const;
  TRect ButtonRect(TDateButton button) const;
  // Sizes the window for the font and shows it under (or above) the editor inside the work area.
  void ShowUnder(const TRect& editorScreenRect);
  void ClosePopup(bool byMouse) override;
  // Chooses a date: hides the popup and hands the date to the editor.
  void Choose(double date);
  // Handles a navigation key; false when the key is not the calendar's.
  bool CalendarKey(WORD key);
  // The month and year in the header: a press there opens the month list.
  TRect TitleRect();
  TAMonthListBox* MonthList() const { return monthList_; }
  // The month list chose a month.
  void MonthChosen(double month);

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;

private:
  void Measure();
  void MoveMonth(int delta);
  TgxInplaceDateEdit* editor_;
  double shown_ = 0, current_ = kNoDate;
  int cellW_ = 24, cellH_ = 16, headerH_ = 22, namesH_ = 16, buttonsH_ = 24;
  int arrowTimer_ = 0;  // 1 left arrow held, 2 right
  bool closing_ = false;
  TAMonthListBox* monthList_ = nullptr;
};

using TgxDateValidateInput = std::function<void(TObject* Sender, const std::string& AText, double& ADate,
                                                std::string& AMessage, bool& AError)>;

class TgxInplaceDateEdit : public TgxInplaceDropDownEdit {
public:
  explicit TgxInplaceDateEdit(TComponent* owner);
  ~TgxInplaceDateEdit() override;

  // ---- Slots, in order. ----
  // The calendar chose a date (kNoDate: Clear).
  virtual void PopupCloseUp(double date);
  virtual void DoValidateInput(const std::string& text, double& date, std::string& message, bool& error) {
    (void)text, (void)date, (void)message, (void)error;
  }
  virtual TDateOnError GetDateOnError() { return TDateOnError::deToday; }
  virtual bool GetDateValidation() { return false; }
  virtual bool GetShowTodayButton() { return true; }
  virtual bool GetShowClearButton() { return true; }
  virtual bool GetUseEditMask() { return false; }
  // Does a date chosen in the calendar keep the time of day of the value, and does the text carry a
  // time at all.
  virtual bool GetSaveTime() { return true; }

  void DropDown() override;
  void CloseUp(bool accept) override;
  void DropDownKeyDown(WORD& key, TShiftState shift) override;
  std::string GetMask() override;
  // Unmodified text is left as it is; a modified one is converted, checked and written back.
  void ValidateEdit() override;

  TgxGridDatePopup* Calendar() const { return calendar_; }
  // The text of a date as the editor writes it (empty, or the blank mask text, for no date).
  std::string DateToText(double date);
  // The date of a text; false when it is none.
  bool TextToDate(const std::string& text, double& date);
  static std::string ShortDateFormat();

private:
  TgxGridDatePopup* calendar_ = nullptr;
};

double Today();
