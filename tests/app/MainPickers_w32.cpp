// The value pickers opened from the completion list and the style inspector, through the real main
// window and the system's keyboard: once a picker is closed, the keys go on where they went before.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "app/pickers/ColorPicker.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/LengthDialogs.h"
#include "app/inspector/StyleInspector.h"
#include "grids/InspectorRows.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "core/Settings.h"
#include "editor/InsightPopup.h"
#include "editor/StyleMemo.h"
#include "WhenShown.h"

namespace {

const std::string kMainPickersTestBase = "Software\\Kellamy\\MarvaneTest\\MainPickers";

class MainPickersTest : public MainWindowFixture {
protected:
  MainPickersTest() : MainWindowFixture(kMainPickersTestBase) {}
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetSetting(sidShowPreview, false);
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    FreeColorPicker();
    FreeFontPicker();
  }
  // The sheet in the editor, its caret at the external offset, the editor focused and in front.
  void Edit(const std::string& sheet, int32_t at) {
    SetForegroundWindow(form->Handle());
    StyleMemo->SetText(sheet);
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(at));
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
  }
  // Selects the completion list's line that begins with caption; false when it has none.
  static bool SelectLine(const std::string& caption) {
    for (int i = 0; i < StyleInsight->Count(); ++i) {
      TkqInsightRecord r;
      if (StyleInsight->GetItemRecord(i, r) && r.Text.rfind(caption, 0) == 0) {
        StyleInsight->SetItemIndex(i);
        return true;
      }
    }
    return false;
  }
};

// Each picker behind the value list's entries, chosen with Enter and closed with its OK: the value
// goes in at the caret, and the next key typed lands right behind it.
TEST_F(MainPickersTest, KeysTypedAfterAPickerOfTheCompletionListGoOnInTheEditor) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  TempDir dir;
  const std::string image = dir.Write("logo.png", "");
  struct Case {
    const char* typed;
    const char* entry;
    std::function<std::unique_ptr<WhenShown>()> script;
  } cases[] = {
      {"border-color: ", "Color",
       [] {
         return WhenShown::Form<TfColorPicker>([](TfColorPicker& picker) {
           picker.SelectColor(static_cast<TColor>(0x0000FF));
           picker.OKClick();
         });
       }},
      {"font-family: ", "Font", [] {
         return WhenShown::Form<TfFontPicker>([](TfFontPicker& picker) {
           picker.SetValue("Arial, serif");
           picker.OKClick();
         });
       }},
      {"width: ", "Length",
       [] {
         return WhenShown::Form<TfLengthDlg>([](TfLengthDlg& dlg) {
           dlg.txtLength->SetText("3");
           dlg.btnOK->Click();
         });
       }},
      {"width: ", "Percentage",
       [] {
         return WhenShown::Form<TfPercentageDlg>([](TfPercentageDlg& dlg) {
           dlg.txtValue->SetText("75");
           dlg.btnOK->Click();
         });
       }},
      {"background-image: ", "URL", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Edit("p {\n  \n}\n", 6);
    gui::SendInputText(c.typed);
    ASSERT_TRUE(gui::PumpUntil([] { return StyleInsight->Showing(); }, 3000)) << "the value list comes up";
    ASSERT_TRUE(SelectLine(c.entry));
    const std::string typed = StyleMemo->GetText();
    {
      std::unique_ptr<WhenShown> run = c.script ? c.script() : nullptr;
      std::vector<gui::DialogScript::Answer> answers;
      if (!c.script) answers.push_back([&](TCommonDialog& d) {
        dynamic_cast<TOpenDialog&>(d).FileName = image;
        return true;
      });
      gui::DialogScript files(std::move(answers));
      gui::SendInputKey(VK_RETURN);
      gui::PumpUntilIdle();
      if (run) {
        EXPECT_TRUE(run->Ran());
      }
    }
    std::string text = StyleMemo->GetText();
    EXPECT_NE(text, typed) << "the picker's value went in";
    EXPECT_EQ(GetFocus(), StyleMemo->Handle()) << "the keys go to the editor";
    text.insert(static_cast<size_t>(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset())), "x");
    gui::SendInputText("x");
    EXPECT_EQ(StyleMemo->GetText(), text) << "the key typed lands at the caret";
  }
}

}  // namespace

namespace {

// The colour picker run by the inspector's "Color..." entry, taken by the keyboard from the row's
// list and closed with its OK: the keys go on to the inspector's cell.
TEST_F(MainPickersTest, KeysTypedAfterAPickerOfTheInspectorGoOnInItsCell) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  Edit("p { color: blue }\n", 4);
  form->LoadRuleAtCaret();
  gui::PumpUntilIdle();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  TgxInspectorRow* row = inspector.FindPropertyRow("color");
  ASSERT_NE(row, nullptr);
  inspector.SetFocusedNode(row->Node());
  inspector.SetFocus();
  gui::PumpUntilIdle();
  ASSERT_NE(inspector.Editor(), nullptr);
  auto ok = WhenShown::Form<TfColorPicker>([](TfColorPicker& picker) {
    picker.SelectColor(static_cast<TColor>(0x0000FF));
    picker.OKClick();
  });
  gui::PressKey(*inspector.Editor(), VK_DOWN, ssAlt);
  gui::PressKey(*inspector.Editor(), VK_HOME);
  gui::PressKey(*inspector.Editor(), VK_RETURN);
  gui::PumpUntilIdle();
  EXPECT_TRUE(ok->Ran());
  EXPECT_NE(StyleMemo->GetText().find("color: Red"), std::string::npos) << StyleMemo->GetText();
  EXPECT_TRUE(inspector.HasFocusWithin()) << "the keys go to the inspector";
  ASSERT_NE(inspector.Editor(), nullptr);
  EXPECT_EQ(GetFocus(), inspector.Editor()->Handle()) << "to the cell's editor";
}

// Where a picker of the value lists opens: under what the user works in (the caret's line in the
// editor, the value of the inspector's row), moved to stay on the anchor's monitor (above the
// line when there is no room below it, left when there is none to the right).
struct PickerPlace {
  RECT window{};          // the picker's window as it showed
  TPickerAnchor anchor;   // what it was to stand under
  RECT screen{};          // the anchor's monitor
};

// The place the rule gives a picker of the window's size under the anchor.
RECT WantedPlace(const PickerPlace& p) {
  const int w = p.window.right - p.window.left, h = p.window.bottom - p.window.top;
  const int left = std::min(p.anchor.X, static_cast<int>(p.screen.right) - w);
  const int top = p.anchor.Bottom + h <= p.screen.bottom ? p.anchor.Bottom : p.anchor.Top - h;
  return {left, top, left + w, top + h};
}

void ExpectPlaced(const PickerPlace& p) {
  const RECT want = WantedPlace(p);
  EXPECT_EQ(p.window.left, want.left);
  EXPECT_EQ(p.window.top, want.top);
  EXPECT_GE(p.window.left, p.screen.left);
  EXPECT_GE(p.window.top, p.screen.top);
  EXPECT_LE(p.window.right, p.screen.right);
  EXPECT_LE(p.window.bottom, p.screen.bottom);
  // Next to the anchor's line: touching it from below or from above.
  EXPECT_TRUE(p.window.top == p.anchor.Bottom || p.window.bottom == p.anchor.Top)
      << p.window.top << " " << p.window.bottom << " / " << p.anchor.Top << " " << p.anchor.Bottom;
}

RECT MonitorAt(POINT at) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcMonitor;
}

TEST_F(MainPickersTest, AFontPickerOpensUnderTheCaretOnTheScreen) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The window where the picker has room under the caret, and in the screen's bottom right corner
  // where it has none.
  const RECT windows[] = {{work.left + 40, work.top + 40, work.left + 700, work.top + 560},
                          {work.right - 260, work.bottom - 200, work.right + 400, work.bottom + 300}};
  for (const RECT& at : windows) {
    SCOPED_TRACE(at.left);
    form->SetBounds(at.left, at.top, at.right - at.left, at.bottom - at.top);
    Edit("p {\n  \n}\n", 6);
    gui::SendInputText("font-family: ");
    ASSERT_TRUE(gui::PumpUntil([] { return StyleInsight->Showing(); }, 3000)) << "the value list comes up";
    ASSERT_TRUE(SelectLine("Font"));
    PickerPlace place;
    auto seen = WhenShown::Form<TfFontPicker>([&](TfFontPicker& picker) {
      GetWindowRect(picker.Handle(), &place.window);
      const TPoint caret = StyleMemo->PointFromOffset(StyleMemo->CaretOffset());
      POINT top{caret.X, caret.Y}, bottom{caret.X, caret.Y + StyleMemo->LineHeight()};
      ClientToScreen(StyleMemo->Handle(), &top);
      ClientToScreen(StyleMemo->Handle(), &bottom);
      place.anchor = {top.x, top.y, bottom.y};
      place.screen = MonitorAt(bottom);
      picker.CancelClick();
    });
    gui::SendInputKey(VK_RETURN);
    gui::PumpUntilIdle();
    ASSERT_TRUE(seen->Ran());
    ExpectPlaced(place);
  }
}

TEST_F(MainPickersTest, AFontPickerOpensUnderTheInspectorsCell) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  Edit("p { font-family: serif }\n", 4);
  form->LoadRuleAtCaret();
  gui::PumpUntilIdle();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  TgxInspectorRow* family = inspector.FindPropertyRow("font-family");
  ASSERT_NE(family, nullptr);
  // The generic family's member row: its list begins with "Font...".
  TgxInspectorNode* shortcut = family->Node();
  ASSERT_EQ(shortcut->Count(), 2);
  shortcut->Expand(false);
  TgxInspectorNode* node = shortcut->Items(1);
  inspector.SetFocusedNode(node);
  inspector.SetFocus();
  gui::PumpUntilIdle();
  ASSERT_NE(inspector.Editor(), nullptr);
  PickerPlace place;
  auto seen = WhenShown::Form<TfFontPicker>([&](TfFontPicker& picker) {
    GetWindowRect(picker.Handle(), &place.window);
    EXPECT_TRUE(inspector.FocusedValueAnchor(place.anchor));
    place.screen = MonitorAt({place.anchor.X, place.anchor.Bottom});
    picker.CancelClick();
  });
  gui::PressKey(*inspector.Editor(), VK_DOWN, ssAlt);
  gui::PressKey(*inspector.Editor(), VK_HOME);
  gui::PressKey(*inspector.Editor(), VK_RETURN);
  gui::PumpUntilIdle();
  ASSERT_TRUE(seen->Ran());
  ExpectPlaced(place);
  const TRect cell = inspector.GetNodeRect(node);
  POINT value{cell.Left + inspector.DividerPos(), cell.Bottom};
  ClientToScreen(inspector.Handle(), &value);
  EXPECT_EQ(place.window.left, value.x) << "at the left of the value";
  EXPECT_EQ(place.window.top, value.y) << "under the row";
}

}  // namespace
