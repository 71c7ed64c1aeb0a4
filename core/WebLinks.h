// Addresses of the maker's web pages that the program opens: numbered redirect links (home page,
// help topics, support...), the page of the web-view pane and the support page of the Gecko engine.
#pragma once
#include <string>

// Scheme and host of the maker's web site, without a trailing "/".
extern const char* const kMakerWebSite;
// The product version that the pages are told.
extern const char* const kWebLinkVersion;  // "2.10"

// Link numbers the program uses.
enum : int {
  wlHome = 1,
  wlOrder = 2,
  wlSupport = 3,
  wlIntegration = 7,
  wlEvaluationDownload = 11,
  wlWelcome = 20
};

// Base + "/redir.asp?id=<id>&caller=<program>" for the program file given (path or name).
std::string BuildWebSiteURL(int id, const std::string& programFile);
// "?ver=2%2E10&app=<program>" + "&prev=<last page>" when there was one + "&host=<host>" when the Lite
// program was started by a host editor; the version, the last page and the host form-encoded, the
// program's name as its file has it (lower case).
std::string BuildWebViewQuery(const std::string& programFile, const std::string& lastWebView,
                              const std::string& host);
// Base + "/marvane/support/gecko.asp?ver=2%2E10&app=<program>".
std::string BuildGeckoSupportURL(const std::string& programFile);

// The same for the running program and the user's settings.
void WebSiteURL(int id, std::string& url);
void WebViewQuery(const std::string& host, std::string& query);
void WebViewURL(const std::string& host, std::string& url);
void OpenWebSiteLink(int id);
void OpenGeckoSupportPage();
