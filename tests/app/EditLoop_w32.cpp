// The loop between the editor and the panes beside it, through the real main window: keys typed in a
// rule leave the inspector, the selector tree and the preview alone until the typing pauses, then
// each is brought up to date once; an inspector change written into the rule does not come back to
// the inspector; the window may go while refreshes still wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "MainWindowFixture.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/inspector/SelectorTree.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "core/Settings.h"
#include "editor/Regions.h"
#include "editor/StyleMemo.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kEditLoopTestBase = "Software\\Kellamy\\MarvaneTest\\EditLoop";

class EditLoopTest : public MainWindowFixture {
protected:
  EditLoopTest() : MainWindowFixture(kEditLoopTestBase) {}
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetSetting(sidShowPreview, true);
    SetSetting(sidAutoUpdatePreview, true);
  }
  void Create() {
    MainWindowFixture::Create();
    if (HasFatalFailure()) return;
    form->kqBrowsePreview->OnDocumentComplete = [this](TObject*, const std::string&) { ++previews; };
  }
  TEditLoop& Loop() { return form->EditLoop(); }
  // The sheet in the editor, the caret behind the "{" of the rule that begins with rule, focused,
  // the inspector showing that rule and nothing waiting.
  void Edit(const std::string& sheet, const std::string& rule) {
    StyleMemo->SetText(sheet);
    PutCaret(sheet.find('{', sheet.find(rule)) + 1);
    StyleMemo->SetFocus();
    form->LoadRuleAtCaret();
    WaitForPause();
    previews = 0;
  }
  static void PutCaret(size_t external) {
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(external)));
  }
  // Pumps until the waiting refreshes have run; false when they never did.
  bool WaitForPause() {
    const bool ran = gui::PumpUntil([this] { return Loop().Pending() == 0; }, 3000);
    gui::PumpUntilIdle();
    return ran;
  }
  std::string Shown(const std::string& property) { return form->kqStyleInspector->Model().Rule().GetValue(property); }

  int previews = 0;
};

TEST_F(EditLoopTest, TypingInARuleRefreshesThePanesOnceAfterThePause) {
  Create();
  Edit("h1 { color: red; margin: 0 }\r\np { color: green }\r\n", "h1");
  const std::string sheet = StyleMemo->GetText();
  PutCaret(sheet.find("0 }") + 1);
  gui::PumpUntilIdle();

  // Two declarations' worth of keys, each ended with ";": the rule changed twice while typing.
  gui::TypeText(*StyleMemo, "5; padding: 2px;");
  const auto typed = Clock::now();
  ASSERT_NE(StyleMemo->GetText().find("margin: 05; padding: 2px; }"), std::string::npos) << StyleMemo->GetText();
  EXPECT_EQ(previews, 0) << "the preview waits for the pause";
  EXPECT_EQ(Shown("margin"), "0") << "the inspector waits for the pause";
  EXPECT_EQ(Loop().Pending() & (elrInspector | elrPreview), elrInspector | elrPreview);

  ASSERT_TRUE(WaitForPause());
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count(),
            static_cast<long long>(TEditLoop::kPauseMs) - 20);
  EXPECT_EQ(previews, 1) << "one refresh for all the keys";
  EXPECT_EQ(Shown("margin"), "05");
  EXPECT_EQ(Shown("padding"), "2px");
}

// The pause is one of the typing: keys that ask for nothing themselves, coming closer together than
// the pause, keep what an earlier key asked for waiting until they stop.
TEST_F(EditLoopTest, KeysThatKeepComingKeepTheRefreshesWaiting) {
  Create();
  Edit("h1 { color: red; margin: 0 }\r\n", "h1");
  PutCaret(std::string("h1 { color: red;").size());
  gui::TypeText(*StyleMemo, " x;");
  ASSERT_NE(Loop().Pending() & elrInspector, 0);
  // The next word, a key every 100 ms for more than twice the pause.
  const int keys = static_cast<int>(TEditLoop::kPauseMs) * 2 / 100 + 1;
  std::vector<uint8_t> waiting;
  std::vector<int> shown;
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < keys; ++i)
    steps.push_back([&] {
      gui::TypeText(*StyleMemo, "p");
      waiting.push_back(Loop().Pending());
      shown.push_back(previews);
    });
  gui::RunSteps(steps, 100);
  ASSERT_EQ(waiting.size(), static_cast<size_t>(keys));
  for (size_t i = 0; i < waiting.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    EXPECT_NE(waiting[i] & elrInspector, 0);
    EXPECT_EQ(shown[i], 0);
  }
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(previews, 1);
}

TEST_F(EditLoopTest, ThePreviewFollowsTheTypingOnlyWhenAskedToButTheInspectorAlways) {
  SetSetting(sidAutoUpdatePreview, false);
  Create();
  Edit("h1 { color: red }\r\n", "h1");
  PutCaret(std::string("h1 { color: red").size());
  gui::TypeText(*StyleMemo, "dish;");
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(Shown("color"), "reddish");
  EXPECT_EQ(previews, 0);
}

TEST_F(EditLoopTest, TheInspectorShowsTheRuleAtTheCaretOnceTheKeysStop) {
  Create();
  Edit("h1 { color: red }\r\n\r\np { color: green }\r\n", "h1");
  ASSERT_EQ(Shown("color"), "red");
  // Down to the empty line between the rules (outside every rule), then into the next one.
  struct Step {
    const char* what;
    std::vector<WORD> keys;
    bool inspectorEnabled;
    const char* color;
  } steps[] = {
      {"outside the rules", {VK_DOWN}, false, ""},
      {"in the next rule", {VK_DOWN, VK_END, VK_LEFT}, true, "green"},
      {"back in the first", {VK_UP, VK_UP, VK_HOME, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, true, "red"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string before = Shown("color");
    gui::PressKey(*StyleMemo, step.keys.front());
    EXPECT_EQ(Shown("color"), before) << "not while the keys come";
    for (size_t i = 1; i < step.keys.size(); ++i) gui::PressKey(*StyleMemo, step.keys[i]);
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(form->kqStyleInspector->Enabled(), step.inspectorEnabled);
    EXPECT_EQ(Shown("color"), step.color);
  }
}

TEST_F(EditLoopTest, AnInspectorChangeIsWrittenIntoTheRuleAndDoesNotBounceBack) {
  Create();
  Edit("h1 { color: red; margin: 0 }\r\n", "h1");
  // What the loop is doing whenever the editor reports a change of its text.
  std::vector<TEditLoopState> seen;
  TNotifyEvent textChanged = StyleMemo->OnTextChanged;
  StyleMemo->OnTextChanged = [&](TObject* sender) {
    seen.push_back(Loop().State());
    if (textChanged) textChanged(sender);
  };
  TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
  ASSERT_NE(row, nullptr);
  form->kqStyleInspector->Model().PropertyValueChanged(*row, "blue");

  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: blue; margin: 0 }\r\n");
  ASSERT_FALSE(seen.empty());
  for (TEditLoopState state : seen) EXPECT_EQ(state, TEditLoopState::elsWritingBack);
  EXPECT_EQ(Loop().State(), TEditLoopState::elsIdle);
  // The preview shows the change at once; nothing waits to reload the inspector from the text.
  EXPECT_EQ(Loop().Pending(), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(StyleMemo->CaretInsideRule()) << "the next change finds the rule";
  StyleMemo->OnTextChanged = textChanged;
}

TEST_F(EditLoopTest, TheSelectorTreeFollowsANewRuleAfterThePause) {
  Create();
  form->pgInspector->SetActivePage(form->tbsSelectors);
  Edit("h1 { color: red }\r\n", "h1");
  const int rebuilt = form->kqSelectorTree->RebuildCount();
  // A rule's "}" deleted with the key: the sheet's rules changed.
  PutCaret(std::string("h1 { color: red }").size());
  gui::PressKey(*StyleMemo, VK_BACK);
  EXPECT_EQ(form->kqSelectorTree->RebuildCount(), rebuilt);
  EXPECT_NE(Loop().Pending() & elrSelectorTree, 0);
  ASSERT_TRUE(WaitForPause());
  EXPECT_GT(form->kqSelectorTree->RebuildCount(), rebuilt);
}

TEST_F(EditLoopTest, AJumpFromTheSelectorTreeShowsTheRuleAtOnce) {
  Create();
  Edit("h1 { color: red }\r\np { color: green }\r\n", "h1");
  ASSERT_TRUE(form->kqSelectorTree->Editor()->GotoSelectorRule("p", false));
  EXPECT_EQ(Shown("color"), "green");
  EXPECT_EQ(Loop().Pending() & elrInspector, 0);
}

// The caret moved into another rule, the panes' work on it due: a key or a click that waits in the
// queue as the pause ends goes before that work. The inspector does not show the rule left behind by
// the input meanwhile; once the input is handled and the typing rests, it shows the rule at the caret.
TEST_F(EditLoopTest, InputWaitingAsThePauseEndsGoesBeforeThePanesWork) {
  const std::string sheet = "h1 { color: red }\r\np { color: green }\r\nem { color: blue }\r\n";
  struct Case {
    const char* what;
    std::function<void()> input;
    const char* shownAfter;
  } cases[] = {
      {"a key typed into the rule",
       [] {
         // As the keyboard sends it: the message loop makes the character.
         PostMessageA(StyleMemo->Handle(), WM_KEYDOWN, 'X', 1);
         PostMessageA(StyleMemo->Handle(), WM_KEYUP, 'X', static_cast<LPARAM>(0xC0000001u));
       },
       "greenx"},
      {"a click into the next rule",
       [&] {
         const TPoint p = StyleMemo->PointFromOffset(
             StyleMemo->Model().FromExternal(static_cast<int32_t>(sheet.find("blue") + 2)));
         const LPARAM at = MAKELPARAM(p.X + 1, p.Y + StyleMemo->LineHeight() / 2);
         PostMessageA(StyleMemo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
         PostMessageA(StyleMemo->Handle(), WM_LBUTTONUP, 0, at);
       },
       "blue"},
  };
  Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit(sheet, "h1");
    ASSERT_EQ(Shown("color"), "red");
    PutCaret(sheet.find("green") + 5);
    ASSERT_NE(Loop().Pending() & elrInspector, 0);

    c.input();
    // The pause ends (as its timer ends it) with the input in the queue.
    Loop().RunPending();
    EXPECT_EQ(Shown("color"), "red") << "the input goes first";
    EXPECT_NE(Loop().Pending() & elrInspector, 0) << "the rest waits";

    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(Shown("color"), c.shownAfter);
    EXPECT_TRUE(form->kqStyleInspector->Enabled());
  }
}

// A key that comes while the inspector loads the rule clicked into goes before the rest of the panes'
// work (the inspector's rule preview, the sheet's preview following the rule), which is done after it.
TEST_F(EditLoopTest, AKeyThatComesWhileTheInspectorLoadsGoesBeforeTheRestOfTheWork) {
  Create();
  const std::string sheet = "h1 { color: red }\r\np { color: green }\r\n";
  Edit(sheet, "h1");
  PutCaret(sheet.find("green") + 5);
  ASSERT_NE(Loop().Pending() & elrInspector, 0);
  // The key comes as the inspector shows the new rule's rows.
  bool posted = false;
  const TkqStyleInspectorPropertyEvent property = form->kqStyleInspector->OnProperty;
  form->kqStyleInspector->OnProperty = [&](TObject* sender, const std::string& name) {
    if (!posted && Shown("color") == "green") {
      PostMessageA(StyleMemo->Handle(), WM_KEYDOWN, 'X', 1);
      PostMessageA(StyleMemo->Handle(), WM_KEYUP, 'X', static_cast<LPARAM>(0xC0000001u));
      posted = true;
    }
    if (property) property(sender, name);
  };
  Loop().RunPending();
  ASSERT_TRUE(posted);
  EXPECT_EQ(Loop().Pending() & elrInspector, 0) << "the rows are the new rule's";
  EXPECT_NE(Loop().Pending() & elrRulePreview, 0) << "the rule preview waits for the key";
  EXPECT_NE(Loop().Pending() & elrFollowRule, 0) << "so does the sheet's preview";

  ASSERT_TRUE(WaitForPause());
  EXPECT_NE(StyleMemo->GetText().find("greenx"), std::string::npos);
  EXPECT_EQ(Shown("color"), "green");
  form->kqStyleInspector->OnProperty = property;
}

TgxInspectorRow* InspectorRowAt(TkqStyleInspector& inspector, int index) {
  return static_cast<TgxInspectorRowNode*>(inspector.NodeAtVisibleIndex(index))->Row;
}

// The rows of the inspector from top to bottom, by caption.
std::vector<std::string> InspectorRowOrder(TkqStyleInspector& inspector) {
  std::vector<std::string> captions;
  for (int i = 0; i < inspector.VisibleNodeCount(); ++i)
    captions.push_back(InspectorRowAt(inspector, i)->Caption());
  return captions;
}

// A rule's declarations put their rows first; when the caret finds no rule (another sheet opened, the
// caret moved out of every rule), the greyed inspector shows none of that rule: neither its values
// nor its order of rows, but the rows of an empty rule.
TEST_F(EditLoopTest, TheEmptiedInspectorKeepsNothingOfTheOldRule) {
  TempDir dir;
  const std::string first = dir.Write("first.css", "h1 { z-index: 3; word-spacing: 2px }\r\n\r\np { }\r\n");
  const std::string second = dir.Write("second.css", "/* none yet */\r\nem { }\r\n");
  Create();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  if (!inspector.StyleDefinition()) inspector.SetStyleDefinition(form->kqStyleDefinition);
  inspector.LoadRuleText("{}");
  const std::vector<std::string> emptyOrder = InspectorRowOrder(inspector);
  ASSERT_GT(emptyOrder.size(), 2u);
  ASSERT_NE(emptyOrder.front(), "word-spacing");

  struct Case {
    const char* what;
    std::function<void()> leaveTheRule;
  } cases[] = {
      {"another sheet opened", [&] { ASSERT_TRUE(form->OpenDocument(second)); }},
      {"the caret out of the rule", [&] { gui::PressKey(*StyleMemo, VK_DOWN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(form->OpenDocument(first));
    PutCaret(StyleMemo->GetText().find('{') + 1);
    StyleMemo->SetFocus();
    form->LoadRuleAtCaret();
    ASSERT_TRUE(WaitForPause());
    ASSERT_TRUE(inspector.Enabled());
    ASSERT_EQ(Shown("z-index"), "3");
    ASSERT_EQ(InspectorRowOrder(inspector).front(), "word-spacing");

    c.leaveTheRule();
    ASSERT_TRUE(WaitForPause());
    EXPECT_FALSE(inspector.Enabled());
    EXPECT_EQ(inspector.Model().Rule().Count(), 0);
    EXPECT_EQ(InspectorRowOrder(inspector), emptyOrder);
    for (int i = 0; i < inspector.VisibleNodeCount(); ++i)
      EXPECT_EQ(InspectorRowAt(inspector, i)->GetEditText(), "");
  }
  gui::CaptureToFile(*form, "inspector-after-another-sheet");
}

// A declaration and a comment typed on the keyboard into a line clicked into (Shift for "*", the
// system's own input): the line gets the characters typed and nothing else, and shows them as a
// fresh paint of the text does (the "/" that the "*" made a comment's start too).
TEST_F(EditLoopTest, ACommentTypedIntoALineClickedIntoIsTypedAsItIs) {
  Create();
  Edit("h1 {\r\n  \r\n}\r\n", "h1");
  SetForegroundWindow(form->Handle());
  // The caret to the end of the second line, then away: the click brings it back.
  PutCaret(std::string("h1 {\r\n  ").size());
  TPoint end = StyleMemo->CaretPoint();
  PutCaret(0);
  POINT onTheLine{StyleMemo->Width() - 40, end.Y + 3};
  ClientToScreen(StyleMemo->Handle(), &onTheLine);
  gui::SendInputClick(TPoint{onTheLine.x, onTheLine.y});
  ASSERT_EQ(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()), 8);
  gui::SendInputText("color:/*");
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(StyleMemo->GetText(), "h1 {\r\n  color:/*\r\n}\r\n");
  // The line shows its comment as a fresh paint of the text does (the "/" before the "*" too).
  TBitmap typed, fresh;
  gui::CaptureToBitmap(*StyleMemo, typed);
  StyleMemo->Invalidate();
  gui::CaptureToBitmap(*StyleMemo, fresh);
  const TPoint caret = StyleMemo->PointFromOffset(StyleMemo->CaretOffset());
  int differ = 0;
  for (int y = 0; y < StyleMemo->ClientHeight(); ++y)
    for (int x = 0; x < StyleMemo->ClientWidth(); ++x)
      if (y < caret.Y || y >= caret.Y + StyleMemo->LineHeight() || x < caret.X - 2 || x > caret.X + 2)
        differ += gui::PixelOf(typed, x, y) != gui::PixelOf(fresh, x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(EditLoopTest, TheWindowMayCloseWhileRefreshesWait) {
  Create();
  Edit("h1 { color: red }\r\n", "h1");
  gui::TypeText(*StyleMemo, "x;");
  ASSERT_NE(Loop().Pending(), 0);
  form.reset();
  // The pause passes without the window: nothing is left to run.
  gui::PumpUntil([] { return false; }, static_cast<int>(TEditLoop::kPauseMs) * 2);
  EXPECT_EQ(StyleMemo, nullptr);
}

}  // namespace

// The edit actions follow the state after the key, and the idle update of the actions leaves them
// so: a character typed over a selection leaves none, and Cut, Copy go grey while Undo lights up;
// selecting again brings them back; an emptied undo buffer leaves nothing to undo.
TEST_F(EditLoopTest, TheEditActionsFollowTheSelectionAfterTheKey) {
  Create();
  Edit("h1 { color: red }\r\n", "h1");
  const std::string sheet = StyleMemo->GetText();
  const int32_t red = static_cast<int32_t>(sheet.find("red"));
  StyleMemo->SetSelection(StyleMemo->Model().FromExternal(red), StyleMemo->Model().FromExternal(red + 3));
  gui::PumpUntilIdle();
  ASSERT_TRUE(form->actEditCut->Enabled());
  ASSERT_TRUE(form->actEditCopy->Enabled());

  gui::TypeText(*StyleMemo, "b");
  gui::PumpUntilIdle();
  ASSERT_NE(StyleMemo->GetText().find("color: b }"), std::string::npos) << StyleMemo->GetText();
  EXPECT_EQ(StyleMemo->GetSelLength(), 0);
  EXPECT_FALSE(form->actEditCut->Enabled());
  EXPECT_FALSE(form->actEditCopy->Enabled());
  EXPECT_TRUE(form->actEditUndo->Enabled());

  // Shift+Left selects the character again.
  gui::PressKey(*StyleMemo, VK_LEFT, ssShift);
  EXPECT_EQ(StyleMemo->GetSelLength(), 1);
  EXPECT_TRUE(form->actEditCut->Enabled());
  EXPECT_TRUE(form->actEditCopy->Enabled());

  // An emptied undo buffer leaves nothing to undo (the buffer is cleared, not marked), and the
  // action says so at its next update.
  StyleMemo->Perform(EM_EMPTYUNDOBUFFER);
  EXPECT_EQ(StyleMemo->Perform(EM_CANUNDO), 0);
  EXPECT_FALSE(StyleMemo->CanUndo());
  gui::PressKey(*StyleMemo, VK_RIGHT);
  gui::PumpUntilIdle();
  EXPECT_FALSE(form->actEditUndo->Enabled());
  EXPECT_FALSE(form->actEditCut->Enabled());
}

// Paste is enabled exactly while the clipboard holds text, whoever changed it: another window (of
// another thread, as another program's would be) copying text, an image alone, Unicode text, or
// emptying the clipboard shows at once, without a key in the editor; the keys that follow leave it
// so, and a copy in the editor enables it.
TEST_F(EditLoopTest, PasteFollowsTheClipboardWhoeverChangesIt) {
  Create();
  Edit("h1 { color: red }\r\n", "h1");
  // Written by a window of another thread, which goes right after.
  auto elsewhere = [](const std::function<void()>& write) {
    std::thread([&] {
      HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
      if (OpenClipboard(owner)) {
        EmptyClipboard();
        write();
        CloseClipboard();
      }
      DestroyWindow(owner);
    }).join();
  };
  auto put = [](UINT format, const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    SetClipboardData(format, block);
  };
  const UINT picture = RegisterClipboardFormatA("Marvane test picture");
  struct Case {
    const char* what;
    std::function<void()> write;
    bool text;
  } cases[] = {
      {"emptied", [] {}, false},
      {"text", [&] { put(CF_TEXT, "abc", 4); }, true},
      {"an image alone", [&] { put(picture, "\x01\x02", 2); }, false},
      {"Unicode text", [&] { put(CF_UNICODETEXT, L"\u00e9t\u00e9", 8); }, true},
      {"emptied again", [] {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    elsewhere(c.write);
    ASSERT_EQ(IsClipboardFormatAvailable(CF_TEXT) != 0, c.text);
    // The system's word comes through the message loop.
    EXPECT_TRUE(gui::PumpUntil([&] { return form->actEditPaste->Enabled() == c.text; }, 2000));
    gui::TypeText(*StyleMemo, "k");
    gui::PressKey(*StyleMemo, VK_BACK);
    gui::PumpUntilIdle();
    EXPECT_EQ(form->actEditPaste->Enabled(), c.text);
  }
  // A copy in the editor itself.
  StyleMemo->SetSelection(0, 2);
  gui::PressKey(*StyleMemo, 'C', ssCtrl);
  EXPECT_TRUE(gui::PumpUntil([&] { return form->actEditPaste->Enabled(); }, 2000));
  form->actEditPaste->Execute();
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n");

  // Ctrl+C, Ctrl+End and Ctrl+V typed at once on an empty clipboard: the system's word of the copy
  // comes before the next key, so the paste right after it takes what was copied.
  elsewhere([] {});
  ASSERT_TRUE(gui::PumpUntil([&] { return !form->actEditPaste->Enabled(); }, 2000));
  SetForegroundWindow(form->Handle());
  StyleMemo->SetFocus();
  StyleMemo->SetSelection(0, 2);
  gui::PumpUntilIdle();
  gui::SendInputKeys({{VK_CONTROL, false}, {'C', false}, {'C', true}, {VK_END, false}, {VK_END, true}, {'V', false},
                      {'V', true}, {VK_CONTROL, true}});
  EXPECT_TRUE(gui::PumpUntil([&] { return StyleMemo->GetText() == "h1 { color: red }\r\nh1"; }, 2000))
      << StyleMemo->GetText();
}

// The main window keeps every step of its editor undoable: over a sheet of a megabyte, a select-all
// and Delete, a paste of another sheet over everything, another select-all and Delete and a key are
// taken back by Undo one by one down to the sheet as loaded, and brought again by Redo up to the
// key, byte for byte.
TEST_F(EditLoopTest, UndoTakesEveryStepOverALargeSheetBackToTheSheetAsLoaded) {
  Create();
  const auto sheetOf = [](const char* colour) {
    std::string sheet;
    for (int i = 0; sheet.size() < (size_t{1} << 20); ++i)
      sheet += ".c" + std::to_string(i) + " {\r\n  color: " + colour + ";\r\n  margin: 0 4px;\r\n}\r\n";
    return sheet;
  };
  StyleMemo->SetText(sheetOf("red"));
  StyleMemo->SetFocus();
  std::vector<std::string> states{StyleMemo->GetText()};
  const auto deleteAll = [&] {
    form->actEditSelectAll->Execute();
    gui::PressKey(*StyleMemo, VK_DELETE);
    states.push_back(StyleMemo->GetText());
  };
  deleteAll();
  const std::string other = sheetOf("blue");
  gui::PutClipboardText(other, StyleMemo->Handle());
  // Paste follows the system's word of the new clipboard, which comes through the message loop (as
  // it does before the user's next click).
  ASSERT_TRUE(gui::PumpUntil([&] { return form->actEditPaste->Enabled(); }, 2000));
  form->actEditSelectAll->Execute();
  form->actEditPaste->Execute();
  states.push_back(StyleMemo->GetText());
  ASSERT_TRUE(states.back() == other);
  deleteAll();
  gui::TypeText(*StyleMemo, "k");
  states.push_back(StyleMemo->GetText());
  ASSERT_EQ(states.back(), "k");
  for (size_t i = states.size() - 1; i > 0; --i) {
    gui::PumpUntilIdle();
    ASSERT_TRUE(form->actEditUndo->Enabled()) << "step " << i;
    form->actEditUndo->Execute();
    ASSERT_TRUE(StyleMemo->GetText() == states[i - 1]) << "after undoing step " << i;
  }
  gui::PumpUntilIdle();
  EXPECT_FALSE(form->actEditUndo->Enabled());
  for (size_t i = 1; i < states.size(); ++i) {
    gui::PumpUntilIdle();
    ASSERT_TRUE(form->actEditRedo->Enabled()) << "step " << i;
    form->actEditRedo->Execute();
    ASSERT_TRUE(StyleMemo->GetText() == states[i]) << "after redoing step " << i;
  }
}

// A key reaches the editor with the modifiers the keyboard holds as it comes, whichever of the left
// and right keys they are: Shift with a cursor key selects, Ctrl and Shift select to the end, and
// AltGr (the left Ctrl and the right Alt, as the system sets them for it) types the characters a
// keyboard puts there ("}", "@" and the backslash on a German one) rather than running a command.
TEST_F(EditLoopTest, KeysComeWithTheModifiersHeldAndAltGrTypesItsCharacters) {
  Create();
  const std::string sheet = "h1 { color: red }\r\n";
  struct Case {
    const char* what;
    std::vector<BYTE> held;
    WORD key;
    char typed;  // the character the key makes, 0: none
    std::string text;
    int32_t selected;
  };
  const std::vector<BYTE> altGr{VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU};
  const Case cases[] = {
      {"Shift+Right", {VK_SHIFT, VK_LSHIFT}, VK_RIGHT, 0, sheet, 1},
      {"right Ctrl+right Shift+End", {VK_CONTROL, VK_RCONTROL, VK_SHIFT, VK_RSHIFT}, VK_END, 0, sheet,
       static_cast<int32_t>(sheet.size() - 5)},
      {"AltGr+sharp s", altGr, VK_OEM_4, '\\', "h1 { \\color: red }\r\n", 0},
      {"AltGr+0", altGr, '0', '}', "h1 { }color: red }\r\n", 0},
      {"AltGr+Q", altGr, 'Q', '@', "h1 { @color: red }\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit(sheet, "h1");
    PutCaret(5);
    BYTE saved[256], state[256];
    ASSERT_TRUE(GetKeyboardState(saved));
    std::copy(saved, saved + 256, state);
    for (BYTE k : c.held) state[k] = 0x80;
    SetKeyboardState(state);
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(c.key, 0)) << 16;
    HWND w = StyleMemo->Handle();
    PostMessageA(w, WM_KEYDOWN, c.key, scan | 1);
    if (c.typed) PostMessageA(w, WM_CHAR, static_cast<unsigned char>(c.typed), scan | 1);
    PostMessageA(w, WM_KEYUP, c.key, scan | 1 | (1u << 30) | (1u << 31));
    gui::PumpUntilIdle();
    SetKeyboardState(saved);
    EXPECT_EQ(StyleMemo->GetText(), c.text);
    EXPECT_EQ(StyleMemo->GetSelLength(), c.selected);
  }
}

// An inspector change of a rule that holds folded nested rules writes over only what changes: the
// nested rules stay folded, and the change is where the rule's own declarations are.
TEST_F(EditLoopTest, AnInspectorChangeLeavesTheFoldsOfNestedRules) {
  Create();
  StyleMemo->SetAllowRuleCollapse(true);
  const std::string sheet = ".card {\r\n  color: red;\r\n  & .a {\r\n    color: blue;\r\n  }\r\n  & .b {\r\n    width: 1px;\r\n  }\r\n}\r\n";
  Edit(sheet, ".card");
  StyleMemo->CollapseAllRules();
  ASSERT_EQ(StyleMemo->Store().Regions()->Items.Count(), 2);
  PutCaret(sheet.find("red"));
  form->LoadRuleAtCaret();
  TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Value, "red");
  form->kqStyleInspector->Model().PropertyValueChanged(*row, "green");
  EXPECT_EQ(StyleMemo->Store().Regions()->Items.Count(), 2) << "the nested rules are still folded";
  StyleMemo->ExpandAllRules();
  std::string expected = sheet;
  expected.replace(expected.find("red"), 3, "green");
  EXPECT_EQ(StyleMemo->GetText(), expected);
}

// The caret goes on to another rule and a value is set in the inspector before the pause has let the
// inspector follow: the value goes into the rule the inspector shows, never into the one at the
// caret; a rule shown that has changed since is written into no more, and the inspector follows.
// Typing that does not reload the inspector (no ";") leaves it showing the rule, which takes the value.
TEST_F(EditLoopTest, AnInspectorChangeBeforeThePauseGoesIntoTheRuleShown) {
  Create();
  const std::string sheet = "h1 {\r\n  color: red;\r\n}\r\np {\r\n  color: green;\r\n}\r\n";
  struct Case {
    const char* what;
    const char* shown;   // the rule the inspector shows
    const char* caret;   // the caret goes on to just before this
    const char* typed;   // then this is typed there
    const char* result;  // the text after navy is set as the colour
    const char* after;   // the colour the inspector shows after the pause
    bool caretStays;     // else it goes behind the "{" of the rule written into
  } cases[] = {
      {"on to the rule after it", "h1", "green", "",
       "h1 {\r\n  color: navy;\r\n}\r\np {\r\n  color: green;\r\n}\r\n", "green", true},
      {"on to the rule before it", "p", "red", "",
       "h1 {\r\n  color: red;\r\n}\r\np {\r\n  color: navy;\r\n}\r\n", "red", true},
      {"typing in the rule before it", "p", "red", "dish",
       "h1 {\r\n  color: dishred;\r\n}\r\np {\r\n  color: navy;\r\n}\r\n", "dishred", true},
      {"a declaration typed into the rule shown", "h1", "\r\n}\r\np", " width: 1px;",
       "h1 {\r\n  color: red; width: 1px;\r\n}\r\np {\r\n  color: green;\r\n}\r\n", "red", true},
      {"a value typed in the rule shown", "h1", "red", "dish",
       "h1 {\r\n  color: navy;\r\n}\r\np {\r\n  color: green;\r\n}\r\n", "navy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit(sheet, c.shown);
    const std::string before = Shown("color");
    PutCaret(sheet.find(c.caret));
    gui::TypeText(*StyleMemo, c.typed);
    gui::PumpUntilIdle();
    ASSERT_EQ(Shown("color"), before) << "the inspector has not yet followed";
    TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
    ASSERT_NE(row, nullptr);
    form->kqStyleInspector->Model().PropertyValueChanged(*row, "navy");
    EXPECT_EQ(StyleMemo->GetText(), c.result);
    const auto now = static_cast<size_t>(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()));
    if (c.caretStays) {
      EXPECT_EQ(StyleMemo->GetText().compare(now, std::strlen(c.caret), c.caret), 0) << "the caret stays where it went";
    }
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(Shown("color"), c.after);
  }
}
