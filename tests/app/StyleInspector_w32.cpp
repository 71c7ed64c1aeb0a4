// The style inspector on screen with "CSS Level 2": a loaded rule in its rows, edits reported once,
// bad values flagged, shorthands spread, the spinner and the colour swatch, categorized mode.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/pickers/ColorPicker.h"
#include "app/preview/CssWebBrowser.h"
#include "app/pickers/FontPicker.h"
#include "app/widgets/Splitter.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/CssColors.h"
#include "core/CssText.h"
#include "core/RegUtils.h"
#include "core/Settings.h"

namespace {

// A press and its release handled back to back: held no longer than that, a button with a
// repeat timer clicks once, however slowly the machine answers.
void QuickClick(TWinControl& control, TPoint p) {
  gui::MouseMove(control, p);
  PostMessageA(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
  PostMessageA(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
  gui::PumpUntilIdle();
}

// A press, one move and a release, in the control's client coordinates.
void Drag(TControl& control, TPoint from, TPoint to) {
  gui::MouseDown(control, from);
  gui::MouseMove(control, to, ssLeft);
  gui::MouseUp(control, to);
  gui::PumpUntilIdle();
}

const char* const kSettingsBase = "Software\\Kellamy\\MarvaneTest\\StyleInspector";

class StyleInspectorTest : public testing::Test {
protected:
  void SetUp() override {
    // The pickers keep their settings under a key of the test's own.
    RegRemoveKey(kSettingsBase);
    SetSettingsBaseKey(kSettingsBase);
    ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
    // The rule preview says once a run that the program's own engine shows it.
    boxes.AnswerAllWith(mb::IdOK);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 380, 580);
    inspector = new TkqStyleInspector(form.get());
    inspector->SetName("StyleInspector1");
    inspector->SetParent(form.get());
    inspector->SetBounds(4, 4, 352, 430);
    // As the main window holds it: the preview in a pane under the grid.
    pane = new TPanel(form.get());
    pane->SetParent(form.get());
    pane->SetBevelOuter(TBevelCut::bvNone);
    pane->SetBounds(4, 436, 352, 100);
    inspector->SetPreviewParent(pane);
    inspector->SetDividerPos(121);
    inspector->OnPropertyUpdated = [this](TObject* sender, const std::string& p, const std::string& v) {
      EXPECT_EQ(sender, inspector);
      updates.push_back(p + "=" + v);
    };
    inspector->OnProperty = [this](TObject*, const std::string& p) { focused.push_back(p); };
    inspector->OnValidate = [this](TObject*, const std::string& p, const std::string& v, const std::string& e, bool ok) {
      checks.push_back(p + "=" + v + (ok ? " ok" : " bad: " + e));
    };
    inspector->SetStyleDefinition(&def);
  }
  void TearDown() override {
    form.reset();
    FreeColorPicker();
    FreeFontPicker();
    RegRemoveKey(kSettingsBase);
    SetSettingsBaseKey(kSettingsBaseKey);
  }
  // The screen point under a row's value, where its picker opens.
  TPoint PickerAnchor(TgxInspectorNode* node) {
    const TRect r = inspector->GetNodeRect(node);
    POINT p{r.Left + inspector->DividerPos(), r.Bottom};
    ClientToScreen(inspector->Handle(), &p);
    return {p.x, p.y};
  }
  void Show() {
    form->Show();
    SetForegroundWindow(form->Handle());
    inspector->SetFocus();
    gui::PumpUntilIdle();
  }
  TgxInspectorRow* Row(const std::string& property) {
    TgxInspectorRow* row = inspector->FindPropertyRow(property);
    EXPECT_NE(row, nullptr) << property;
    return row;
  }
  std::string Text(TgxInspectorRow* row) { return row ? row->GetEditText() : "(none)"; }
  // Focuses the row and types Value over its text, ending with Enter.
  void Type(const std::string& property, const std::string& value) {
    inspector->SetFocusedNode(Row(property)->Node());
    inspector->SetFocus();
    gui::PumpUntilIdle();
    ASSERT_NE(inspector->Editor(), nullptr);
    ASSERT_TRUE(inspector->Editor()->Showing());
    inspector->Editor()->Perform(EM_SETSEL, 0, -1);
    gui::TypeText(*inspector->Editor(), value);
    gui::PressKey(*inspector->Editor(), VK_RETURN);
  }
  MsgBoxScript boxes;
  TkqStyleDefinition def{nullptr};
  std::unique_ptr<TForm> form;
  TkqStyleInspector* inspector = nullptr;
  TPanel* pane = nullptr;
  std::vector<std::string> updates, focused, checks;
};

TEST_F(StyleInspectorTest, ALoadedRuleShowsItsDeclarationsInTheRightRows) {
  focused.clear();
  inspector->LoadRuleText("{\r\n  color: red; /* brand */\r\n  width: 10px;\r\n  border: 1px solid blue;\r\n}");
  EXPECT_EQ(focused, std::vector<std::string>{"border"}) << "the first row is focused and told";
  // Assigned properties first, alphabetically; then the others.
  std::vector<std::string> first;
  for (int i = 0; i < 4; ++i) first.push_back(inspector->Items(i) ? static_cast<TgxInspectorRowNode*>(inspector->Items(i))->Row->Caption() : "");
  EXPECT_EQ(first, (std::vector<std::string>{"border", "color", "width", "azimuth"}));
  EXPECT_EQ(Text(Row("color")), "red");
  EXPECT_EQ(Text(Row("width")), "10px");
  EXPECT_EQ(Text(Row("border")), "1px solid blue");
  EXPECT_EQ(Text(Row("height")), "");
  // The shorthand's members hold its parts.
  TgxInspectorNode* border = Row("border")->Node();
  ASSERT_EQ(border->Count(), 16);
  EXPECT_EQ(Text(static_cast<TgxInspectorRowNode*>(border->Items(0))->Row), "1px");
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(border->Items(0))->Row->Caption(), "(length)");
  EXPECT_EQ(Text(static_cast<TgxInspectorRowNode*>(border->Items(14))->Row), "blue");
  EXPECT_EQ(inspector->NodeKind(border), srk::Shortcut);
  EXPECT_EQ(inspector->NodeKind(Row("color")->Node()), srk::Property);
  border->Expand(false);
  inspector->SetFocusedNode(Row("color")->Node());
  Show();
  gui::CaptureToFile(*form, "style-inspector");
  // "red" on a colour row: a red swatch left of the text.
  TBitmap shot;
  gui::CaptureToBitmap(*inspector, shot);
  const TRect r = inspector->GetNodeRect(Row("border")->Node()->Items(14));
  ASSERT_GE(r.Top, 0);
  EXPECT_EQ(gui::PixelOf(shot, inspector->DividerPos() + 8, r.Top + r.Height() / 2), static_cast<TColor>(0xFF0000) /* blue */)
      << "the member (color) shows its swatch";
  // Without a definition no rows remain and the empty name is told.
  focused.clear();
  inspector->SetStyleDefinition(nullptr);
  inspector->LoadRuleText("{ color: red }");
  EXPECT_EQ(inspector->Count(), 0);
  EXPECT_EQ(focused.back(), "");
}

// Names and texts beyond the ANSI code page are drawn as the characters they are: the ink of a value
// is as wide as its text drawn from UTF-16, not as wide as its UTF-8 bytes read one by one.
TEST_F(StyleInspectorTest, ValuesBeyondTheAnsiCodePageAreDrawnAsTheirCharacters) {
  inspector->LoadRuleText("{ font-family: 'Z\xC3\xBCrich Grotesk'; content: '\xE2\x86\x92 \xE2\x98\x85 \xE6\x97\xA5\xE6\x9C\xAC' }");
  // Another row near the top focused: the two are drawn as values, not in an editor.
  inspector->SetFocusedNode(Row("azimuth")->Node());
  Show();
  TBitmap shot;
  gui::CaptureToBitmap(*inspector, shot);
  gui::CaptureToFile(*form, "style-inspector-non-ansi");
  for (const char* property : {"font-family", "content"}) {
    SCOPED_TRACE(property);
    const std::string text = Text(Row(property));
    ASSERT_NE(text.find_first_of("\xC3\xE2"), std::string::npos) << "the row holds the characters: " << text;
    // The text's width drawn from UTF-16, and read byte by byte as ANSI text (what went wrong).
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, inspector->Font().Handle());
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    SIZE right{}, wrong{};
    GetTextExtentPoint32W(dc, wide.data(), length, &right);
    std::wstring bytes;
    for (char c : text) bytes += static_cast<wchar_t>(static_cast<unsigned char>(c));
    GetTextExtentPoint32W(dc, bytes.data(), static_cast<int>(bytes.size()), &wrong);
    SelectObject(dc, old);
    DeleteDC(dc);
    ASSERT_GT(std::abs(wrong.cx - right.cx), 8) << "the two readings differ enough to be told apart";
    // The ink of the value cell, left of the cell's plain background at its right end.
    const TRect r = inspector->GetNodeRect(Row(property)->Node());
    const int from = inspector->DividerPos() + 2, to = r.Right - 2;
    const TColor back = gui::PixelOf(shot, to - 1, r.Top + 2);
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
      for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
        if (gui::PixelOf(shot, x, y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    ASSERT_GE(first, 0) << "the value is drawn";
    EXPECT_NEAR(last - first + 1, right.cx, 4) << text;
  }
}

TEST_F(StyleInspectorTest, AnEditIsReportedOnceWithItsPropertyAndValue) {
  inspector->LoadRuleText("{ color: red; /* keep */ width: 10px }");
  Show();
  updates.clear();
  Type("width", "20px");
  EXPECT_EQ(updates, std::vector<std::string>{"width=20px"});
  std::string expected = "{ color: red; /* keep */ width: 10px }";
  SetBlockProperty("width", "20px", expected);
  EXPECT_EQ(inspector->GetRuleText(), expected);
  EXPECT_EQ(expected.find("{ color: red; /* keep */ width: 20px"), 0u);
  // Moving on reports nothing more.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  gui::PressKey(*inspector->Editor(), VK_UP);
  EXPECT_EQ(updates.size(), 1u);
  // A shorthand typed whole is reported whole.
  Type("font-family", "\"Times New Roman\", serif");
  EXPECT_EQ(updates.back(), "font-family=\"Times New Roman\", serif");
  EXPECT_EQ(updates.size(), 2u);
}

TEST_F(StyleInspectorTest, ABadValueIsFlaggedAndStillApplied) {
  inspector->LoadRuleText("{ width: 10px }");
  Show();
  checks.clear();
  Type("width", "wide");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].rfind("width=wide bad: ", 0), 0u) << checks[0];
  EXPECT_GT(checks[0].size(), 16u) << "with an error text";
  EXPECT_EQ(updates, std::vector<std::string>{"width=wide"});
  checks.clear();
  Type("width", "12em");
  EXPECT_EQ(checks, std::vector<std::string>{"width=12em ok"});
}

TEST_F(StyleInspectorTest, AShorthandIsSpreadOverItsMembers) {
  inspector->LoadRuleText("{ color: red }");
  Show();
  Type("border", "2px dashed green");
  EXPECT_EQ(updates, std::vector<std::string>{"border=2px dashed green"});
  TgxInspectorNode* border = Row("border")->Node();
  std::vector<std::string> members;
  for (int i = 0; i < border->Count(); ++i) {
    TgxInspectorRow* m = static_cast<TgxInspectorRowNode*>(border->Items(i))->Row;
    if (!Text(m).empty()) members.push_back(m->Caption() + "=" + Text(m));
  }
  EXPECT_EQ(members, (std::vector<std::string>{"(length)=2px", "(dashed)=dashed", "(color)=green"}));
  // Editing a member rebuilds the shorthand.
  border->Expand(false);
  TgxInspectorNode* length = border->Items(0);
  inspector->SetFocusedNode(length);
  gui::PumpUntilIdle();
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "4px");
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(updates.back(), "border=4px dashed green");
  EXPECT_EQ(Text(Row("border")), "4px dashed green");
}

TEST_F(StyleInspectorTest, TheSpinnerStepsTheFocusedNumber) {
  inspector->LoadRuleText("{ margin-left: -1.5em; float: left }");
  Show();
  inspector->SetFocusedNode(Row("margin-left")->Node());
  gui::PumpUntilIdle();
  ASSERT_NE(inspector->Spinner(), nullptr);
  ASSERT_TRUE(inspector->Spinner()->Visible());
  // A real click on the upper half.
  const TPoint upper{inspector->Spinner()->Width() / 2, 2};
  QuickClick(*inspector->Spinner(), upper);
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(Row("margin-left")), "-0.5em");
  inspector->SpinnerClick(false);
  EXPECT_EQ(Text(Row("margin-left")), "-1.5em");
  EXPECT_EQ(updates, (std::vector<std::string>{"margin-left=-0.5em", "margin-left=-1.5em"}));
  EXPECT_EQ(inspector->Editor()->Text(), "-1.5em");
  gui::CaptureToFile(*form, "style-inspector-spinner");
  // "left" is no number: no spinner there; a colour row has its editor button instead.
  inspector->SetFocusedNode(Row("float")->Node());
  gui::PumpUntilIdle();
  EXPECT_FALSE(inspector->Spinner()->Visible());
  inspector->SetFocusedNode(Row("color")->Node());
  gui::PumpUntilIdle();
  EXPECT_TRUE(inspector->EditorButton()->Visible());
  EXPECT_FALSE(inspector->Spinner()->Visible());
}

TEST_F(StyleInspectorTest, TheColorPickerOpensUnderTheRowAndReportsOnlyTheChoice) {
  inspector->LoadRuleText("{ color: red }");
  int actions = 0;
  def.OnCustomAction = [&](TObject*, TkqCustomStyleAction, const std::string&, std::string&) { ++actions; };
  Show();
  TgxInspectorNode* node = Row("color")->Node();
  inspector->SetFocusedNode(node);
  gui::PumpUntilIdle();
  ASSERT_TRUE(inspector->EditorButton()->Visible());
  gui::Click(*inspector->EditorButton(), {5, 5});
  gui::PumpUntilIdle();
  TfColorPicker* picker = ColorPicker(false);
  ASSERT_TRUE(picker->Visible());
  EXPECT_TRUE(inspector->PickerOpen());
  EXPECT_EQ(actions, 0) << "the picker opens itself, without the definition's action";
  EXPECT_EQ(picker->PickedColor().Value, clRed) << "the row's colour is selected";
  EXPECT_EQ(TPoint(picker->Left(), picker->Top()), PickerAnchor(node));
  EXPECT_TRUE(inspector->EditorButton()->Visible()) << "the grid lost the focus to the picker, not its button";
  gui::CaptureWindowToFile(picker->Handle(), "style-inspector-color-picker");

  // Moving through the colours shows each in the row; nothing is reported before the choice.
  TkqColorChooser& grid = *picker->kqColorChooser;
  ASSERT_TRUE(grid.Visible());
  const TRect box = grid.BoxRect(3);
  gui::Click(grid, {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2});
  const std::string previewed = PickedColorText(grid.Colors()[3]);
  EXPECT_EQ(Text(Row("color")), previewed);
  EXPECT_TRUE(updates.empty());
  gui::Click(*picker->btnOK, {10, 10});
  gui::PumpUntilIdle();
  EXPECT_FALSE(picker->Visible());
  EXPECT_FALSE(inspector->PickerOpen());
  EXPECT_EQ(updates, std::vector<std::string>{"color=" + previewed});
  EXPECT_EQ(Text(Row("color")), previewed);
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the focus comes back";
  EXPECT_TRUE(inspector->HasFocusWithin());

  // Cancelled, by its button or by leaving it, the row gets back the value it had.
  for (int leave = 0; leave < 2; ++leave) {
    inspector->EditorButtonClick();
    gui::PumpUntilIdle();
    ASSERT_TRUE(picker->Visible());
    picker->SelectColor(clLime);
    picker->OnPreview(picker, picker->PickedColor());
    EXPECT_NE(Text(Row("color")), previewed);
    if (leave) SetForegroundWindow(form->Handle());
    else gui::Click(*picker->btnCancel, {10, 10});
    gui::PumpUntilIdle();
    EXPECT_FALSE(picker->Visible()) << leave;
    EXPECT_FALSE(inspector->PickerOpen()) << leave;
    EXPECT_EQ(Text(Row("color")), previewed) << leave;
    EXPECT_EQ(inspector->Editor()->Text(), previewed) << leave;
    EXPECT_EQ(updates.size(), 1u) << leave;
  }
  // A rule loaded while the picker is open closes it: its row is gone.
  inspector->EditorButtonClick();
  gui::PumpUntilIdle();
  inspector->LoadRuleText("{ color: blue }");
  EXPECT_FALSE(picker->Visible());
  EXPECT_FALSE(inspector->PickerOpen());
  picker->OKClick();
  EXPECT_EQ(updates.size(), 1u);
}

TEST_F(StyleInspectorTest, TheFontPickerGivesAMemberItsChoiceAndStaysOnTheScreen) {
  inspector->LoadRuleText("{ font-family: Arial }");
  // At the right edge of the screen: the picker is moved left to end there.
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  form->SetLeft(screen.right - 200);
  Show();
  TgxInspectorNode* family = Row("font-family")->Node();
  family->Expand(false);
  TgxInspectorNode* names = nullptr;
  for (int i = 0; i < family->Count() && !names; ++i) {
    auto* member = dynamic_cast<TkqInspectorSimplePropertyRow*>(static_cast<TgxInspectorRowNode*>(family->Items(i))->Row);
    if (member && member->ValueKind() == svk::FontFamily) names = family->Items(i);
  }
  ASSERT_NE(names, nullptr);
  inspector->SetFocusedNode(names);
  gui::PumpUntilIdle();
  ASSERT_TRUE(inspector->EditorButton()->Visible());
  gui::Click(*inspector->EditorButton(), {5, 5});
  gui::PumpUntilIdle();
  TfFontPicker* picker = FontPicker(false);
  ASSERT_TRUE(picker->Visible());
  EXPECT_EQ(picker->SelectedText(), static_cast<TgxInspectorRowNode*>(names)->Row->GetEditText());
  EXPECT_EQ(picker->Left() + picker->Width(), screen.right);
  EXPECT_EQ(picker->Top(), PickerAnchor(names).Y);

  picker->ApplyGroup("\"Times New Roman\", serif");
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(names)->Row->GetEditText(), picker->SelectedText()) << "previewed";
  EXPECT_TRUE(updates.empty());
  picker->OKClick();
  gui::PumpUntilIdle();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], "font-family=" + Text(Row("font-family")));
  EXPECT_NE(updates[0].find("\"Times New Roman\", serif"), std::string::npos) << updates[0];
  // A member row gets its editor back with the text selected.
  ASSERT_TRUE(inspector->Editor()->IsFocused());
  DWORD from = 0, to = 0;
  inspector->Editor()->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, inspector->Editor()->Text().size());
}

TEST_F(StyleInspectorTest, APressOnARowCutOffAtTheBottomScrollsItIntoViewAndFocusesIt) {
  inspector->LoadRuleText("{ color: red }");
  Show();
  // The inspector ends half way through a row.
  const int rowHeight = inspector->RowHeight();
  inspector->SetHeight(rowHeight * 6 + rowHeight / 2 + (inspector->Height() - inspector->ClientHeight()));
  gui::PumpUntilIdle();
  inspector->SetFocusedNode(inspector->NodeAtVisibleIndex(0));
  const int top = inspector->TopIndex();
  TgxInspectorNode* cut = inspector->GetNodeAt(40, inspector->ClientHeight() - 2);
  ASSERT_NE(cut, nullptr);
  ASSERT_GT(inspector->GetNodeRect(cut).Bottom, inspector->ClientHeight());
  gui::MouseDown(*inspector, {40, inspector->ClientHeight() - 2});
  gui::MouseUp(*inspector, {40, inspector->ClientHeight() - 2});
  gui::PumpUntilIdle();
  EXPECT_EQ(inspector->FocusedNode(), cut);
  EXPECT_LE(inspector->GetNodeRect(cut).Bottom, inspector->ClientHeight()) << "wholly shown";
  EXPECT_EQ(inspector->TopIndex(), top + 1);
  EXPECT_TRUE(inspector->HasFocusWithin());
  // A row shown whole is pressed as before: focused, its editor ready.
  TgxInspectorNode* whole = inspector->GetNodeAt(40, rowHeight + 2);
  gui::Click(*inspector, {inspector->DividerPos() + 20, rowHeight + 2});
  EXPECT_EQ(inspector->FocusedNode(), whole);
  EXPECT_TRUE(inspector->Editor() && inspector->Editor()->Showing());
}

TEST_F(StyleInspectorTest, HoldingTheSpinnerRepeatsInTheDirectionPressed) {
  inspector->LoadRuleText("{ width: 10px }");
  Show();
  inspector->SetFocusedNode(Row("width")->Node());
  gui::PumpUntilIdle();
  TkqUpDown& spinner = *inspector->Spinner();
  ASSERT_TRUE(spinner.Visible());
  // Down on the lower half, held a while, then released.
  const TPoint lower{spinner.Width() / 2, spinner.Height() - 3};
  gui::MouseMove(spinner, lower);
  // Posted and handled by hand: pumping until idle would let the repeat run on.
  PostMessageA(spinner.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(lower.X, lower.Y));
  ASSERT_TRUE(gui::PumpUntil([&] { return !updates.empty(); }));
  EXPECT_TRUE(spinner.Held());
  EXPECT_EQ(spinner.Direction(), TUDBtnType::btPrev);
  EXPECT_EQ(Text(Row("width")), "9px") << "one step at the press";
  gui::PumpUntil([&] { return updates.size() >= 3; }, 4000);
  PostMessageA(spinner.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(lower.X, lower.Y));
  ASSERT_TRUE(gui::PumpUntil([&] { return !spinner.Held(); }));
  const size_t steps = updates.size();
  ASSERT_GE(steps, 3u) << "the held button repeats";
  EXPECT_EQ(Text(Row("width")), std::to_string(10 - static_cast<int>(steps)) + "px");
  for (size_t i = 0; i < steps; ++i) EXPECT_EQ(updates[i], "width=" + std::to_string(9 - static_cast<int>(i)) + "px");
  gui::PumpUntilIdle(600);
  EXPECT_EQ(updates.size(), steps) << "released, it stops";
  // The upper half steps up; the control's own position is never set.
  QuickClick(spinner, {spinner.Width() / 2, 2});
  EXPECT_EQ(spinner.Direction(), TUDBtnType::btNext);
  EXPECT_EQ(Text(Row("width")), std::to_string(11 - static_cast<int>(steps)) + "px");
  spinner.Perform(UDM_SETPOS, 0, MAKELPARAM(50, 0));
  EXPECT_EQ(LOWORD(spinner.Perform(UDM_GETPOS, 0, 0)), 0);
}

TEST_F(StyleInspectorTest, CategorizedRowsKeepFocusAndExpansion) {
  inspector->LoadRuleText("{ width: 10px; color: red }");
  Show();
  inspector->SetFocusedNode(Row("width")->Node());
  Row("border")->Node()->Expand(false);
  inspector->SetCategorized(true);
  EXPECT_EQ(inspector->CurrentPropertyName(), "width");
  TgxInspectorNode* box = inspector->FindGroupRow("Box")->Node();
  EXPECT_TRUE(box->Expanded());
  EXPECT_EQ(inspector->NodeKind(box), srk::Group);
  EXPECT_TRUE(Row("border")->Node()->Expanded()) << "an expanded shortcut stays expanded";
  EXPECT_EQ(Row("width")->Node()->Parent(), box);
  // Keys typed on a group row are dropped.
  inspector->SetFocusedNode(box);
  gui::PumpUntilIdle();
  updates.clear();
  gui::TypeText(*inspector, "x");
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(inspector->FindGroupRow("Box")->Caption(), "Box");
  gui::CaptureToFile(*form, "style-inspector-categorized");
  // And back.
  inspector->SetFocusedNode(Row("color")->Node());
  inspector->SetCategorized(false);
  EXPECT_EQ(inspector->CurrentPropertyName(), "color");
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(inspector->Items(0))->Row->Caption(), "color");
}

TEST_F(StyleInspectorTest, TheFirstLoadOpensTheGroupOfTheFirstDeclaration) {
  inspector->SetCategorized(true);
  inspector->LoadRuleText("{ color: red; width: 1px }");
  TgxInspectorRow* group = inspector->FindGroupRow("Color and Background");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->Node()->Expanded());
  EXPECT_FALSE(inspector->FindGroupRow("Box")->Node()->Expanded());
  // Only the first load does.
  group->Node()->Collapse(false);
  inspector->LoadRuleText("{ width: 1px }");
  EXPECT_FALSE(inspector->FindGroupRow("Box")->Node()->Expanded());
}

TEST_F(StyleInspectorTest, ThePickListIsDrawnByTheInspectorAndAChoiceIsReportedOnce) {
  inspector->LoadRuleText("{ color: red; font-family: Arial }");
  int rowButtons = 0;
  inspector->OnRowEditButtonClick = [&](TObject* sender) {
    EXPECT_EQ(sender, inspector);
    ++rowButtons;
  };
  Show();
  inspector->SetFocusedNode(Row("color")->Node());
  gui::PumpUntilIdle();
  auto* editor = dynamic_cast<TgxInplacePickEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr) << "property rows are pick rows";
  auto* row = dynamic_cast<TkqInspectorSimplePropertyRow*>(Row("color"));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->ImmediateDropDown());
  EXPECT_EQ(row->PopupBorder(), TgxPopupBorder::pbSingle);
  ASSERT_EQ(row->Items().Count(), static_cast<int>(row->Data->DisplayValues.size()));
  EXPECT_EQ(row->Items().Get(0), "Color...") << "the actions first";

  gui::PressKey(*editor, VK_DOWN, ssAlt);
  TPopupListbox& list = *editor->PickList();
  ASSERT_TRUE(list.HandleAllocated() && IsWindowVisible(list.Handle()));
  EXPECT_EQ(rowButtons, 1);
  EXPECT_EQ(list.Style(), TListBoxStyle::lbOwnerDrawFixed);
  EXPECT_EQ(list.ListItemHeight(), 18);
  ASSERT_GE(list.ItemIndex(), 0);
  EXPECT_TRUE(AnsiSameText(list.Items().Get(list.ItemIndex()), "red")) << "the row's value is selected";
  gui::PumpUntilIdle();
  EXPECT_EQ(inspector->HotListItem(), list.ItemIndex()) << "the inspector drew the selected entry";
  // The colour entries show their swatch: the pixel inside it has the colour.
  {
    const TRect item = list.ItemRect(list.ItemIndex() + 1);
    TWindowDC dc(list.Handle());
    const std::string next = list.Items().Get(list.ItemIndex() + 1);
    const TkqCssDisplayValue& entry = row->Data->DisplayValues[static_cast<size_t>(list.ItemIndex() + 1)];
    if (entry.Kind == dvk::Color) {
      EXPECT_EQ(GetPixel(dc, item.Left + 8, item.Top + 8), static_cast<COLORREF>(std::stoi(entry.Value))) << next;
    }
  }
  gui::CaptureWithPopupToFile(*form, list.Handle(), "style-inspector-pick-colors");

  // A colour chosen by a click is written as CSS text and reported at once, once.
  int blue = -1;
  for (int i = 0; i < list.Items().Count(); ++i)
    if (AnsiSameText(list.Items().Get(i), "blue")) blue = i;
  ASSERT_GE(blue, 0);
  const TkqCssDisplayValue blueEntry = row->Data->DisplayValues[static_cast<size_t>(blue)];
  ASSERT_EQ(blueEntry.Kind, dvk::Color);
  const std::string blueText = ColorToCssText(static_cast<TColor>(std::stoi(blueEntry.Value)));
  SendMessageA(list.Handle(), LB_SETTOPINDEX, blue, 0);
  const TRect item = list.ItemRect(blue);
  gui::Click(list, {item.Left + 30, (item.Top + item.Bottom) / 2});
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(Text(Row("color")), blueText) << "the colour as CSS text";
  EXPECT_EQ(updates, std::vector<std::string>{"color=" + blueText});
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(updates.size(), 1u) << "not reported again when the edit ends";

  // "Color..." by the keyboard runs the colour action; cancelled, the row stays as it was.
  int asked = 0;
  def.OnCustomAction = [&](TObject*, TkqCustomStyleAction action, const std::string& in, std::string& out) {
    ++asked;
    EXPECT_EQ(action, TkqCustomStyleAction::csaColor);
    EXPECT_EQ(in, blueText);
    out.clear();
  };
  gui::PressKey(*inspector->Editor(), VK_DOWN, ssAlt);
  gui::PressKey(*inspector->Editor(), VK_HOME);
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Text(Row("color")), blueText);
  EXPECT_EQ(inspector->Editor()->Text(), blueText);
  EXPECT_EQ(updates.size(), 1u);
}

TEST_F(StyleInspectorTest, TypingSkipsTheActionEntriesAndFontsShowASample) {
  inspector->LoadRuleText("{ font-family: Arial }");
  Show();
  inspector->SetFocusedNode(Row("color")->Node());
  gui::PumpUntilIdle();
  ASSERT_NE(inspector->Editor(), nullptr);
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "c");
  EXPECT_NE(inspector->Editor()->Text(), "Color...") << "typing never lands on an action";
  EXPECT_FALSE(dynamic_cast<TgxInplacePickEdit*>(inspector->Editor())->DroppedDown()) << "typing does not open the list";
  gui::PressKey(*inspector->Editor(), VK_ESCAPE);

  // A font list: wide enough for the names with their samples. Font-family is a shorthand: its
  // member of family names has the list.
  TgxInspectorNode* familyNode = Row("font-family")->Node();
  familyNode->Expand(false);
  TgxInspectorNode* fonts = nullptr;
  for (int i = 0; i < familyNode->Count() && !fonts; ++i) {
    auto* member = dynamic_cast<TkqInspectorSimplePropertyRow*>(static_cast<TgxInspectorRowNode*>(familyNode->Items(i))->Row);
    if (!member) continue;
    inspector->FillPickList(member);
    for (const auto& entry : member->Data->DisplayValues)
      if (entry.Kind == dvk::Font || entry.Kind == dvk::GenericFamily || entry.Kind == dvk::FontGroup)
        fonts = familyNode->Items(i);
  }
  ASSERT_NE(fonts, nullptr);
  inspector->SetFocusedNode(fonts);
  gui::PumpUntilIdle();
  auto* editor = dynamic_cast<TgxInplacePickEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  TRect b;
  editor->GetButtonRect(b);
  gui::Click(*editor, {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  TPopupListbox& list = *editor->PickList();
  ASSERT_TRUE(IsWindowVisible(list.Handle()));
  RECT lr, er;
  GetWindowRect(list.Handle(), &lr);
  GetWindowRect(editor->Handle(), &er);
  EXPECT_GE(lr.right - lr.left, er.right - er.left);
  gui::CaptureWithPopupToFile(*form, list.Handle(), "style-inspector-pick-fonts");
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_TRUE(updates.empty());
}

TEST_F(StyleInspectorTest, ARulePreviewMadeBeforeTheWindowsExistPaintsOnlyWhenNeeded) {
  // A rule loaded before the form was ever shown: the preview is made at once, its windows with
  // the form's, and once shown nothing keeps painting while the user does nothing.
  ASSERT_FALSE(form->HandleAllocated());
  inspector->LoadRuleText("{ color: red; font-weight: bold }");
  ASSERT_NE(inspector->RulePreview(), nullptr) << "made for the first rule with declarations";
  Show();
  TkqCssWebBrowser& preview = *inspector->RulePreview();
  EXPECT_TRUE(preview.Showing());
  EXPECT_TRUE(preview.HasBrowserEngine());
  int windows = 0;
  for (HWND w = GetWindow(inspector->PreviewPanel()->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++windows;
  EXPECT_EQ(windows, 1) << "one window for the preview in its panel";
  EXPECT_LT(gui::CountPaints(300), 10) << "windows painted again and again while nothing changes";
  gui::CaptureToFile(*form, "style-inspector-early-preview");
}

TEST_F(StyleInspectorTest, TheRulePreviewShowsTheRuleUnderTheGrid) {
  int completes = 0;
  inspector->OnBrowserComplete = [&](TObject* sender) {
    EXPECT_EQ(sender, inspector);
    ++completes;
  };
  EXPECT_TRUE(inspector->PreviewVisible());
  inspector->LoadRuleText("{ }");
  EXPECT_EQ(inspector->RulePreview(), nullptr) << "made for the first rule with declarations";
  Show();
  inspector->LoadRuleText("{ color: red; font-weight: bold }");
  ASSERT_NE(inspector->RulePreview(), nullptr);
  TkqCssWebBrowser& preview = *inspector->RulePreview();
  const std::string file = preview.PreviewFile();
  EXPECT_EQ(file.substr(file.find_last_of("\\/") + 1), "mvinspect.htm");
  EXPECT_EQ(preview.Parent(), inspector->PreviewPanel());
  gui::PumpUntilIdle();
  EXPECT_GE(completes, 1);

  // In the pane it was moved to: at its bottom, 50 high, the bar right above it.
  TPanel& panel = *inspector->PreviewPanel();
  TSplitter& bar = *inspector->PreviewSplitter();
  EXPECT_EQ(panel.Parent(), pane);
  EXPECT_EQ(panel.Height(), 50);
  EXPECT_EQ(panel.Top() + panel.Height(), pane->ClientHeight());
  EXPECT_EQ(bar.Top() + bar.Height(), panel.Top());
  EXPECT_EQ(bar.FindSizedControl(), &panel);
  // The bar sizes the panel, never below 31 pixels.
  Drag(bar, {20, 2}, {20, -28});
  EXPECT_EQ(panel.Height(), 80);
  Drag(bar, {20, 2}, {20, 70});
  EXPECT_EQ(panel.Height(), 80) << "below 31 pixels is refused";
  Drag(bar, {20, 2}, {20, 40});
  EXPECT_EQ(panel.Height(), 42);
  gui::CaptureToFile(*form, "style-inspector-preview");

  // Hidden, the panel and the bar go and the engine is let go; shown again, the rule comes back.
  inspector->SetPreviewVisible(false);
  EXPECT_FALSE(panel.Visible());
  EXPECT_FALSE(bar.Visible());
  EXPECT_FALSE(preview.HasBrowserEngine());
  inspector->SetPreviewVisible(true);
  EXPECT_TRUE(bar.Visible());
  EXPECT_TRUE(preview.HasBrowserEngine());
  inspector->FreeRulePreview();
  EXPECT_EQ(inspector->RulePreview(), nullptr);
}

}  // namespace
