// The HTML label on a real form: layout, wrapping, link hit-testing, clicks and auto-sizing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/widgets/HtmlTextLabel.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"

namespace {

// Fixture: a real form with one label at (10,10), 380 by 180, in Arial 10. The helpers measure
// text in the label's own font, so expected positions follow the desktop's font metrics rather
// than fixed pixel counts.
class HtmlLabelTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 420, 240);
    form->SetColor(clBtnFace);
    // The label gets the form as its owner and is held only as a raw pointer; the fixture never
    // deletes it on its own.
    label = new THtmlTextLabel(form.get());
    label->SetParent(form.get());
    label->SetBounds(10, 10, 380, 180);
    label->Font().SetName("Arial");
    label->Font().SetSize(10);
  }
  void TearDown() override {
    // Resetting the form is the whole teardown; nothing frees the label separately.
    form.reset();
  }
  void Show() {
    form->Show();
    // Pumping until idle lets the form lay out and paint before a test hit-tests or captures
    // pixels.
    gui::PumpUntilIdle();
  }
  // Measures on a throwaway 1 by 1 bitmap whose canvas takes the label's font plus the given
  // style. Anchors are measured underlined and <b> text bold, as they are drawn.
  int TextWidth(const std::string& text, TFontStyles style = 0) {
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas().Font().Assign(label->Font());
    b.Canvas().Font().SetStyle(style);
    return b.Canvas().TextWidth(text);
  }
  // The height of "gh" includes both ascender and descender. Tests place points by multiples of
  // it: h / 2 is the middle of the first line, h + h / 2 the middle of the second.
  int LineHeight() {
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas().Font().Assign(label->Font());
    return b.Canvas().TextHeight("gh");
  }
  std::unique_ptr<TForm> form;
  THtmlTextLabel* label = nullptr;
  // The recorder is declared before the reference bound to its Opened list, so it is built first.
  ShellRecorder shell;
  std::vector<std::string>& opened = shell.Opened;
};

}  // namespace

// The probes are: inside "Visit " (no anchor), just inside "our", inside "page" past the
// underlined "our ", four pixels past "page", and three line heights down where no line is drawn.
TEST_F(HtmlLabelTest, AnchorsAreFoundWhereTheirWordsAreLaidOut) {
  label->SetHTML("Visit <a href=\"page2\">our page</a> today");
  Show();
  int visit = TextWidth("Visit ");
  int ours = TextWidth("our ", fsUnderline);
  int h = LineHeight();
  EXPECT_EQ(label->AnchorAt({visit / 2, h / 2}), "");
  EXPECT_EQ(label->AnchorAt({visit + 2, h / 2}), "page2");
  EXPECT_EQ(label->AnchorAt({visit + ours + 3, h / 2}), "page2") << "the anchor's second word";
  EXPECT_EQ(label->AnchorAt({visit + ours + TextWidth("page", fsUnderline) + 4, h / 2}), "")
      << "past the anchor";
  EXPECT_EQ(label->AnchorAt({visit + 2, h * 3}), "") << "below the text";
}

// Every blank between two words stays blank on the screen: no word is drawn wider than it measures
// (the welcome box read "powerfulstyle" and "whichvalidates" when words ran into their blanks).
TEST_F(HtmlLabelTest, TheBlanksBetweenWordsStayBlank) {
  // Every word but the last carries its trailing blank, so the joined text has exactly one blank
  // between words.
  const std::vector<std::string> words = {"including ", "a ", "powerful ", "style ", "checker ", "which ", "validates ", "your"};
  std::string text;
  for (const std::string& w : words) text += w;
  struct Face {
    const char* name;
    int size;
  } faces[] = {{"MS Sans Serif", 8}, {"Arial", 10}, {"Tahoma", 8}};
  label->SetHTML(text);
  Show();
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    // The font changes after the form is shown; Invalidate plus a pump repaints the label before
    // each capture.
    label->Font().SetName(face.name);
    label->Font().SetSize(face.size);
    label->Invalidate();
    gui::PumpUntilIdle();
    TBitmap shot;
    gui::CaptureToBitmap(*form, shot);
    // The background reference is two pixels inside the label's top-right corner, where this one
    // short line leaves no ink.
    const TColor back = gui::PixelOf(shot, label->Left() + label->Width() - 2, label->Top() + 2);
    const int h = LineHeight();
    int x = label->Left();
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string word = words[i].substr(0, words[i].size() - 1);
      // The blank after the word: from the word's end to the next word's start; its middle column.
      const int blankMiddle = x + (TextWidth(word) + TextWidth(words[i])) / 2;
      int inked = 0;
      for (int y = label->Top(); y < label->Top() + h; ++y)
        if (gui::PixelOf(shot, blankMiddle, y) != back) ++inked;
      EXPECT_EQ(inked, 0) << "the blank after \"" << word << "\" at " << blankMiddle;
      // x advances by word plus blank, as the label places the words side by side.
      x += TextWidth(words[i]);
    }
  }
  gui::CaptureToFile(*form, "html-label-blanks");
}

TEST_F(HtmlLabelTest, ALineBreakOfTheMarkupIsWhiteSpace) {
  label->SetBounds(10, 10, 40, 100);
  label->SetAutoSizing(true);
  // Words at the end of one markup line and the start of the next keep a blank between them.
  label->HTMLText().SetText("A powerful\r\nstyle checker\r\nwhich <b>validates</b>\r\n<b>sheets</b>");
  Show();
  // The expected width is the whole text on a single line plus 6. That only holds if each CR LF
  // became one blank and auto-sizing did not wrap the 40-pixel label.
  EXPECT_EQ(label->Width(), TextWidth("A powerful style checker which ") + TextWidth("validates sheets", fsBold) + 6);
  // Lines that already meet at a blank get no second one; one that begins a drawn line takes no room.
  label->SetAutoSizing(false);
  label->SetBounds(10, 10, 300, 100);
  const int h = LineHeight();
  label->HTMLText().SetText("first <br>\r\n<a href=\"x\">second</a>");
  gui::PumpUntilIdle();
  // "first <br>" followed by a markup line break yields exactly two lines. The hit at x = 1 on the
  // second line shows "second" starts at the left edge with no leading blank.
  EXPECT_EQ(label->RenderedSize().cy, 2 * h);
  EXPECT_EQ(label->AnchorAt({1, h + h / 2}), "x");
}

TEST_F(HtmlLabelTest, LinesBreakAtTagsAndWrapAtTheWidth) {
  int h = LineHeight();
  label->SetHTML("first<br>second");
  // The height is checked before the form is shown, right after SetHTML.
  EXPECT_EQ(label->RenderedSize().cy, 2 * h);
  label->SetHTML("first<br >second");
  EXPECT_EQ(label->RenderedSize().cy, h) << "a tag with a blank before its > is no line break";
  label->SetHTML("one</p>two<hr>three");
  // "</p>" and "<hr>" each end a line, so three lines.
  EXPECT_EQ(label->RenderedSize().cy, 3 * h);
  label->SetHTML("");
  EXPECT_EQ(label->RenderedSize().cy, h) << "no line: the height of gh";

  // Wrapping: the second anchor word moves to the next line when the width is too small.
  int w = TextWidth("alpha beta");
  // Four pixels wider than "alpha beta", so the following blank and "gamma" cannot fit on the
  // first line.
  label->SetWidth(w + 4);
  label->SetHTML("alpha beta <a href=\"g\">gamma</a>");
  Show();
  EXPECT_EQ(label->AnchorAt({2, h / 2}), "");
  EXPECT_EQ(label->AnchorAt({2, h + h / 2}), "g") << "gamma starts the second line";
  // Just past "beta" on the first line nothing stands, because "gamma" moved down.
  EXPECT_EQ(label->AnchorAt({w + 2, h / 2}), "");
}

TEST_F(HtmlLabelTest, RightAndCentredParagraphsMoveTheLine) {
  int w = TextWidth("xx");
  int h = LineHeight();
  label->SetHTML("<p align=\"right\"><a href=\"r\">xx</a></p><p align=\"center\"><a href=\"c\">xx</a></p>");
  Show();
  // Width - w / 2 is the middle of the right-aligned "xx", and x = 2 on the same line is empty.
  // Width / 2 on the second line hits the centred one.
  EXPECT_EQ(label->AnchorAt({label->Width() - w / 2, h / 2}), "r");
  EXPECT_EQ(label->AnchorAt({2, h / 2}), "");
  EXPECT_EQ(label->AnchorAt({label->Width() / 2, h + h / 2}), "c");
}

TEST_F(HtmlLabelTest, ClicksOpenWebAndMailLinksAndHandTheRestToTheOwner) {
  std::vector<std::string> handed;
  label->OnAnchorClick = [&](TObject*, const std::string& a) { handed.push_back(a); };
  std::vector<std::string> entered;
  label->OnAnchorEnter = [&](TObject*, const std::string& a) { entered.push_back(a); };
  int exits = 0;
  label->OnAnchorExit = [&](TObject*, const std::string& a) {
    EXPECT_EQ(a, "");
    ++exits;
  };
  // The cases cover an http scheme, an upper-case https scheme and mailto going to the shell, bare
  // names going to OnAnchorClick, and file and ftp going to neither.
  struct Case {
    const char* target;
    bool toShell, toOwner;
  } cases[] = {
      {"http://www.example.com/", true, false},  {"HTTPS://example.com/x", true, false},
      {"mailto:someone@example.com", true, false}, {"thirdparty", false, true},
      {"readme.txt", false, true},               {"file://C:/windows/notepad.exe", false, false},
      {"ftp://example.com/", false, false},
  };
  int h = LineHeight();
  Show();
  for (const Case& c : cases) {
    opened.clear();
    handed.clear();
    label->SetHTML(std::string("<a href=\"") + c.target + "\">link</a>");
    gui::PumpUntilIdle();
    gui::Click(*label, {3, h / 2});
    EXPECT_EQ(opened.size(), c.toShell ? 1u : 0u) << c.target;
    EXPECT_EQ(handed.size(), c.toOwner ? 1u : 0u) << c.target;
    if (c.toShell && !opened.empty()) {
      EXPECT_EQ(opened[0], c.target);
    }
    if (c.toOwner && !handed.empty()) {
      EXPECT_EQ(handed[0], c.target);
    }
    // Moving to (300,150), off the link, ends the hover. Each case then adds one enter and one
    // exit with an empty name, and the cursor returns to default.
    gui::MouseMove(*label, {300, 150});
  }
  EXPECT_EQ(label->Cursor(), crDefault);
  EXPECT_EQ(entered.size(), std::size(cases));
  EXPECT_EQ(exits, static_cast<int>(std::size(cases)));

  // Moving within one anchor reports it once.
  entered.clear();
  // Two moves inside the same anchor give a single enter, and the hand cursor stays.
  gui::MouseMove(*label, {3, h / 2});
  gui::MouseMove(*label, {5, h / 2});
  EXPECT_EQ(entered.size(), 1u);
  EXPECT_EQ(label->Cursor(), crHandPoint);
}

TEST_F(HtmlLabelTest, AutoSizingNeverWrapsAndNeverShrinksTheHeight) {
  label->SetBounds(10, 10, 40, 100);
  label->SetAutoSizing(true);
  label->SetHTML("a rather long line of text that would wrap");
  Show();
  int h = LineHeight();
  EXPECT_EQ(label->Width(), TextWidth("a rather long line of text that would wrap") + 6);
  // With one line far shorter than 100, the height keeps its set value.
  EXPECT_EQ(label->Height(), 100) << "only grows";
  label->SetHTML("1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10");
  gui::PumpUntilIdle();
  // Ten lines at h = 16 need 166, which beats 100; at h = 9 the 100 would stay.
  EXPECT_EQ(label->Height(), std::max(100, 10 * h + 6));
}

TEST_F(HtmlLabelTest, FontColoursAndBodyPaintWhereTheMarkupSays) {
  label->SetHTML("<body bgcolor=\"#FFFFE0\"><font color=\"clRed\" size=\"14\"><b>Red</b></font> plain "
                 "<font bgcolor=\"#00FF00\">on green</font><br><i>italic</i> <u>under</u> <s>struck</s> "
                 "H<sub>2</sub>O x<sup>2</sup><hr><p align=\"center\"><a href=\"x\">centred link</a></p>"
                 "&lt;tag&gt; &amp; R&D");
  Show();
  TBitmap shot;
  gui::CaptureToBitmap(*form, shot);
  gui::CaptureToFile(*form, "html-label");
  // The body colour fills the label; some pixel of the first word is red.
  EXPECT_EQ(gui::PixelOf(shot, 10 + 370, 10 + 170), RGBColor(0xFF, 0xFF, 0xE0));
  bool red = false;
  // The scan box is wider than "Red" and runs to y 40 because the 14-point bold word is taller
  // than the label's 10-point font.
  for (int x = 10; x < 10 + TextWidth("Red") + 10 && !red; ++x)
    for (int y = 10; y < 40 && !red; ++y) red = gui::PixelOf(shot, x, y) == clRed;
  EXPECT_TRUE(red);
}
