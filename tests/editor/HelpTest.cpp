// The CSS property help index and the help topics: the index read line by line with its
// placeholders, the shipped index against the shipped reference pages, the topic table, and which
// help pages are opened where (only web addresses and pages of the help folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"
#include "editor/CssHelp.h"
#include "editor/HelpTopics.h"

namespace {

// Routes settings to an in-memory backend and drops both the cached settings and the loaded index,
// so no state leaks between tests. The destructor unloads the index while the backend is still
// attached, then detaches it.
struct MemorySettings {
  TMemorySettingsBackend backend;
  MemorySettings() {
    SetSettingsBackend(&backend);
    ClearSettingsCache();
    UnloadPropertyHelpIndex();
  }
  ~MemorySettings() {
    UnloadPropertyHelpIndex();
    SetSettingsBackend(nullptr);
    ClearSettingsCache();
  }
};

// Resolves a path two directories above the fixture folder, where the shipped data and help
// sources are found.
std::string HelpSourcePath(const std::string& relative) { return FixturePath("../../" + relative); }

}  // namespace

TEST(CssPropertyHelp, IndexLinesAndPlaceholders) {
  TempDir dir;
  // Per the expectations below, each line is read on its own. Tag and attribute names match in any
  // case. The root's location fills "%root%", "%PropName%" becomes the topic name, and a line
  // without a closing bracket still counts.
  const std::string index = dir.Write("index.xml",
                                      "<?xml version=\"1.0\"?>\n"
                                      "  <ROOT location=\"http://example.org/css\">\n"
                                      "<topic name=\"color\" location=\"%WDGCSSROOT%\\colorbg\\color.html\"/>\n"
                                      "<Topic Name=\"margin\" LOCATION=\"%root%/box/%PropName%.html\">\n"
                                      "<topic name=\"padding\"/>\n"
                                      "<topic location=\"x.html\"/>\n"
                                      "not xml at all <topic name=\"float\" location=\"box\\float.html\"\n"
                                      "<topic name=\"COLOR\" location=\"second.html\"/>\n");
  TkqCssPropertyHelpTable table;
  // The second argument replaces "%WDGCSSROOT%", and the backslash that follows it is not doubled.
  ASSERT_TRUE(table.LoadIndex(index, "C:\\Help\\WDG CSS Reference\\"));
  EXPECT_EQ(table.Count(), 3) << "topics without a name or a location are left out; the first of a name holds";
  EXPECT_EQ(table.Location("Color"), "C:\\Help\\WDG CSS Reference\\colorbg\\color.html");
  EXPECT_EQ(table.Location("margin"), "http://example.org/css/box/margin.html");
  EXPECT_EQ(table.Location("float"), "box\\float.html");
  EXPECT_EQ(table.Location("padding"), "");
  // A failed load leaves the table empty, not holding the previous index.
  EXPECT_FALSE(table.LoadIndex(dir.File("missing.xml"), ""));
  EXPECT_EQ(table.Count(), 0);
}

TEST(CssPropertyHelp, LookupsThroughTheSettings) {
  MemorySettings settings;
  TempDir dir;
  dir.Write("RefWDGCSS1.xml", "<root location=\"r\">\n<topic name=\"color\" location=\"%WDGCSSROOT%\\font\\color.html\"/>\n");
  // The index is looked up by its default name in the help root directory.
  SetSetting(sidHelpRootDir, dir.Path() + "/");
  SetSetting(sidCSSHelpDir, std::string("C:\\Help\\WDG CSS Reference\\"));
  // Whether the location was built from the help directory or from another path, the result is the
  // part from the reference folder on, with forward slashes.
  EXPECT_EQ(GetPropertyHelpLocation("color"), "WDG CSS Reference/font/color.html");
  EXPECT_TRUE(HasPropertyHelp("COLOR"));
  EXPECT_FALSE(HasPropertyHelp("margin"));
  EXPECT_EQ(GetPropertyHelpLocation("margin"), "");

  // A missing index: every lookup is empty, and the next one tries again.
  UnloadPropertyHelpIndex();
  // A bare file name is looked for in the help root directory.
  SetSetting(sidPropHelpMap, std::string("other.xml"));
  EXPECT_FALSE(HasPropertyHelp("color"));
  EXPECT_EQ(GetPropertyHelpLocation("color"), "");
  dir.Write("other.xml", "<topic name=\"color\" location=\"x\\WDG CSS Reference\\c.html\"/>\n");
  // The earlier failure was not remembered, so once the file exists the next lookup loads it.
  EXPECT_EQ(GetPropertyHelpLocation("color"), "WDG CSS Reference/c.html");
  // A full path names the index wherever it is.
  UnloadPropertyHelpIndex();
  // A full path is used as given, so a help root that does not exist no longer matters.
  SetSetting(sidPropHelpMap, dir.Path() + "/RefWDGCSS1.xml");
  SetSetting(sidHelpRootDir, std::string("/nonexistent/"));
  EXPECT_TRUE(HasPropertyHelp("color"));
}

TEST(CssPropertyHelp, APropertyShowsItsPageOrTheListOfProperties) {
  MemorySettings settings;
  TempDir dir;
  dir.Write("RefWDGCSS1.xml", "<topic name=\"color\" location=\"%WDGCSSROOT%\\font\\color.html\"/>\n");
  SetSetting(sidHelpRootDir, dir.Path() + "/");
  SetSetting(sidCSSHelpDir, std::string("C:\\Help\\WDG CSS Reference\\"));
  const struct {
    const char* property;
    const char* page;
  } cases[] = {
      {"color", "WDG CSS Reference/font/color.html"},
      {" color ", "WDG CSS Reference/font/color.html"},  // as a token under the mouse comes
      {"margin", "WDG CSS Reference/properties.html"},
      {"", "WDG CSS Reference/properties.html"},
  };
  // The name is trimmed of spaces. An unknown or empty name falls back to the list of properties.
  for (const auto& c : cases) EXPECT_EQ(PropertyHelpPage(c.property), c.page) << c.property;
  // Either page opens in the property window of the installed help file.
  for (const auto& c : cases) {
    const THelpTarget t = ResolveHelpPage(PropertyHelpPage(c.property), kCssPropertyWindow, "C:\\Help\\");
    EXPECT_EQ(t.Kind, THelpTargetKind::htkHelpFile);
    // Relative pages map to the help file under the root, joined by "::/", with the window name
    // after ">".
    EXPECT_EQ(t.Target, std::string("C:\\Help\\MVLite.chm::/") + c.page + ">CssPropertyWin");
  }
}

TEST(CssPropertyHelp, TheShippedIndexNamesAPageForEveryPropertyOfEveryDefinition) {
  MemorySettings settings;
  SetSetting(sidHelpRootDir, HelpSourcePath("data/Help/"));
  SetSetting(sidCSSHelpDir, std::string("C:\\Program Files\\Marvane\\Help\\WDG CSS Reference\\"));
  EXPECT_EQ(GetPropertyHelpLocation("color"), "WDG CSS Reference/colorbg/color.html");
  EXPECT_EQ(GetPropertyHelpLocation("font-family"), "WDG CSS Reference/font/font-family.html")
      << "the page of the font-family topic";
  // The lower bound makes sure the loop really ran, so a wrong or empty definitions folder cannot
  // pass with nothing checked.
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HelpSourcePath("data/cssdefs"))) {
    if (entry.path().extension() != ".def") continue;
    // Each definition file must load, and every property it names must have a non-empty page that
    // exists among the help sources.
    TkqStyleDefinition def(nullptr);
    ASSERT_TRUE(def.LoadFromFile(entry.path().string())) << entry.path();
    for (const std::string& name : def.PropertyNames) {
      const std::string page = GetPropertyHelpLocation(name);
      ASSERT_FALSE(page.empty()) << name;
      EXPECT_TRUE(std::filesystem::exists(HelpSourcePath("resources/help/" + page))) << page;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(HelpTopics, PagesOfTopicIds) {
  const struct {
    int id;
    const char* page;
  } cases[] = {
      {0, "index.html"},
      {3, "Tutorial/index.html"},
      {51, "WDG CSS Reference/font/font-family.html"},
      {54, "WDG CSS Reference/units.html#color"},
      {57, "WDG CSS Reference/structure.html#syntax"},
      {126, "2. Editing Style Sheets/find.html"},
      {135, "Third-Party Integration/Wexlen/index.html"},
      {300, "Marvane Lite/index.html"},
      {4, "CSS Basics/cssbasics1.html"},
      {6, ""},
      {-1, ""},
      {302, ""},
  };
  // Ids without a topic, such as 6, -1 and 302, give an empty page.
  for (const auto& c : cases) EXPECT_EQ(HelpTopicPage(c.id), c.page) << c.id;
  // The pages of the topics that the program's own windows ask for are in the help file.
  for (int id : {0, 1, 2, 5, 50, 51, 52, 55, 114, 126, 133, 150, 300, 301}) {
    std::string page = HelpTopicPage(id);
    // Cuts the anchor before checking the file; with no '#', substr keeps the whole page.
    page = page.substr(0, page.find('#'));
    EXPECT_TRUE(std::filesystem::exists(HelpSourcePath("resources/help/" + page))) << id << " " << page;
  }
}

TEST(HelpTopics, WhereAPageGoes) {
  const std::string root = "C:\\Program Files\\Marvane\\Help\\";
  using K = THelpTargetKind;
  const struct {
    const char* page;
    const char* window;
    K kind;
    const char* target;
  } cases[] = {
      {"index.html", "", K::htkHelpFile, "C:\\Program Files\\Marvane\\Help\\MVLite.chm::/index.html"},
      {"", "", K::htkHelpFile, "C:\\Program Files\\Marvane\\Help\\MVLite.chm"},
      // The property reference's window opens the installed help file too.
      {"WDG CSS Reference/font/color.html", "CssPropertyWin", K::htkHelpFile,
       "C:\\Program Files\\Marvane\\Help\\MVLite.chm::/WDG CSS Reference/font/color.html>CssPropertyWin"},
      {"https://www.w3.org/TR/CSS2/", "", K::htkShell, "https://www.w3.org/TR/CSS2/"},
      {"HTTP://example.org/a.html", "CssPropertyWin", K::htkShell, "HTTP://example.org/a.html"},
      {"C:\\Program Files\\Marvane\\Help\\WDG CSS Reference\\color.html", "", K::htkShell,
       "C:\\Program Files\\Marvane\\Help\\WDG CSS Reference\\color.html"},
      {"c:/program files/marvane/help/ref/a.html", "", K::htkShell, "c:\\program files\\marvane\\help\\ref\\a.html"},
      // Refused: other schemes, files elsewhere, ways out of the help folder, other help files.
      {"file:///C:/Windows/system32/calc.exe", "", K::htkRefused, ""},
      {"ftp://example.org/x", "", K::htkRefused, ""},
      {"C:\\Windows\\system32\\calc.exe", "", K::htkRefused, ""},
      {"C:\\Program Files\\Marvane\\Help\\..\\mvlite2.exe", "", K::htkRefused, ""},
      {"C:\\Program Files\\Marvane\\HelpX\\a.html", "", K::htkRefused, ""},
      {"mk:@MSITStore:C:\\evil.chm::/a.html", "", K::htkRefused, ""},
      {"javascript:alert(1)", "", K::htkRefused, ""},
      {"index.html", "w>x", K::htkRefused, ""},
  };
  for (const auto& c : cases) {
    const THelpTarget t = ResolveHelpPage(c.page, c.window, root);
    EXPECT_EQ(t.Kind, c.kind) << c.page;
    // A refused page has no target worth comparing.
    if (c.kind != K::htkRefused) { EXPECT_EQ(t.Target, c.target) << c.page; }
  }
}
