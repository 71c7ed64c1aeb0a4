// The spin, time, currency, check and hyperlink rows with their editors on a real window: the
// spin buttons step and repeat, Up and Down move between rows unless Ctrl is held, bad numbers are
// the editor's error, the check toggles as it shows, the hyperlink start key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "InspectorFixture.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "grids/InspectorValueRows.h"

namespace {

// The rows are added in a fixed order: spin, time, money, check, link, date. Down from spin
// reaches time, and Up from date reaches link. Failures land in errors, which the tests read
// afterwards.
class ValueRowsTest : public InspectorFormTest {
protected:
  void SetUp() override {
    MakeForm(420, 420);
    SetInspector(new TgxInspector(form.get()), 330, 200);
    // The spin row starts at 5 and is limited to the range 1 to 10.
    spin = Add<TgxInspectorTextSpinRow>("spin");
    spin->SetText("5");
    spin->SetMinValue(1);
    spin->SetMaxValue(10);
    time = Add<TgxInspectorTextTimeRow>("time");
    time->SetText("10:20:30");
    money = Add<TgxInspectorTextCurrencyRow>("money");
    money->SetText("12.34");
    check = Add<TgxInspectorTextCheckRow>("check");
    check->SetText("true");
    link = Add<TgxInspectorTextHyperLinkRow>("link");
    link->SetText("http://example.org/");
    date = Add<TgxInspectorTextDateRow>("date");
    KeepErrors();
  }
  TgxInspectorTextSpinRow* spin = nullptr;
  TgxInspectorTextTimeRow* time = nullptr;
  TgxInspectorTextCurrencyRow* money = nullptr;
  TgxInspectorTextCheckRow* check = nullptr;
  TgxInspectorTextHyperLinkRow* link = nullptr;
  TgxInspectorTextDateRow* date = nullptr;
};

TEST_F(ValueRowsTest, SpinButtonsStepRepeatAndStopAtTheLimits) {
  auto* editor = Open<TgxInplaceSpinEdit>(spin);
  ASSERT_NE(editor, nullptr);
  TRect b;
  editor->GetButtonRect(b);
  // The spin button column is one pixel narrower than a system vertical scroll bar.
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXVSCROLL) - 1);
  // The up and down points sit 2 pixels inside the top and bottom of the button rectangle, at its
  // horizontal centre.
  const TPoint up{(b.Left + b.Right) / 2, b.Top + 2}, down{(b.Left + b.Right) / 2, b.Bottom - 2};
  // One click up takes 5 to 6, and two clicks down take it to 4.
  gui::Click(*editor, up);
  EXPECT_EQ(editor->Text(), "6");
  gui::Click(*editor, down);
  gui::Click(*editor, down);
  EXPECT_EQ(editor->Text(), "4");
  gui::CaptureToFile(*form, "inspector-spin-row");

  // Held: one step at once, more after 400 ms, until the maximum.
  gui::MouseDown(*editor, up);
  EXPECT_EQ(editor->Text(), "5");
  EXPECT_TRUE(editor->UpPressed());
  EXPECT_TRUE(gui::PumpUntil([&] { return editor->Text() == "10"; }, 3000)) << "the held button repeats";
  // After reaching 10 the test pumps 300 ms more, to show that the repeat stops at the maximum
  // instead of going past it.
  gui::PumpUntilIdle(300);
  EXPECT_EQ(editor->Text(), "10") << "never above the maximum";
  gui::MouseUp(*editor, up);
  EXPECT_FALSE(editor->UpPressed());

  // In the inspector Up and Down move between rows; with Ctrl they step.
  gui::PressKey(*editor, VK_DOWN, ssCtrl);
  EXPECT_EQ(editor->Text(), "9");
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(inspector->FocusedRow(), time);
  EXPECT_EQ(spin->Text(), "9") << "the stepped value was posted";
  EXPECT_TRUE(errors.empty());
}

TEST_F(ValueRowsTest, SpinKeysAndBadNumbers) {
  auto* editor = Open<TgxInplaceSpinEdit>(spin);
  ASSERT_NE(editor, nullptr);
  editor->SelectAll();
  // The integer row rejects the ".", so "7." types as "7".
  gui::TypeText(*editor, "7.");
  EXPECT_EQ(editor->Text(), "7") << "an integer row takes no separator";
  // The editor is reopened after the change, so it is created for the float value type.
  spin->SetValueType(TgxValueType::vtFloat);
  editor = Open<TgxInplaceSpinEdit>(spin);
  editor->SelectAll();
  gui::TypeText(*editor, "2.5");
  EXPECT_EQ(editor->Text(), "2.5");
  // A number that is none: the editor says so and keeps the focus; nothing is posted.
  editor->SetText("+-");
  // The text is marked as modified so that Enter validates it instead of treating it as untouched.
  editor->SetModified(true);
  gui::PressKey(*editor, VK_RETURN);
  ASSERT_EQ(errors.size(), 1u);
  // The error is reported to the application and names the bad text. The focus stays on the row,
  // and the row keeps its old value.
  EXPECT_NE(errors[0].find("+-"), std::string::npos) << errors[0];
  EXPECT_EQ(inspector->FocusedRow(), spin);
  EXPECT_NE(spin->Text(), "+-");
}

TEST_F(ValueRowsTest, TimeStepsTheSectionUnderTheCaretWithinTheDay) {
  auto* editor = Open<TgxInplaceTimeEdit>(time);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "10:20:30");
  // Offset 4 lies inside the minutes "20". Ctrl+Up steps the minutes to 21 and moves the caret to
  // the start of that section, offset 3.
  editor->SetSelStart(4);
  gui::PressKey(*editor, VK_UP, ssCtrl);
  EXPECT_EQ(editor->Text(), "10:21:30") << "the minutes";
  EXPECT_EQ(editor->GetSelStart(), 3);
  // Offset 7 lies inside the seconds, which step down from 30 to 29.
  editor->SetSelStart(7);
  gui::PressKey(*editor, VK_DOWN, ssCtrl);
  EXPECT_EQ(editor->Text(), "10:21:29") << "the seconds";
  editor->SetText("23:59:59");
  editor->SetSelStart(7);
  // One second more than 23:59:59 would pass midnight, so the text stays unchanged.
  gui::PressKey(*editor, VK_UP, ssCtrl);
  EXPECT_EQ(editor->Text(), "23:59:59") << "no wrap-around";
  editor->SetSelStart(0);
  // At offset 0 a "3" would make an hour of 3x, so the key is rejected.
  gui::TypeText(*editor, "3");
  EXPECT_EQ(editor->Text(), "23:59:59") << "no hour begins with 3";
  // Escape goes back to the text the editor opened with, not to the last edit.
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "10:20:30") << "Escape brings back the first text";
}

TEST_F(ValueRowsTest, CurrencyKeepsItsDecimalPlaces) {
  auto* editor = Open<TgxInplaceCurrencyEdit>(money);
  ASSERT_NE(editor, nullptr);
  // Offset 5 is the end of "12.34". The two decimals are already full, so the 5 is rejected.
  editor->SetSelStart(5);
  gui::TypeText(*editor, "5");
  EXPECT_EQ(editor->Text(), "12.34") << "no third decimal";
  editor->SetText("12");
  editor->SetSelStart(2);
  gui::TypeText(*editor, ",5");
  char sep[4] = {};
  // The user's decimal separator is read from the locale, and only its first character is
  // compared.
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, sizeof(sep));
  EXPECT_EQ(editor->Text(), std::string("12") + sep[0] + "5") << "a comma types the system separator";
}

TEST_F(ValueRowsTest, TheCheckTogglesAsItShows) {
  std::vector<std::string> toggles;
  // The handler records each toggle as the new text plus "+" for checked or "-" for unchecked.
  check->OnToggleClick = [&](TObject* sender, const std::string& text, TgxCheckState state) {
    EXPECT_EQ(sender, check);
    toggles.push_back(text + (state == TgxCheckState::csChecked ? "+" : "-"));
  };
  auto* editor = Open<TgxInplaceCheckEdit>(check);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(check->StateOfText("true"), TgxCheckState::csChecked) << "drawn checked";
  gui::CaptureToFile(*form, "inspector-check-row");
  // The box shows checked, so the first click sets it to "False". Space then sets it back to
  // "True".
  gui::Click(*editor, {editor->ClientWidth() / 2, editor->ClientHeight() / 2});
  EXPECT_EQ(editor->Text(), "False") << "the first click on a box that shows checked unchecks it";
  gui::PressKey(*editor, VK_SPACE);
  EXPECT_EQ(editor->Text(), "True");
  EXPECT_EQ((std::vector<std::string>{"False-", "True+"}), toggles);
  // Moving off the row posts "True".
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(check->Text(), "True");

  // The editor is reopened after the change, so it is created read-only. Neither the click nor
  // Space changes the text.
  check->SetReadOnly(true);
  editor = Open<TgxInplaceCheckEdit>(check);
  ASSERT_NE(editor, nullptr);
  gui::Click(*editor, {editor->ClientWidth() / 2, editor->ClientHeight() / 2});
  gui::PressKey(*editor, VK_SPACE);
  EXPECT_EQ(editor->Text(), "True") << "a read-only box never toggles";
}

TEST_F(ValueRowsTest, TheHyperlinkStartKeyCallsTheRow) {
  int starts = 0;
  link->OnStartClick = [&](TObject* sender) {
    EXPECT_EQ(sender, link);
    ++starts;
  };
  auto* editor = Open<TgxInplaceHyperLinkEdit>(link);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->Font().Style() & fsUnderline);
  // Ctrl+Enter calls OnStartClick once and inserts nothing into the text.
  gui::PressKey(*editor, VK_RETURN, ssCtrl);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(editor->Text(), "http://example.org/") << "no line break typed";
}

TEST_F(ValueRowsTest, WithoutAStartHandlerOnlyWebAndMailLinksGoToTheShellMaximized) {
  struct Case {
    const char* text;
    const char* opened;  // nullptr: nothing is opened
  } cases[] = {
      {"http://example.org/", "http://example.org/"},
      {"  mailto:someone@example.org ", "mailto:someone@example.org"},
      {"C:\\Windows\\notepad.exe", nullptr},
      {"file:///C:/x.exe", nullptr},
  };
  // No OnStartClick handler is set, so the row decides what to open. A ShellRecorder created for
  // each case records the targets and show modes.
  for (const Case& c : cases) {
    ShellRecorder shell;
    link->SetText(c.text);
    auto* editor = Open<TgxInplaceHyperLinkEdit>(link);
    ASSERT_NE(editor, nullptr) << c.text;
    gui::PressKey(*editor, VK_RETURN, ssCtrl);
    if (c.opened) {
      EXPECT_EQ(shell.Opened, std::vector<std::string>{c.opened}) << c.text;
      EXPECT_EQ(shell.Shows, std::vector<TShellShow>{TShellShow::ssMaximized}) << c.text;
    } else {
      EXPECT_TRUE(shell.Opened.empty()) << c.text;
    }
    // The editor is hidden between cases, so the next Open builds it for the new text.
    inspector->HideEditor();
  }
}

TEST_F(ValueRowsTest, TheCalendarOpensChoosesWithKeysAndMouseAndEscapeKeepsTheValue) {
  const double fifth = EncodeDate(2001, 3, 5);
  // The first Open is there only to format 5 March 2001 with the editor's DateToText. The row is
  // then given that text, and the editor is reopened.
  auto* editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  const std::string fifthText = editor->DateToText(fifth);
  date->SetText(fifthText);
  editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  // Alt+Down opens the calendar on the editor's date. The focus stays in the editor, so later keys
  // go to the editor and move the calendar's selection.
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  TgxGridDatePopup* calendar = editor->Calendar();
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(IsWindowVisible(calendar->Handle()));
  EXPECT_EQ(calendar->Date(), fifth);
  EXPECT_EQ(calendar->ShownMonth(), EncodeDate(2001, 3, 1));
  // 1 March 2001 begins the shown month, so the grid starts on 28 February or earlier.
  EXPECT_LE(calendar->GridStart(), EncodeDate(2001, 2, 28)) << "a day of the month before is always shown";
  EXPECT_EQ(GetFocus(), editor->Handle());
  gui::CaptureWithPopupToFile(*form, calendar->Handle(), "inspector-date-calendar");

  // Keys move the selection; Escape closes and keeps the value.
  gui::PressKey(*editor, VK_RIGHT);
  EXPECT_EQ(calendar->Date(), fifth + 1);
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(calendar->Handle()));
  EXPECT_EQ(editor->Text(), fifthText);

  // Enter takes the selected day.
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  gui::PressKey(*editor, VK_DOWN);
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_FALSE(IsWindowVisible(calendar->Handle()));
  EXPECT_EQ(date->Text(), editor->DateToText(fifth + 7));

  // A click on the arrow shows the next month, a click on a day takes it.
  editor = dynamic_cast<TgxInplaceDateEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  calendar = editor->Calendar();
  const TRect next = calendar->ArrowRect(true);
  // The clicks are real input at screen coordinates, sent to the popup calendar rather than posted
  // to the editor.
  gui::SendInputClick(calendar->ClientToScreen({next.Left + 2, next.Top + 2}));
  gui::PumpUntilIdle();
  EXPECT_EQ(calendar->ShownMonth(), EncodeDate(2001, 4, 1));
  const TRect day = calendar->DayRect(EncodeDate(2001, 4, 20));
  gui::SendInputClick(calendar->ClientToScreen({day.Left + 3, day.Top + 3}));
  gui::PumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(calendar->Handle()));
  EXPECT_EQ(editor->Text(), editor->DateToText(EncodeDate(2001, 4, 20)));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ValueRowsTest, AnUneditedDateCellKeepsItsValueAndABadDateIsTheEditorsError) {
  // "sometime" does not parse as a date. Because the editor's text is never modified, Up moves to
  // link without rewriting the row.
  date->SetText("sometime");
  auto* editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_UP);
  EXPECT_EQ(inspector->FocusedRow(), link) << "passed on";
  EXPECT_EQ(date->Text(), "sometime") << "passing through does not rewrite the cell";
  EXPECT_TRUE(errors.empty());

  // Typed and not a date: "Invalid Date", the editor stays.
  editor = Open<TgxInplaceDateEdit>(date);
  editor->SelectAll();
  // Typed text that is no date raises "Invalid Date" on Down, and the focus stays on date.
  gui::TypeText(*editor, "nodate");
  gui::PressKey(*editor, VK_DOWN);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Invalid Date");
  EXPECT_EQ(inspector->FocusedRow(), date);

  // A handler that clears the error leaves today.
  date->OnDateValidateInput = [](TObject*, const std::string& text, double&, std::string&, bool& error) {
    EXPECT_EQ(text, "nodate");
    error = false;
  };
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(date->Text(), editor->DateToText(Today()));

  // An emptied cell is no date, without a message.
  editor = Open<TgxInplaceDateEdit>(date);
  editor->SelectAll();
  // A backspace over the selected text empties the cell. Up posts the empty text without raising
  // another error.
  gui::TypeText(*editor, "\b");
  gui::PressKey(*editor, VK_UP);
  EXPECT_EQ(date->Text(), "");
  EXPECT_EQ(errors.size(), 1u);
}

// Posted mouse moves go with the real pointer, or the system would send the list moves of its own.
void MoveOver(TWinControl& control, TPoint p) {
  const TPoint screen = control.ClientToScreen(p);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseMove(control, p);
}

TEST_F(ValueRowsTest, TheMonthListJumpsToTheMonthChosenAndScrollsFasterFartherAway) {
  auto* editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  const std::string text = editor->DateToText(EncodeDate(2001, 3, 5));
  date->SetText(text);
  editor = Open<TgxInplaceDateEdit>(date);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  TgxGridDatePopup* calendar = editor->Calendar();
  ASSERT_NE(calendar, nullptr);
  // A press on the month's name opens the list over the header with the shown month in its middle.
  const TRect title = calendar->TitleRect();
  // The point is the centre of the month title. The real cursor is moved there too before the
  // press.
  const TPoint at{(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2};
  const TPoint screen = calendar->ClientToScreen(at);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseDown(*calendar, at);
  TAMonthListBox* list = calendar->MonthList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(IsWindowVisible(list->Handle()));
  // The list takes the mouse capture, so moves outside it still reach it.
  EXPECT_EQ(GetCapture(), list->Handle());
  EXPECT_EQ(list->ItemMonth(list->SelectedItem()), EncodeDate(2001, 3, 1));
  // The list starts at December 2000, three months before March, so March is shown in the middle.
  EXPECT_EQ(list->TopMonth(), EncodeDate(2000, 12, 1));
  RECT lr, cr;
  GetWindowRect(list->Handle(), &lr);
  GetWindowRect(calendar->Handle(), &cr);
  EXPECT_LT(lr.top, screen.Y);
  EXPECT_GT(lr.bottom, screen.Y) << "over the header";
  gui::CaptureWithPopupToFile(*form, list->Handle(), "inspector-date-month-list");

  // Over the list: the month under the mouse.
  const int h = list->ItemHeight();
  // Row 5 counts from December 2000, so the pointer is on May 2001, and no scrolling runs over the
  // list.
  MoveOver(*list, {5, 5 * h + 2});
  EXPECT_EQ(list->SelectedItem(), 5);
  EXPECT_EQ(list->ScrollLevel(), 0);
  // Below it: later months, faster the farther away.
  MoveOver(*list, {5, list->ClientHeight() + 5});
  EXPECT_EQ(list->ScrollLevel(), 1);
  EXPECT_EQ(list->ScrollDirection(), 1);
  MoveOver(*list, {5, list->ClientHeight() + 39});
  EXPECT_EQ(list->ScrollLevel(), 4) << "40 pixels below";
  EXPECT_TRUE(gui::PumpUntil([&] { return list->TopMonth() >= EncodeDate(2001, 2, 1); }, 3000)) << "it scrolls";
  // Above it: earlier months.
  MoveOver(*list, {5, -30});
  EXPECT_EQ(list->ScrollLevel(), 3);
  EXPECT_EQ(list->ScrollDirection(), -1);
  // Back over the list: scrolling stops; the release chooses.
  MoveOver(*list, {5, 3 * h + 2});
  EXPECT_EQ(list->ScrollLevel(), 0);
  // The month is read before the release because the release hides the list.
  const double chosen = list->ItemMonth(3);
  gui::MouseUp(*list, {5, 3 * h + 2});
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(calendar->ShownMonth(), chosen);
  EXPECT_TRUE(IsWindowVisible(calendar->Handle())) << "the calendar stays open on that month";
  EXPECT_EQ(editor->Text(), text) << "choosing a month chooses no day";
  // Escape hides the calendar, and with it the month list is freed.
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(calendar->MonthList(), nullptr) << "hiding the calendar frees its month list";
  EXPECT_TRUE(errors.empty());
}

TEST_F(ValueRowsTest, SaveTimeKeepsTheTimeOfDayOfAChosenDay) {
  auto* editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  // Adding 0.5 is half a day, which is noon on 5 March 2001.
  const double noon = EncodeDate(2001, 3, 5) + 0.5;
  date->SetText(editor->DateToText(noon));
  EXPECT_NE(date->Text().find("12:00:00"), std::string::npos) << date->Text();
  editor = Open<TgxInplaceDateEdit>(date);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  gui::PressKey(*editor, VK_RIGHT);
  gui::PressKey(*editor, VK_RETURN);
  // Right and then Enter choose the 6th, and SaveTime keeps noon as the time.
  EXPECT_EQ(editor->Text(), editor->DateToText(noon + 1)) << "the next day at noon";
  // Without SaveTime the text carries the day only.
  date->SaveTime = false;
  // The reopened editor reads the 6th from the row's text. Right and Enter then choose the 7th,
  // with no time in the text.
  editor = Open<TgxInplaceDateEdit>(date);
  EXPECT_EQ(editor->DateToText(noon).find(':'), std::string::npos);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  gui::PressKey(*editor, VK_RIGHT);
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_EQ(editor->Text(), editor->DateToText(EncodeDate(2001, 3, 7)));
}

}  // namespace

// Two presses are checked in turn, one on the text face at x = 4 and one on the drop-down button,
// each made while the calendar is open.
TEST_F(ValueRowsTest, APressOnTheEditorWhileItsCalendarIsOpenOnlyClosesIt) {
  auto* editor = Open<TgxInplaceDateEdit>(date);
  ASSERT_NE(editor, nullptr);
  int presses = 0;
  editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
  TRect button;
  editor->GetButtonRect(button);
  const TPoint face{4, editor->ClientHeight() / 2};
  const TPoint onButton{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
  // Guards that the face point really lies left of the button.
  ASSERT_LT(face.X, button.Left);
  for (TPoint p : {face, onButton}) {
    SCOPED_TRACE(p.X);
    gui::PressKey(*editor, VK_DOWN, ssAlt);
    TgxGridDatePopup* calendar = editor->Calendar();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(IsWindowVisible(calendar->Handle()));
    // A real click on the editor while the calendar is open closes it. It does not reopen the
    // calendar, does not reach OnMouseDown, and leaves the same editor in place.
    gui::SendInputClick(editor->ClientToScreen(p));
    gui::PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(calendar->Handle())) << "closed, and not opened again by the press";
    EXPECT_FALSE(editor->DroppedDown());
    EXPECT_EQ(presses, 0) << "the press never reaches the editor";
    EXPECT_EQ(inspector->Editor(), editor);
  }
  EXPECT_TRUE(errors.empty());
}
