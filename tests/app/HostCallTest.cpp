// A host's call without a window: a stand-in main window whose message loop plays the user's moves
// one message at a time, so the nested wait of EditStyle and EditStyleSheet ends the way the user
// ends it (Done, Cancel, a closed window, another text put in, the program ending).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/host/HostCall.h"
#include "app/host/HostStyleText.h"

namespace {

THostWindow WindowNo(uintptr_t n) { return reinterpret_cast<THostWindow>(n); }

class StandInWindow : public THostCallWindow {
public:
  // The user's moves, one for each message the wait handles.
  std::deque<std::function<void()>> Moves;
  THostCall* Call = nullptr;
  std::string Editor;
  std::string Unit = "\t";
  bool KeepDocument = false;
  bool Ending = false;
  int PutIns = 0;
  std::vector<THostWindow> ExistingWindows;
  std::map<std::string, uint64_t> Files;
  std::string OpenedSheet;

  bool TakeOwner(THostWindow owner) override {
    for (THostWindow w : ExistingWindows)
      if (w == owner) return true;
    return false;
  }
  std::string IndentUnit() override { return Unit; }
  int TabWidth() override { return 4; }
  bool PutInlineText(const std::string& hostText) override { return PutIn(InlineEditorText(hostText, Unit)); }
  bool PutBlockText(const std::string& editorText) override { return PutIn(editorText); }
  bool OpenSheet(const std::string& fileName) override {
    if (!Files.count(fileName)) return false;
    OpenedSheet = fileName;
    return PutIn("");
  }
  std::string EditorText() override { return Editor; }
  uint64_t LastWriteOf(const std::string& fileName) override {
    auto f = Files.find(fileName);
    return f == Files.end() ? 0 : f->second;
  }
  void HandleMessage() override {
    if (Moves.empty()) {
      // A wait that outlives the user's moves would wait for ever: the program ends it.
      ADD_FAILURE() << "the wait went on after the user's last move";
      Ending = true;
      return;
    }
    auto move = std::move(Moves.front());
    Moves.pop_front();
    move();
  }
  bool Terminated() override { return Ending; }
  int LetGoes = 0;
  void AnsweredHostLetGo() override { ++LetGoes; }

  // The user's moves as the main window makes them of Done, Cancel and a close.
  void Done() {
    Call->MarkDone();
    Call->SetRunning(false);
  }
  void Cancel() {
    Call->MarkCancelled();
    Call->SetRunning(false);
  }

private:
  bool PutIn(const std::string& text) {
    if (KeepDocument) return false;
    ++PutIns;
    Call->NewText();
    Editor = text;
    return true;
  }
};

class HostCallTest : public ::testing::Test {
protected:
  HostCallTest() { window.Call = &call; }
  StandInWindow window;
  THostCall call{window};
};

// Texts a host may hand over, each with something that a careless round trip would change.
const char* const kHostTexts[] = {
    "color: red",
    "  color : \"Arial Black\" ;  margin:0  ",
    "\r\n<!--\r\n  p { color: red }\r\n  h1 {\n\tmargin: 0 }\r\n-->\r\n",
    "p{color:red}\rh1{x:y}\n\n",
    "font-family: \xE9t\xE9; content: '\x01'",
    "",
};

TEST_F(HostCallTest, CancelGivesTheHostItsOwnTextByteForByte) {
  for (bool block : {false, true}) {
    for (const char* host : kHostTexts) {
      window.Moves = {[&] { window.Editor += "\r\nchanged: yes"; }, [&] { window.Cancel(); }};
      std::string text = host;
      EXPECT_FALSE(call.EditStyle(text, block, nullptr, "host")) << host;
      EXPECT_EQ(text, host) << "block " << block;
      EXPECT_FALSE(call.Waiting());
    }
  }
}

TEST_F(HostCallTest, DoneGivesBackTheEditedTextInTheHostsShape) {
  struct Case {
    bool block;
    const char* host;
    // The editor's text after the user's edit; nullptr: left as it was put in.
    const char* edited;
    const char* back;
  } cases[] = {
      {false, "color: red", "{\r\n\tcolor: blue\r\n}", "color: blue"},
      {false, "color: red", nullptr, "color: red"},
      {false, "font-family: \"A B\"", nullptr, "font-family: 'A B'"},
      // A block left alone comes back as the host wrote it, comment, blanks and line ends.
      {true, "\r\n<!--\r\n  p { color: red }\n  h1 { margin: 0 }\r\n-->\r\n", nullptr,
       "\r\n<!--\r\n  p { color: red }\n  h1 { margin: 0 }\r\n-->\r\n"},
  };
  for (const Case& c : cases) {
    window.Moves = {[&] {
                      if (c.edited) window.Editor = c.edited;
                    },
                    [&] { window.Done(); }};
    std::string text = c.host;
    EXPECT_TRUE(call.EditStyle(text, c.block, nullptr, "")) << c.host;
    EXPECT_EQ(text, c.back) << c.host;
  }
  // The edited block: changed lines written anew, the host's comment wrapper kept.
  window.Moves = {[&] { window.Editor = "p { color: blue }\r\n"; }, [&] { window.Done(); }};
  std::string block = "<!--\r\np { color: red }\r\n-->";
  ASSERT_TRUE(call.EditStyle(block, true, nullptr, ""));
  EXPECT_NE(block.find("color: blue"), std::string::npos) << block;
  EXPECT_EQ(block.rfind("<!--", 0), 0u) << block;
  EXPECT_NE(block.find("-->"), std::string::npos) << block;
}

TEST_F(HostCallTest, TheHostsTextGoesIntoTheEditorOnceAsTheEditorShowsIt) {
  window.Unit = "  ";
  window.Moves = {[&] { window.Done(); }};
  std::string inlineStyle = "color: red; margin: 0";
  ASSERT_TRUE(call.EditStyle(inlineStyle, false, nullptr, ""));
  EXPECT_EQ(window.PutIns, 1);
  EXPECT_EQ(window.Editor, "{\r\n  color: red;\r\n  margin: 0\r\n}");

  window.Moves = {[&] { window.Done(); }};
  std::string block = "<!-- p { color: red } -->";
  ASSERT_TRUE(call.EditStyle(block, true, nullptr, ""));
  EXPECT_EQ(window.PutIns, 2);
  EXPECT_EQ(window.Editor, BlockEditorText("<!-- p { color: red } -->", "  "));
}

TEST_F(HostCallTest, ASecondCallWhileOneWaitsEndsTheFirstWithoutTouchingItsText) {
  std::string first = "color: red";
  std::string second = "margin: 0";
  bool secondDone = false;
  window.ExistingWindows = {WindowNo(0x10), WindowNo(0x20)};
  window.Moves = {[&] {
    // The second host calls from inside the first call's wait; the user ends the second with Done.
    EXPECT_TRUE(call.Waiting());
    window.Moves = {[&] {
                      EXPECT_EQ(call.Owner(), WindowNo(0x20));
                      EXPECT_EQ(call.HostName(), "second");
                      window.Editor = "{\r\n\tmargin: 4px\r\n}";
                    },
                    [&] { window.Done(); }};
    secondDone = call.EditStyle(second, false, WindowNo(0x20), "second");
  }};
  EXPECT_FALSE(call.EditStyle(first, false, WindowNo(0x10), "first"));
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(second, "margin: 4px");
  EXPECT_EQ(first, "color: red");
  EXPECT_FALSE(call.Waiting());
  EXPECT_EQ(call.Owner(), nullptr);
  EXPECT_EQ(call.HostName(), "");
}

TEST_F(HostCallTest, TheWaitEndsWithoutDoneAndTheHostKeepsItsText) {
  struct Case {
    const char* name;
    std::function<void(StandInWindow&, THostCall&)> move;
  } cases[] = {
      {"cancel", [](StandInWindow& w, THostCall&) { w.Cancel(); }},
      // Closed without Done: the window's close asks the wait to stop.
      {"closed", [](StandInWindow&, THostCall& c) {
         c.MarkCancelled();
         c.SetRunning(false);
       }},
      {"program ends", [](StandInWindow& w, THostCall&) { w.Ending = true; }},
      // A file or another host's text was put in: the call's text left the editor.
      {"other text", [](StandInWindow& w, THostCall& c) {
         c.NewText();
         w.Editor = "x { }";
       }},
  };
  for (const Case& c : cases) {
    window.Ending = false;
    window.Moves = {[&] { c.move(window, call); }, [&] { window.Done(); }};
    std::string text = "color: red";
    EXPECT_FALSE(call.EditStyle(text, false, nullptr, "")) << c.name;
    EXPECT_EQ(text, "color: red") << c.name;
    EXPECT_FALSE(call.Waiting()) << c.name;
  }
}

TEST_F(HostCallTest, AKeptDocumentLeavesTheHostsTextAndDoesNotWait) {
  window.KeepDocument = true;
  for (bool block : {false, true}) {
    std::string text = "p { color: red }";
    EXPECT_FALSE(call.EditStyle(text, block, WindowNo(0x10), "host"));
    EXPECT_EQ(text, "p { color: red }");
    EXPECT_EQ(window.PutIns, 0);
  }
  EXPECT_EQ(call.HostName(), "");
}

TEST_F(HostCallTest, TheOwnerIsAnExistingWindowForTheLengthOfTheCall) {
  window.ExistingWindows = {WindowNo(0x10)};
  struct Case {
    THostWindow passed;
    THostWindow owner;
  } cases[] = {{WindowNo(0x10), WindowNo(0x10)}, {WindowNo(0x99), nullptr}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    THostWindow during = WindowNo(1);
    std::string host;
    window.Moves = {[&] {
                      during = call.Owner();
                      host = call.HostName();
                    },
                    [&] { window.Done(); }};
    std::string text = "color: red";
    EXPECT_TRUE(call.EditStyle(text, false, c.passed, "wexlen"));
    EXPECT_EQ(during, c.owner);
    EXPECT_EQ(host, "wexlen");
    EXPECT_EQ(call.Owner(), nullptr);
    EXPECT_EQ(call.HostName(), "");
  }
}

TEST_F(HostCallTest, EditStyleSheetTellsWhetherTheSheetWasWrittenBeforeDone) {
  struct Case {
    const char* name;
    const char* passed;
    bool written;
    bool done;
    bool result;
  } cases[] = {
      {"written, done", "C:\\site\\a b.css", true, true, true},
      {"file URL", "file:///C:/site/a%20b.css", true, true, true},
      {"not written", "C:\\site\\a b.css", false, true, false},
      {"written, cancelled", "C:\\site\\a b.css", true, false, false},
      {"no such file", "C:\\site\\none.css", false, true, false},
  };
  for (const Case& c : cases) {
    window.Files = {{"C:\\site\\a b.css", 100}};
    window.OpenedSheet.clear();
    window.Moves = {[&] {
                      if (c.written) window.Files["C:\\site\\a b.css"] = 200;
                    },
                    [&] {
                      if (c.done)
                        window.Done();
                      else
                        window.Cancel();
                    }};
    EXPECT_EQ(call.EditStyleSheet(c.passed), c.result) << c.name;
    if (window.Files.count(window.OpenedSheet)) {
      EXPECT_EQ(window.OpenedSheet, "C:\\site\\a b.css") << c.name;
    }
  }
}

TEST_F(HostCallTest, AnEditTextResetsDoneAndCancel) {
  call.Started();
  call.MarkDone();
  EXPECT_TRUE(call.Done());
  call.MarkCancelled();
  EXPECT_TRUE(call.Cancelled());
  EXPECT_FALSE(call.Done());
  const uint64_t generation = call.Generation();
  call.NewText();
  EXPECT_FALSE(call.Cancelled());
  EXPECT_FALSE(call.Done());
  EXPECT_EQ(call.Generation(), generation + 1);
  EXPECT_TRUE(call.Running());
}

// After Done's answer the host shows whether it got the text: its next call, or letting go of its
// object itself. Being cut off or given up by the program says nothing of it; another text in the
// editor ends the question.
TEST_F(HostCallTest, DonesAnswerIsReceivedWhenItsHostCallsAgainOrLetsGo) {
  int host = 0, other = 0;
  struct Case {
    const char* name;
    std::function<void(THostCall&)> after;
    bool awaiting;  // the receipt is still awaited
    int letGoes;    // the window heard that the answered host let go
  } cases[] = {
      {"nothing heard", [](THostCall&) {}, true, 0},
      {"the host called", [&](THostCall& c) { c.HeardFrom(&host); }, false, 0},
      {"another host called", [&](THostCall& c) { c.HeardFrom(&other); }, true, 0},
      {"the host let go", [&](THostCall& c) { c.ClientGone(&host, true); }, false, 1},
      {"another host let go", [&](THostCall& c) { c.ClientGone(&other, true); }, true, 0},
      {"the host was cut off", [&](THostCall& c) { c.ClientGone(&host, false); }, true, 0},
      {"another text went in", [](THostCall& c) { c.NewText(); }, false, 0},
      {"another text, then the host let go",
       [&](THostCall& c) {
         c.NewText();
         c.ClientGone(&host, true);
       },
       false, 0},
  };
  for (const Case& c : cases) {
    window.LetGoes = 0;
    call.HeardFrom(&host);
    window.Moves = {[&] {
      call.AwaitReceipt();
      window.Done();
    }};
    std::string text = "color: red";
    ASSERT_TRUE(call.EditStyle(text, false, nullptr, "")) << c.name;
    EXPECT_TRUE(call.AwaitingReceipt()) << c.name;
    c.after(call);
    EXPECT_EQ(call.AwaitingReceipt(), c.awaiting) << c.name;
    EXPECT_EQ(window.LetGoes, c.letGoes) << c.name;
    call.NewText();
  }
}

}  // namespace
