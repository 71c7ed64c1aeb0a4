// The main window's edit modes and the editor-inspector loop, and a host's edit through the
// automation object: the text put in, the rule at the caret shown in the inspector, an inspector
// change written into the rule, and the wait for Done or Cancel with what the host gets back.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "TestSettings.h"
#include "app/host/AutomationServer.h"
#include "tests/app/ComErrorText.h"
#include "tests/app/CssStringReader.h"
#include "tests/app/HostCallSteps.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/inspector/StyleInspector.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Guards.h"
#include "classlib/ModalLoop.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/InstalledDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"
#include "editor/StyleMemo.h"
#include "grids/InplaceEdit.h"

namespace {

const std::string kHostEditTestBase = "Software\\Kellamy\\MarvaneTest\\HostEdit";

using Steps = HostCallSteps;

// Another host's object, let go at the end of its scope unless the test let go of it first.
struct HostEditClient {
  IApplication* p = nullptr;
  HostEditClient() { EXPECT_EQ(CreateApplicationObject(&p), S_OK); }
  ~HostEditClient() { LetGo(); }
  IApplication* operator->() const { return p; }
  void LetGo() {
    if (p) std::exchange(p, nullptr)->Release();
  }
};

struct HostEditBstr {
  BSTR b = nullptr;
  explicit HostEditBstr(const std::string& s) : b(ToBstr(s)) {}
  ~HostEditBstr() { SysFreeString(b); }
  std::string Text() const { return FromBstr(b); }
};

class HostEditTest : public testing::Test {
protected:
  void SetUp() override {
    CoInitialize(nullptr);
    SetSetting(sidUseTabs, true);
    quiet.AnswerAllWith(mb::IdOK);
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    ASSERT_TRUE(form->IsInitialized());
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    if (app) app->Release();
    form.reset();
    gui::PumpUntilIdle(200);
    Application->CancelTerminate();
    CoUninitialize();
  }
  // A host's automation object (the main window serves it).
  IApplication& App() {
    if (!app) {
      EXPECT_EQ(CreateApplicationObject(&app), S_OK);
    }
    return *app;
  }
  static int32_t Caret() { return StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()); }
  // As the program puts the caret: the editor follows it into and out of rules.
  static void PutCaret(size_t external) {
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(external)));
  }
  // Typed on the keyboard, Shift where the character needs it.
  static void TypeKeys(const std::string& text) { gui::SendInputText(text); }
  std::string Shown(const std::string& property) {
    return form->kqStyleInspector->Model().Rule().GetValue(property);
  }
  // The inspector's row of a property given a new value, as the user gives it.
  void ChangeInInspector(const std::string& property, const std::string& value) {
    TkqStyleRow* row = form->kqStyleInspector->Model().FindRow(property);
    ASSERT_NE(row, nullptr) << property;
    form->kqStyleInspector->Model().PropertyValueChanged(*row, value);
  }

  MainWindowSettings settings{kHostEditTestBase};
  MsgBoxScript quiet;
  std::unique_ptr<TfMVLiteMain> form;
  IApplication* app = nullptr;
};

}  // namespace

TEST_F(HostEditTest, AnInlineStyleIsEditedAsOneRuleAndSeveralRulesAsABlock) {
  ASSERT_TRUE(form->EditInlineText("color: red"));
  EXPECT_EQ(form->EditMode(), emInline);
  EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor: red\r\n}");
  EXPECT_EQ(Caret(), 1) << "right behind the brace";
  EXPECT_TRUE(form->kqStyleInspector->Enabled());
  EXPECT_EQ(Shown("color"), "red");
  EXPECT_TRUE(form->actDone->Visible());
  EXPECT_FALSE(form->barMainMenu->Visible());
  EXPECT_EQ(form->pgInspector->PageCount(), 1) << "an inline style has no selectors";
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "host-inline-style");

  const std::string sheet = "p { color: red }\r\nh1 { margin: 0 }\r\n";
  ASSERT_TRUE(form->EditInlineText(sheet));
  EXPECT_EQ(form->EditMode(), emBlock);
  EXPECT_EQ(StyleMemo->GetText(), sheet);
  EXPECT_EQ(Caret(), 3);
  EXPECT_EQ(Shown("color"), "red");
  EXPECT_EQ(form->pgInspector->PageCount(), 2);
  EXPECT_EQ(form->pgInspector->Pages(1), form->tbsSelectors);
}

TEST_F(HostEditTest, AnInspectorChangeRewritesOnlyItsDeclarationInTheRulesOwnLayout) {
  const std::string body = "body {\r\n  margin: 0;\r\n  font-family: -apple-system, \"Segoe UI\", Arial;\r\n"
                           "  font-size: 1rem;\r\n  color: #212529;\r\n}\r\n";
  const std::string sheet = "h1 { color: red; margin: 0 }\r\n" + body;
  StyleMemo->SetText(sheet);
  PutCaret(std::string("h1 {").size());
  form->LoadRuleAtCaret();
  ASSERT_EQ(Shown("color"), "red");

  // A one-line rule stays on one line.
  ChangeInInspector("color", "blue");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: blue; margin: 0 }\r\n" + body);
  // The caret stays in the rule: the next change goes to the same rule.
  form->LoadRuleAtCaret();
  EXPECT_EQ(Shown("color"), "blue");
  ChangeInInspector("padding", "2px");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: blue; margin: 0; padding: 2px }\r\n" + body);
  // An empty value removes the declaration.
  form->LoadRuleAtCaret();
  ChangeInInspector("color", "");
  EXPECT_EQ(StyleMemo->GetText(), "h1 { margin: 0; padding: 2px }\r\n" + body);
  // The change can be undone in the editor.
  EXPECT_TRUE(form->actEditUndo->Enabled());

  // A rule a declaration a line keeps its indentation: only the edited line changes.
  const std::string top = "h1 { margin: 0; padding: 2px }\r\n";
  PutCaret(top.size() + std::string("body {").size());
  form->LoadRuleAtCaret();
  ASSERT_EQ(Shown("font-size"), "1rem");
  ChangeInInspector("font-size", "2rem");
  EXPECT_EQ(StyleMemo->GetText(), top + "body {\r\n  margin: 0;\r\n  font-family: -apple-system, \"Segoe UI\", Arial;\r\n"
                                        "  font-size: 2rem;\r\n  color: #212529;\r\n}\r\n");
  form->LoadRuleAtCaret();
  ChangeInInspector("line-height", "1.5");
  EXPECT_EQ(StyleMemo->GetText(), top + "body {\r\n  margin: 0;\r\n  font-family: -apple-system, \"Segoe UI\", Arial;\r\n"
                                        "  font-size: 2rem;\r\n  color: #212529;\r\n  line-height: 1.5;\r\n}\r\n");

  // Outside every rule the inspector is emptied.
  PutCaret(0);
  form->LoadRuleAtCaret();
  EXPECT_FALSE(form->kqStyleInspector->Enabled());
  EXPECT_EQ(Shown("margin"), "");
}

TEST_F(HostEditTest, AnInspectorChangeOfAnInlineStyleRewritesOnlyItsDeclaration) {
  ASSERT_TRUE(form->EditInlineText("color: red"));
  ChangeInInspector("color", "navy");
  EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor: navy\r\n}");
  ChangeInInspector("margin", "1px");
  EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor: navy;\r\n\tmargin: 1px\r\n}");
  // Without declarations there is no layout to keep: a declaration a line.
  ChangeInInspector("color", "");
  ChangeInInspector("margin", "");
  EXPECT_EQ(StyleMemo->GetText(), "{\r\n}");
  ChangeInInspector("color", "red");
  EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor : red;\r\n}");
}

TEST_F(HostEditTest, KeysTypedInAnInspectorCellBelongToTheCell) {
  const std::string sheet = "h1 { color: red; margin: 0 }\r\np { color: green }\r\n";
  // In a host's block and in file mode (the menu bar with Select All and Undo).
  for (const bool host : {true, false}) {
    if (host) {
      ASSERT_TRUE(form->EditBlockText(sheet));
    } else {
      form->SetEditMode(emFile);
      StyleMemo->SetText(sheet);
    }
    PutCaret(std::string("h1 { co").size());
    form->LoadRuleAtCaret();
    ASSERT_EQ(Shown("color"), "red");
    const int32_t caret = Caret();

    TgxInplaceEdit* cell = FocusInspectorCell(*form, "color");
    ASSERT_NE(cell, nullptr) << host;
    cell->Perform(EM_SETSEL, 1, 1);

    // Ctrl+A selects the cell's text; the document's caret and selection stay where they were.
    gui::SendInputKey('A', ssCtrl);
    DWORD from = 9, to = 9;
    cell->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u) << host;
    EXPECT_EQ(to, cell->Text().size()) << host;
    EXPECT_EQ(Caret(), caret) << host;
    EXPECT_EQ(StyleMemo->GetSelLength(), 0) << host;
    EXPECT_EQ(GetFocus(), cell->Handle()) << host;

    // What is typed replaces the cell's text, and Return writes it into the rule at the caret.
    TypeKeys("#123abc");
    EXPECT_EQ(cell->Text(), "#123abc") << host;
    // Ctrl+Z takes back the typing in the cell, not a step of the document.
    gui::SendInputKey('Z', ssCtrl);
    EXPECT_EQ(cell->Text(), "red") << host;
    EXPECT_EQ(StyleMemo->GetText(), sheet) << host;
    cell->Perform(EM_SETSEL, 0, -1);
    TypeKeys("#123abc");
    gui::SendInputKey(VK_RETURN);
    EXPECT_EQ(StyleMemo->GetText(), "h1 { color: #123abc; margin: 0 }\r\np { color: green }\r\n") << host;
    EXPECT_EQ(Shown("color"), "#123abc") << host;
  }
  // Out of the cell the shortcut is the document's again.
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  gui::SendInputKey('A', ssCtrl);
  EXPECT_EQ(StyleMemo->GetSelText(), StyleMemo->GetText());
}

TEST_F(HostEditTest, TheCaretEnteringAndLeavingRulesLoadsAndClearsTheInspector) {
  StyleMemo->SetText("h1 { color: red }\r\n\r\np { color: green }\r\n");
  StyleMemo->SetFocus();
  PutCaret(6);
  gui::PumpUntilIdle();
  // Real key presses move the caret: down to the empty line (outside), then into the next rule.
  // The inspector follows once the keys pause.
  auto paused = [this] {
    ASSERT_TRUE(gui::PumpUntil([this] { return form->EditLoop().Pending() == 0; }));
    gui::PumpUntilIdle();
  };
  gui::PressKey(*StyleMemo, VK_DOWN);
  paused();
  EXPECT_FALSE(form->kqStyleInspector->Enabled());
  gui::PressKey(*StyleMemo, VK_DOWN);
  gui::PressKey(*StyleMemo, VK_END);
  gui::PressKey(*StyleMemo, VK_LEFT);
  paused();
  EXPECT_TRUE(form->kqStyleInspector->Enabled());
  EXPECT_EQ(Shown("color"), "green");
}

TEST_F(HostEditTest, DoneGivesTheHostTheEditedInlineStyleOnOneLine) {
  HostEditBstr text("color: red; font-family: \"Bob's Font\"");
  VARIANT_BOOL edited = VARIANT_FALSE;
  Steps steps({[&] {
                 EXPECT_EQ(form->EditMode(), emInline);
                 EXPECT_TRUE(form->Visible());
                 ChangeInInspector("color", "blue");
               },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(steps.Ran(), 2u);
  EXPECT_EQ(edited, VARIANT_TRUE);
  EXPECT_EQ(text.Text(), "color: blue; font-family: 'Bob\\'s Font'");
  EXPECT_TRUE(form->DoneChosen());
  EXPECT_TRUE(form->Visible()) << "a host holds an object: the window stays";
}

TEST_F(HostEditTest, CancelLeavesTheHostsTextAsItWasPassed) {
  const std::wstring passed = L"  color:red;;\r\n  margin : 0 \"x\"  ";
  BSTR text = SysAllocString(passed.c_str());
  const BSTR same = text;
  VARIANT_BOOL edited = VARIANT_TRUE;
  Steps steps({[&] { ChangeInInspector("color", "blue"); }, [&] { form->actCancel->Execute(); }});
  ASSERT_EQ(App().EditStyle(&text, stedInline, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(edited, VARIANT_FALSE);
  EXPECT_EQ(text, same);
  EXPECT_EQ(std::wstring(text, SysStringLen(text)), passed);
  SysFreeString(text);
  // Closing the window without Done is a Cancel too.
  HostEditBstr block("p { color: red }\r\nh1 { margin: 0 }");
  Steps close({[&] { form->Close(); }});
  ASSERT_EQ(App().EditStyle(&block.b, stedBlock, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(edited, VARIANT_FALSE);
  EXPECT_EQ(block.Text(), "p { color: red }\r\nh1 { margin: 0 }");
}

TEST_F(HostEditTest, EveryCallOnAKeptObjectWaitsForItsOwnDone) {
  IApplication& host = App();
  for (int round = 0; round < 3; ++round) {
    HostEditBstr text("color: red");
    VARIANT_BOOL edited = VARIANT_FALSE;
    bool ended = false;
    Steps steps({[&] { EXPECT_FALSE(ended); },
                 [&] {
                   EXPECT_FALSE(ended) << "round " << round << " ended before its Done";
                   ChangeInInspector("color", "green");
                 },
                 [&] { form->actDone->Execute(); }});
    ASSERT_EQ(host.EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    ended = true;
    EXPECT_EQ(steps.Ran(), 3u) << "round " << round;
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), "color: green");
  }
}

TEST_F(HostEditTest, AWrappedStyleBlockComesBackInItsOwnShape) {
  const std::string passed = "\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\tp {\r\n\t\tmargin: 0;\r\n\t}\r\n\t-->\r\n";
  HostEditBstr text(passed);
  VARIANT_BOOL edited = VARIANT_FALSE;
  std::string shown;
  Steps steps({[&] { shown = StyleMemo->GetText(); }, [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(shown, "h1 {\r\n\tcolor: red;\r\n}\r\np {\r\n\tmargin: 0;\r\n}\r\n");
  EXPECT_EQ(edited, VARIANT_TRUE);
  EXPECT_EQ(text.Text(), passed);
}

TEST_F(HostEditTest, ABlockComesBackByteForByteButForWhatWasEdited) {
  struct Case {
    const char* name;
    std::string passed;
    std::function<void()> edit;
    std::string want;
  } cases[] = {
      {"one rule, no line break", "p { color: blue }", [] {}, "p { color: blue }"},
      {"nested, blanks", "@media print {\r\n  p {\r\n    margin: 0;\r\n  }\r\n}", [] {},
       "@media print {\r\n  p {\r\n    margin: 0;\r\n  }\r\n}"},
      {"indented first line", "  h1 {\n    color: red;\n  }\n  p { margin: 0 }\n", [] {},
       "  h1 {\n    color: red;\n  }\n  p { margin: 0 }\n"},
      // One value changed in the inspector: that line only, in the host's indentation.
      {"edited", "  h1 {\n    color: red;\n    margin: 0;\n  }\n  p { margin: 0 }\n",
       [this] { ChangeInInspector("color", "blue"); }, "  h1 {\n    color: blue;\n    margin: 0;\n  }\n  p { margin: 0 }\n"},
  };
  for (Case& c : cases) {
    HostEditBstr text(c.passed);
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({c.edit, [&] { form->actDone->Execute(); }});
    ASSERT_EQ(App().EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK) << c.name;
    EXPECT_EQ(steps.Ran(), 2u) << c.name;
    EXPECT_EQ(edited, VARIANT_TRUE) << c.name;
    EXPECT_EQ(text.Text(), c.want) << c.name;
  }
}

TEST_F(HostEditTest, CancelInTheSaveQuestionKeepsTheUnsavedDocument) {
  StyleMemo->SetText("h1 { color: red }");
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("/* mine */ ");
  ASSERT_TRUE(StyleMemo->Modified());
  // The user answers the save question with Cancel, each time it is asked.
  MsgBoxScript answers({mb::IdCancel, mb::IdCancel, mb::IdCancel});
  HostEditBstr text("color: blue");
  VARIANT_BOOL edited = VARIANT_TRUE;
  Steps never({[&] { ADD_FAILURE() << "the call waited"; }}, 2000);
  ASSERT_EQ(App().EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
  ASSERT_EQ(answers.Boxes().size(), 1u);
  EXPECT_EQ(answers.Boxes()[0].text, "Save changes to this new document?");
  EXPECT_EQ(edited, VARIANT_FALSE) << "nothing was edited";
  EXPECT_EQ(text.Text(), "color: blue");
  EXPECT_EQ(StyleMemo->GetText(), "/* mine */ h1 { color: red }");
  EXPECT_EQ(form->EditMode(), emFile);
  // The older members leave it alone as well, and, having no result to say so, fail.
  EXPECT_EQ(App().EditInlineStyle(text.b), DISP_E_EXCEPTION);
  EXPECT_EQ(App().EditStyleText(text.b), DISP_E_EXCEPTION);
  EXPECT_EQ(StyleMemo->GetText(), "/* mine */ h1 { color: red }");
  EXPECT_EQ(answers.Boxes().size(), 3u);
  EXPECT_TRUE(StyleMemo->Modified());
}

TEST_F(HostEditTest, AFileOpenedByAnotherClientEndsAPendingEditWithoutItsText) {
  TempDir dir;
  const std::string file = dir.Write("other.css", "body { margin: 0 }\r\n");
  IApplication* other = nullptr;
  ASSERT_EQ(CreateApplicationObject(&other), S_OK);
  HostEditBstr text("color: red");
  VARIANT_BOOL edited = VARIANT_TRUE;
  HostEditBstr name(file);
  VARIANT_BOOL opened = VARIANT_FALSE;
  Steps steps({[&] { EXPECT_EQ(other->OpenFile(&name.b, &opened), S_OK); },
               // Should the user press Done now, the pending call must not take the file's text.
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(opened, VARIANT_TRUE);
  EXPECT_EQ(edited, VARIANT_FALSE);
  EXPECT_EQ(text.Text(), "color: red");
  EXPECT_EQ(form->EditMode(), emFile);
  EXPECT_EQ(StyleMemo->GetText(), "body { margin: 0 }\r\n");
  other->Release();
}

// After a host's answered edit over the user's file, a host's open that fails changes nothing: the
// window stays in the host's mode with the host's text, the user's file name stays the user's, and
// once the host lets go the window shows that file again; a save then writes the user's own text.
// (The window went to file mode before the open could fail, the host's text under the file's name,
// and Ctrl+S wrote it over the user's file.)
TEST_F(HostEditTest, AHostsOpenThatFailsLeavesTheHostsTextInItsModeNeverUnderTheUsersFile) {
  TempDir dir;
  const std::string file = "p { color: red }\r\n";
  const std::string doc = dir.Write("ws.css", file);
  const std::string page = dir.Write("page.htm", "<html><body>x</body></html>");
  const std::string binary = dir.Write("data.css", std::string("GIF89a\0\0\0\x01\x02", 11));
  SetSetting(sidShowHtmlWarning, true);
  enum Way { kName, kDialogCancelled, kWarningNo };
  struct Case {
    const char* name;
    Way way;
    std::string file;
  } cases[] = {
      {"a file that is not there", kName, dir.File("gone.css")},
      {"the open dialog cancelled", kDialogCancelled, ""},
      {"the HTML warning answered No", kWarningNo, page},
      {"the binary warning answered No", kWarningNo, binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      ASSERT_TRUE(form->NewDocument());
    }
    ASSERT_TRUE(form->OpenDocument(doc));
    HostEditClient host;
    ASSERT_NE(host.p, nullptr);
    HostEditBstr text("h1 { color: blue }");
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, VARIANT_TRUE);
    ASSERT_EQ(form->EditMode(), emBlock);
    const std::string hostsText = StyleMemo->GetText();
    const bool modified = StyleMemo->Modified();
    const std::string caption = form->Caption();

    HostEditBstr name(c.file);
    VARIANT_BOOL opened = VARIANT_TRUE;
    {
      // Only the dialog or box of the case comes up, and it is answered Cancel or No.
      std::vector<gui::DialogScript::Answer> cancel;
      if (c.way == kDialogCancelled) cancel.push_back([](TCommonDialog&) { return false; });
      gui::DialogScript dialogs(std::move(cancel));
      MsgBoxScript no(c.way == kWarningNo ? std::vector<int>{mb::IdNo} : std::vector<int>{});
      ASSERT_EQ(host->OpenFile(&name.b, &opened), S_OK);
      EXPECT_EQ(no.Boxes().size(), c.way == kWarningNo ? 1u : 0u);
    }
    EXPECT_EQ(opened, VARIANT_FALSE);
    EXPECT_EQ(form->EditMode(), emBlock);
    EXPECT_TRUE(form->actDone->Visible());
    EXPECT_EQ(StyleMemo->GetText(), hostsText);
    EXPECT_EQ(StyleMemo->Modified(), modified);
    EXPECT_EQ(form->DocumentFileName(), doc);
    EXPECT_EQ(form->Caption(), caption);

    host.LetGo();
    EXPECT_TRUE(gui::PumpUntil([&] { return form->EditMode() == emFile; }));
    EXPECT_EQ(StyleMemo->GetText(), file);
    EXPECT_EQ(form->DocumentFileName(), doc);
    // Ctrl+S: the user's file keeps the user's text.
    form->actFileSave->Execute();
    EXPECT_EQ(ReadWholeFile(doc), file);
  }
}

TEST_F(HostEditTest, ASecondHostsCallWhileOneWaitsEndsTheFirstWithoutItsText) {
  IApplication* other = nullptr;
  ASSERT_EQ(CreateApplicationObject(&other), S_OK);
  HostEditBstr first("color: red"), second("margin: 0");
  VARIANT_BOOL firstEdited = VARIANT_TRUE, secondEdited = VARIANT_FALSE;
  Steps steps({[&] { EXPECT_EQ(other->EditStyle(&second.b, stedInline, 0, nullptr, &secondEdited), S_OK); },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&first.b, stedInline, 0, nullptr, &firstEdited), S_OK);
  EXPECT_EQ(secondEdited, VARIANT_TRUE);
  EXPECT_EQ(second.Text(), "margin: 0");
  EXPECT_EQ(firstEdited, VARIANT_FALSE);
  EXPECT_EQ(first.Text(), "color: red");
  other->Release();
}

TEST_F(HostEditTest, TheOwnerWindowAndHostNameLastOneCall) {
  HWND owner = CreateWindowA("STATIC", "host", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HostEditBstr text("color: red"), host("zdstudio");
  VARIANT_BOOL edited = VARIANT_FALSE;
  HWND seenOwner = nullptr;
  std::string seenHost;
  Steps steps({[&] {
                 seenOwner = form->OwnerWindow();
                 seenHost = form->HostName();
               },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&text.b, stedInline, static_cast<long>(reinterpret_cast<LONG_PTR>(owner)), host.b, &edited),
            S_OK);
  EXPECT_EQ(seenOwner, owner);
  EXPECT_EQ(seenHost, "zdstudio");
  EXPECT_EQ(form->OwnerWindow(), nullptr);
  EXPECT_EQ(form->HostName(), "");

  // The next call passes none: it has none, and a window that is gone is none either.
  DestroyWindow(owner);
  HostEditBstr again("color: red");
  Steps next({[&] {
                seenOwner = form->OwnerWindow();
                seenHost = form->HostName();
              },
              [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&again.b, stedInline, static_cast<long>(reinterpret_cast<LONG_PTR>(owner)), nullptr, &edited),
            S_OK);
  EXPECT_EQ(seenOwner, nullptr);
  EXPECT_EQ(seenHost, "");
}

TEST_F(HostEditTest, EditStyleSheetTellsWhetherTheFileWasSaved) {
  TempDir dir;
  const std::string file = dir.Write("sheet.css", "h1 { color: red }\r\n");
  // Closed without saving: not modified.
  HostEditBstr name(file);
  VARIANT_BOOL modified = VARIANT_TRUE;
  Steps close({[&] {
    EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }\r\n");
    form->Close();
  }});
  ASSERT_EQ(App().EditStyleSheet(name.b, &modified), S_OK);
  EXPECT_EQ(modified, VARIANT_FALSE);
  // Saved meanwhile: modified.
  Steps save({[&] {
                Sleep(20);
                ASSERT_TRUE(SaveTextFile(file, "h1 { color: blue }\r\n"));
              },
              [&] { form->Close(); }});
  ASSERT_EQ(App().EditStyleSheet(name.b, &modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);
  // A file that is not there opens nothing and waits for nothing.
  HostEditBstr missing(dir.Path() + "\\missing.css");
  MsgBoxScript told({mb::IdOK});
  ASSERT_EQ(App().EditStyleSheet(missing.b, &modified), S_OK);
  EXPECT_EQ(modified, VARIANT_FALSE);
}

TEST_F(HostEditTest, OpenFileTakesAFileAddressAndTheOlderMembersDoNotWait) {
  TempDir dir;
  const std::string file = dir.Write("a b.css", "p { color: red }\r\n");
  std::string url = file;
  for (char& c : url)
    if (c == '\\') c = '/';
  url = "file:///" + url.substr(0, 1) + "|" + url.substr(2);
  for (size_t p = url.find(' '); p != std::string::npos; p = url.find(' ')) url.replace(p, 1, "%20");
  HostEditBstr name(url);
  VARIANT_BOOL opened = VARIANT_FALSE;
  ASSERT_EQ(App().OpenFile(&name.b, &opened), S_OK);
  EXPECT_EQ(opened, VARIANT_TRUE);
  EXPECT_TRUE(SameText(name.Text(), file)) << name.Text();
  EXPECT_EQ(StyleMemo->GetText(), "p { color: red }\r\n");

  // The version-4 protocol: the text goes in at once, Done is reported later, the result is read.
  HostEditBstr inlineStyle("color: red");
  ASSERT_EQ(App().EditInlineStyle(inlineStyle.b), S_OK);
  EXPECT_EQ(form->EditMode(), emInline);
  BSTR result = nullptr;
  ASSERT_EQ(App().GetStyleTextAsInlineStyle(&result), S_OK);
  EXPECT_EQ(FromBstr(result), "color: red");
  SysFreeString(result);
  HostEditBstr block("h1 { color: red }");
  ASSERT_EQ(App().EditStyleText(block.b), S_OK);
  EXPECT_EQ(form->EditMode(), emBlock);
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: red }");
}


TEST_F(HostEditTest, AnotherCallAsksBeforeItDropsTheUsersEditsOfAHostsTextAndIsTurnedAwayWhenTheyAreKept) {
  TempDir dir;
  const std::string file = dir.Write("other.css", "body { margin: 0 }\r\n");
  IApplication* other = nullptr;
  ASSERT_EQ(CreateApplicationObject(&other), S_OK);
  // Every member that would put another text into the editor, as the second host calls it.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"EditStyle",
       [&] {
         HostEditBstr text("margin: 0");
         VARIANT_BOOL edited = VARIANT_TRUE;
         const HRESULT hr = other->EditStyle(&text.b, stedInline, 0, nullptr, &edited);
         EXPECT_EQ(text.Text(), "margin: 0");
         return hr;
       }},
      {"EditInlineStyle", [&] { return other->EditInlineStyle(HostEditBstr("margin: 0").b); }},
      {"EditStyleText", [&] { return other->EditStyleText(HostEditBstr("p { margin: 0 }").b); }},
      {"StyleText", [&] { return other->put_StyleText(HostEditBstr("p { margin: 0 }").b); }},
      {"OpenFile",
       [&] {
         HostEditBstr name(file);
         VARIANT_BOOL opened = VARIANT_TRUE;
         return other->OpenFile(&name.b, &opened);
       }},
      {"EditStyleSheet",
       [&] {
         VARIANT_BOOL modified = VARIANT_TRUE;
         return other->EditStyleSheet(HostEditBstr(file).b, &modified);
       }},
  };
  HostEditBstr first("color: red");
  VARIANT_BOOL firstEdited = VARIANT_FALSE;
  std::string typed;
  std::vector<MsgBoxScript::Box> asked;
  Steps steps({[&] {
                 // The user types into the host's style.
                 PutCaret(StyleMemo->GetText().find("red") + 3);
                 StyleMemo->ReplaceSelection(" !important");
                 typed = StyleMemo->GetText();
               },
               [&] {
                 MsgBoxScript keep(std::vector<int>(calls.size(), mb::IdNo));
                 for (const auto& [name, call] : calls) {
                   EXPECT_EQ(call(), DISP_E_EXCEPTION) << name;
                   EXPECT_EQ(ComErrorText().rfind("Marvane Lite is busy", 0), 0u) << name;
                   EXPECT_EQ(StyleMemo->GetText(), typed) << name << ": the user's edits stay";
                   EXPECT_EQ(form->EditMode(), emInline) << name;
                   EXPECT_TRUE(form->HostCallWaiting()) << name;
                 }
                 asked = keep.Boxes();
               },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&first.b, stedInline, 0, nullptr, &firstEdited), S_OK);
  ASSERT_EQ(asked.size(), calls.size());
  EXPECT_EQ(asked[0].text.rfind("A program asks Marvane Lite to edit another text", 0), 0u) << asked[0].text;
  EXPECT_EQ(asked[0].flags & 0xFFF, mb::YesNo | mb::IconQuestion | mb::DefButton2) << "Enter keeps the edits";
  EXPECT_EQ(firstEdited, VARIANT_TRUE);
  EXPECT_EQ(first.Text(), "color: red !important");

  // Given back with Done, and taken (the host that got them calls again), the edits are no longer
  // the user's to lose: the next call asks nothing.
  {
    MsgBoxScript none;
    BSTR result = nullptr;
    EXPECT_EQ(App().get_StyleText(&result), S_OK);
    SysFreeString(result);
    EXPECT_EQ(other->put_StyleText(HostEditBstr("{ color: blue }").b), S_OK);
    EXPECT_TRUE(none.Boxes().empty());
  }

  // Dropped on the user's word: the first host's call ends without a text, the second one's edit
  // goes on.
  HostEditBstr again("color: red"), second("margin: 0");
  VARIANT_BOOL againEdited = VARIANT_TRUE, secondEdited = VARIANT_FALSE;
  MsgBoxScript drop({mb::IdYes});
  Steps more({[&] {
                PutCaret(StyleMemo->GetText().find("red") + 3);
                StyleMemo->ReplaceSelection(" !important");
              },
              [&] { EXPECT_EQ(other->EditStyle(&second.b, stedInline, 0, nullptr, &secondEdited), S_OK); },
              [&] { form->actDone->Execute(); }});
  ASSERT_EQ(App().EditStyle(&again.b, stedInline, 0, nullptr, &againEdited), S_OK);
  EXPECT_EQ(drop.Boxes().size(), 1u);
  EXPECT_EQ(againEdited, VARIANT_FALSE);
  EXPECT_EQ(again.Text(), "color: red");
  EXPECT_EQ(secondEdited, VARIANT_TRUE);
  other->Release();
}

TEST_F(HostEditTest, AHostsUnpairedSurrogatesComeBackAfterDoneWithoutAnEdit) {
  // Half characters a host cut off (or a script wrote alone): every unit comes back as it went.
  const std::wstring inlineStyle = L"content: '\xD83D'; font-family: 'a\xDE00z'";
  const std::wstring block = L"p { content: '\xDBFF' }\r\nh1 { content: '\xDC00\xD800' }\r\n";
  for (const auto& [text, type] : {std::pair{inlineStyle, stedInline}, std::pair{block, stedBlock}}) {
    BSTR passed = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] { form->actDone->Execute(); }});
    ASSERT_EQ(App().EditStyle(&passed, type, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(std::wstring(passed, SysStringLen(passed)), text) << (type == stedBlock ? "block" : "inline");
    SysFreeString(passed);
  }
}

TEST_F(HostEditTest, ALineTypedIntoAHostsBlockTakesTheHostsIndentation) {
  // A style element as HTML pages indent it: two blanks before the rule, four before a declaration.
  const std::string host = "  h1 {\n    margin: 0;\n  }\n";
  for (const bool tabs : {true, false}) {
    SCOPED_TRACE(tabs ? "tabs" : "blanks");
    SetSetting(sidUseTabs, tabs);
    SetSetting(sidTabWidth, 4);
    form->ApplyEditorSettings();
    StyleMemo->SetText("");
    HostEditBstr text(host);
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] {
                   // The user presses Enter behind the declaration and types the next one.
                   PutCaret(StyleMemo->GetText().find("0;") + 2);
                   SetForegroundWindow(form->Handle());
                   StyleMemo->SetFocus();
                   gui::SendInputKey(VK_RETURN);
                   TypeKeys("padding: 1px;");
                   gui::PumpUntilIdle();
                 },
                 [&] { form->actDone->Execute(); }});
    ASSERT_EQ(App().EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), "  h1 {\n    margin: 0;\n    padding: 1px;\n  }\n");
  }
}

TEST_F(HostEditTest, TheInspectorTakingTheFocusMarksTheRuleItShowsInEveryMode) {
  struct Case {
    const char* name;
    std::function<void()> putIn;
  } cases[] = {
      {"inline style", [&] { form->EditInlineText("color: red"); }},
      {"style block", [&] { form->EditBlockText("p { color: red }\r\n"); }},
  };
  for (const Case& c : cases) {
    c.putIn();
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
    ASSERT_FALSE(StyleMemo->RuleMarked()) << c.name;
    form->kqStyleInspector->SetFocus();
    gui::PumpUntilIdle();
    EXPECT_TRUE(StyleMemo->RuleMarked()) << c.name;
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
    EXPECT_FALSE(StyleMemo->RuleMarked()) << c.name;
  }
}

namespace {

// A version-4 host editor running beside the program: its main window (the class and caption the
// program looks for) and its automation object, registered as the running one of its ProgID, which
// records the methods the program calls on it.
class Version4Host final : public IDispatch {
public:
  std::vector<std::string> Calls;

  Version4Host() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TfGorvathClientMain";
    RegisterClassA(&wc);
    window_ = CreateWindowA("TfGorvathClientMain", "Wexlen 4.0 - [page.htm]", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                            nullptr, wc.hInstance, nullptr);
    RegSetValueA(HKEY_CLASSES_ROOT, "GorvathClientApp.TGorvathClientApp\\CLSID", REG_SZ, kClsidText,
                 static_cast<DWORD>(strlen(kClsidText)));
    CLSID clsid{};
    CLSIDFromString(const_cast<LPOLESTR>(L"{6D1F6A3E-0C55-4F43-9A43-5B0B4A7E2C11}"), &clsid);
    RegisterActiveObject(this, clsid, ACTIVEOBJECT_STRONG, &cookie_);
  }
  ~Version4Host() {
    RevokeActiveObject(cookie_, nullptr);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "GorvathClientApp.TGorvathClientApp");
    DestroyWindow(window_);
    UnregisterClassA("TfGorvathClientMain", GetModuleHandleA(nullptr));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // Lives as long as the test's scope.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      const std::wstring name = names[i];
      ids[i] = name == L"StyleEditUpdated" ? 1 : name == L"StyleEditCancelled" ? 2 : DISPID_UNKNOWN;
      if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    Calls.push_back(id == 1 ? "StyleEditUpdated" : "StyleEditCancelled");
    return S_OK;
  }

private:
  static constexpr const char* kClsidText = "{6D1F6A3E-0C55-4F43-9A43-5B0B4A7E2C11}";
  HWND window_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace

TEST_F(HostEditTest, AVersion4HostHearsOfDoneAndThenOfTheEndOfTheEdit) {
  Version4Host host;
  // The older protocol: the text goes in at once; Done tells the host, and the window stays for it.
  ASSERT_EQ(App().EditInlineStyle(HostEditBstr("color: red").b), S_OK);
  form->actDone->Execute();
  Application->ProcessMessages();
  EXPECT_EQ(host.Calls, std::vector<std::string>{"StyleEditUpdated"});
  EXPECT_TRUE(form->Visible());
  // The user closes the window: after Done too, the host hears that the edit is over.
  EXPECT_FALSE(form->CloseQuery());
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"StyleEditUpdated", "StyleEditCancelled"}));
  // Closed without Done, the same.
  form->Show();
  ASSERT_EQ(App().EditInlineStyle(HostEditBstr("color: red").b), S_OK);
  EXPECT_FALSE(form->CloseQuery());
  EXPECT_EQ(host.Calls.back(), "StyleEditCancelled");
  EXPECT_EQ(host.Calls.size(), 3u);
}

TEST_F(HostEditTest, HostTextsPutIntoAnUnsavedFileAskTheSaveQuestionFirst) {
  StyleMemo->SetText("h1 { color: red }");
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("/* mine */ ");
  ASSERT_TRUE(StyleMemo->Modified());
  // Cancel: the user's unsaved edits stay and the host is told so, by every member that has no
  // result of its own to say it (EditInlineStyle and EditStyleText answered S_OK as if the edit began).
  const struct {
    const char* member;
    std::function<HRESULT()> call;
  } members[] = {
      {"StyleText put", [&] { return App().put_StyleText(HostEditBstr("p { margin: 0 }").b); }},
      {"EditInlineStyle", [&] { return App().EditInlineStyle(HostEditBstr("margin: 0").b); }},
      {"EditStyleText", [&] { return App().EditStyleText(HostEditBstr("p { margin: 0 }").b); }},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.member);
    MsgBoxScript cancel({mb::IdCancel});
    EXPECT_EQ(m.call(), DISP_E_EXCEPTION);
    EXPECT_EQ(ComErrorText(), "Marvane Lite is busy: the user kept their own file open, with changes not yet saved, "
                              "so the text was not put in.  Try again when the user has saved or closed that file.");
    ASSERT_EQ(cancel.Boxes().size(), 1u);
    EXPECT_EQ(cancel.Boxes()[0].text, "Save changes to this new document?");
    EXPECT_EQ(StyleMemo->GetText(), "/* mine */ h1 { color: red }");
    EXPECT_TRUE(StyleMemo->Modified());
    EXPECT_EQ(form->EditMode(), emFile);
  }
  {
    // No: the host's text takes their place, as the user said.
    MsgBoxScript no({mb::IdNo});
    EXPECT_EQ(App().put_StyleText(HostEditBstr("p { margin: 0 }").b), S_OK);
    EXPECT_EQ(no.Boxes().size(), 1u);
    EXPECT_EQ(StyleMemo->GetText(), "p { margin: 0 }");
  }
}

namespace {

// Runs once on the message loop after ms, from inside whatever loop runs then (a modal dialog's).
class Later {
public:
  Later(std::function<void()> step, UINT ms) : step_(std::move(step)) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, ms, &Tick);
  }
  ~Later() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  bool Ran() const { return ran_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    Later* l = current_;
    if (!l || l->ran_) return;
    KillTimer(nullptr, id);
    l->ran_ = true;
    l->step_();
  }
  static inline Later* current_ = nullptr;
  std::function<void()> step_;
  UINT_PTR id_ = 0;
  bool ran_ = false;
};

}  // namespace

// A file is open and edited; while the user answers the save question of their close, or has a
// picker open, another program's calls must not touch the editor: each is turned away as busy, and
// the user's answer then saves the user's own text, byte for byte.
TEST_F(HostEditTest, HostCallsWhileTheUserAnswersADialogAreTurnedAwayAndTheAnswerSavesTheUsersText) {
  TempDir dir;
  const std::string doc = dir.Write("doc.css", "p { color: red }\r\n");
  const std::string other = dir.Write("other.css", "body { margin: 0 }\r\n");
  ASSERT_TRUE(form->OpenDocument(doc));
  PutCaret(0);
  StyleMemo->ReplaceSelection("/* mine */\r\n");
  const std::string mine = StyleMemo->GetText();
  IApplication* host = nullptr;
  ASSERT_EQ(CreateApplicationObject(&host), S_OK);
  // Every member that would put another text into the editor or open another document.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"StyleText", [&] { return host->put_StyleText(HostEditBstr("/* HOST TEXT */").b); }},
      {"EditStyle inline",
       [&] {
         HostEditBstr text("color: blue");
         VARIANT_BOOL edited = VARIANT_TRUE;
         return host->EditStyle(&text.b, stedInline, 0, nullptr, &edited);
       }},
      {"EditStyle block",
       [&] {
         HostEditBstr text("p { color: blue }");
         VARIANT_BOOL edited = VARIANT_TRUE;
         return host->EditStyle(&text.b, stedBlock, 0, nullptr, &edited);
       }},
      {"EditInlineStyle", [&] { return host->EditInlineStyle(HostEditBstr("color: blue").b); }},
      {"EditStyleText", [&] { return host->EditStyleText(HostEditBstr("p { color: blue }").b); }},
      {"OpenFile",
       [&] {
         HostEditBstr name(other);
         VARIANT_BOOL opened = VARIANT_TRUE;
         return host->OpenFile(&name.b, &opened);
       }},
      {"EditStyleSheet",
       [&] {
         VARIANT_BOOL modified = VARIANT_TRUE;
         return host->EditStyleSheet(HostEditBstr(other).b, &modified);
       }},
  };
  std::vector<std::string> refused;
  auto callAll = [&](const std::string& dialog) {
    for (const auto& [name, call] : calls) {
      EXPECT_EQ(call(), RPC_E_SERVERCALL_RETRYLATER) << dialog << ": " << name;
      if (ComErrorText().rfind("Marvane Lite is busy: the user is answering", 0) == 0) refused.push_back(name);
      EXPECT_EQ(StyleMemo->GetText(), mine) << dialog << ": " << name;
      EXPECT_EQ(form->EditMode(), emFile) << dialog << ": " << name;
      EXPECT_EQ(form->DocumentFileName(), doc) << dialog << ": " << name;
    }
    EXPECT_EQ(host->put_PreviewFile(HostEditBstr("x.htm").b), S_OK) << "it does nothing";
  };

  // An open picker (the length dialog of a length row): the calls come while it waits.
  {
    std::string chosen;
    Later calling(
        [&] {
          callAll("the picker");
          TCustomForm* picker = Screen->ActiveForm();
          ASSERT_TRUE(picker && picker->Modal());
          picker->SetModalResult(mrCancel);
        },
        300);
    form->ShowValuePicker(nullptr, TkqCustomStyleAction::csaLength, "1em", chosen);
    EXPECT_TRUE(calling.Ran());
    EXPECT_EQ(refused.size(), calls.size());
  }

  // The save question of the user's close: the calls come while it waits; then the user says Yes.
  refused.clear();
  std::vector<std::string> asked;
  TMsgBoxHandler previous = SetMsgBoxHandler([&](const std::string& text, const std::string&, unsigned) {
    asked.push_back(text);
    if (asked.size() == 1) callAll("the save question");
    return mb::IdYes;
  });
  EXPECT_FALSE(form->CloseQuery()) << "the host holds the window";
  SetMsgBoxHandler(previous);
  ASSERT_EQ(asked.size(), 1u) << "one question, asked once";
  EXPECT_EQ(asked[0], "Save changes to " + doc + "?");
  EXPECT_EQ(refused.size(), calls.size());
  EXPECT_EQ(ReadWholeFile(doc), mine) << "the user's text, byte for byte";
  EXPECT_FALSE(StyleMemo->Modified());
  // The question answered, the same calls are served again.
  EXPECT_EQ(host->put_StyleText(HostEditBstr("/* HOST TEXT */").b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), "/* HOST TEXT */");
  EXPECT_EQ(ReadWholeFile(doc), mine);
  host->Release();
}

// The document's keys in a host's session and the host's keys in file mode: each belongs to its own
// mode. In a host's session Ctrl+N emptied the host's text, Ctrl+O replaced it and Ctrl+S wrote it
// over the user's file, all without a question; in file mode Ctrl+D (Done) closed the window.
TEST_F(HostEditTest, TheDocumentsKeysDoNothingInAHostsSessionNorTheHostsKeysInFileMode) {
  TempDir dir;
  const std::string file = "p { color: red }\r\n";
  const std::string doc = dir.Write("doc.css", file);
  ASSERT_TRUE(form->OpenDocument(doc));
  MsgBoxScript boxes;
  gui::DialogScript noDialog(std::vector<gui::DialogScript::Answer>{});
  auto press = [&](WORD key, TShiftState shift) {
    SetForegroundWindow(form->Handle());
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
    gui::SendInputKey(key, shift);
    gui::PumpUntilIdle();
  };
  const std::pair<WORD, TShiftState> documentKeys[] = {{'N', ssCtrl}, {'O', ssCtrl}, {'S', ssCtrl}, {'X', ssAlt}};
  ASSERT_TRUE(form->EditInlineText("color: red"));
  PutCaret(StyleMemo->GetText().find("red") + 3);
  StyleMemo->ReplaceSelection(" !important");
  const std::string hosts = StyleMemo->GetText();
  for (const auto& [key, shift] : documentKeys) {
    SCOPED_TRACE(std::string(1, static_cast<char>(key)));
    press(key, shift);
    EXPECT_EQ(form->EditMode(), emInline);
    EXPECT_EQ(StyleMemo->GetText(), hosts);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(ReadWholeFile(doc), file) << "the user's file";
  }
  EXPECT_TRUE(boxes.Boxes().empty());

  ASSERT_TRUE(form->OpenDocument(doc));
  PutCaret(0);
  StyleMemo->ReplaceSelection("/* mine */");
  press('D', ssCtrl);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(boxes.Boxes().empty()) << "no close, no save question";
  form->actCancel->Execute();
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(StyleMemo->GetText(), "/* mine */" + file);
  // The document's keys are the user's again.
  TMsgBoxHandler previous = SetMsgBoxHandler([](const std::string&, const std::string&, unsigned) { return mb::IdNo; });
  press('N', ssCtrl);
  SetMsgBoxHandler(previous);
  EXPECT_EQ(StyleMemo->GetText(), "");
}

// A host's call answered, the editor keeps the host's text for as long as the host holds its object
// (a script reads the result through it); once that host lets go, a window the user keeps open goes
// back to what the user had: their file as it is on disk, or an empty document. Edits made after the
// answer stay, as the user's new sheet.
TEST_F(HostEditTest, OnceTheHostOfAnAnsweredEditLetsGoTheWindowGoesBackToTheUsersDocument) {
  TempDir dir;
  const std::string file = "p { color: red }\r\n";
  const std::string doc = dir.Write("doc.css", file);
  struct Case {
    const char* name;
    bool withFile;
    bool done;         // Done, else Cancel
    bool typedAfter;   // the user typed after the answer, before the host let go
    bool underABox;    // the host let go while the user answered a box of the program
  } cases[] = {
      {"Done over a file", true, true, false, false},
      {"Cancel over a file", true, false, false, false},
      {"Done over a new document", false, true, false, false},
      {"typed after Done", true, true, true, false},
      {"let go under a box", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      ASSERT_TRUE(form->NewDocument());
    }
    if (c.withFile) {
      ASSERT_TRUE(form->OpenDocument(doc));
    }
    HostEditClient host;
    ASSERT_NE(host.p, nullptr);
    HostEditBstr text("color: blue");
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] { (c.done ? form->actDone : form->actCancel)->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, c.done ? VARIANT_TRUE : VARIANT_FALSE);
    // The host reads the result through its object: the text is still there.
    BSTR result = nullptr;
    ASSERT_EQ(host->GetStyleTextAsInlineStyle(&result), S_OK);
    EXPECT_EQ(FromBstr(result), "color: blue");
    SysFreeString(result);
    EXPECT_EQ(form->EditMode(), emInline);
    if (c.typedAfter) {
      PutCaret(StyleMemo->GetText().find("blue") + 4);
      StyleMemo->ReplaceSelection(" !important");
    }
    const std::string shown = StyleMemo->GetText();
    if (c.underABox) {
      // Nothing changes under the box; the window goes back once it has gone.
      TModalLoopScope box;
      host.LetGo();
      gui::PumpUntilIdle();
      EXPECT_EQ(form->EditMode(), emInline);
      EXPECT_EQ(StyleMemo->GetText(), shown);
    } else {
      host.LetGo();
    }
    EXPECT_TRUE(gui::PumpUntil([&] { return form->EditMode() == emFile; }));
    EXPECT_FALSE(form->actDone->Visible());
    if (c.typedAfter) {
      EXPECT_EQ(StyleMemo->GetText(), shown);
      EXPECT_EQ(form->DocumentFileName(), "") << "a new sheet: the user's file is not this text's";
      EXPECT_TRUE(StyleMemo->Modified());
      MsgBoxScript no({mb::IdNo});
      EXPECT_TRUE(form->CloseQuery());
      ASSERT_EQ(no.Boxes().size(), 1u);
      EXPECT_EQ(no.Boxes()[0].text, "Save changes to this new document?");
      form->Show();
    } else {
      EXPECT_EQ(StyleMemo->GetText(), c.withFile ? file : "");
      EXPECT_EQ(form->DocumentFileName(), c.withFile ? doc : "");
      EXPECT_FALSE(StyleMemo->Modified());
    }
  }
}

// The window's close box in a host's session is that edit's Cancel: the host gets False and keeps
// its own text, the user's edits of it go, and once the host lets go the window shows the user's own
// document as its file holds it (or an empty one). A program started for the host ends then without
// a question. (The close left the host's edited text behind, which the program's end then offered
// as the user's new sheet, and the user's file was no longer open.)
TEST_F(HostEditTest, TheCloseBoxInAHostsSessionCancelsItAndGivesTheUserTheirDocumentBack) {
  TempDir dir;
  const std::string file = "p { color: red }\r\n";
  const std::string doc = dir.File("doc.css");
  const std::string mine = "/* mine */ ";
  struct Case {
    const char* name;
    bool block;
    bool withFile;
    int saveAnswer;  // the user's file was changed: the answer to its save question (0: unchanged)
  } cases[] = {
      {"inline, no file", false, false, 0},
      {"inline over a file", false, true, 0},
      {"inline over a changed file, saved", false, true, mb::IdYes},
      {"inline over a changed file, not saved", false, true, mb::IdNo},
      {"block, no file", true, false, 0},
      {"block over a file", true, true, 0},
      {"block over a changed file, saved", true, true, mb::IdYes},
      {"block over a changed file, not saved", true, true, mb::IdNo},
  };
  // The host's text, edited by the user, then the close box.
  const auto editAndClose = [&] {
    return std::vector<std::function<void()>>{
        [&] {
          PutCaret(StyleMemo->GetText().find("blue") + 4);
          StyleMemo->ReplaceSelection(" !important");
        },
        [&] { PostMessageA(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      ASSERT_TRUE(form->NewDocument());
    }
    dir.Write("doc.css", file);
    std::string onDisk;
    if (c.withFile) {
      ASSERT_TRUE(form->OpenDocument(doc));
      onDisk = file;
    }
    if (c.saveAnswer) {
      PutCaret(0);
      StyleMemo->ReplaceSelection(mine);
      if (c.saveAnswer == mb::IdYes) onDisk = mine + file;
    }
    // Only the question about the user's own changes comes; any other box fails the test.
    MsgBoxScript boxes(c.saveAnswer ? std::vector<int>{c.saveAnswer} : std::vector<int>{});
    HostEditClient host;
    ASSERT_NE(host.p, nullptr);
    const std::string passed = c.block ? "p { color: blue }\r\nh1 { margin: 0 }" : "color: blue";
    HostEditBstr text(passed);
    VARIANT_BOOL edited = VARIANT_TRUE;
    Steps steps(editAndClose());
    ASSERT_EQ(host->EditStyle(&text.b, c.block ? stedBlock : stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(steps.Ran(), 2u);
    EXPECT_EQ(edited, VARIANT_FALSE);
    EXPECT_EQ(text.Text(), passed);
    EXPECT_TRUE(form->Visible()) << "the host holds the window";
    host.LetGo();
    EXPECT_TRUE(gui::PumpUntil([&] { return form->EditMode() == emFile; }));
    EXPECT_EQ(StyleMemo->GetText(), onDisk);
    EXPECT_EQ(form->DocumentFileName(), c.withFile ? doc : "");
    EXPECT_FALSE(StyleMemo->Modified());
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->ClosesWhenHostsLetGo());
    EXPECT_TRUE(form->CloseQuery()) << "nothing left that nobody received";
    EXPECT_EQ(boxes.Boxes().size(), c.saveAnswer ? 1u : 0u);
  }

  // Started by COM for the host: the window goes with the host, and nothing is asked.
  form.reset();
  form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{"-Embedding"});
  ASSERT_TRUE(form->IsInitialized());
  for (const bool block : {false, true}) {
    SCOPED_TRACE(block ? "block, started for the host" : "inline, started for the host");
    MsgBoxScript none;
    HostEditClient host;
    ASSERT_NE(host.p, nullptr);
    HostEditBstr text(block ? "p { color: blue }" : "color: blue");
    VARIANT_BOOL edited = VARIANT_TRUE;
    Steps steps(editAndClose());
    ASSERT_EQ(host->EditStyle(&text.b, block ? stedBlock : stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, VARIANT_FALSE);
    host.LetGo();
    gui::PumpUntilIdle();
    EXPECT_TRUE(form->ClosesWhenHostsLetGo());
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_TRUE(none.Boxes().empty());
  }
}

// Every way that puts a whole text into the editor starts it with no folds, also over a sheet whose
// rules were folded: the new text is drawn whole, and a click on a row and a key typed land on that
// row (kept folds made clicks and keys land where the old folds would put them, out of sight).
TEST_F(HostEditTest, AWholeNewTextComesUnfoldedAndKeysLandOnTheRowClicked) {
  TempDir dir;
  const std::string sheet =
      "body {\r\n  margin: 0;\r\n}\r\nh1 {\r\n  color: red;\r\n}\r\np {\r\n  padding: 1em;\r\n}\r\n"
      "a { color: blue; }\r\n.note {\r\n  border: 1px;\r\n}\r\nem { }\r\n";
  const std::string other = ".日本 {\r\n  margin: 0;\r\n}\r\n" + sheet;
  const std::string file = dir.Write("folded.css", sheet);
  const std::string copy = dir.Write("copy.css", sheet);
  const std::string otherFile = dir.Write("other.css", other);
  StyleMemo->SetAllowRuleCollapse(true);
  auto foldAll = [] {
    StyleMemo->CollapseAllRules();
    gui::PumpUntilIdle();
    EXPECT_GT(StyleMemo->Store().Regions()->Items.Count(), 0u);
  };
  struct Case {
    const char* name;
    std::function<void()> replace;
    const std::string& shown;
  };
  const Case cases[] = {
      {"another file opened with the dialog",
       [&] {
         gui::DialogScript dialogs({[&](TCommonDialog& d) {
           dynamic_cast<TOpenDialog&>(d).FileName = otherFile;
           return true;
         }});
         form->actFileOpen->Execute();
         EXPECT_EQ(dialogs.Shown(), 1);
       },
       other},
      {"a copy of the file opened", [&] { EXPECT_TRUE(form->OpenDocument(copy)); }, sheet},
      {"the same file opened again", [&] { EXPECT_TRUE(form->OpenDocument(file)); }, sheet},
      {"a new document with a text pasted",
       [&] {
         EXPECT_TRUE(form->NewDocument());
         StyleMemo->ReplaceSelection(other);
       },
       other},
      {"a host's text put in", [&] { form->SetStyleText(other); }, other},
      {"a host's style block", [&] { EXPECT_TRUE(form->EditBlockText(other)); }, other},
      {"the user's file again after a host's session",
       [&] {
         HostEditClient host;
         HostEditBstr text(other);
         VARIANT_BOOL edited = VARIANT_FALSE;
         Steps steps({foldAll, [&] { form->actCancel->Execute(); }});
         EXPECT_EQ(host->EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
         host.LetGo();
         EXPECT_TRUE(gui::PumpUntil([&] { return form->EditMode() == emFile; }));
       },
       sheet},
  };
  // Where a line of a text with CR LF line ends starts.
  auto lineStart = [](const std::string& text, int line) {
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find("\r\n", at) + 2;
    return at;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      ASSERT_TRUE(form->OpenDocument(file));
    }
    foldAll();
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      c.replace();
    }
    gui::PumpUntilIdle();
    ASSERT_EQ(StyleMemo->GetText(), c.shown);
    EXPECT_EQ(StyleMemo->Store().Regions()->Items.Count(), 0u);
    EXPECT_EQ(StyleMemo->Store().HiddenLines(), 0);
    for (int line : {0, 2, 5, 7, 10, 12}) {
      SCOPED_TRACE(line);
      const int32_t start = StyleMemo->Store().LineStart(line);
      const TPoint row = StyleMemo->PointFromOffset(start);
      ASSERT_LT(row.Y + StyleMemo->LineHeight(), StyleMemo->ClientHeight()) << "the row is in sight";
      gui::Click(*StyleMemo, {row.X + 1, row.Y + StyleMemo->LineHeight() / 2});
      EXPECT_EQ(StyleMemo->CaretOffset(), start);
      gui::TypeText(*StyleMemo, "ZZZ");
      std::string expected = c.shown;
      expected.insert(lineStart(c.shown, line), "ZZZ");
      EXPECT_EQ(StyleMemo->GetText(), expected);
      // Shown where it was typed.
      EXPECT_EQ(StyleMemo->PointFromOffset(start + 3).Y, row.Y);
      while (StyleMemo->GetText() != c.shown && StyleMemo->CanUndo()) StyleMemo->Undo();
      ASSERT_EQ(StyleMemo->GetText(), c.shown);
    }
  }
}

// A host whose program is not known (no call tells it under Wine; here the calls come from the test
// itself) may no longer be there when Done gives its text back. The text counts as received once the
// host calls again or lets go of its object; until then the program does not end over it without the
// save question.
TEST_F(HostEditTest, DonesTextToAHostNotKnownToBeThereIsAskedAboutUntilTheHostShowsItGotIt) {
  struct Case {
    const char* name;
    std::function<void(HostEditClient&)> hostAfterDone;
    bool asked;
  } cases[] = {
      {"nothing heard of the host", [](HostEditClient&) {}, true},
      {"the host called again",
       [](HostEditClient& host) {
         BSTR text = nullptr;
         EXPECT_EQ(host->get_StyleText(&text), S_OK);
         SysFreeString(text);
       },
       false},
      {"the host let go", [](HostEditClient& host) { host.LetGo(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A new document starts each case (New is a command of the file mode).
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      form->SetEditMode(emFile);
      ASSERT_TRUE(form->NewDocument());
    }
    HostEditClient host;
    ASSERT_NE(host.p, nullptr);
    HostEditBstr text("color: blue");
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    ASSERT_EQ(edited, VARIANT_TRUE);
    c.hostAfterDone(host);
    gui::PumpUntilIdle();
    // The user closes the window (while the host holds its object, it stays open).
    {
      MsgBoxScript answers({mb::IdCancel});
      EXPECT_EQ(form->CloseQuery(), host.p == nullptr);
      ASSERT_EQ(answers.Boxes().size(), c.asked ? 1u : 0u);
      if (c.asked) {
        EXPECT_EQ(answers.Boxes()[0].text, "Save changes to this new document?");
        EXPECT_EQ(form->EditMode(), emFile) << "the user's new sheet";
        EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor: blue\r\n}");
        EXPECT_TRUE(form->Visible());
      }
    }
    host.LetGo();
    form->Show();
    gui::PumpUntilIdle(200);
  }
}

// A text the older members put in without waiting, with no version-4 host to hear of Done: Done and
// Cancel end nobody's edit, so the typing stays unreceived, and the close that ends the program asks
// about it (it ended the program at once).
TEST_F(HostEditTest, DoneOrCancelWithNobodyToTakeTheTextLeaveItsTypingToTheSaveQuestion) {
  for (TAction* end : {form->actDone, form->actCancel}) {
    SCOPED_TRACE(end->Caption());
    {
      HostEditClient host;
      ASSERT_EQ(host->EditInlineStyle(HostEditBstr("color: red").b), S_OK);
      ASSERT_EQ(form->EditMode(), emInline);
      PutCaret(StyleMemo->GetText().find("red") + 3);
      StyleMemo->ReplaceSelection(" !important");
      end->Execute();
      EXPECT_TRUE(form->Visible()) << "the host holds the window";
    }
    MsgBoxScript answers({mb::IdCancel});
    EXPECT_FALSE(form->CloseQuery());
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, "Save changes to this new document?");
    EXPECT_EQ(StyleMemo->GetText(), "{\r\n\tcolor: red !important\r\n}");
    EXPECT_EQ(form->EditMode(), emFile);
    MsgBoxScript drop({mb::IdNo});
    ASSERT_TRUE(form->NewDocument());
  }
}

// Windows ending the session ends the program: what no file and no host received is asked about
// first, as at the window's close, and Cancel keeps the session (the system's default answer let it
// end over any text). Over a box the user is answering nothing more is asked: such text holds the
// session up.
TEST_F(HostEditTest, TheSessionsEndAsksAboutTextNobodyReceivedAsTheCloseDoes) {
  auto type = [] {
    PutCaret(0);
    StyleMemo->ReplaceSelection("/* mine */");
  };
  auto hostsTextTypedInto = [&] {
    ASSERT_TRUE(form->EditInlineText("color: red"));
    type();
  };
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool inABox;               // the user is answering one of the program's boxes
    std::vector<int> answers;  // the questions' answers (none asked: empty)
    LRESULT mayEnd;
    uint8_t modeAfter;
  } cases[] = {
      {"nothing typed", [] {}, false, {}, TRUE, emFile},
      {"a new document typed into, No", type, false, {mb::IdNo}, TRUE, emFile},
      {"a new document typed into, Cancel", type, false, {mb::IdCancel}, FALSE, emFile},
      {"a host's text as it came", [&] { ASSERT_TRUE(form->EditInlineText("color: red")); }, false, {}, TRUE, emInline},
      {"a host's text typed into, Cancel", hostsTextTypedInto, false, {mb::IdCancel}, FALSE, emFile},
      {"a box open over typed text", type, true, {}, FALSE, emFile},
      {"a box open over a host's text as it came", [&] { ASSERT_TRUE(form->EditInlineText("color: red")); }, true, {},
       TRUE, emInline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->SetEditMode(emFile);
    {
      MsgBoxScript drop;
      drop.AnswerAllWith(mb::IdNo);
      ASSERT_TRUE(form->NewDocument());
    }
    c.setUp();
    const std::string text = StyleMemo->GetText();
    MsgBoxScript answers(c.answers);
    std::optional<TModalLoopScope> box;
    if (c.inABox) box.emplace();
    EXPECT_EQ(SendMessageA(form->Handle(), WM_QUERYENDSESSION, 0, 0), c.mayEnd);
    box.reset();
    ASSERT_EQ(answers.Boxes().size(), c.answers.size());
    for (const MsgBoxScript::Box& asked : answers.Boxes()) EXPECT_EQ(asked.text, "Save changes to this new document?");
    EXPECT_EQ(form->EditMode(), c.modeAfter);
    EXPECT_EQ(StyleMemo->GetText(), text) << "the text stays";
  }

  // A host's call waits: its typed text is asked about as the user's new sheet, and the call ends
  // without it.
  form->SetEditMode(emFile);
  HostEditBstr style("color: red");
  VARIANT_BOOL edited = VARIANT_TRUE;
  MsgBoxScript cancel({mb::IdCancel});
  Steps steps({type, [&] { EXPECT_EQ(SendMessageA(form->Handle(), WM_QUERYENDSESSION, 0, 0), FALSE); }});
  ASSERT_EQ(App().EditStyle(&style.b, stedInline, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(edited, VARIANT_FALSE);
  EXPECT_EQ(style.Text(), "color: red");
  ASSERT_EQ(cancel.Boxes().size(), 1u);
  EXPECT_EQ(cancel.Boxes()[0].text, "Save changes to this new document?");
  EXPECT_EQ(form->EditMode(), emFile);
  EXPECT_EQ(StyleMemo->GetText(), "/* mine */{\r\n\tcolor: red\r\n}");
  MsgBoxScript drop({mb::IdNo});
  ASSERT_TRUE(form->NewDocument());
}

// Save As and Close are the document's commands, as New, Open and Save are: in a host's session no
// key, action or call of the window writes the host's text (over the user's file the dialog
// proposes, or as a copy that would count it saved) or empties it, and the host's edits stay
// unsaved, so that the next host's call asks before it replaces them.
TEST_F(HostEditTest, SaveAsAndCloseLeaveAHostsTextAloneInItsSession) {
  TempDir dir;
  const std::string file = "p { color: red }\r\n";
  const std::string doc = dir.Write("doc.css", file);
  const std::string copy = dir.File("copy.css");
  auto press = [&](WORD key, TShiftState shift) {
    SetForegroundWindow(form->Handle());
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
    gui::SendInputKey(key, shift);
    gui::PumpUntilIdle();
  };
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Ctrl+Shift+S", [&] { press('S', ssCtrl | ssShift); }},
      {"the Save As action", [&] { form->actFileSaveAs->Execute(); }},
      {"the Close action", [&] { form->actFileClose->Execute(); }},
      {"the window's Save As", [&] { EXPECT_FALSE(form->SaveDocumentAs(copy)); }},
      {"the window's Save", [&] { EXPECT_FALSE(form->SaveDocument()); }},
      {"the window's Close", [&] { EXPECT_FALSE(form->CloseDocument()); }},
  };
  for (uint8_t mode : {emInline, emBlock}) {
    SCOPED_TRACE(mode == emInline ? "inline style" : "style block");
    ASSERT_TRUE(form->OpenDocument(doc));
    ASSERT_TRUE(mode == emInline ? form->EditInlineText("color: blue") : form->EditBlockText("h1 { color: blue }\r\n"));
    PutCaret(StyleMemo->GetText().find("blue") + 4);
    StyleMemo->ReplaceSelection(" !important");
    const std::string hosts = StyleMemo->GetText();
    EXPECT_FALSE(form->actFileSaveAs->Enabled());
    EXPECT_FALSE(form->actFileClose->Enabled());
    for (const auto& [name, way] : ways) {
      SCOPED_TRACE(name);
      MsgBoxScript yes;
      yes.AnswerAllWith(mb::IdYes);
      // No save dialog comes up (it proposed the user's file, and Yes replaced it).
      gui::DialogScript dialogs(std::vector<gui::DialogScript::Answer>{});
      way();
      EXPECT_EQ(dialogs.Shown(), 0);
      EXPECT_TRUE(yes.Boxes().empty());
      EXPECT_EQ(form->EditMode(), mode);
      EXPECT_EQ(StyleMemo->GetText(), hosts);
      EXPECT_TRUE(StyleMemo->Modified()) << "still the host's edits, not a saved text";
      EXPECT_EQ(ReadWholeFile(doc), file) << "the user's file";
      EXPECT_FALSE(FileExists(copy));
    }
  }
  // Back in file mode they are the user's commands again.
  ASSERT_TRUE(form->OpenDocument(doc));
  EXPECT_TRUE(form->actFileSaveAs->Enabled());
  EXPECT_TRUE(form->actFileClose->Enabled());
  EXPECT_TRUE(form->SaveDocumentAs(copy));
  EXPECT_EQ(ReadWholeFile(copy), file);
}

// A host that named no owner window may have died while the user edited its text (it cannot be told
// from a live one then): Done's text to it counts as unsaved until it calls again or lets go, and
// another host's call that would replace it asks first, as it does for edits not given back.
TEST_F(HostEditTest, AnotherHostsCallAsksBeforeItReplacesTextNoHostHasTaken) {
  HostEditClient first;
  ASSERT_NE(first.p, nullptr);
  HostEditBstr text("color: blue");
  VARIANT_BOOL edited = VARIANT_FALSE;
  std::string typed;
  Steps steps({[&] {
                 PutCaret(StyleMemo->GetText().find("blue") + 4);
                 StyleMemo->ReplaceSelection(" !important");
                 typed = StyleMemo->GetText();
               },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(first->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
  ASSERT_EQ(edited, VARIANT_TRUE);
  ASSERT_TRUE(form->HostCall().AwaitingReceipt());

  // The script run again: a new object, and its text.
  HostEditClient second;
  ASSERT_NE(second.p, nullptr);
  {
    MsgBoxScript keep({mb::IdNo});
    EXPECT_EQ(second->put_StyleText(HostEditBstr("{ margin: 0 }").b), DISP_E_EXCEPTION);
    EXPECT_EQ(ComErrorText().rfind("Marvane Lite is busy", 0), 0u) << ComErrorText();
    ASSERT_EQ(keep.Boxes().size(), 1u);
    EXPECT_EQ(keep.Boxes()[0].text.rfind("A program asks Marvane Lite to edit another text", 0), 0u);
    EXPECT_EQ(keep.Boxes()[0].flags & 0xFFF, mb::YesNo | mb::IconQuestion | mb::DefButton2);
    EXPECT_EQ(StyleMemo->GetText(), typed);
    HostEditBstr another("margin: 0");
    VARIANT_BOOL anotherEdited = VARIANT_TRUE;
    MsgBoxScript keepAgain({mb::IdNo});
    EXPECT_EQ(second->EditStyle(&another.b, stedInline, 0, nullptr, &anotherEdited), DISP_E_EXCEPTION);
    EXPECT_EQ(keepAgain.Boxes().size(), 1u);
    EXPECT_EQ(another.Text(), "margin: 0");
    EXPECT_EQ(StyleMemo->GetText(), typed);
  }
  // Dropped on the user's word: the text goes in, and nothing more is asked about the old one.
  {
    MsgBoxScript drop({mb::IdYes});
    EXPECT_EQ(second->put_StyleText(HostEditBstr("{ margin: 0 }").b), S_OK);
    EXPECT_EQ(drop.Boxes().size(), 1u);
    EXPECT_EQ(StyleMemo->GetText(), "{ margin: 0 }");
  }
  {
    MsgBoxScript none;
    EXPECT_EQ(second->put_StyleText(HostEditBstr("{ padding: 0 }").b), S_OK);
    EXPECT_TRUE(none.Boxes().empty());
  }
}

// The host that got the text shows it did by calling again: its next text goes in unasked.
TEST_F(HostEditTest, TheHostThatTookDonesTextPutsItsNextTextInUnasked) {
  HostEditClient host;
  ASSERT_NE(host.p, nullptr);
  HostEditBstr text("color: blue");
  VARIANT_BOOL edited = VARIANT_FALSE;
  Steps steps({[&] {
                 PutCaret(StyleMemo->GetText().find("blue") + 4);
                 StyleMemo->ReplaceSelection(" !important");
               },
               [&] { form->actDone->Execute(); }});
  ASSERT_EQ(host->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
  ASSERT_EQ(edited, VARIANT_TRUE);
  MsgBoxScript none;
  EXPECT_EQ(host->put_StyleText(HostEditBstr("{ margin: 0 }").b), S_OK);
  EXPECT_TRUE(none.Boxes().empty());
  EXPECT_EQ(StyleMemo->GetText(), "{ margin: 0 }");
}

// What a host sends comes back from Done as it was sent unless the user changed it: strings and
// comments keep their characters (double quotes made single where the text goes back on one line),
// and a NUL anywhere stays.
TEST_F(HostEditTest, DoneGivesAnInlineStyleBackByteForByteButForWhatWasEdited) {
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string host;
    bool edit;  // the user sets margin in the inspector
    std::string back;
  } cases[] = {
      {"a colon in a string", "content: \"Remarque : \"", false, "content: 'Remarque : '"},
      {"a colon in a comment", "/* keep : me */ color:red", false, "/* keep : me */ color:red"},
      {"a NUL at the end", "color:red;font-size:1px" + nul, false, "color:red;font-size:1px" + nul},
      {"edited: a colon in a string", "content: \"Remarque : \"", true, "content: 'Remarque : '; margin: 0"},
      {"edited: a comment", "/* keep : me */ color : red;", true, "/* keep : me */ color: red; margin: 0;"},
      {"edited: a NUL in a string", "content: 'a" + nul + " : b';", true, "content: 'a" + nul + " : b'; margin: 0;"},
      {"edited: a NUL at the end", "color:red;" + nul, true, "color:red; margin:0;" + nul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostEditBstr text(c.host);
    VARIANT_BOOL edited = VARIANT_FALSE;
    Steps steps({[&] {
                   if (c.edit) ChangeInInspector("margin", "0");
                 },
                 [&] { form->actDone->Execute(); }});
    ASSERT_EQ(App().EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), c.back);
  }
  // The older members: the text put in without waiting reads back as it came until it is edited.
  const std::string host = "content: \"Remarque : \"; /* keep : me */" + nul;
  ASSERT_EQ(App().EditInlineStyle(HostEditBstr(host).b), S_OK);
  BSTR result = nullptr;
  ASSERT_EQ(App().GetStyleTextAsInlineStyle(&result), S_OK);
  EXPECT_EQ(FromBstr(result), "content: 'Remarque : '; /* keep : me */" + nul);
  SysFreeString(result);
  ChangeInInspector("margin", "0");
  ASSERT_EQ(App().GetStyleTextAsInlineStyle(&result), S_OK);
  EXPECT_EQ(FromBstr(result), "content: 'Remarque : '; margin: 0; /* keep : me */" + nul);
  SysFreeString(result);
}

// The strings and comments of a host's inline style keep what they show, read as a browser reads
// them, whichever way the text goes back: untouched, typed into and undone, or edited in the
// inspector, through Done, the StyleText get and GetStyleTextAsInlineStyle. What goes back on one
// line holds no double quote (the host puts it into an attribute); a comment's become single quotes.
TEST_F(HostEditTest, AnInlineStylesStringsAndCommentsShowTheSameCharactersOnEveryWayBack) {
  const char* const hosts[] = {
      "quotes: '\"' '\"'",
      "content: \"\\\"a\\\" b\\\"\"",
      "content: \"it's \\\\ \\41 BC\"; font-family: 'Bob\\'s'",
      "content: \"/* no comment */\"",
      "margin: 0 /* a ; b : c */ ; padding :1px",
      "/* say \"hi\" { x } */ color: red",
  };
  enum Way { wUntouched, wTypedAndUndone, wEdited };
  auto readBack = [&](bool inlineStyle) {
    BSTR result = nullptr;
    EXPECT_EQ(inlineStyle ? App().GetStyleTextAsInlineStyle(&result) : App().get_StyleText(&result), S_OK);
    std::string text = FromBstr(result);
    SysFreeString(result);
    return text;
  };
  for (const char* host : hosts) {
    const css_reader::TReadCss sent = css_reader::ReadCss(host);
    std::vector<std::string> singleQuotedComments;
    for (std::string c : sent.Comments) {
      std::replace(c.begin(), c.end(), '"', '\'');
      singleQuotedComments.push_back(c);
    }
    auto expectSame = [&](const std::string& back, bool oneLine) {
      const css_reader::TReadCss read = css_reader::ReadCss(back);
      EXPECT_EQ(read.Strings, sent.Strings) << back;
      EXPECT_EQ(read.Comments, oneLine ? singleQuotedComments : sent.Comments) << back;
      if (!oneLine) return;
      EXPECT_EQ(back.find('"'), std::string::npos) << back;
      EXPECT_EQ(read.Code.find_first_of("{}\r\n"), std::string::npos) << back;
    };
    for (Way way : {wUntouched, wTypedAndUndone, wEdited}) {
      SCOPED_TRACE(std::string(host) + (way == wUntouched ? " untouched" : way == wTypedAndUndone ? " undone" : " edited"));
      HostEditBstr text(host);
      VARIANT_BOOL edited = VARIANT_FALSE;
      // The keys are pumped inside the first step: Done waits until they are taken.
      bool typing = false;
      Steps steps({[&] {
                     TValueRestorer<bool> busy(typing, true);
                     if (way == wTypedAndUndone) {
                       const std::string before = StyleMemo->GetText();
                       PutCaret(before.find('\n') + 1);
                       SetForegroundWindow(form->Handle());
                       StyleMemo->SetFocus();
                       TypeKeys("zz");
                       EXPECT_TRUE(gui::PumpUntil([&] { return StyleMemo->GetText().find("zz") != std::string::npos; }));
                       // Each Ctrl+Z once it is seen to be taken: one too many would take the host's
                       // text itself back after Done.
                       for (int i = 0; i < 4 && StyleMemo->GetText() != before; ++i) {
                         const std::string typed = StyleMemo->GetText();
                         gui::SendInputKey('Z', ssCtrl);
                         gui::PumpUntil([&] { return StyleMemo->GetText() != typed; });
                       }
                       EXPECT_EQ(StyleMemo->GetText(), before);
                     } else if (way == wEdited) {
                       ChangeInInspector("margin-top", "1px");
                     }
                   },
                   [&] {
                     expectSame(readBack(false), false);
                     expectSame(readBack(true), true);
                     form->actDone->Execute();
                   }},
                  40, [&] { return !typing && Steps::HostCallWaits(); });
      ASSERT_EQ(App().EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK) << ComErrorText();
      EXPECT_EQ(steps.Ran(), 2u);
      EXPECT_EQ(edited, VARIANT_TRUE);
      expectSame(text.Text(), true);
      if (way == wEdited) {
        EXPECT_NE(text.Text().find("margin-top"), std::string::npos) << text.Text();
      }
    }
  }
  // One rule with its selector given as an inline style: the declarations alone come back.
  HostEditBstr rule("p { color: red; margin: 0 }");
  VARIANT_BOOL edited = VARIANT_FALSE;
  Steps steps({[&] {
                 EXPECT_EQ(readBack(true), "color: red; margin: 0");
                 ChangeInInspector("color", "blue");
                 EXPECT_EQ(readBack(true), "color: blue; margin: 0");
                 form->actDone->Execute();
               }});
  ASSERT_EQ(App().EditStyle(&rule.b, stedInline, 0, nullptr, &edited), S_OK);
  EXPECT_EQ(rule.Text(), "color: blue; margin: 0");
  // The older protocol reads a sheet of one rule the same way.
  ASSERT_EQ(App().put_StyleText(HostEditBstr("p { color: red; margin: 0 }").b), S_OK);
  EXPECT_EQ(readBack(true), "color: red; margin: 0");
}
