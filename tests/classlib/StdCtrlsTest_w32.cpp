// The standard controls, panels, timers, image lists, hints and the common-dialog seam, on real
// windows under Xvfb.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/Guards.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ImgList.h"
#include "classlib/StdCtrls.h"
#include "classlib/UtilWindow.h"

namespace {

// Each test gets a new 400x300 form at (100,100), and Add places controls on that form.
class StdCtrlsTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
  }
  template <class T>
  T* Add(int left, int top) {
    // The form is passed to the constructor as the owner and set as the parent, so the control
    // gets its window inside the form.
    auto* c = new T(form.get());
    c->SetParent(form.get());
    c->SetLeft(left);
    c->SetTop(top);
    return c;
  }
  void ShowForm() {
    // Pumping until idle lets window creation and painting finish before any check reads a handle
    // or a pixel.
    form->Show();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
};

TEST_F(StdCtrlsTest, EditKeepsTextAcrossItsWindowAndReportsTypedChanges) {
  auto* edit = Add<TEdit>(10, 10);
  edit->SetText("before the window");
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  EXPECT_EQ(edit->Text(), "before the window");
  edit->SetText("");
  edit->SetFocus();
  // The counter is reset after SetText and SetFocus, so only typed characters are counted: "a{b}"
  // is four keys and gives four changes.
  changes = 0;
  gui::TypeText(*edit, "a{b}");
  EXPECT_EQ(edit->Text(), "a{b}");
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(edit->Modified());

  // A selection that starts at 1 with length 2 in "a{b}" covers "{b", so replacing it with "X"
  // leaves "aX}".
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  EXPECT_EQ(edit->SelText(), "{b");
  edit->SetSelText("X");
  EXPECT_EQ(edit->Text(), "aX}");

  edit->SetMaxLength(4);
  // Selecting everything first makes the first typed key replace the whole text, and the limit of
  // 4 then drops "56".
  edit->SelectAll();
  gui::TypeText(*edit, "123456");
  EXPECT_EQ(edit->Text(), "1234") << "the limit holds for typing";

  edit->SetReadOnly(true);
  gui::TypeText(*edit, "zz");
  EXPECT_EQ(edit->Text(), "1234");

  // Recreating the window keeps the text.
  edit->SetCharCase(TEditCharCase::ecUpperCase);
  // "1234" has no letters, so upper case leaves it unchanged and the check tests only that the
  // text survived the recreated window.
  EXPECT_EQ(edit->Text(), "1234");
}

// inner has no Ctl3D of its own and follows the panel, while own sets it explicitly and keeps it
// when the panel changes.
TEST_F(StdCtrlsTest, FlatLookFollowsTheParentUnlessSetOnTheControl) {
  auto* panel = Add<TPanel>(10, 10);
  auto* inner = new TEdit(form.get());
  inner->SetParent(panel);
  inner->SetText("kept");
  auto* own = new TEdit(form.get());
  own->SetParent(panel);
  own->SetTop(25);
  own->SetCtl3D(true);
  ShowForm();
  // The check reads WS_EX_CLIENTEDGE from the live window style, not the property, so it shows
  // what the system actually draws.
  auto sunken = [](TWinControl* c) { return (GetWindowLongA(c->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0; };
  EXPECT_TRUE(sunken(inner));
  panel->SetCtl3D(false);
  EXPECT_FALSE(inner->Ctl3D());
  EXPECT_FALSE(sunken(inner));
  EXPECT_EQ(inner->Text(), "kept") << "the window made again keeps the text";
  EXPECT_TRUE(sunken(own)) << "set on the control itself";
}

TEST_F(StdCtrlsTest, ButtonsClickAndEndAModalFormWithTheirResult) {
  TForm dialog(nullptr);
  auto* ok = new TButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->ModalResult = mrOk;
  auto* cancel = new TButton(&dialog);
  cancel->SetParent(&dialog);
  cancel->SetLeft(100);
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  auto* edit = new TEdit(&dialog);
  edit->SetParent(&dialog);
  edit->SetTop(40);
  // Focus starts in the edit and not on a button, so Return reaches the default button and Escape
  // reaches the Cancel button.
  dialog.SetActiveControl(edit);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };

  struct Case {
    WORD key;
    TModalResult expected;
  } cases[] = {{VK_RETURN, mrOk}, {VK_ESCAPE, mrCancel}};
  for (const Case& c : cases) {
    dialog.OnShow = [&](TObject*) {
      // The key is posted from OnShow, so the modal form's own message loop handles it and ends
      // with that button's ModalResult. Only Return clicks ok, so clicks is 1 after both cases.
      PostMessageA(edit->Handle(), WM_KEYDOWN, c.key, 0);
    };
    EXPECT_EQ(dialog.ShowModal(), c.expected) << c.key;
  }
  EXPECT_EQ(clicks, 1);

  // A mouse click on the button itself.
  dialog.OnShow = [&](TObject*) {
    // A press and release at (5,5), inside the button, count as a click, which takes clicks to 2.
    PostMessageA(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 2);

  // Return on a focused button presses that button, not the default one.
  dialog.SetActiveControl(cancel);
  dialog.OnShow = [&](TObject*) { PostMessageA(cancel->Handle(), WM_KEYDOWN, VK_RETURN, 0); };
  // The focused cancel button handles Return itself, so ok's handler does not run and clicks stays
  // 2.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, CheckBoxCyclesThroughItsStates) {
  auto* check = Add<TCheckBox>(10, 10);
  check->SetCaption("Bold");
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    gui::Click(*check, {5, 5});
    seen.push_back(check->State());
  }
  // Without AllowGrayed a click toggles only between checked and unchecked, so three clicks give
  // checked, unchecked, checked.
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked,
                                               TCheckBoxState::cbChecked}));
  check->AllowGrayed = true;
  // From checked, with AllowGrayed set, the next click goes to grayed, and BM_GETCHECK confirms
  // that the window agrees.
  gui::Click(*check, {5, 5});
  EXPECT_EQ(check->State(), TCheckBoxState::cbGrayed);
  EXPECT_EQ(SendMessageA(check->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  EXPECT_EQ(clicks, 4);
  // Going from grayed to checked is a change and fires OnClick; setting checked again changes
  // nothing and fires nothing.
  check->SetChecked(true);
  EXPECT_EQ(clicks, 5) << "a change from code is a click too";
  check->SetChecked(true);
  EXPECT_EQ(clicks, 5);
}

TEST_F(StdCtrlsTest, OwnerDrawnListBoxDrawsEveryItemAndSelectsByMouse) {
  auto* list = Add<TListBox>(10, 10);
  list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  // With a height of 20, item i covers y from 20i to 20i+20. So y=10 is red item 0, y=30 is the
  // selected item 1 drawn black, y=50 is blue item 2, and y=90 lies below all three, which gives
  // -1.
  list->SetItemHeight(20);
  list->Items().AddStrings(std::vector<std::string>{"red", "green", "blue"});
  list->SetItemIndex(1);
  std::vector<int> drawn;
  list->OnDrawItem = [&](TWinControl*, int index, TRect r, TOwnerDrawState state) {
    drawn.push_back(index);
    static const TColor colors[] = {clRed, clLime, clBlue};
    // Selected items are painted black and the others in their own colour, so the pixel checks can
    // tell selection apart from colour.
    list->Canvas().Brush().SetColor((state & odSelected) ? clBlack : colors[index]);
    list->Canvas().FillRect(r);
  };
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  EXPECT_EQ(list->ItemIndex(), 1) << "the index set before the window exists";
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), 2), drawn.end());

  TBitmap shot;
  gui::CaptureToBitmap(*list, shot);
  EXPECT_EQ(gui::PixelOf(shot, 30, 10), clRed);
  EXPECT_EQ(gui::PixelOf(shot, 30, 30), clBlack) << "selected";
  EXPECT_EQ(gui::PixelOf(shot, 30, 50), clBlue);
  gui::CaptureToFile(*form, "listbox");

  gui::Click(*list, {30, 50});
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list->ItemAtPos({30, 10}), 0);
  EXPECT_EQ(list->ItemAtPos({30, 90}), -1);
  list->Items().Delete(0);
  // Deleting from Items removes the string from the live list box as well, so the count in the
  // window drops to 2.
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 2) << "the window follows the items";
}

TEST_F(StdCtrlsTest, CaptureOfAFormShowsItsStandardListBox) {
  form->SetColor(clRed);
  auto* list = Add<TListBox>(10, 10);
  list->SetColor(clLime);
  list->Items().AddStrings(std::vector<std::string>{"alpha", "beta"});
  ShowForm();
  TBitmap shot;
  gui::CaptureToBitmap(*form, shot);
  gui::CaptureToFile(*form, "listbox-standard");
  EXPECT_EQ(gui::PixelOf(shot, 200, 200), clRed) << "the form around the list";
  EXPECT_EQ(gui::PixelOf(shot, 100, 90), clLime) << "the list's own background, below its items";
  // The system draws parts of the list with an alpha byte; picture viewers that honour it would show
  // the rest of the picture as transparent, so a capture carries none.
  int withAlpha = 0;
  // Each pixel of Bits is read as 32 bits with alpha in the top byte, and any non-zero top byte is
  // counted.
  for (int i = 0; i < shot.Width() * shot.Height(); ++i) withAlpha += (shot.Bits()[i] >> 24) != 0;
  EXPECT_EQ(withAlpha, 0);
}

TEST_F(StdCtrlsTest, ComboBoxSelectionFiresChangeWithTheNewText) {
  auto* combo = Add<TComboBox>(10, 10);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->Items().AddStrings(std::vector<std::string>{"CSS1", "CSS2", "CSS3"});
  std::string seen;
  combo->OnChange = [&](TObject*) { seen = combo->Text(); };
  ShowForm();
  combo->SetFocus();
  // The list starts with nothing selected, so the first Down selects index 0. OnChange already
  // sees the new text, first "CSS1" and then "CSS2".
  gui::PressKey(*combo, VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(seen, "CSS1");
  gui::PressKey(*combo, VK_DOWN);
  EXPECT_EQ(seen, "CSS2");

  // Moved and sized like any control, it keeps room for its list.
  combo->SetBounds(10, 40, 150, 21);
  RECT dropped{};
  SendMessageA(combo->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_GT(dropped.bottom - dropped.top, 3 * 16);
  EXPECT_EQ(combo->Top(), 40);
  EXPECT_LT(combo->Height(), 40) << "the control's height is the closed box";
}

TEST_F(StdCtrlsTest, EscapeInAnOpenComboListClosesTheListNotTheForm) {
  auto* combo = Add<TComboBox>(10, 10);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->Items().AddStrings(std::vector<std::string>{"CSS1", "CSS2"});
  auto* cancel = Add<TButton>(10, 60);
  cancel->Cancel = true;
  int cancels = 0;
  cancel->OnClick = [&](TObject*) { ++cancels; };
  ShowForm();
  combo->SetFocus();
  combo->SetDroppedDown(true);
  gui::PumpUntilIdle();
  // The list must really be open before Escape is pressed, or the test would not check the
  // open-list case.
  ASSERT_TRUE(combo->DroppedDown());
  gui::PressKey(*combo, VK_ESCAPE);
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(combo->DroppedDown());
  gui::PressKey(*combo, VK_ESCAPE);
  EXPECT_EQ(cancels, 1) << "with the list closed, Escape is the form's again";
}

TEST_F(StdCtrlsTest, AltWithALabelsAcceleratorFocusesItsControl) {
  auto* first = Add<TEdit>(100, 10);
  auto* second = Add<TEdit>(100, 40);
  auto* label = Add<TLabel>(10, 40);
  label->SetCaption("Fish && &Selector:");
  // "&&" is a literal ampersand, so the only accelerator in the caption is S, and it moves focus
  // to FocusControl rather than to the label.
  label->FocusControl = second;
  ShowForm();
  first->SetFocus();
  struct Case {
    WORD key;
    TShiftState shift;
    bool moves;
  } cases[] = {{'F', ssAlt, false} /* "&&" is no accelerator */, {'S', 0, false}, {'S', ssAlt | ssCtrl, false},
               {'S', ssAlt, true}};
  // Only Alt+S moves focus: Alt+F, a plain S and Ctrl+Alt+S must all leave focus on first.
  for (const Case& c : cases) {
    // Focus goes back to first before each key, so a move from an earlier case cannot carry over.
    first->SetFocus();
    gui::PumpUntilIdle();
    gui::PressKey(*first, c.key, c.shift);
    EXPECT_EQ(second->Focused(), c.moves) << static_cast<char>(c.key) << " shift " << c.shift;
  }
}

TEST_F(StdCtrlsTest, LabelSizesToItsTextAndPanelLaysOutInsideItsBevel) {
  auto* label = Add<TLabel>(10, 10);
  label->SetCaption("&Selector:");
  int shortWidth = label->Width();
  label->SetCaption("&Selector: a much longer text");
  EXPECT_GT(label->Width(), shortWidth);
  EXPECT_GT(label->Height(), 5);

  auto* panel = Add<TPanel>(10, 50);
  panel->SetBounds(10, 50, 200, 100);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  auto* inner = new TPanel(form.get());
  inner->SetParent(panel);
  inner->SetAlign(TAlign::alClient);
  ShowForm();
  // alClient fills the panel minus bevel 2 and border 3 on each side: 200x100 becomes (5,5) to
  // (195,95).
  EXPECT_EQ(inner->BoundsRect(), Rect(5, 5, 195, 95)) << "bevel 2 + border 3 on every side";
  gui::CaptureToFile(*form, "label-panel");
}

TEST_F(StdCtrlsTest, TimerFiresWhileEnabledAndStopsWhenDisabled) {
  TTimer timer(nullptr);
  timer.SetInterval(20);
  int ticks = 0;
  timer.SetOnTimer([&](TObject*) {
    // The handler disables the timer on the third tick, and pumping another 200 ms proves that no
    // fourth tick comes.
    if (++ticks == 3) timer.SetEnabled(false);
  });
  EXPECT_TRUE(gui::PumpUntil([&] { return ticks >= 3; }, 3000));
  gui::PumpUntilIdle(200);
  EXPECT_EQ(ticks, 3);

  // An exception in a timer handler is shown, and the timer goes on.
  MsgBoxScript boxes;
  // Answering every message box with OK keeps the error display from blocking. Ticks 4 and 5 both
  // throw, so two boxes appear, each showing the text with a full stop added.
  boxes.AnswerAllWith(mb::IdOK);
  timer.SetOnTimer([&](TObject*) {
    if (++ticks == 5) timer.SetEnabled(false);
    throw Exception("tick failed");
  });
  timer.SetEnabled(true);
  EXPECT_TRUE(gui::PumpUntil([&] { return ticks >= 5; }, 3000));
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "tick failed.");
}

TEST_F(StdCtrlsTest, ImageListDrawsMaskedImagesAndRefusesBadIndexes) {
  TBitmap strip;
  strip.SetSize(32, 16);
  strip.Canvas().Brush().SetColor(clFuchsia);  // the transparent colour
  strip.Canvas().FillRect(Rect(0, 0, 32, 16));
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect(Rect(4, 4, 12, 12));
  strip.Canvas().Brush().SetColor(clBlue);
  strip.Canvas().FillRect(Rect(16, 0, 32, 16));
  TImageList images(nullptr, 16, 16);
  // The 32x16 strip is split into two 16x16 images. AddMasked returns the index of the first one,
  // 0, and fuchsia is the masked colour.
  EXPECT_EQ(images.AddMasked(strip, clFuchsia), 0);
  EXPECT_EQ(images.Count(), 2);

  TBitmap target;
  target.SetSize(40, 20);
  target.Canvas().Brush().SetColor(clLime);
  target.Canvas().FillRect(Rect(0, 0, 40, 20));
  images.Draw(target.Canvas(), 0, 0, 0);
  images.Draw(target.Canvas(), 20, 0, 1);
  images.Draw(target.Canvas(), 20, 0, 7);  // an absent image draws nothing
  // GdiFlush pushes any batched GDI drawing into the bitmap before its pixels are read.
  GdiFlush();
  // (1,1) was fuchsia in image 0, so the lime background shows. (8,8) lies inside the red square
  // at 4..12, and (30,8) falls inside image 1, drawn at x=20, which is all blue.
  EXPECT_EQ(gui::PixelOf(target, 1, 1), clLime) << "masked pixels let the background show";
  EXPECT_EQ(gui::PixelOf(target, 8, 8), clRed);
  EXPECT_EQ(gui::PixelOf(target, 30, 8), clBlue);

  // Delete rejects an out-of-range index with an exception, while Draw with index 7 simply draws
  // nothing.
  EXPECT_THROW(images.Delete(5), EInvalidOperation);
  images.Delete(0);
  EXPECT_EQ(images.Count(), 1);
}

TEST_F(StdCtrlsTest, HintShowsAfterThePauseAndGoesWhenTheMouseLeaves) {
  auto* button = Add<TButton>(10, 10);
  // The part before '|' is the hint window's caption, and the part after it becomes
  // Application->Hint. Leaving the button then reports an empty hint.
  button->SetHint("Open|Opens a style sheet");
  button->SetShowHint(true);
  auto* other = Add<TEdit>(10, 100);
  std::vector<std::string> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };
  Application->HintPause = 30;
  ShowForm();
  gui::MouseMove(*button, {5, 5});
  ASSERT_TRUE(gui::PumpUntil([] { return Application->HintWindow() != nullptr; }, 2000));
  EXPECT_EQ(Application->HintWindow()->Caption(), "Open");
  gui::CaptureToFile(*Application->HintWindow(), "hint");
  gui::MouseMove(*other, {5, 5});
  EXPECT_EQ(Application->HintWindow(), nullptr);
  EXPECT_EQ(hints, (std::vector<std::string>{"Opens a style sheet", ""}));
  // Application outlives the test, so its handler and pause are set back here.
  Application->OnHint = nullptr;
  Application->HintPause = 500;
}

TEST(DialogSeamTest, AnswersReachTheCallerAndTheFindDialogReportsItsSearch) {
  TOpenDialog open(nullptr);
  TColorDialog color(nullptr);
  TFindDialog find(nullptr);
  std::string searched;
  find.OnFind = [&](TObject*) { searched = find.FindText + ((find.Options & frMatchCase) ? " case" : ""); };
  // The script answers Execute calls in order: the open dialog takes a file, the colour dialog is
  // cancelled, and the find dialog fills in its search and calls Find, which fires OnFind.
  gui::DialogScript script({
      [](TCommonDialog& d) {
        // A dynamic_cast to a reference throws if the dialog is of another type, so the order of
        // the Execute calls must match the script.
        auto& o = dynamic_cast<TOpenDialog&>(d);
        EXPECT_EQ(o.Filter, "Style sheets|*.css");
        o.FileName = "C:\\site\\main.css";
        return true;
      },
      [](TCommonDialog&) { return false; },
      [](TCommonDialog& d) {
        auto& f = dynamic_cast<TFindDialog&>(d);
        f.FindText = "color";
        f.Options |= frMatchCase;
        f.Find();
        return true;
      },
  });
  open.Filter = "Style sheets|*.css";
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "C:\\site\\main.css");
  color.Color = clRed;
  EXPECT_FALSE(color.Execute());
  EXPECT_EQ(color.Color, clRed) << "a cancelled dialog changes nothing";
  EXPECT_TRUE(find.Execute());
  EXPECT_EQ(searched, "color case");
  EXPECT_EQ(script.Shown(), 3);
}

TEST(DialogSeamTest, KeysReachTheSystemsModelessFindDialog) {
  // Windows that are not controls are never taken for one (a helper window keeps its own pointer).
  TUtilWindow helper([](TMessage&) {});
  // The helper window has a handle but is not a control, so FindControl must return null for it.
  EXPECT_EQ(TWinControl::FindControl(helper.Handle()), nullptr);

  // The real dialog this time (it is modeless: nothing waits on it).
  struct RealDialogs {
    // A null handler makes Execute show the system's dialog, and the destructor restores the saved
    // handler even when an ASSERT leaves early.
    TDialogHandler saved = SetDialogHandler(nullptr);
    ~RealDialogs() { SetDialogHandler(std::move(saved)); }
  } real;
  TFindDialog find(nullptr);
  std::string searched;
  find.OnFind = [&](TObject*) { searched = find.FindText; };
  ASSERT_TRUE(find.Execute());
  gui::PumpUntilIdle();
  // After the pump, the focus is expected in the dialog's text field, which is where the keys are
  // sent.
  HWND edit = GetFocus();
  ASSERT_NE(edit, nullptr);
  // Typed and confirmed through the program's message loop, as a person would.
  for (char ch : std::string("abc")) {
    // The low byte of VkKeyScanA is the virtual-key code. Posting WM_KEYDOWN and then WM_CHAR,
    // with a repeat count of 1, copies the pair that a real keystroke produces.
    PostMessageA(edit, WM_KEYDOWN, static_cast<WPARAM>(VkKeyScanA(ch) & 0xFF), 1);
    PostMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 1);
  }
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
  gui::PumpUntilIdle();
  EXPECT_EQ(searched, "abc");
  // The dialog is modeless and stays open, so it is closed explicitly here.
  find.CloseDialog();
}

}  // namespace

namespace {
struct TOwnedDialogSearch {
  // owner goes into the search and found comes out; found stays null when no window matches.
  HWND owner, found;
};

// "#32770" is the class the system gives its dialog boxes. The dialog must also be owned by the
// form and visible. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK FindOwnedDialog(HWND w, LPARAM p) {
  auto* search = reinterpret_cast<TOwnedDialogSearch*>(p);
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  if (std::string(name) == "#32770" && GetWindow(w, GW_OWNER) == search->owner && IsWindowVisible(w)) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

// The system's dialog owned by the window, once it is on screen.
HWND OwnedDialog(HWND owner) {
  TOwnedDialogSearch search{owner, nullptr};
  // Only this thread's top-level windows are searched, and the dialog is opened from this thread.
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
}  // namespace

TEST(FileDialogs, OpenAndSaveStandOverTheMiddleOfAMaximizedOwner) {
  // The system's own dialogs this time.
  const TDialogHandler seam = SetDialogHandler({});
  // The handler saved just above is restored however the test ends, so later tests get their seam
  // back.
  TScopeExit restoreSeam([&] { SetDialogHandler(seam); });
  TForm form(nullptr);
  form.SetBounds(100, 100, 500, 400);
  form.Show();
  // The form is maximised after being shown, and pumping lets the maximised size settle before
  // GetWindowRect reads it.
  form.SetWindowState(TWindowState::wsMaximized);
  gui::PumpUntilIdle();
  RECT owner{};
  GetWindowRect(form.Handle(), &owner);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    TOpenDialog open(nullptr);
    TSaveDialog saveDialog(nullptr);
    // A TSaveDialog binds to a TOpenDialog reference, so one loop body drives both kinds.
    TOpenDialog& dialog = save ? saveDialog : open;
    dialog.Filter = "Style sheets|*.css";
    RECT shown{};
    bool seen = false;
    // Bringing the form to the front before each Execute makes it the window the dialog is
    // expected to be owned by.
    SetForegroundWindow(form.Handle());
    SetActiveWindow(form.Handle());
    // The second step must find the dialog while Execute is still showing it. Cancelling the
    // dialog is what lets Execute return.
    gui::RunSteps({[&] { dialog.Execute(); },
                   [&] {
                     HWND d = OwnedDialog(form.Handle());
                     if (!d) return;
                     seen = true;
                     GetWindowRect(d, &shown);
                     PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                   }},
                  400);
    ASSERT_TRUE(seen) << "no dialog owned by the window";
    // (The dialog may settle its size after it was placed: near the middle is enough.)
    const int ownerX = (owner.left + owner.right) / 2, ownerY = (owner.top + owner.bottom) / 2;
    // A tolerance of 40 pixels accepts a dialog that resizes after it has been placed, while still
    // rejecting one placed at a corner.
    const int x = (shown.left + shown.right) / 2, y = (shown.top + shown.bottom) / 2;
    EXPECT_NEAR(x, ownerX, 40) << shown.left << "," << shown.top;
    EXPECT_NEAR(y, ownerY, 40) << shown.left << "," << shown.top;
  }
}
