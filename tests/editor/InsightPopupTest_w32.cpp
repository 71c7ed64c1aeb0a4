// The completion pop-up on the memo under Wine: a trigger key and the delay, narrowing by typing,
// Enter and Tab and Escape, the value lists of a colour and a font property, and the pictures of
// both lists.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Forms.h"
#include "classlib/Report.h"
#include "classlib/StringList.h"
#include "core/CssColors.h"
#include "core/FileUtils.h"
#include "core/FontListHooks.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"
#include "editor/EditorBase.h"
#include "editor/HelpTopics.h"
#include "editor/InsightPopup.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"
#include "classlib/MessageDlg.h"

namespace {

class InsightPopup : public testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend);
    ClearSettingsCache();
    ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 520, 300);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 260);
    form->Show();
    memo->SetFocus();
    list = std::make_unique<TkqStyleInsight>(nullptr);
    list->SetMemo(memo);
    list->SetStyleDefinition(&def);
    list->SetDelay(250);
    // As the editor base does: below the caret, and the chosen text at the caret.
    list->OnRequestPosition = [this](TObject*, int& x, int& y) {
      const TPoint p = memo->PointFromOffset(memo->CaretOffset());
      POINT s{p.X, p.Y + memo->LineHeight()};
      ClientToScreen(memo->Handle(), &s);
      x = s.x;
      y = s.y;
    };
    list->OnItemSelected = [this](TObject*, const std::string& value) { memo->ReplaceSelection(value.c_str()); };
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    list.reset();
    memo = nullptr;
    form.reset();
    SetSettingsBackend(nullptr);
    ClearSettingsCache();
  }
  // A key typed in the editor: the list sees it first, the editor gets what the list leaves.
  void Key(WORD vk, char ch = 0) {
    bool handled = false;
    list->KeyDown(vk, handled);
    if (handled || !ch) return;
    list->KeyPress(ch, handled);
    if (!handled) memo->ReplaceSelection(std::string(1, ch).c_str());
  }
  void Type(const std::string& text) {
    for (char c : text) Key(static_cast<WORD>(VkKeyScanA(c) & 0xFF), c);
  }
  bool WaitShown() { return gui::PumpUntil([this] { return list->Showing(); }, 3000); }
  std::string Text() const { return memo->GetText(); }

  TMemorySettingsBackend backend;
  TkqStyleDefinition def{nullptr};
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
  std::unique_ptr<TkqStyleInsight> list;
};

}  // namespace

TEST_F(InsightPopup, BraceAndDelayShowThePropertiesTypingNarrowsEnterInserts) {
  Type("h1 {");
  EXPECT_TRUE(list->Waiting());
  EXPECT_FALSE(list->Showing()) << "not before the delay";
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(list->Mode(), TkqStyleInsightModel::smProperties);
  EXPECT_EQ(list->Count(), def.PropertyCount());
  RECT r;
  GetWindowRect(list->Handle(), &r);
  EXPECT_EQ(r.bottom - r.top, 8 * list->LineHeight() + 2) << "eight lines";
  EXPECT_EQ(GetFocus(), memo->Handle()) << "the editor keeps the focus";

  Type("col");
  EXPECT_EQ(list->Filter, "col");
  ASSERT_GE(list->ItemIndex(), 0);
  EXPECT_EQ(list->Items()[list->ItemIndex()], "color");
  gui::CaptureToFile(*list, "insight-properties");
  Key(VK_RETURN, '\r');
  EXPECT_FALSE(list->Showing());
  EXPECT_EQ(Text(), "h1 {color: ") << "only what was not typed is inserted";
  EXPECT_EQ(list->LastSelected, "color: ");
}

TEST_F(InsightPopup, EscapeTabAndBackspace) {
  Type("p {");
  ASSERT_TRUE(WaitShown());
  Key(VK_ESCAPE);
  EXPECT_FALSE(list->Showing());

  Type(";");
  Key(VK_TAB, '\t');  // after ";" a Tab starts the property list again
  ASSERT_TRUE(WaitShown());
  Type("ma");
  ASSERT_GE(list->ItemIndex(), 0);
  Type("q");
  EXPECT_FALSE(list->Showing()) << "nothing begins with \"maq\"";

  Type(" ");
  EXPECT_FALSE(list->Waiting()) << "a blank after a word starts nothing";
}

TEST_F(InsightPopup, BackspaceToAnEmptyFilterHidesAndComesBack) {
  Type("a {");
  ASSERT_TRUE(WaitShown());
  Type("z");
  Key(VK_BACK);
  EXPECT_FALSE(list->Showing());
  EXPECT_TRUE(list->Waiting()) << "the delay starts again";
  ASSERT_TRUE(WaitShown());
  // A key while waiting cancels the list.
  Key(VK_ESCAPE);
  Type("b {");
  Key(VK_LEFT);
  EXPECT_FALSE(list->Waiting());
}

TEST_F(InsightPopup, ValueListsOfAColourAndAFontProperty) {
  SetSetting(sidUseColorNames, false);
  SetSetting(sidColorFormat, static_cast<int>(cfHex));
  Type("h1 { color: ");
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(list->Mode(), TkqStyleInsightModel::smValues);
  EXPECT_EQ(list->PropertyName(), "color");
  TkqInsightRecord first;
  ASSERT_TRUE(list->GetItemRecord(0, first));
  EXPECT_TRUE(first.Shaded) << "the picker's entry first";
  int swatches = 0;
  for (int i = 0; i < list->Count(); ++i) {
    TkqInsightRecord r;
    list->GetItemRecord(i, r);
    swatches += r.ShowSwatch;
  }
  EXPECT_GT(swatches, 10);
  Type("re");
  gui::CaptureToFile(*list, "insight-colour-values");
  Key(VK_RETURN, '\r');
  EXPECT_EQ(Text(), "h1 { color: red;") << "the typed letters and the rest of the name";

  memo->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  const auto fonts = [](TStrings& list) {
    list.Add("Arial");
    list.Add("Courier New");
    list.Add("Times New Roman");
    return true;
  };
  SetUserFontsHook(fonts);
  SetScreenFontsHook(fonts);
  Type("p { font-family: ");
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(list->PropertyName(), "font-family");
  gui::CaptureToFile(*list, "insight-font-values");
  int samples = 0;
  for (int i = 0; i < list->Count(); ++i) {
    TkqInsightRecord r;
    list->GetItemRecord(i, r);
    samples += r.FontSample;
  }
  EXPECT_EQ(samples, 3);
  Key(VK_ESCAPE);
  SetUserFontsHook(nullptr);
  SetScreenFontsHook(nullptr);
}

TEST(HelpWindows, RefusedPagesAreReportedAndHelpThatCannotShowSaysWhyOnceWithoutADownload) {
  std::vector<std::string> reports;
  TReportHandler saved = SetReportHandler([&](TObject*, const std::string& text, TReportKind kind) {
    EXPECT_EQ(kind, TReportKind::rkError);
    reports.push_back(text);
    return false;
  });
  OpenHelpFile("C:\\Windows\\system32\\calc.exe", "");
  OpenHelpFile("file:///C:/x.exe", "");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("C:\\Windows\\system32\\calc.exe"), std::string::npos) << reports[0];

  // Wine here has no HTML engine: HTML Help cannot show pages. Without a viewer of the program's
  // own the first request says why, plainly, and asks nothing (no box offers a download).
  ASSERT_FALSE(HtmlHelpCanShowPages());
  int asked = 0;
  TMessageDlgHandler previous =
      SetMessageDlgHandler([&](const std::string&, TMsgDlgType, TMsgDlgButtons, TPoint) { ++asked; return mrNo; });
  reports.clear();
  SetHelpPageViewer(nullptr);
  ForgetHtmlHelpPrompt();
  ShowHelpTopic(0);
  ShowHelpTopic(126);
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(reports.size(), 1u) << "once per run";
  EXPECT_EQ(reports[0].rfind("Help cannot be shown: ", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("HTML engine"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0].find("download"), std::string::npos) << reports[0];

  // With a viewer the page goes there; what it cannot show is told with its reason, every time.
  struct Shown {
    std::string file, page, window;
  };
  std::vector<Shown> shown;
  SetHelpPageViewer([&](const std::string& file, const std::string& page, const std::string& window, std::string& whyNot) {
    shown.push_back({file, page, window});
    whyNot = "no such page";
    return page != "nothing.html";
  });
  reports.clear();
  ShowHelpTopic(126, "DefaultWin");
  OpenHelpFile("nothing.html", "");
  OpenHelpFile("nothing.html", "");
  SetHelpPageViewer(nullptr);
  SetMessageDlgHandler(std::move(previous));
  SetReportHandler(std::move(saved));
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].page, "2. Editing Style Sheets/find.html");
  EXPECT_EQ(shown[0].window, "DefaultWin");
  EXPECT_EQ(ExtractNameAfterSlash(shown[0].file), "MVLite.chm") << shown[0].file;
  EXPECT_EQ(shown[1].window, "");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "Help cannot be shown: no such page");
}

TEST(HelpWindows, PropertyHelpOpensTheHelpFilesPropertyWindow) {
  std::vector<std::string> reports;
  TReportHandler saved = SetReportHandler([&](TObject*, const std::string& text, TReportKind) {
    reports.push_back(text);
    return false;
  });
  std::string page, window;
  SetHelpPageViewer([&](const std::string&, const std::string& p, const std::string& w, std::string&) {
    page = p;
    window = w;
    return true;
  });
  ShowPropertyHelp("color");
  SetHelpPageViewer(nullptr);
  SetReportHandler(std::move(saved));
  EXPECT_TRUE(reports.empty()) << "not refused";
  EXPECT_EQ(window, "CssPropertyWin");
  EXPECT_EQ(page.rfind("WDG CSS Reference/", 0), 0u) << page;
}

namespace {

// The editor that counts the entries it inserted.
class TCountingEditor : public TkqSourceMemoBase {
public:
  using TkqSourceMemoBase::TkqSourceMemoBase;
  int Inserted = 0;
  void InsightInserted() override { ++Inserted; }
};

// The list hooked into an editor: keys typed on the keyboard reach the list through the editor.
class InsightInEditor : public testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend);
    ClearSettingsCache();
    ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 520, 300);
    memo = new TCountingEditor(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 260);
    form->Show();
    SetForegroundWindow(form->Handle());
    memo->SetFocus();
    list = std::make_unique<TkqStyleInsight>(nullptr);
    list->SetMemo(memo);
    list->SetStyleDefinition(&def);
    list->SetDelay(250);
    memo->SetInsight(list.get());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    list.reset();
    form.reset();
    SetSettingsBackend(nullptr);
    ClearSettingsCache();
  }
  // Typed on the keyboard, Shift where the character needs it.
  void Type(const std::string& text) { gui::SendInputText(text); }
  bool WaitShown() { return gui::PumpUntil([this] { return list->Showing(); }, 5000); }
  RECT ListRect() {
    RECT r{};
    GetWindowRect(list->Handle(), &r);
    return r;
  }
  POINT CaretScreen() {
    const TPoint p = memo->PointFromOffset(memo->CaretOffset());
    POINT s{p.X, p.Y};
    ClientToScreen(memo->Handle(), &s);
    return s;
  }

  TMemorySettingsBackend backend;
  TkqStyleDefinition def{nullptr};
  std::unique_ptr<TForm> form;
  TCountingEditor* memo = nullptr;
  std::unique_ptr<TkqStyleInsight> list;
};

}  // namespace

TEST_F(InsightInEditor, TypedKeysOpenNarrowAndChooseBelowTheCaret) {
  // Long enough not to pass while the keys are typed on a busy machine.
  list->SetDelay(1500);
  Type("h1 {");
  EXPECT_EQ(memo->GetText(), "h1 {") << "the trigger is typed too";
  EXPECT_TRUE(list->Waiting());
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(GetFocus(), memo->Handle()) << "the editor keeps the focus";
  // Below the caret's line, at the caret (the caret is on the last line: one text line lower).
  const POINT caret = CaretScreen();
  EXPECT_EQ(ListRect().left, caret.x);
  EXPECT_GT(ListRect().top, caret.y + memo->LineHeight());
  EXPECT_LT(ListRect().top, caret.y + 3 * memo->LineHeight() + 8);

  Type("col");
  EXPECT_EQ(memo->GetText(), "h1 {col") << "typed letters go into the text";
  EXPECT_EQ(ListRect().left, CaretScreen().x) << "the list follows the caret";
  ASSERT_GE(list->ItemIndex(), 0);
  EXPECT_EQ(list->Items()[list->ItemIndex()], "color");
  // Up and Down move in the list, not in the text.
  const int32_t caretBefore = memo->CaretOffset();
  gui::SendInputKey(VK_DOWN);
  EXPECT_EQ(list->Items()[list->ItemIndex()].rfind("col", 0), std::string::npos) << list->Items()[list->ItemIndex()];
  gui::SendInputKey(VK_UP);
  EXPECT_EQ(list->Items()[list->ItemIndex()], "color");
  EXPECT_EQ(memo->CaretOffset(), caretBefore);
  gui::CaptureWindowToFile(GetDesktopWindow(), "insight-in-editor");

  gui::SendInputKey(VK_RETURN);
  EXPECT_FALSE(list->Showing());
  EXPECT_EQ(memo->GetText(), "h1 {color: ") << "the rest of the entry, and no line break";
  EXPECT_EQ(memo->CaretOffset(), 11);
  EXPECT_EQ(memo->Inserted, 1);
  // The entry is one undo step of its own.
  EXPECT_EQ(memo->Undo(), ugCompletion);
  EXPECT_EQ(memo->GetText(), "h1 {col");
}

TEST_F(InsightInEditor, EscapeClicksScrollingAndTheFocusHideTheList) {
  const auto open = [this] {
    memo->SetText("");
    Type("p {");
    return WaitShown();
  };
  ASSERT_TRUE(open());
  gui::SendInputKey(VK_ESCAPE);
  EXPECT_FALSE(list->Showing());
  EXPECT_EQ(memo->GetText(), "p {");

  struct Case {
    const char* name;
    UINT message;
  } cases[] = {{"a click in the text", WM_LBUTTONDOWN}, {"a right click", WM_RBUTTONDOWN},
               {"scrolling", WM_VSCROLL},                {"scrolling sideways", WM_HSCROLL},
               {"the focus going", WM_KILLFOCUS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open());
    SendMessageA(memo->Handle(), c.message, 0, 0);
    EXPECT_FALSE(list->Showing());
    EXPECT_FALSE(list->Waiting());
    memo->SetFocus();
  }
  // Waiting for the delay (long enough not to pass while the keys are typed): a click stops it too.
  list->SetDelay(5000);
  memo->SetText("");
  Type("a {");
  ASSERT_TRUE(list->Waiting());
  SendMessageA(memo->Handle(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(list->Waiting());
}

TEST_F(InsightInEditor, DisabledReadOnlyAndShownOnRequest) {
  // Switched off: typing starts nothing; the list still opens when asked.
  memo->InsightEnabled = false;
  Type("h1 {");
  EXPECT_FALSE(list->Waiting());
  memo->SetSelection(4, 4);
  list->TriggerFired('{');  // what the trigger would have chosen: the properties
  list->Hide();
  memo->ShowInsight();
  EXPECT_TRUE(list->Showing());
  EXPECT_EQ(ListRect().left, CaretScreen().x);
  // Keys go to a list that shows, even when typing does not open it.
  Type("z-");
  EXPECT_EQ(list->Items()[list->ItemIndex()], "z-index");
  gui::SendInputKey(VK_TAB);
  EXPECT_FALSE(list->Showing());
  EXPECT_EQ(memo->GetText().rfind("h1 {z-", 0), 0u) << "Tab is the editor's again";

  // A read-only text offers nothing.
  memo->SetReadOnly(true);
  memo->ShowInsight();
  EXPECT_FALSE(list->Showing());
  memo->InsightEnabled = true;
  memo->SetFocus();
  gui::SendInputKey(VK_OEM_4, ssShift);  // "{"
  EXPECT_FALSE(list->Waiting());
}

TEST_F(InsightInEditor, EitherSideMayGoFirst) {
  // The list goes: the editor forgets it and types on alone.
  list.reset();
  EXPECT_EQ(memo->Insight(), nullptr);
  Type("a {");
  EXPECT_EQ(memo->GetText(), "a {");

  // The editor goes: the list no longer calls into it.
  list = std::make_unique<TkqStyleInsight>(nullptr);
  list->SetMemo(memo);
  list->SetStyleDefinition(&def);
  memo->SetInsight(list.get());
  EXPECT_EQ(memo->Insight(), list.get());
  form.reset();
  memo = nullptr;
  EXPECT_FALSE(list->OnItemSelected);
  EXPECT_FALSE(list->OnRequestPosition);
  EXPECT_EQ(list->Memo(), nullptr);
  EXPECT_EQ(list->Host, nullptr);
}
