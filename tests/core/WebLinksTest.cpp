#include <gtest/gtest.h>

#include <string>

#include "core/WebLinks.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(WebLinks, WebSiteURL) {
  EXPECT_STREQ(kMakerWebSite, "https://www.kellamy.com");
  std::string url = BuildWebSiteURL(11, "C:\\Program Files\\Marvane\\mvlite2.exe");
  EXPECT_EQ(url.rfind(kMakerWebSite, 0), 0u);
  EXPECT_TRUE(EndsWith(url, "/redir.asp?id=11&caller=mvlite2")) << url;
  EXPECT_TRUE(EndsWith(BuildWebSiteURL(1, "Marvane2.EXE"), "/redir.asp?id=1&caller=Marvane2"));
  // The name as the file has it, not form-encoded.
  EXPECT_TRUE(EndsWith(BuildWebSiteURL(3, "D:\\Tools\\mv-lite.2.exe"), "/redir.asp?id=3&caller=mv-lite.2"));
}

TEST(WebLinks, WebViewQuery) {
  struct Case {
    const char* program;
    const char* lastWebView;
    const char* host;
    const char* query;
  };
  const Case cases[] = {
      {"C:\\Marvane\\MVLite2.exe", "", "", "?ver=2%2E10&app=mvlite2"},
      {"C:\\Marvane\\mvlite2.exe", "", "Zandor Studio 4", "?ver=2%2E10&app=mvlite2&host=Zandor+Studio+4"},
      // Only the Lite program names its host.
      {"C:\\Marvane\\marvane2.exe", "", "Wexlen", "?ver=2%2E10&app=marvane2"},
      // The stored page cannot add query keys of its own.
      {"mvlite2.exe", "intro&host=evil", "", "?ver=2%2E10&app=mvlite2&prev=intro%26host%3Devil"},
      {"mvlite2.exe", "p7", "Pelmark", "?ver=2%2E10&app=mvlite2&prev=p7&host=Pelmark"},
      // The program's name goes as the file has it (lower case); the host is encoded.
      {"C:\\Tools\\MV-Lite.2.exe", "", "Zandor Studio", "?ver=2%2E10&app=mv-lite.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildWebViewQuery(c.program, c.lastWebView, c.host), c.query) << c.program;
}

TEST(WebLinks, GeckoSupportURL) {
  EXPECT_EQ(BuildGeckoSupportURL("C:\\x\\MVLite2.exe"),
            std::string(kMakerWebSite) + "/marvane/support/gecko.asp?ver=2%2E10&app=mvlite2");
  EXPECT_EQ(BuildGeckoSupportURL("C:\\x\\MV-Lite.2.exe"),
            std::string(kMakerWebSite) + "/marvane/support/gecko.asp?ver=2%2E10&app=mv-lite.2");
}

}  // namespace
