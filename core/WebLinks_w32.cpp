#include <windows.h>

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
  ShellOpen(url);
}

void WebViewQuery(const std::string& host, std::string& query) {
  query = BuildWebViewQuery(LongProgramPath(), GetSetting(sidLastWebView).AsString(), host);
}

void WebViewURL(const std::string& host, std::string& url) {
  std::string query;
  WebViewQuery(host, query);
  url = std::string(kMakerWebSite) + "/marvane/app/webview.asp" + query;
}

void OpenGeckoSupportPage() {
  // Starting the browser can take a while: show the hourglass and keep the windows painted meanwhile.
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
  ShellOpen(BuildGeckoSupportURL(LongProgramPath()));
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  SetCursor(previous ? previous : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
}
