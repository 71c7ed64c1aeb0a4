// The HTML label's reading of its markup: words, tags, entities, attributes and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets/HtmlMarkup.h"

using namespace htmlmarkup;

namespace {

// The pieces of a whole text as "W:<text>" and "T:<text>".
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  // The loop advances by each piece's Length, so it depends on NextPiece returning a nonzero
  // Length at any position inside the text.
  for (size_t pos = 0; pos < text.size();) {
    TPiece p = NextPiece(text, pos);
    // A one-letter kind prefix lets a whole split be compared as one vector of strings.
    out.push_back((p.Kind == TPieceKind::Word ? "W:" : "T:") + p.Text);
    pos += p.Length;
  }
  return out;
}

}  // namespace

// A word keeps a trailing blank ("one "), but a blank after a closing tag becomes its own
// one-character word. "end " read from 0 is one four-character piece with EndsInBlank set.
TEST(HtmlMarkup, WordsEndBeforeATagOrAfterABlank) {
  EXPECT_EQ(Pieces("one two<b>three</b> four"),
            (std::vector<std::string>{"W:one ", "W:two", "T:<b>", "W:three", "T:</b>", "W: ", "W:four"}));
  EXPECT_EQ(Pieces("a<br>"), (std::vector<std::string>{"W:a", "T:<br>"}));
  TPiece p = NextPiece("end ", 0);
  EXPECT_TRUE(p.EndsInBlank);
  EXPECT_EQ(p.Length, 4u);
}

// With no closing '>', the tag piece runs to the end of the text and swallows what looks like
// further words. A lone "<" is still a tag piece.
TEST(HtmlMarkup, AnUnclosedTagTakesTheRestOfTheText) {
  EXPECT_EQ(Pieces("text <font face=\"Arial\" more"),
            (std::vector<std::string>{"W:text ", "T:<font face=\"Arial\" more"}));
  EXPECT_EQ(Pieces("<"), (std::vector<std::string>{"T:<"}));
}

// Only a known name ended by ';' is replaced. "R&D", a bare "&" and "&lt" without its semicolon
// stay literal. "&amp;lt;" ends as "&lt;" because the decoded output is not scanned again.
TEST(HtmlMarkup, EntitiesAreDecodedAndALoneAmpersandStays) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&lt;b&gt;", "<b>"}, {"a&amp;b", "a&b"}, {"&quot;x&quot;", "\"x\""},
      {"R&D", "R&D"},       {"&", "&"},         {"&lt", "&lt"},
      {"&amp;lt;", "&lt;"},  // decoded once only
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeEntities(c.in), c.out) << c.in;
}

// Case is ignored. An anchor needs href, so "<a name>" gives None. Both "</sub>" and "</sup>"
// close with the one EndSubSup kind. Unknown tags and the fragments "</" and "<" give None.
TEST(HtmlMarkup, TagsAreKnownByTheirFirstLetterAndExactForms) {
  struct Case {
    const char* tag;
    TTagKind kind;
  } cases[] = {
      {"<b>", TTagKind::Bold},
      {"<B>", TTagKind::Bold},
      {"<br>", TTagKind::LineBreak},
      {"<BR>", TTagKind::LineBreak},
      {"<br >", TTagKind::None},  // a B tag without effect, not a line break
      {"<body bgcolor=\"#FFFFFF\">", TTagKind::Body},
      {"<a href=\"x\">", TTagKind::Anchor},
      {"<a name=\"x\">", TTagKind::None},
      {"<font face=\"Arial\">", TTagKind::Font},
      {"<hr>", TTagKind::Rule},
      {"<i>", TTagKind::Italic},
      {"<ind x=\"20\">", TTagKind::Indent},
      {"<img src=\"idx:0\">", TTagKind::Image},
      {"<p align=\"right\">", TTagKind::Paragraph},
      {"<s>", TTagKind::StrikeOut},
      {"<sub>", TTagKind::Subscript},
      {"<SUP>", TTagKind::Superscript},
      {"<u>", TTagKind::Underline},
      {"<table>", TTagKind::None},
      {"</a>", TTagKind::EndAnchor},
      {"</B>", TTagKind::EndBold},
      {"</font>", TTagKind::EndFont},
      {"</i>", TTagKind::EndItalic},
      {"</p>", TTagKind::EndParagraph},
      {"</s>", TTagKind::EndStrikeOut},
      {"</strike>", TTagKind::None},
      {"</sub>", TTagKind::EndSubSup},
      {"</sup>", TTagKind::EndSubSup},
      {"</u>", TTagKind::EndUnderline},
      {"</", TTagKind::None},
      {"<", TTagKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyTag(c.tag), c.kind) << c.tag;
}

// The name matches regardless of case, and the value must sit inside double quotes. An unquoted
// value, an unclosed quote or a missing attribute all return false.
TEST(HtmlMarkup, AttributeValuesLieBetweenTheNextTwoQuotes) {
  std::string v;
  EXPECT_TRUE(AttributeValue("<a HREF=\"http://x/\">", "href", v));
  EXPECT_EQ(v, "http://x/");
  EXPECT_TRUE(AttributeValue("<font face=\"Times New Roman\" size=\"12\">", "size", v));
  EXPECT_EQ(v, "12");
  EXPECT_FALSE(AttributeValue("<font face=Arial>", "face", v));
  EXPECT_FALSE(AttributeValue("<font face=\"Arial>", "face", v)) << "unclosed quote";
  EXPECT_FALSE(AttributeValue("<font>", "color", v));
}

// A "cl" name matches without regard to case, and an unknown one still succeeds as black. "#"
// needs six hex digits of either case, so "#12" and a bare "red" fail.
TEST(HtmlMarkup, ColourValuesByNameOrSixHexDigits) {
  struct Case {
    const char* text;
    bool ok;
    TColor color;
  } cases[] = {
      {"clRed", true, clRed},
      {"CLBTNFACE", true, clBtnFace},
      {"clInfoBk", true, clInfoBk},
      {"clNoSuchColour", true, clBlack},
      {"#FF8000", true, RGBColor(0xFF, 0x80, 0x00)},
      {"#00ff00", true, clLime},
      {"#12", false, 0},
      {"red", false, 0},
  };
  for (const Case& c : cases) {
    // The colour starts at -1 so a successful parse must overwrite it. On failure the colour is
    // not checked.
    TColor color = -1;
    EXPECT_EQ(ParseColorValue(c.text, color), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(color, c.color) << c.text;
    }
  }
}
