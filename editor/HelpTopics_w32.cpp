// Showing help pages: HTML Help for the pages of the help file, the shell for web addresses, and the
// prompt (once per run) when HTML Help cannot show anything here.
#include <windows.h>

#include "classlib/MessageDlg.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "core/Settings.h"
#include "core/SysHelpers.h"
#include "core/WebLinks.h"
#include "editor/HelpTopics.h"

namespace {

constexpr int kNoHtmlHelp = 65286;
constexpr int kHelpPageRefused = 62000;
constexpr int kHtmlHelpDownloadLink = 300;
constexpr UINT kHHDisplayTopic = 0;

using THtmlHelpA = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

bool g_prompted = false;

// HTML Help shows its pages with the system's HTML engine: without one (Wine without its browser
// engine) it cannot show anything.
bool HtmlEngineAvailable() {
  static const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUnknown* document = nullptr;
  const bool ok = SUCCEEDED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                             reinterpret_cast<void**>(&document)));
  if (document) document->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

THtmlHelpA HtmlHelpEntry() {
  static THtmlHelpA entry = [] {
    HMODULE module = LoadLibraryA("hhctrl.ocx");
    auto f = module ? reinterpret_cast<THtmlHelpA>(reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpA"))) : nullptr;
    return f && HtmlEngineAvailable() ? f : nullptr;
  }();
  return entry;
}

// Calls HTML Help when it can show pages here; otherwise asks once per run whether to fetch it.
HWND EnsureHtmlHelp(HWND caller, const std::string& file, UINT command, DWORD_PTR data) {
  if (THtmlHelpA f = HtmlHelpEntry()) return f(caller, file.c_str(), command, data);
  if (g_prompted) return nullptr;
  g_prompted = true;
  if (MessageDlg(LoadResString(kNoHtmlHelp), TMsgDlgType::mtError, mbYes | mbNo) == mrYes)
    OpenWebSiteLink(kHtmlHelpDownloadLink);
  return nullptr;
}

}  // namespace

void ForgetHtmlHelpPrompt() { g_prompted = false; }

void OpenHelpFile(const std::string& Page, const std::string& Window) {
  const THelpTarget t = ResolveHelpPage(Page, Window, GetSetting(sidHelpRootDir).AsString());
  switch (t.Kind) {
    case THelpTargetKind::htkShell: ShellOpen(t.Target); return;
    case THelpTargetKind::htkHelpFile: EnsureHtmlHelp(nullptr, t.Target, kHHDisplayTopic, 0); return;
    case THelpTargetKind::htkRefused: Report(nullptr, FmtLoadStr(kHelpPageRefused, {Page}), TReportKind::rkError); return;
  }
}

void ShowHelpTopic(int TopicId, const std::string& Window) { OpenHelpFile(HelpTopicPage(TopicId), Window); }

void ShowPropertyHelp(const std::string& Property) { OpenHelpFile(PropertyHelpPage(Property), kCssPropertyWindow); }
