// The CSS previews: the rule preview (a declaration block on a sample text) and the sheet preview
// (the whole sheet with one sample per selector), made into pages (CssPreviewPages) and shown in the
// browser host.
#pragma once
#include <string>

#include "app/preview/CssPreviewPages.h"
#include "app/preview/WebBrowser.h"

class TkqCssWebBrowser : public TkqWebBrowser {
public:
  explicit TkqCssWebBrowser(TComponent* owner);
  ~TkqCssWebBrowser() override;

  // The temporary page of the previews that are not written straight into the document.
  const std::string& PreviewFile() const { return previewFile_; }
  // Another page for this preview (the inspector's rule preview has its own).
  void SetPreviewFile(const std::string& fileName);
  const std::string& ImageURL() const { return imageURL_; }

  bool PreviewDeclarations(const std::string& text);
  // BaseFolder: where the sheet's relative addresses point; empty for the folder the settings give
  // to previews of sheets without a file. The text is let go once the page is made from it, before
  // the page is shown (a big sheet is not held three times over: as text, in the page and shown).
  bool PreviewStyleSheet(std::string text, const std::string& baseFolder);
  // The same of a sheet read from a source a piece at a time: the editor's text is not copied whole
  // for the preview (the page made of it is then the only other copy).
  bool PreviewStyleSheet(const TTextSource& text, const std::string& baseFolder);
  // The sheet preview shows the sample of the first selector of a rule's selector list ("h1, p")
  // at its top; false when the sheet preview has no sample of it (or its engine cannot scroll).
  bool FollowSelector(const std::string& selectors);

private:
  // The page is the preview's own: the engine may take it.
  bool Show(std::string html);
  TPreviewPageInfo Info() const;
  std::string SheetPage(const TTextSource& text, const std::string& baseFolder);
  std::string previewFile_, imageURL_;
  // The sheet preview's samples by their key (CssPreviewPages), empty while it shows none.
  std::unordered_map<std::string, int> sampleMarks_;
};

// The base folder of a sheet's preview: the sheet's own folder, or for a sheet without a file the
// previews' folder of the settings (never the process's current folder, which is not ours to rely on).
std::string PreviewBaseFolder(const std::string& sheetFileName);
