// Showing help pages: HTML Help for the pages of the help file, the shell for web addresses; where
// HTML Help cannot show anything here, the program's own viewer, and when that cannot either, a
// message (once per run) that says why.
#include <windows.h>

#include <utility>

#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/Shell.h"
#include "core/Settings.h"
#include "core/SysHelpers.h"
#include "editor/HelpTopics.h"

namespace {

constexpr int kHelpPageRefused = 62000;
constexpr int kHelpNotShown = 62001;
constexpr int kNoHelpViewer = 62002;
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

THelpPageViewer& PageViewer() {
  static THelpPageViewer viewer;
  return viewer;
}

// "<file>::/<page>><window>" back into its parts (neither a path nor a page holds a ">").
void SplitHelpTarget(const std::string& target, std::string& file, std::string& page, std::string& window) {
  std::string rest = target;
  const size_t bracket = rest.rfind('>');
  if (bracket != std::string::npos) {
    window = rest.substr(bracket + 1);
    rest.erase(bracket);
  }
  const size_t sep = rest.find("::/");
  file = rest.substr(0, sep);
  page = sep == std::string::npos ? std::string() : rest.substr(sep + 3);
}

// Calls HTML Help when it can show pages here; otherwise the program's own viewer shows the page.
// When it cannot, it says why; without a viewer the first request of a run says so. Nothing is
// offered for download: the help file is there, only the system lacks what shows it.
HWND EnsureHtmlHelp(HWND caller, const std::string& file, UINT command, DWORD_PTR data) {
  if (THtmlHelpA f = HtmlHelpEntry()) return f(caller, file.c_str(), command, data);
  std::string helpFile, page, window, whyNot;
  SplitHelpTarget(file, helpFile, page, window);
  if (PageViewer()) {
    if (!PageViewer()(helpFile, page, window, whyNot))
      Report(nullptr, FmtLoadStr(kHelpNotShown, {whyNot}), TReportKind::rkError);
    return nullptr;
  }
  if (g_prompted) return nullptr;
  g_prompted = true;
  Report(nullptr, FmtLoadStr(kHelpNotShown, {LoadResString(kNoHelpViewer)}), TReportKind::rkError);
  return nullptr;
}

}  // namespace

void SetHelpPageViewer(THelpPageViewer viewer) { PageViewer() = std::move(viewer); }

bool HtmlHelpCanShowPages() { return HtmlHelpEntry() != nullptr; }

void ForgetHtmlHelpPrompt() { g_prompted = false; }

void OpenHelpFile(const std::string& Page, const std::string& Window) {
  const THelpTarget t = ResolveHelpPage(Page, Window, GetSetting(sidHelpRootDir).AsString());
  switch (t.Kind) {
    case THelpTargetKind::htkShell: CurrentShell().Open(t.Target); return;
    case THelpTargetKind::htkHelpFile: EnsureHtmlHelp(nullptr, t.Target, kHHDisplayTopic, 0); return;
    case THelpTargetKind::htkRefused: Report(nullptr, FmtLoadStr(kHelpPageRefused, {Page}), TReportKind::rkError); return;
  }
}

void ShowHelpTopic(int TopicId, const std::string& Window) { OpenHelpFile(HelpTopicPage(TopicId), Window); }

void ShowPropertyHelp(const std::string& Property) { OpenHelpFile(PropertyHelpPage(Property), kCssPropertyWindow); }

void TProgramShell::OpenHelpPage(const std::string& Page, const std::string& Window) { OpenHelpFile(Page, Window); }

void TProgramShell::OpenHelpTopic(int Topic, const std::string& Window) { ShowHelpTopic(Topic, Window); }
