/*
 * Ties the web-link builders to the running program. Every link carries the long path of its
 * executable, the web-view query also carries the last web-view page setting, and the Open
 * functions hand the address to the shell.
 */
#include "classlib/Application.h"
#include "classlib/Shell.h"
#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SysHelpers.h"
#include "core/WebLinks.h"

namespace {

std::string LongProgramPath() { return LongPathName(RunningProgramPath()); }

}  // namespace

void WebSiteURL(int id, std::string& url) { url = BuildWebSiteURL(id, LongProgramPath()); }

void OpenWebSiteLink(int id) {
  std::string url;
  WebSiteURL(id, url);
  CurrentShell().Open(url);
}

void WebViewQuery(const std::string& host, std::string& query) {
  query = BuildWebViewQuery(LongProgramPath(), GetSetting(sidLastWebView).AsString(), host);
}

void WebViewURL(const std::string& host, std::string& url) {
  std::string query;
  WebViewQuery(host, query);
  // The query begins with "?", so it follows the page address directly.
  url = std::string(kMakerWebSite) + "/marvane/app/webview.asp" + query;
}

void OpenGeckoSupportPage() {
  // Starting the browser can take a while: show the hourglass and keep the windows painted meanwhile.
  const TCursor previous = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  CurrentShell().Open(BuildGeckoSupportURL(LongProgramPath()));
  if (Application) Application->ProcessMessages();
  if (Screen) Screen->SetCursor(previous);
}
