// A host's calls meeting the real main window in the middle of the user's work: a drag of text out of
// the editor and a value typed into an inspector cell turn away the calls that would change the
// text; and a host's text with NUL bytes in it goes in and comes back whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "app/host/AutomationServer.h"
#include "app/inspector/StyleInspector.h"
#include "editor/SourceMemo.h"
#include "grids/InplaceEdit.h"
#include "tests/app/ComErrorText.h"
#include "tests/app/HostCallSteps.h"

namespace {

class HostCallWindowTest : public MainWindowFixture {
protected:
  HostCallWindowTest() : MainWindowFixture("Software\\Kellamy\\MarvaneTest\\HostCallWindow") {}
  void SetUp() override {
    CoInitialize(nullptr);
    MainWindowFixture::SetUp();
    SetSetting(sidUseTabs, true);
    Create();
    ASSERT_EQ(CreateApplicationObject(&host), S_OK);
  }
  void TearDown() override {
    if (host) host->Release();
    MainWindowFixture::TearDown();
    CoUninitialize();
  }
  // Members that would put another text into the editor (those that return at once), each with
  // what it gave: its result and its error's text.
  struct TCallResult {
    std::string Name;
    HRESULT Result;
    std::string Error;
  };
  std::vector<TCallResult> CallsThatChangeTheText() {
    std::vector<TCallResult> results;
    auto call = [&](const char* name, HRESULT hr) { results.push_back({name, hr, ComErrorText()}); };
    call("StyleText", host->put_StyleText(HostBstr("/* HOST TEXT */").b));
    call("EditInlineStyle", host->EditInlineStyle(HostBstr("color: blue").b));
    call("EditStyleText", host->EditStyleText(HostBstr("p { color: blue }").b));
    return results;
  }
  // The screen point inside the character at an offset of the editor's text (line ends counted two).
  static POINT ScreenPointOf(int32_t offset) {
    const TPoint p = StyleMemo->PointFromOffset(StyleMemo->Model().FromExternal(offset));
    POINT q{p.X + 2, p.Y + StyleMemo->LineHeight() / 2};
    ClientToScreen(StyleMemo->Handle(), &q);
    return q;
  }

  IApplication* host = nullptr;
};

// A person's drag through the system's input from another thread: the button pressed at one point,
// the pointer moved in steps to another while the drag's loop runs here, until released is set.
void DragWithTheMouse(POINT from, POINT to, const std::atomic<bool>& released, std::atomic<bool>& done) {
  auto button = [](DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
  };
  SetCursorPos(from.x, from.y);
  Sleep(150);
  button(MOUSEEVENTF_LEFTDOWN);
  Sleep(150);
  for (int i = 1; i <= 6; ++i) {
    SetCursorPos(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
    Sleep(60);
  }
  // Held where it is until the test has met the drag.
  for (int waited = 0; !released && waited < 20000; waited += 50) Sleep(50);
  button(MOUSEEVENTF_LEFTUP);
  done = true;
}

}  // namespace

// The user drags a word of the sheet to another place: while the drag runs, every host call that
// would put another text into the editor is turned away as busy (the drop would otherwise move text
// of the host's), and the drop then moves the user's word in the user's text.
TEST_F(HostCallWindowTest, HostCallsDuringADragOfTextAreTurnedAwayAndTheDropMovesTheUsersText) {
  const std::string sheet = "p { color: red }\r\nh1 { margin: 0 }\r\n";
  form->SetEditMode(emFile);
  StyleMemo->SetText(sheet);
  SetForegroundWindow(form->Handle());
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  StyleMemo->SetSelection(4, 9);  // "color"
  std::vector<TCallResult> results;
  std::atomic<bool> released{false}, done{false};
  HostCallSteps meet({[&] {
                       results = CallsThatChangeTheText();
                       released = true;
                     }},
                     30, [] { return StyleMemo->Dragging(); });
  // Pressed inside the selection, dropped in front of the second rule.
  std::thread person(DragWithTheMouse, ScreenPointOf(6), ScreenPointOf(static_cast<int32_t>(sheet.find("h1"))),
                     std::cref(released), std::ref(done));
  gui::PumpUntil([&] { return done.load(); }, 30000);
  person.join();
  gui::PumpUntilIdle();
  ASSERT_EQ(meet.Ran(), 1u) << "the drag never ran";
  for (const TCallResult& r : results) {
    EXPECT_EQ(r.Result, RPC_E_SERVERCALL_RETRYLATER) << r.Name;
    EXPECT_EQ(r.Error.rfind("Marvane Lite is busy", 0), 0u) << r.Name << ": " << r.Error;
  }
  EXPECT_EQ(form->EditMode(), emFile);
  EXPECT_EQ(StyleMemo->GetText(), "p { : red }\r\ncolorh1 { margin: 0 }\r\n") << "the user's word moved";
  // The drag is over: the host is served again (the user drops the moved word).
  quiet.AnswerAllWith(mb::IdNo);
  EXPECT_EQ(host->put_StyleText(HostBstr("/* HOST TEXT */").b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), "/* HOST TEXT */");
}

// The user types a value into an inspector cell and has not left it: a host call that would replace
// the text is turned away as busy, and the user's value then goes into the user's rule. A cell only
// looked at (nothing typed) holds nothing back.
TEST_F(HostCallWindowTest, HostCallsWhileAValueIsTypedIntoAnInspectorCellAreTurnedAway) {
  const std::string sheet = "h1 { color: red; margin: 0 }\r\n";
  form->SetEditMode(emFile);
  StyleMemo->SetText(sheet);
  StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(7));
  form->LoadRuleAtCaret();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  TgxInplaceEdit* cell = FocusInspectorCell(*form, "color");
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(inspector.HoldsUnpostedValue()) << "nothing typed yet";

  cell->Perform(EM_SETSEL, 0, -1);
  gui::SendInputText("#123abc");
  ASSERT_EQ(cell->Text(), "#123abc");
  EXPECT_TRUE(inspector.HoldsUnpostedValue());
  for (const TCallResult& r : CallsThatChangeTheText()) {
    EXPECT_EQ(r.Result, RPC_E_SERVERCALL_RETRYLATER) << r.Name;
    EXPECT_EQ(r.Error.rfind("Marvane Lite is busy", 0), 0u) << r.Name << ": " << r.Error;
    EXPECT_EQ(StyleMemo->GetText(), sheet) << r.Name;
    EXPECT_EQ(form->EditMode(), emFile) << r.Name;
  }
  EXPECT_EQ(cell->Text(), "#123abc") << "the user's typing is still there";
  // Reading goes on.
  BSTR shown = nullptr;
  EXPECT_EQ(host->get_StyleText(&shown), S_OK);
  EXPECT_EQ(FromBstr(shown), sheet);
  SysFreeString(shown);

  gui::SendInputKey(VK_RETURN);
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: #123abc; margin: 0 }\r\n");
  EXPECT_FALSE(inspector.HoldsUnpostedValue());
  quiet.AnswerAllWith(mb::IdNo);
  EXPECT_EQ(host->put_StyleText(HostBstr("/* HOST TEXT */").b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), "/* HOST TEXT */");
}

// A host's text holding NUL bytes keeps them on every way in and out: put and read back, edited as an
// inline style (an inspector change of another declaration included) and given back with Done, and
// as a style block given back unedited. A file name with a NUL in it names no file: refused, and
// nothing changes.
TEST_F(HostCallWindowTest, AHostsTextWithNulBytesGoesInAndComesBackWhole) {
  const std::string nul(1, '\0');
  const std::string sheet = "p { content: 'a" + nul + "b' }\r\nh1 { color: red }" + nul;
  ASSERT_EQ(host->put_StyleText(HostBstr(sheet).b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), sheet);
  BSTR shown = nullptr;
  ASSERT_EQ(host->get_StyleText(&shown), S_OK);
  EXPECT_EQ(SysStringLen(shown), sheet.size());
  EXPECT_EQ(FromBstr(shown), sheet);
  SysFreeString(shown);

  ASSERT_EQ(host->EditStyleText(HostBstr(sheet).b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), sheet);

  ASSERT_EQ(host->EditInlineStyle(HostBstr("content: 'a" + nul + "b'; color: red").b), S_OK);
  BSTR inlineStyle = nullptr;
  ASSERT_EQ(host->GetStyleTextAsInlineStyle(&inlineStyle), S_OK);
  EXPECT_EQ(FromBstr(inlineStyle), "content: 'a" + nul + "b'; color: red");
  SysFreeString(inlineStyle);

  {
    HostBstr text("content: 'a" + nul + "b'; color: red");
    VARIANT_BOOL edited = VARIANT_FALSE;
    HostCallSteps steps({[&] {
                            TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
                            ASSERT_NE(row, nullptr);
                            form->kqStyleInspector->Model().PropertyValueChanged(*row, "blue");
                          },
                          [&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(steps.Ran(), 2u);
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), "content: 'a" + nul + "b'; color: blue");
  }
  {
    const std::string block = "\r\n\t<!--\r\n\tp {\r\n\t\tcontent: 'a" + nul + "b';\r\n\t}\r\n\t-->\r\n";
    HostBstr text(block);
    VARIANT_BOOL edited = VARIANT_FALSE;
    std::string editorText;
    HostCallSteps steps({[&] { editorText = StyleMemo->GetText(); }, [&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(editorText, "p {\r\n\tcontent: 'a" + nul + "b';\r\n}\r\n");
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), block);
  }

  // A file name cut at its NUL would name another file: refused before anything changes.
  TempDir dir;
  const std::string doc = dir.Write("doc.css", "body { margin: 0 }\r\n");
  const std::string before = StyleMemo->GetText();
  HostBstr name(doc + nul + ".html");
  VARIANT_BOOL opened = VARIANT_TRUE;
  EXPECT_EQ(host->OpenFile(&name.b, &opened), DISP_E_EXCEPTION);
  EXPECT_EQ(ComErrorText().rfind("The file name holds a NUL character", 0), 0u) << ComErrorText();
  EXPECT_EQ(name.Text(), doc + nul + ".html");
  VARIANT_BOOL modified = VARIANT_TRUE;
  EXPECT_EQ(host->EditStyleSheet(name.b, &modified), DISP_E_EXCEPTION);
  EXPECT_EQ(StyleMemo->GetText(), before);
  EXPECT_TRUE(form->DocumentFileName().empty());
}
