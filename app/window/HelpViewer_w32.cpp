/*
 * Shows help pages, read from files installed beside a help file, in a window built on the
 * preview's page view, with a Back history. ReadHelpFilePage maps a page name onto a file path.
 * ResolveHelpLink turns links into "/"-separated page names, the form used for lookups and
 * history. WithLinkedSheets inlines linked style sheets. Load reads and displays a page; ShowPage
 * and GoBack add and take history entries around it. One shared window, made lazily by HelpViewer,
 * is handed to the help system by InstallHelpViewer.
 */
#include "app/window/HelpViewer.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "app/preview/PreviewView.h"
#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ResStrings.h"
#include "classlib/Shell.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/SysHelpers.h"
#include "editor/HelpTopics.h"

namespace {

// Resource string ids for LoadResString and FmtLoadStr.
constexpr int kNoHelpFile = 62003;
constexpr int kNoHelpPage = 62004;
constexpr int kHelpCaption = 62005;
constexpr int kHelpBack = 62006;
constexpr int kHelpContents = 62007;
// Topic number passed to HelpTopicPage for the contents page.
constexpr int kContentsTopic = 300;

std::string Lower(std::string s) {
  // Each char goes through unsigned char, because tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "%20" and the like back into their characters.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two hex digits after '%': "a%20b" gives "a b", while "50%" and "%zz" stay as they are.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of an attribute inside one tag's text (quoted or not); empty when it has none.
std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string lower = Lower(tag);
  // The name is searched in the lowercase copy, but the value is cut from the original tag, so its
  // case is kept. "=" must follow the name directly.
  size_t at = lower.find(name + "=");
  if (at == std::string::npos) return {};
  at += name.size() + 1;
  if (at >= tag.size()) return {};
  const char quote = tag[at];
  if (quote == '"' || quote == '\'') {
    const size_t end = tag.find(quote, at + 1);
    // With no closing quote, the value runs to the end of the tag.
    return tag.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
  size_t end = at;
  while (end < tag.size() && tag[end] != '>' && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
  return tag.substr(at, end - at);
}

// The page engine reads style elements only: the style sheets a page links are put in its place.
std::string WithLinkedSheets(const std::string& html, const std::string& helpFile, const std::string& page) {
  std::string out;
  size_t from = 0;
  const std::string lower = Lower(html);
  for (;;) {
    // Every link tag is removed from the output. Only a stylesheet one whose target resolves and
    // reads is replaced by a style element. A "<link" without a closing ">" ends the scan, and the
    // rest is copied unchanged.
    const size_t at = lower.find("<link", from);
    if (at == std::string::npos) break;
    const size_t end = lower.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = html.substr(at, end + 1 - at);
    out += html.substr(from, at - from);
    std::string sheet, whyNot;
    const std::string target = ResolveHelpLink(page, AttributeOf(tag, "href"));
    if (Lower(AttributeOf(tag, "rel")) == "stylesheet" && !target.empty() &&
        ReadHelpFilePage(helpFile, target, sheet, whyNot))
      out += "<style type=\"text/css\">" + sheet + "</style>";
    from = end + 1;
  }
  return out + html.substr(from);
}

// The shared window. FreeHelpViewer frees it, or static destruction does at exit.
std::unique_ptr<TfHelpViewer> g_viewer;

}  // namespace

bool ReadHelpFilePage(const std::string& HelpFile, const std::string& Page, std::string& Content, std::string& WhyNot) {
  Content.clear();
  if (!FileExists(HelpFile)) {
    WhyNot = FmtLoadStr(kNoHelpFile, {HelpFile});
    return false;
  }
  // The pages the help file is compiled from are installed beside it: read from there.
  std::string path = ExtractPathWithSlash(HelpFile) + (Page.empty() || Page[0] != '/' ? Page : Page.substr(1));
  std::replace(path.begin(), path.end(), '/', '\\');
  if (Page.empty() || !FileExists(path) || !LoadFileToString(path, Content)) {
    WhyNot = FmtLoadStr(kNoHelpPage, {HelpFile, Page});
    return false;
  }
  return true;
}

std::string ResolveHelpLink(const std::string& FromPage, const std::string& Href) {
  std::string href = Href;
  // The mark goes first. An href that was only a mark resolves to the current page without its
  // mark.
  if (const size_t hash = href.find('#'); hash != std::string::npos) href.erase(hash);
  if (href.empty()) return FromPage.substr(0, FromPage.find('#'));
  // Any ':' counts as a scheme, so drive paths are rejected too.
  if (href.find(':') != std::string::npos) return {};
  href = PercentDecoded(href);
  std::replace(href.begin(), href.end(), '\\', '/');
  std::vector<std::string> parts;
  // A relative href gets the folder of FromPage. From "css/p.html", "../index.html" becomes
  // "css/../index.html", which the loop below reduces to "index.html".
  if (href[0] != '/') {
    const size_t slash = FromPage.rfind('/');
    if (slash != std::string::npos) href = FromPage.substr(0, slash + 1) + href;
  }
  size_t start = 0;
  // "<=" lets the part after the last "/" be read. Empty parts, from "//" or a trailing "/", are
  // skipped.
  while (start <= href.size()) {
    size_t end = href.find('/', start);
    if (end == std::string::npos) end = href.size();
    const std::string part = href.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string page;
  for (const std::string& part : parts) page += (page.empty() ? "" : "/") + part;
  return page;
}

TfHelpViewer::TfHelpViewer(TComponent* owner) : TForm(owner) {
  SetName("fHelpViewer");
  SetCaption(LoadResString(kHelpCaption));
  SetBounds(80, 60, 680, 560);
  Position = TPosition::poScreenCenter;
  Bar = new TPanel(this);
  Bar->SetParent(this);
  Bar->SetAlign(TAlign::alTop);
  Bar->SetHeight(32);
  Bar->SetBevelOuter(TBevelCut::bvNone);
  Bar->SetCaption("");
  BackButton = new TButton(this);
  BackButton->SetParent(Bar);
  BackButton->SetBounds(6, 4, 80, 24);
  BackButton->SetCaption(LoadResString(kHelpBack));
  BackButton->OnClick = [this](TObject*) { GoBack(); };
  ContentsButton = new TButton(this);
  ContentsButton->SetParent(Bar);
  ContentsButton->SetBounds(92, 4, 80, 24);
  ContentsButton->SetCaption(LoadResString(kHelpContents));
  ContentsButton->OnClick = [this](TObject*) { ShowContents(); };
  View = new preview::TPreviewView(this);
  View->SetParent(this);
  View->SetAlign(TAlign::alClient);
  View->OnLinkClick = [this](const std::string& href) { FollowLink(href); };
  SetActiveControl(View);
  // Back from the keyboard wherever the focus is in the window.
  KeyPreview = true;
  OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { KeyPressed(key, shift); };
  UpdateButtons();
}

bool TfHelpViewer::Load(const std::string& helpFile, const std::string& pageIn, std::string& whyNot) {
  const size_t hash = pageIn.find('#');
  const std::string mark = hash == std::string::npos ? std::string() : pageIn.substr(hash + 1);
  // An empty page means "index.html". Resolving against an empty FromPage normalizes "." and "..",
  // drops the mark and rejects schemes.
  const std::string page = ResolveHelpLink("", pageIn.empty() ? "index.html" : pageIn);
  std::string html;
  if (page.empty() || !ReadHelpFilePage(helpFile, page, html, whyNot)) {
    // Covers a page name rejected before anything was read, when whyNot is still empty.
    if (whyNot.empty()) whyNot = FmtLoadStr(kNoHelpPage, {helpFile, pageIn});
    return false;
  }
  // State changes only after a successful read, so a failed load leaves the shown page and names
  // as they were.
  helpFile_ = helpFile;
  page_ = page;
  View->LoadHtml(WithLinkedSheets(html, helpFile, page));
  if (!mark.empty()) View->ScrollToMark(mark);
  const std::string& title = View->Document().Title();
  SetCaption(title.empty() ? LoadResString(kHelpCaption) : LoadResString(kHelpCaption) + " - " + title);
  if (!Visible()) Show();
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  BringToFront();
  return true;
}

bool TfHelpViewer::ShowPage(const std::string& HelpFile, const std::string& Page, std::string& WhyNot) {
  // The scroll position is taken before Load replaces the page, so Back returns to it.
  TVisited before{helpFile_, page_, View->ScrollY()};
  if (!Load(HelpFile, Page, WhyNot)) return false;
  // The page left is remembered; showing the same page again (a mark on it aside) adds nothing.
  if (!before.Page.empty() && (before.HelpFile != helpFile_ || before.Page != page_ || Page.find('#') != std::string::npos))
    history_.push_back(std::move(before));
  UpdateButtons();
  return true;
}

bool TfHelpViewer::GoBack() {
  // Pops until one entry loads. When the history runs out it returns false, and UpdateButtons
  // disables Back.
  while (!history_.empty()) {
    const TVisited to = history_.back();
    history_.pop_back();
    std::string whyNot;
    // A page that went away since is passed over.
    if (!Load(to.HelpFile, to.Page, whyNot)) continue;
    View->ScrollTo(View->ScrollX(), to.ScrollY);
    UpdateButtons();
    return true;
  }
  UpdateButtons();
  return false;
}

void TfHelpViewer::ShowContents() {
  std::string whyNot;
  // Uses the current helpFile_. Before any page it is empty, the read fails silently, and the
  // Contents button is disabled anyway.
  ShowPage(helpFile_, HelpTopicPage(kContentsTopic), whyNot);
}

void TfHelpViewer::UpdateButtons() {
  BackButton->SetEnabled(CanGoBack());
  ContentsButton->SetEnabled(!helpFile_.empty());
}

void TfHelpViewer::KeyPressed(WORD& key, TShiftState shift) {
  // Only Alt, Ctrl and Shift count: Alt+Left or a bare Backspace, not Shift+Backspace.
  const TShiftState mods = shift & (ssAlt | ssCtrl | ssShift);
  const bool back = (key == VK_LEFT && mods == ssAlt) || (key == VK_BACK && mods == TShiftState{});
  if (!back) return;
  GoBack();
  // Cleared so the focused control does not also act on the key.
  key = 0;
  // Backspace leaves its character behind.
  if (HandleAllocated()) SwallowPendingChar(GetFocus());
}

void TfHelpViewer::FollowLink(const std::string& Href) {
  const std::string lower = Lower(Href);
  // rfind at 0 tests the prefix only. Other schemes resolve to an empty page below and are
  // ignored.
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0) {
    CurrentShell().Open(Href);
    return;
  }
  const std::string page = ResolveHelpLink(page_, Href);
  const size_t hash = Href.find('#');
  std::string whyNot;
  // The mark from the original Href is put back so Load scrolls to it.
  if (!page.empty()) ShowPage(helpFile_, hash == std::string::npos ? page : page + Href.substr(hash), whyNot);
}

TfHelpViewer* HelpViewer() {
  if (!g_viewer) g_viewer = std::make_unique<TfHelpViewer>(nullptr);
  return g_viewer.get();
}

void FreeHelpViewer() { g_viewer.reset(); }

void InstallHelpViewer() {
  // The third argument is ignored. ShowPage's result and whyNot go back to the help system.
  SetHelpPageViewer([](const std::string& file, const std::string& page, const std::string&, std::string& whyNot) {
    return HelpViewer()->ShowPage(file, page, whyNot);
  });
}
