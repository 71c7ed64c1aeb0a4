#include "core/WebLinks.h"

#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"

// Over TLS: the pages opened from here carry the program's name, version and host in their query.
const char* const kMakerWebSite = "https://www.kellamy.com";
const char* const kWebLinkVersion = "2.10";

namespace {

// The program's name goes into the links as the file has it: the site counts callers by that name.
std::string ProgramName(const std::string& programFile) { return FileNameNoExt(ExtractNameAfterSlash(programFile)); }

}  // namespace

std::string BuildWebSiteURL(int id, const std::string& programFile) {
  return std::string(kMakerWebSite) + "/redir.asp?id=" + IntToStr(id) + "&caller=" + ProgramName(programFile);
}

std::string BuildWebViewQuery(const std::string& programFile, const std::string& lastWebView,
                              const std::string& host) {
  std::string query = "?ver=" + FormEncode(kWebLinkVersion);
  query += "&app=" + AnsiLowerCase(ProgramName(programFile));
  // The stored page goes out encoded too: whatever it holds, it stays one query value.
  if (!lastWebView.empty()) query += "&prev=" + FormEncode(lastWebView);
  if (AnsiSameText(ExtractNameAfterSlash(programFile), "mvlite2.exe") && !host.empty())
    query += "&host=" + FormEncode(host);
  return query;
}

std::string BuildGeckoSupportURL(const std::string& programFile) {
  return std::string(kMakerWebSite) + "/marvane/support/gecko.asp?ver=" + FormEncode(kWebLinkVersion) +
         "&app=" + AnsiLowerCase(ProgramName(programFile));
}
