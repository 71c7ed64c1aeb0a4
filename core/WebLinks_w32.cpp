#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/WebLinks.h"

namespace {

std::string LongProgramPath() { return LongPathName(RunningProgramPath()); }

}  // namespace

void WebSiteURL(int id, std::string& url) { url = BuildWebSiteURL(id, LongProgramPath()); }

void WebViewQuery(const std::string& host, std::string& query) {
  query = BuildWebViewQuery(LongProgramPath(), GetSetting(sidLastWebView).AsString(), host);
}

void WebViewURL(const std::string& host, std::string& url) {
  std::string query;
  WebViewQuery(host, query);
  url = std::string(kMakerWebSite) + "/marvane/app/webview.asp" + query;
}
