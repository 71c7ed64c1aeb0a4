// The help file's own pages: every topic the program can open has its page (the right one, by its
// title, with the anchor the topic names), the contents list the pages, and no link between pages
// leads nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "editor/HelpTopics.h"

namespace {

std::string HelpPath(const std::string& relative) { return FixturePath("../../resources/help/" + relative); }

std::string TitleOf(const std::string& html) {
  const size_t b = html.find("<title>"), e = html.find("</title>");
  return b == std::string::npos || e == std::string::npos || e < b ? std::string() : html.substr(b + 7, e - b - 7);
}

// "%20" and the like, and "&amp;", as a browser reads an address written in a page.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else if (s.compare(i, 5, "&amp;") == 0) {
      out.push_back('&');
      i += 4;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

struct Topic {
  int Id;
  const char* Title;
  bool InContents;  // hidden helper pages are not listed
};

const Topic kTopics[] = {
    {0, "Marvane Lite", true},
    {1, "Resources", true},
    {2, "No help", false},
    {3, "Tutorial: a first style sheet", true},
    {4, "CSS basics", true},
    {5, "Marvane Lite", false},
    {50, "CSS properties", true},
    {51, "font-family", true},
    {52, "CSS units", true},
    {53, "CSS units", true},
    {54, "CSS units", true},
    {55, "CSS structure and rules", true},
    {56, "CSS structure and rules", true},
    {57, "CSS structure and rules", true},
    {58, "CSS structure and rules", true},
    {59, "CSS structure and rules", true},
    {101, "Creating, opening and saving style sheets", true},
    {102, "The New Selector dialog", true},
    {103, "The selector list", true},
    {111, "Choosing colours", true},
    {112, "Choosing fonts", true},
    {113, "The style inspector", true},
    {114, "Style insight", true},
    {115, "Linking style sheets to pages", true},
    {116, "Previewing in other browsers", true},
    {117, "The preview pane", true},
    {118, "Previewing styles", true},
    {119, "Previewing with your own page", true},
    {120, "The style checker", true},
    {121, "Style checker messages", true},
    {124, "The W3C CSS validator", true},
    {125, "Tidying a style sheet", true},
    {126, "Finding and replacing text", true},
    {127, "The site summary", true},
    {128, "Site links", true},
    {129, "Automatic replacement", true},
    {130, "Creating a site", true},
    {131, "Opening a site", true},
    {132, "Rebuilding a site", true},
    {133, "Property help", true},
    {134, "Arranging the window", true},
    {135, "Using Marvane Lite with Wexlen", true},
    {136, "Style definitions", true},
    {139, "Preview mappings", true},
    {140, "Exporting a style sheet", true},
    {141, "Using Marvane Lite with FrontPage", true},
    {142, "Using Marvane Lite with HTML editors", true},
    {143, "Site management", true},
    {144, "The orphan style finder", true},
    {145, "How orphans are found", true},
    {146, "Reading the results", true},
    {147, "Opening a style sheet from the web", true},
    {148, "Mappings", true},
    {149, "CSS tips and tricks", true},
    {150, "Keyboard shortcuts", true},
    {151, "The preview's document type", true},
    {300, "Contents", true},
    {301, "The full edition", true},
};

TEST(HelpPages, EveryTopicTheProgramCanOpenHasItsPage) {
  const std::string contents = ReadWholeFile(HelpPath("MVLite.hhc"));
  ASSERT_FALSE(contents.empty());
  std::set<int> listed;
  for (const Topic& t : kTopics) {
    SCOPED_TRACE(t.Id);
    listed.insert(t.Id);
    const std::string page = HelpTopicPage(t.Id);
    ASSERT_FALSE(page.empty());
    const size_t hash = page.find('#');
    const std::string file = page.substr(0, hash);
    ASSERT_TRUE(std::filesystem::exists(HelpPath(file))) << page;
    const std::string html = ReadWholeFile(HelpPath(file));
    EXPECT_EQ(TitleOf(html), t.Title) << page;
    if (hash != std::string::npos) {
      EXPECT_NE(html.find("name=\"" + page.substr(hash + 1) + "\""), std::string::npos) << page;
    }
    std::string local;  // as the contents write it
    for (char c : file) local += c == '&' ? std::string("&amp;") : std::string(1, c);
    if (t.InContents) { EXPECT_NE(contents.find("value=\"" + local + "\""), std::string::npos) << page; }
  }
  // A topic added to the program without a page here is caught.
  for (int id = -1; id <= 1000; ++id)
    if (!HelpTopicPage(id).empty()) { EXPECT_TRUE(listed.count(id)) << id << " " << HelpTopicPage(id); }
}

// The links of a page's own tags, as the pages they lead to (relative to the help folder, "#" parts
// dropped).
std::set<std::string> LinkedPages(const std::string& page) {
  std::set<std::string> pages;
  const std::string html = ReadWholeFile(HelpPath(page));
  const std::string folder = page.find('/') == std::string::npos ? std::string() : page.substr(0, page.rfind('/') + 1);
  for (size_t at = html.find("<a href=\""); at != std::string::npos; at = html.find("<a href=\"", at + 1)) {
    const size_t begin = at + 9, end = html.find('"', begin);
    std::string target = Unescape(html.substr(begin, end - begin));
    target = target.substr(0, target.find('#'));
    const std::filesystem::path resolved = std::filesystem::path(folder + target).lexically_normal();
    pages.insert(resolved.generic_string());
  }
  return pages;
}

TEST(HelpPages, TheContentsPageLeadsToEveryTopicOfTheContents) {
  const std::string contentsPage = HelpTopicPage(300);
  const std::set<std::string> linked = LinkedPages(contentsPage);
  const std::string contents = ReadWholeFile(HelpPath("MVLite.hhc"));
  int topics = 0;
  // Every page of the help file's contents but the reference's property pages (the property list
  // leads to those), and the contents page itself.
  const std::string key = "name=\"Local\" value=\"";
  for (size_t at = contents.find(key); at != std::string::npos; at = contents.find(key, at + 1)) {
    const size_t begin = at + key.size();
    const std::string page = Unescape(contents.substr(begin, contents.find('"', begin) - begin));
    const bool propertyPage = page.rfind("WDG CSS Reference/", 0) == 0 && std::count(page.begin(), page.end(), '/') == 2;
    if (propertyPage || page == contentsPage) continue;
    ++topics;
    EXPECT_TRUE(linked.count(page)) << page;
  }
  EXPECT_GT(topics, 40);
  // The property list is one of them, and it leads to every property page.
  EXPECT_TRUE(linked.count("WDG CSS Reference/properties.html"));
  const std::set<std::string> properties = LinkedPages("WDG CSS Reference/properties.html");
  for (const char* property : {"font-family", "color", "margin"})
    EXPECT_TRUE(std::any_of(properties.begin(), properties.end(),
                            [&](const std::string& p) { return p.find("/" + std::string(property) + ".html") != std::string::npos; }))
        << property;
}

TEST(HelpPages, EveryLinkBetweenPagesLeadsToAPage) {
  int links = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HelpPath(""))) {
    if (entry.path().extension() != ".html") continue;
    const std::string html = ReadWholeFile(entry.path().string());
    // Addresses of the page's own tags; markup shown as text (&lt;link href=...&gt;) is no link.
    for (size_t tag = html.find('<'); tag != std::string::npos; tag = html.find('<', tag + 1)) {
      const std::string inside = html.substr(tag, html.find('>', tag) - tag);
      const size_t at = inside.find("href=\"");
      if (at == std::string::npos) continue;
      const size_t begin = at + 6, end = inside.find('"', begin);
      std::string target = inside.substr(begin, end - begin);
      if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) continue;
      target = Unescape(target.substr(0, target.find('#')));
      if (target.empty()) continue;
      EXPECT_TRUE(std::filesystem::exists(entry.path().parent_path() / target))
          << entry.path().string() << " -> " << target;
      ++links;
    }
  }
  EXPECT_GT(links, 200);
}

}  // namespace
