/*
 * Table-driven checks of the HTML helpers: looking up an attribute in a tag, turning colours into
 * "#RRGGBB" text and back, the folder of a target relative to a base folder, form encoding and URL
 * decoding, and converting between local paths and file URLs. Each table is run in a loop, and the
 * input that failed is streamed into the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/HtmlUtils.h"
#include "core/SysColors.h"

namespace {

TEST(HtmlUtils, GetTagAttribute) {
  struct Case {
    const char* tag;
    const char* name;
    const char* value;
  };
  // Attribute names are matched without case ("HREF" finds href) and only as whole names. Values
  // may be double-quoted, single-quoted or bare up to a blank or '>', and line ends count as
  // blanks. A missing attribute, an empty value and a name with no value all give "".
  const Case cases[] = {
      {"<a href = \"x.css\">", "HREF", "x.css"},
      {"<img src=a.gif>", "src", "a.gif"},
      {"<img\r\n\tsrc='My File.gif' alt=x>", "SRC", "My File.gif"},
      // Markup saved with bare line ends is read alike.
      {"<link rel=\"stylesheet\"\nhref=\"a.css\">", "href", "a.css"},
      {"<link rel=\"stylesheet\"\rhref=\"a.css\">", "href", "a.css"},
      {"<link rel=stylesheet href=\"a b.css\" type=text/css>", "type", "text/css"},
      {"<a title=\"x\">", "href", ""},
      {"<a href=\"\">", "href", ""},
      {"<input checked>", "checked", ""},
      // Whole names only.
      {"<a hreflang=\"en\" href=\"x.html\">", "href", "x.html"},
      {"<a hreflang=\"en\">", "href", ""},
      {"<link data-href=\"a\" href=b>", "href", "b"},
  };
  for (const Case& c : cases) {
    // The output is primed with "stale", so the cases that expect "" show that a miss overwrites
    // it rather than leaving it as it was.
    std::string value = "stale";
    GetTagAttribute(c.tag, c.name, value);
    EXPECT_EQ(value, c.value) << c.tag;
  }
}

TEST(HtmlUtils, HtmlColours) {
  EXPECT_EQ(ColorToHtml(RGBColor(255, 0, 0)), "#FF0000");
  EXPECT_EQ(ColorToHtml(RGBColor(0x12, 0xAB, 0x0C)), "#12AB0C");
  EXPECT_EQ(ColorToHtml(0), "#000000");
  // A system colour comes out as a plain "#RRGGBB".
  std::string sys = ColorToHtml(SystemColor(5));
  EXPECT_EQ(sys.size(), 7u);
  EXPECT_EQ(HtmlToColor(sys), ResolveSysColor(SystemColor(5)));

  struct Case {
    const char* text;
    TColor color;
  };
  // The leading '#' is optional, and three digits each stand doubled ("#f00" is FF0000). Shorter
  // texts are padded with zeros on the left. Non-hex digits read as zero ("zz" gives red 0), and
  // "" gives 0.
  const Case cases[] = {
      {"#f00", RGBColor(255, 0, 0)},
      {"#FF0000", RGBColor(255, 0, 0)},
      {"123", RGBColor(0x11, 0x22, 0x33)},
      {"#12AB0C", RGBColor(0x12, 0xAB, 0x0C)},
      {"#ff", RGBColor(0, 0, 0xFF)},  // short texts are padded on the left
      {"#zz8000", RGBColor(0, 0x80, 0)},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToColor(c.text), c.color) << c.text;
}

TEST(HtmlUtils, RelativeURL) {
  struct Case {
    const char* base;
    const char* target;
    const char* result;
  };
  // The result is only the folder part, with '/' between steps and a trailing '/', or "" for the
  // base folder itself. Example: for base C:\site\css and target C:\site\img\a.gif the shared
  // prefix is C:\site, so the result is one step up and then img, giving "../img/". Drives and
  // shares are compared without case. Another drive keeps its backslashed folder whole, and a
  // target with no folder gives back the base unchanged.
  const Case cases[] = {
      {"C:\\site\\css", "C:\\site\\img\\a.gif", "../img/"},
      {"C:\\site", "C:\\site\\img\\a.gif", "img/"},
      {"c:\\SITE\\", "C:\\site\\img\\sub\\a.gif", "img/sub/"},
      {"C:\\site\\img", "C:\\site\\img\\a.gif", ""},
      {"C:\\site\\css", "D:\\site\\img\\a.gif", "D:\\site\\img\\"},
      {"C:\\site\\css\\deep", "C:\\other\\a.gif", "../../../other/"},
      {"", "C:\\site\\img\\a.gif", "\\site\\img\\"},
      {"C:\\site", "\\img\\a.gif", ""},
      {"C:\\site", "a.gif", "C:\\site"},
      {"http://h/css/", "http://h/img/a.gif", "../img/"},
      // Network paths: within one share the way is relative; another share or server, or a drive
      // against a share, cannot be reached by steps, so the target's folder stands whole.
      {"\\\\srv\\web\\css", "\\\\srv\\web\\img\\a.gif", "../img/"},
      {"\\\\srv\\web", "\\\\SRV\\Web\\img\\sub\\a.gif", "img/sub/"},
      {"\\\\srv\\web\\css\\", "\\\\srv\\web\\a.gif", "../"},
      {"\\\\srv\\web\\img", "\\\\srv\\web\\img\\a.gif", ""},
      {"\\\\srv\\web\\css", "\\\\srv\\other\\img\\a.gif", "\\\\srv\\other\\img\\"},
      {"\\\\srv\\web\\css", "\\\\host2\\web\\img\\a.gif", "\\\\host2\\web\\img\\"},
      {"\\\\srv\\web", "\\\\srv\\website\\a.gif", "\\\\srv\\website\\"},
      {"C:\\site\\css", "\\\\srv\\web\\img\\a.gif", "\\\\srv\\web\\img\\"},
      {"\\\\srv\\web\\css", "C:\\site\\img\\a.gif", "C:\\site\\img\\"},
      {"", "\\\\srv\\web\\img\\a.gif", "\\\\srv\\web\\img\\"},
      {"\\\\srv\\web\\css", "a.gif", "\\\\srv\\web\\css"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeURL(c.base, c.target), c.result) << c.base << " | " << c.target;
}

TEST(HtmlUtils, FormEncodeAndDecode) {
  // Blanks become '+', while '&', '.' and bytes above 127 become %XX in upper-case hex. CR LF
  // becomes a single %0A, and a text of blanks only encodes to "".
  EXPECT_EQ(FormEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(FormEncode("   "), "");
  EXPECT_EQ(FormEncode("2.10"), "2%2E10");
  EXPECT_EQ(FormEncode("x\r\ny"), "x%0Ay");
  EXPECT_EQ(FormEncode("\xE9"), "%E9");

  struct Case {
    const char* text;
    const char* decoded;
  };
  // '+' decodes to a blank and each escape is decoded only once. A '%' not followed by two hex
  // digits stays as written, and %00 is dropped.
  const Case cases[] = {
      {"a+b%20c", "a b c"},
      {"%2541", "%41"},  // decoded once
      {"100%", "100%"},
      {"50% off", "50% off"},
      {"%zz%4", "%zz%4"},
      {"%41%2B", "A+"},
      {"a%00b", "ab"},
  };
  for (const Case& c : cases) {
    std::string out;
    URLDecode(c.text, out);
    EXPECT_EQ(out, c.decoded) << c.text;
  }
  // Whatever FormEncode makes decodes back.
  const std::string text = "Wexlen Studio 4 & co: 100% (#1)";
  std::string back;
  URLDecode(FormEncode(text), back);
  EXPECT_EQ(back, text);
}

TEST(HtmlUtils, FileURLs) {
  std::string url = "C:\\My Docs\\a.css";
  PathToFileURL(url);
  EXPECT_EQ(url, "file:///C|/My%20Docs/a.css");
  FileURLToPath(url);
  EXPECT_EQ(url, "C:\\My Docs\\a.css");

  EXPECT_TRUE(IsFileURL("FILE:///c|/x"));
  EXPECT_FALSE(IsFileURL("http://x/"));
  // Texts that are not file URLs, and relative paths, are left as they are.
  std::string other = "http://h/a%20b";
  FileURLToPath(other);
  EXPECT_EQ(other, "http://h/a%20b");
  std::string relative = "dir\\a b.css";
  PathToFileURL(relative);
  EXPECT_EQ(relative, "dir\\a b.css");
  std::string forward = "file:///C:/x/y.css";
  FileURLToPath(forward);
  EXPECT_EQ(forward, "C:\\x\\y.css");

  // Paths round-trip, whatever characters they hold.
  for (const char* path : {"C:\\100% real\\#1 a+b.css", "D:\\x%20y\\z.css", "C:\\a\\b"}) {
    std::string t = path;
    PathToFileURL(t);
    EXPECT_EQ(t.find(' '), std::string::npos) << path;
    FileURLToPath(t);
    EXPECT_EQ(t, path);
  }
}

}  // namespace
