// The program's resource scripts: every named resource is defined once across all of them (a second
// definition of a name makes the resource compiler keep only one of the two pictures), and every
// file a script names is there. The completion list and the value lists share one set of icons.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

std::string SourcePath(const std::string& relative) { return FixturePath("../../" + relative); }

struct TDefinition {
  std::string script;
  int line;
  std::string file;
};

// "NAME TYPE "file"" lines of the scripts that mvlite2.rc includes from the source folder (the
// generated string tables are not there and define no named resources).
std::map<std::string, std::vector<TDefinition>> NamedResources() {
  std::map<std::string, std::vector<TDefinition>> found;
  std::ifstream main(SourcePath("resources/mvlite2.rc"));
  EXPECT_TRUE(main.good()) << "resources/mvlite2.rc";
  const std::regex include("^#include \"([^\"]+)\"");
  const std::regex resource("^([A-Za-z_][A-Za-z0-9_]*)\\s+(ICON|BITMAP|CURSOR)\\s+\"([^\"]+)\"");
  std::string line;
  while (std::getline(main, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    std::ifstream script(SourcePath("resources/" + m[1].str()));
    if (!script.good()) continue;
    std::string text;
    int number = 0;
    while (std::getline(script, text)) {
      ++number;
      std::smatch r;
      if (std::regex_search(text, r, resource))
        found[r[2].str() + " " + r[1].str()].push_back({m[1].str(), number, r[3].str()});
    }
  }
  return found;
}

TEST(ResourceScripts, EveryNamedResourceIsDefinedOnceAndItsFileIsThere) {
  const auto resources = NamedResources();
  ASSERT_GT(resources.size(), 20u);
  for (const auto& [name, definitions] : resources) {
    std::string where;
    for (const TDefinition& d : definitions) where += " " + d.script + ":" + std::to_string(d.line);
    EXPECT_EQ(definitions.size(), 1u) << name << " defined at" << where;
    for (const TDefinition& d : definitions)
      EXPECT_TRUE(std::ifstream(SourcePath(d.file)).good()) << name << ": " << d.file;
  }
  // The icons of the completion list and of the value lists: the editor's, one set.
  for (const char* icon : {"IDI_CSS_PROPERTY", "IDI_CSS_VALUE", "IDI_CSS_FONT", "IDI_CSS_FONT_GENERIC",
                           "IDI_CSS_FONT_GROUP", "IDI_CSS_COLOR", "IDI_CSS_INHERIT"}) {
    const auto it = resources.find(std::string("ICON ") + icon);
    ASSERT_NE(it, resources.end()) << icon;
    EXPECT_EQ(it->second.front().script, "editor.rc") << icon;
  }
}

}  // namespace
