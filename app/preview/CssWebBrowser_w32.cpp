#include "app/preview/CssWebBrowser.h"

#include <windows.h>

#include <limits>

#include "app/preview/TempFiles.h"
#include "classlib/AnsiText.h"
#include "classlib/StringList.h"
#include "core/Selectors.h"
#include "core/FileUtils.h"
#include "core/SettingIds.h"
#include "core/Settings.h"
#include "core/WebLinks.h"

namespace {

// The page made what its file holds. An engine reads a file without a mark of its character set in the
// system's ANSI code page: the program's text in UTF-8 (an accented letter in a selector, a Japanese
// class name, the sample text) would show as other characters. The mark goes first in the head,
// where an engine looks for it before it reads on. Text in the ANSI code page needs none.
void MarkPageFileText(std::string& html) {
  static const std::string kHead = "<html><head>";
  static const std::string kMark = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
  const size_t head = TextIsUtf8() ? html.find(kHead) : std::string::npos;
  // A sheet preview page keeps room for the mark (kSheetPreviewSpare): it is not copied for it.
  if (head != std::string::npos) html.insert(head + kHead.size(), kMark);
}

}  // namespace

TkqCssWebBrowser::TkqCssWebBrowser(TComponent* owner)
    : TkqWebBrowser(owner), previewFile_(GetTempFolder() + "preview.htm"), imageURL_(PreviewImageURL(ShortPathName(ApplicationDir()))) {
  RegisterTempFile(previewFile_);
}

TkqCssWebBrowser::~TkqCssWebBrowser() { DeleteFileA(previewFile_.c_str()); }

void TkqCssWebBrowser::SetPreviewFile(const std::string& fileName) {
  if (fileName == previewFile_) return;
  DeleteFileA(previewFile_.c_str());
  previewFile_ = fileName;
  RegisterTempFile(previewFile_);
}

TPreviewPageInfo TkqCssWebBrowser::Info() const {
  TPreviewPageInfo info;
  info.Dtd = GetSetting(sidPreviewDTD).AsString();
  info.SampleText = GetSetting(sidPreviewSampleText).AsString();
  info.ImageURL = imageURL_;
  info.AnchorURL = kMakerWebSite;
  return info;
}

bool TkqCssWebBrowser::Show(std::string html) {
  // An engine that cannot take the page into its document now gets it as a file instead.
  if (CanWriteDocument() && TakeDocument(html)) return true;
  MarkPageFileText(html);
  if (!SaveTextFile(previewFile_, html)) return false;
  // The engine reads the page from the file: this copy goes before it does.
  std::string().swap(html);
  RegisterTempFile(previewFile_);
  Navigate(previewFile_);
  return true;
}

bool TkqCssWebBrowser::PreviewDeclarations(const std::string& text) {
  sampleMarks_.clear();
  return Show(RulePreviewPage(text, Info()));
}

std::string TkqCssWebBrowser::SheetPage(const TTextSource& text, const std::string& baseFolder) {
  std::string base = baseFolder.empty() ? PreviewBaseFolder("") : baseFolder;
  // The sample limit is the program's own page engine's: a browser engine gets every sample. The
  // engine is not made here (a new engine takes its first page from the file, made before it):
  // while none is there yet the limit holds.
  const bool browserEngine = HasBrowserEngine() && !UsingOwnEngine();
  const int limit = browserEngine ? std::numeric_limits<int>::max() : -1;
  return SheetPreviewPage(text, base, Info(), limit, &sampleMarks_);
}

bool TkqCssWebBrowser::PreviewStyleSheet(std::string text, const std::string& baseFolder) {
  std::string page = SheetPage(TStringTextSource(text), baseFolder);
  std::string().swap(text);
  return Show(std::move(page));
}

bool TkqCssWebBrowser::PreviewStyleSheet(const TTextSource& text, const std::string& baseFolder) {
  return Show(SheetPage(text, baseFolder));
}

bool TkqCssWebBrowser::FollowSelector(const std::string& selectors) {
  TStringList parts;
  SplitSelectorList(selectors, parts, ',');
  if (parts.Count() == 0) return false;
  auto it = sampleMarks_.find(SheetPreviewKey(parts[0]));
  return it != sampleMarks_.end() && ScrollToMark(SheetPreviewMark(it->second));
}

std::string PreviewBaseFolder(const std::string& sheetFileName) {
  if (!sheetFileName.empty()) return ExtractPathWithSlash(sheetFileName);
  return GetSetting(sidPreviewFileDir).AsString();
}
