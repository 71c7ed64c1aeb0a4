// Layout of the preview engine: the styled document turned into boxes with positions and sizes.
// Blocks stack, inline content flows into lines that break at blanks, list items get their markers,
// tables get automatic column widths. Text is measured through TTextMeasurer, so the layout runs and
// is tested without a window; painting the boxes is the only part that needs one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewStyle.h"

namespace preview {

struct TFontMetrics {
  int Ascent = 0, Descent = 0;
  int Height() const { return Ascent + Descent; }
};

class TTextMeasurer {
public:
  virtual ~TTextMeasurer() = default;
  virtual int TextWidth(const TPreviewFont& font, const std::string& text) = 0;
  virtual TFontMetrics Metrics(const TPreviewFont& font) = 0;
};

struct TBoxRect {
  int X = 0, Y = 0, W = 0, H = 0;
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
};

// How far a box and everything in it reach on the page, over its own border box: content that
// overflows a set height or width, lines drawn taller than their line height, and what a negative
// margin pulls out of it.
struct TBoxReach {
  int Top = 0, Bottom = 0, Right = 0;
  void Take(const TBoxRect& r);
  void Take(const TBoxReach& r);
};

struct TLayoutBox;

// A piece of a line: a run of text, an atomic box (image, form control, inline block) or a list
// marker.
struct TLineItem {
  enum TKind { ikText, ikAtomic, ikMarker } Kind = ikText;
  TBoxRect Rect;           // in document coordinates; an atomic box's margins are inside it
  int Baseline = 0;        // document y of the baseline
  std::string Text;        // already transformed
  const TComputedStyle* Style = nullptr;
  const THtmlNode* Node = nullptr;  // the element of an atomic box; the text's parent element
  // An inline block (display: inline-block): its own box, laid out inside the line, with its
  // decoration and content. Nil for the other atomic boxes.
  std::shared_ptr<TLayoutBox> Block;
};

struct TLayoutBox {
  const THtmlNode* Node = nullptr;  // nullptr for an anonymous block
  const TComputedStyle* Style = nullptr;
  TBoxRect Border;   // the border box
  TBoxRect Content;  // the content box
  std::vector<std::unique_ptr<TLayoutBox>> Children;
  std::vector<TLineItem> Items;  // the lines of inline content, for a block that holds such
  std::vector<TBoxRect> Lines;
  // Kept as the box is laid out, so that placing it does not walk through all it holds: its reach,
  // and the baseline of the last line inside it (HasBaseline false when it holds none).
  TBoxReach Reach;
  int LastBaseline = 0;
  bool HasBaseline = false;
  // A move the boxes inside (children and inline blocks) have still to make: a box moved as a whole
  // moves its own lines at once, and what it holds once the whole page is laid out (a deep page
  // would otherwise be walked through at every level that moves it). Zero in a finished layout.
  int PendingX = 0, PendingY = 0;
};

struct TLayoutResult {
  std::unique_ptr<TLayoutBox> Root;  // the html element's box
  int Width = 0, Height = 0;         // the size of everything laid out
  TColor Background = clNone;        // the canvas colour (the body's or the html's)
};

// Lays the document out for a viewport width.
TLayoutResult LayoutDocument(const THtmlDocument& document, const TStyleSheetSet& styles, int viewportWidth,
                             TTextMeasurer& measurer);

// The address of the link (an a element's href) under a document point; empty when there is none.
std::string LinkAt(const TLayoutResult& layout, int x, int y);

// A readable dump of the boxes ("p 8,16 784x18" per line, children indented), for tests.
std::string DumpLayout(const TLayoutBox& box);

// The text of a list marker: "3.", "c.", "iv."; empty for the shapes and none.
std::string ListMarkerText(TListStyle style, int number);

}  // namespace preview
