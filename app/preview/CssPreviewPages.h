// The HTML pages of the CSS previews: the rule preview (one declaration block on a sample text) and
// the sheet preview (the whole sheet with one sample element per selector). Windowless, so the pages
// are tested as text. The sheet's text and selectors are escaped where they enter the page: a sheet
// holding "</style><script>" or quotes in a selector cannot add markup of its own.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

#include "core/TextSource.h"

struct TPreviewPageInfo {
  std::string Dtd;         // the document type line the user set (may be empty)
  std::string SampleText;  // the rule preview's sample text
  std::string ImageURL;    // the source of the sample image
  std::string AnchorURL;   // the address of the sample link
};

// The rule preview page of a declaration block ("color: red" or "{ color: red }").
std::string RulePreviewPage(const std::string& text, const TPreviewPageInfo& info);
// The most samples a sheet preview shows. The page of a sheet of many thousand selectors would take
// minutes to style and lay out (every sample is matched against the rules ending in its element,
// and a huge sheet has thousands of those), and no one reads that far: the samples stop and a last
// line tells how many were left out. The whole sheet still styles the samples shown. Up to a sheet
// of 1 MB the limit is kSheetPreviewSamples; a larger sheet gets fewer, in proportion, never fewer
// than kSheetPreviewLeastSamples. The limit is for the program's own page engine: the sheet preview
// gives a browser engine every sample.
constexpr int kSheetPreviewSamples = 2000;
constexpr int kSheetPreviewLeastSamples = 200;
int SheetPreviewSampleLimit(size_t sheetSize);
// The most compound selectors a sample nests (one element each): deeper selectors, such as those
// of a sheet nested hundreds of levels, get no sample, as a page of them would hold the square of
// the sheet's depth in elements.
constexpr size_t kMostSamplePieces = 32;

// The sheet preview's key of one selector (of a list): the selector as its sample shows it, every run
// of white space one blank, blanks around the combinators ">", "+" and "~" dropped, a pseudo-class
// cut off (":is()" and ":where()" give the first selector of their list instead). Selectors with one
// key share one sample.
std::string SheetPreviewKey(const std::string& selector);
// The id of the mark that stands before the sample of the N-th key (from 1).
std::string SheetPreviewMark(int n);

// The sheet preview page; BaseFolder (when not empty) becomes the page's base for relative URLs.
// At most sampleLimit samples (below 0: the limit for the sheet's size). With marks, every sample
// is preceded by an empty element with the id SheetPreviewMark(n), and marks gets each key's n:
// the preview can be scrolled to the sample of a selector.
std::string SheetPreviewPage(const std::string& sheet, const std::string& baseFolder, const TPreviewPageInfo& info,
                             int sampleLimit = -1, std::unordered_map<std::string, int>* marks = nullptr);
// The same of a sheet read from a source a piece at a time (the editor's text is not copied whole:
// the page is the only other copy of it).
std::string SheetPreviewPage(const TTextSource& sheet, const std::string& baseFolder, const TPreviewPageInfo& info,
                             int sampleLimit = -1, std::unordered_map<std::string, int>* marks = nullptr);
// The room a sheet preview page keeps past its end, for a few tags put into its head later (the
// character set of the page's file): a huge page is not moved to a bigger block for them.
constexpr size_t kSheetPreviewSpare = 256;

// The opening and closing tags of the sample of an element (with its class); false when the
// element has none (empty, BODY, HTML). A list's (OPTION, SELECT) opening tags end inside its one
// option, which takes the text of the sample's line; list, when given, tells whether it is one.
bool SampleTags(const std::string& element, const std::string& cls, const TPreviewPageInfo& info, std::string& openTags,
                std::string& closeTags, bool* list = nullptr);
// Splits "p.note" at its first "." into element and class.
void SplitElementClass(const std::string& text, std::string& element, std::string& cls);

// Text and attribute values as they go into a page.
std::string HtmlEscape(const std::string& text);
// A style sheet as it goes inside a style element: "</" cannot end the element early.
std::string StyleElementText(const std::string& sheet);
// The image of the sample: the program folder's "IMG.gif" as a "file:///" address.
std::string PreviewImageURL(const std::string& programFolder);
