// Find and replace in the memo window: the direct search message, the system's find and replace
// dialogs driven as a person would (their edit fields filled, their buttons pressed), the prompt for
// each replacement, the not-found event and message, errors of expressions.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/MessageDlg.h"
#include "classlib/MsgBox.h"
#include "editor/FindReplace.h"
#include "editor/SourceMemo.h"

namespace {

// Each "red", in any case, sits at store offsets 12, 30, 47, 55 and 88, counting a line end as one
// character: the first line "h1 { color: red; }" is 18 characters, so the second starts at 19 and
// the third at 67, and the text is 93 long.
const char* const kSheet =
    "h1 { color: red; }\r\n"
    "p { Color: RED; background: red url(red.png); }\r\n"
    "a:hover { color: darkred }";

// The message boxes shown while it lives: their texts, each answered with OK.
struct ShownBoxes {
  std::vector<std::string> Texts;
  // The previous handler is kept here and put back by the destructor, so boxes are recorded only
  // while this object lives; each box is answered with OK, so nothing waits for a person.
  TMsgBoxHandler saved = SetMsgBoxHandler([this](const std::string& text, const std::string&, unsigned) {
    Texts.push_back(text);
    return mb::IdOK;
  });
  ~ShownBoxes() { SetMsgBoxHandler(std::move(saved)); }
};

// The prompts of the replace: their texts and places, answered from a list (Cancel when it runs out).
struct Prompts {
  std::vector<TModalResult> Answers;
  std::vector<std::string> Texts;
  std::vector<TPoint> Places;
  // Besides recording each prompt, this checks that every prompt is a confirmation offering Yes,
  // No, Cancel and All; answers are taken from the front of the list.
  TMessageDlgHandler saved = SetMessageDlgHandler(
      [this](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, TPoint at) {
        EXPECT_EQ(type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(buttons, static_cast<TMsgDlgButtons>(mbYes | mbNo | mbCancel | mbAll));
        Texts.push_back(text);
        Places.push_back(at);
        // A missing answer ends the replace as Cancel would, so a case with too few answers still
        // finishes.
        if (Answers.empty()) return mrCancel;
        TModalResult r = Answers.front();
        Answers.erase(Answers.begin());
        return r;
      });
  ~Prompts() { SetMessageDlgHandler(std::move(saved)); }
};

// The system's own dialogs, not the tests' stand-in.
struct RealDialogs {
  // With no handler set, the memo opens the system's find and replace windows, so the tests can
  // reach their fields and buttons through dlgs.h ids.
  TDialogHandler saved = SetDialogHandler(nullptr);
  ~RealDialogs() { SetDialogHandler(std::move(saved)); }
};

class MemoFind : public testing::Test {
protected:
  // The memo gets focus before the text is set, and the pump lets the window finish painting and
  // layout before any test reads offsets or handles.
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 560, 200);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 540, 150);
    form->Show();
    memo->SetFocus();
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kSheet));
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    // The memo is only cleared here, never deleted; the form, passed to it as owner, is reset
    // after.
    memo = nullptr;
    form.reset();
  }
  // The selection as store offsets (a line end is one character).
  std::pair<int, int> Sel() const { return {memo->SelStart(), memo->SelEnd()}; }
  void Select(int a, int c) { memo->SetSelection(a, c); }
  LRESULT Find(uint32_t flags, const char* text) {
    return memo->Perform(SM_FIND, flags, reinterpret_cast<LPARAM>(text));
  }
  // Fills a field of the system's dialog and presses one of its buttons.
  static void SetField(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
  static void Press(HWND dialog, int id) {
    // A BN_CLICKED command with the button's own handle reaches the dialog as a real press would;
    // the pump then lets the memo act on the dialog's notification.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    gui::PumpUntilIdle(500);
  }
  static std::string Field(HWND dialog, int id) {
    char buffer[256] = {};
    // Text longer than the 255 characters the buffer holds would come back cut short.
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
  }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoFind, DirectSearchSelectsTheMatchOrAnswersMinusOne) {
  // Offsets in the store (a line end is one character): "red" in any case at 12, 30, 47, 55 and 88.
  struct Case {
    const char* name;
    int selA, selC;
    uint32_t flags;
    const char* text;
    LRESULT result;
    std::pair<int, int> sel;
  } cases[] = {
      {"forward from the caret", 0, 0, sfNow, "red", 12, {12, 15}},
      {"after the selection", 12, 15, sfNow, "red", 30, {30, 33}},
      {"match case passes over RED", 12, 15, sfNow | sfMatchCase, "red", 47, {47, 50}},
      {"backward from the selection", 47, 50, sfNow | sfBackward, "red", 30, {30, 33}},
      {"whole words: red.png, not darkred", 50, 50, sfNow | sfWholeWord, "red", 55, {55, 58}},
      {"whole words pass over darkred", 56, 56, sfNow | sfWholeWord, "red", -1, {56, 56}},
      {"an expression", 0, 0, sfNow | sfRegExpr, "url\\([^)]*\\)", 51, {51, 63}},
      {"nothing there", 0, 0, sfNow, "margin", -1, {0, 0}},
      {"caret at the end, forward", 93, 93, sfNow, "red", -1, {93, 93}},
      {"selection at the start, backward", 0, 2, sfNow | sfBackward, "h1", -1, {0, 2}},
      {"no search text", 0, 0, sfNow, "", -1, {0, 0}},
  };
  // The table's offsets depend on this length, which counts each line end as one character.
  ASSERT_EQ(memo->Store().TextLength(), 93);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.selA, c.selC);
    // A failed search returns -1 and leaves the selection as it was set; the last table case shows
    // that an empty text behaves the same way.
    EXPECT_EQ(Find(c.flags, c.text), c.result);
    EXPECT_EQ(Sel(), c.sel);
  }
  EXPECT_EQ(Find(sfNow, nullptr), -1) << "no text at all";

  // The groups of the last expression match.
  Select(0, 0);
  // Case is ignored, so the first match starts at "color" at 5, with group 1 "co" and group 2
  // "red".
  EXPECT_EQ(Find(sfNow | sfRegExpr, "(co)lor: (r[a-z]+)"), 5);
  EXPECT_EQ(memo->MatchGroupCount(), 2);
  EXPECT_EQ(memo->MatchGroup(2), "red");
  // Asking for group 9 when there are only two returns the last group.
  EXPECT_EQ(memo->MatchGroup(9), "red") << "clamped to the count";
}

TEST_F(MemoFind, BadExpressionsAreShownWithACaretUnderTheFault) {
  ShownBoxes boxes;
  Select(0, 0);
  EXPECT_EQ(Find(sfNow | sfRegExpr, "col(or"), -1);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  const std::string& t = boxes.Texts[0];
  // The message holds the expression on a line of its own after a blank line and ends with the
  // caret under the fault.
  EXPECT_NE(t.find("\r\n\r\ncol(or\r\n"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 1), "^");
  EXPECT_EQ(Sel(), (std::pair<int, int>{0, 0}));
}

TEST_F(MemoFind, TheSystemsFindDialogFindsAndMovesOn) {
  RealDialogs real;
  Select(12, 15);  // "red" selected: the dialog starts with it
  // With no search text, the message opens the find dialog, runs no search and returns -1.
  EXPECT_EQ(memo->Perform(SM_FIND, 0, 0), -1);
  TFindDialog* dialog = memo->FindDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->Showing());
  HWND w = dialog->Handle();
  gui::PumpUntilIdle();
  EXPECT_EQ(Field(w, edt1), "red");

  // Find next on the selected match moves past it; again to the next one.
  Press(w, IDOK);
  EXPECT_EQ(Sel(), (std::pair<int, int>{30, 33}));
  Press(w, IDOK);
  EXPECT_EQ(Sel(), (std::pair<int, int>{47, 50}));
  gui::CaptureWindowToFile(w, "memo-find-dialog");
  gui::CaptureToFile(*form, "memo-find-match");

  // Match case and upwards, from the dialog's own switches.
  CheckDlgButton(w, chx2, BST_CHECKED);
  CheckRadioButton(w, rad1, rad2, rad1);
  Press(w, IDOK);
  EXPECT_EQ(Sel(), (std::pair<int, int>{12, 15})) << "up, and RED is passed over";
  CheckDlgButton(w, chx2, BST_UNCHECKED);
  // Both switches are set back, so the next searches run down and ignore case.
  CheckRadioButton(w, rad1, rad2, rad2);

  // Nothing found: the event when there is one, else the message.
  std::vector<std::string> missed;
  memo->OnSearchNotFound = [&](TObject* sender, const std::string& text) {
    EXPECT_EQ(sender, memo);
    missed.push_back(text);
  };
  SetField(w, edt1, "margin");
  Press(w, IDOK);
  EXPECT_EQ(missed, (std::vector<std::string>{"margin"}));
  memo->OnSearchNotFound = nullptr;
  {
    ShownBoxes boxes;
    // The same missing text is searched again, now with no event set, so the memo shows its own
    // message box.
    Press(w, IDOK);
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Search string \"margin\" not found."}));
  }
  EXPECT_EQ(Sel(), (std::pair<int, int>{12, 15})) << "a failed search leaves the selection";

  // Opening the replace dialog closes this one.
  memo->Perform(SM_REPLACEDIALOG, 0, 0);
  EXPECT_FALSE(dialog->Showing());
  ASSERT_TRUE(memo->ReplaceDialog()->Showing());
  // SM_FIND with a text opens the find dialog with that text in its field, and the replace dialog
  // closes.
  memo->Perform(SM_FIND, 0, reinterpret_cast<LPARAM>("color"));
  EXPECT_FALSE(memo->ReplaceDialog()->Showing());
  EXPECT_EQ(Field(dialog->Handle(), edt1), "color") << "the given text";
  dialog->CloseDialog();
}

TEST_F(MemoFind, ReplaceAllFromTheSystemsDialogIsOneUndoStep) {
  RealDialogs real;
  Select(0, 0);
  // The flags passed with the message set the dialog's switches; the check below shows sfMatchCase
  // ticking chx2.
  memo->Perform(SM_REPLACEDIALOG, sfMatchCase, 0);
  TReplaceDialog* dialog = memo->ReplaceDialog();
  ASSERT_NE(dialog, nullptr);
  HWND w = dialog->Handle();
  ASSERT_NE(w, nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(IsDlgButtonChecked(w, chx2), BST_CHECKED) << "match case from the flags";
  SetField(w, edt1, "red");
  SetField(w, edt2, "green");
  gui::CaptureWindowToFile(w, "memo-replace-dialog");
  // psh2 is Replace All. With case matched, "RED" at 30 is left alone, and "red" at 12, 47, 55 and
  // 88 becomes "green".
  Press(w, psh2);
  const std::string replaced =
      "h1 { color: green; }\r\n"
      "p { Color: RED; background: green url(green.png); }\r\n"
      "a:hover { color: darkgreen }";
  EXPECT_EQ(memo->GetText(), replaced);
  // Each earlier replacement adds two characters, so the last one, at 88, now starts at 88 + 3 × 2
  // = 94.
  EXPECT_EQ(Sel(), (std::pair<int, int>{94, 94})) << "the caret at the start of the last replacement";
  gui::CaptureToFile(*form, "memo-replaced-all");
  // One undo restores the whole text, so all four replacements were recorded as a single step, and
  // one redo brings them back.
  memo->Perform(WM_UNDO, 0, 0);
  EXPECT_EQ(memo->GetText(), kSheet);
  memo->Perform(SM_REDO, 0, 0);
  EXPECT_EQ(memo->GetText(), replaced);

  // Nothing to replace: the not-found message.
  {
    ShownBoxes boxes;
    SetField(w, edt1, "margin");
    Press(w, psh2);
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Search string \"margin\" not found."}));
  }
  dialog->CloseDialog();
}

TEST_F(MemoFind, ExpressionReplaceAllUsesGroupsAndABadOneOnlyBeeps) {
  RealDialogs real;
  Select(0, 0);
  memo->Perform(SM_REPLACEDIALOG, sfRegExpr, 0);
  HWND w = memo->ReplaceDialog()->Handle();
  ASSERT_NE(w, nullptr);
  SetField(w, edt1, "([a-z]+)\\.png");
  SetField(w, edt2, "%1.gif");
  // %1 in the replacement stands for group 1, so "red.png" becomes "red.gif".
  Press(w, psh2);
  EXPECT_NE(memo->GetText().find("url(red.gif)"), std::string::npos);
  // Without asking, a bad expression shows nothing and changes nothing.
  const std::string before = memo->GetText();
  {
    ShownBoxes boxes;
    SetField(w, edt1, "col(or");
    // Replace All with a bad expression shows no box, unlike the direct search above.
    Press(w, psh2);
    EXPECT_TRUE(boxes.Texts.empty());
  }
  EXPECT_EQ(memo->GetText(), before);
  memo->ReplaceDialog()->CloseDialog();
}

TEST_F(MemoFind, ReplaceAsksAboutEachMatchBesideTheDialog) {
  RealDialogs real;
  struct Case {
    const char* name;
    std::vector<TModalResult> answers;
    int prompts;
    const char* text;
    bool notFoundShown;
  } cases[] = {
      {"no, yes, then the end", {mrNo, mrYes, mrNo, mrNo, mrNo}, 5,
       "h1 { color: red; }\r\np { Color: pink; background: red url(red.png); }\r\na:hover { color: darkred }", true},
      {"all after the first", {mrYes, mrAll}, 2,
       "h1 { color: pink; }\r\np { Color: pink; background: pink url(pink.png); }\r\na:hover { color: darkpink }", false},
      {"cancel leaves the rest", {mrYes, mrCancel}, 2,
       "h1 { color: pink; }\r\np { Color: RED; background: red url(red.png); }\r\na:hover { color: darkred }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from the original sheet, because the undo at the end of the previous
    // case restores it.
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kSheet));
    Select(0, 0);
    memo->Perform(SM_REPLACEDIALOG, 0, 0);
    HWND w = memo->ReplaceDialog()->Handle();
    ASSERT_NE(w, nullptr);
    SetField(w, edt1, "red");
    SetField(w, edt2, "pink");
    // Prompts and ShownBoxes are set after the fields are filled and end with each iteration,
    // which puts the previous handlers back.
    Prompts prompts;
    prompts.Answers = c.answers;
    ShownBoxes boxes;
    // psh1 is Replace, which asks about each of the five matches in turn. In the first case, "No"
    // keeps 12, "Yes" turns "RED" at 30 into "pink", and the three "No" answers that follow reach
    // the end, where the not-found message appears.
    Press(w, psh1);
    EXPECT_EQ(static_cast<int>(prompts.Texts.size()), c.prompts);
    EXPECT_EQ(memo->GetText(), c.text);
    ASSERT_FALSE(prompts.Texts.empty());
    EXPECT_EQ(prompts.Texts[0], "Replace this occurence of 'red' with 'pink' ?");
    RECT r;
    GetWindowRect(w, &r);
    // Each prompt is placed 10 pixels up and to the left of the dialog's top-left corner.
    EXPECT_EQ(prompts.Places[0], TPoint(r.left - 10, r.top - 10)) << "up and left of the dialog";
    EXPECT_EQ(boxes.Texts.size(), c.notFoundShown ? 1u : 0u);
    // The whole replace is one step back.
    memo->Perform(WM_UNDO, 0, 0);
    EXPECT_EQ(memo->GetText(), kSheet);
  }
  memo->ReplaceDialog()->CloseDialog();
}
