// The preview engine's window: a scrolling control that shows an HTML page laid out by the engine.
// Reading, styling and layout are windowless (HtmlDocument, PreviewStyle, PreviewLayout); this part
// measures text with the screen's fonts and paints the boxes.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewLayout.h"
#include "app/preview/PreviewStyle.h"
#include "classlib/Controls.h"

namespace preview {

// Text measured with GDI on a memory context, one font handle per font description.
class TGdiTextMeasurer : public TTextMeasurer {
public:
  TGdiTextMeasurer();
  ~TGdiTextMeasurer() override;
  int TextWidth(const TPreviewFont& font, const std::string& text) override;
  TFontMetrics Metrics(const TPreviewFont& font) override;
  // The font handle of a description (owned by the measurer); underline and strike-out as asked.
  HFONT Font(const TPreviewFont& font, unsigned decoration = 0);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Paints laid-out boxes on a context; Origin is the document point shown at the context's (0, 0).
void PaintLayout(HDC dc, const TLayoutResult& layout, const TStyleSheetSet& styles, TGdiTextMeasurer& measurer,
                 int originX, int originY, const RECT& clip);

using TPreviewLinkClickEvent = std::function<void(const std::string& href)>;

class TPreviewView : public TCustomControl {
public:
  explicit TPreviewView(TComponent* owner);
  ~TPreviewView() override;

  // Shows a page; BaseFolder is where the page's relative addresses point. The page's text is let
  // go once it is read, before the page is styled, and its style elements' texts once the styles
  // are read from them (a page of a big sheet holds it whole).
  void LoadHtml(std::string html, const std::string& baseFolder = "");
  // Shows an empty page in a colour.
  void Clear(TColor color);
  const THtmlDocument& Document() const { return document_; }
  // The rules that style the page (those of its sheets that can match its elements).
  const TStyleSheetSet& Styles() const { return *styles_; }
  const TLayoutResult& Layout() const { return layout_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  void ScrollTo(int x, int y);
  // Scrolls the first text after the element with this id (or the anchor of this name) to the top
  // of the view (a few pixels below it); false when the page has no such element or no text after it.
  bool ScrollToMark(const std::string& id);
  // Lays the page out again for the present width (done by itself on every resize).
  void Relayout();
  // A click on a link of the page, with the link's address as written.
  TPreviewLinkClickEvent OnLinkClick;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WndProc(TMessage& message) override;
  void Resize() override;
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  void WMMouseWheelScroll(TMessage& m);
  void KeyDown(WORD& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  // Sets the bars for the layout and the view's size (drawn at once when redraw), unless they are so
  // already.
  void UpdateScrollBars(bool redraw = true);
  // The bars' range, page and position the layout and the view's size want (vertical, then
  // horizontal), the scroll position kept inside the layout.
  std::array<int, 6> BarsWanted();
  // Whether the bars are not set so yet.
  bool BarsChange();
  THtmlDocument document_;
  std::unique_ptr<TStyleSheetSet> styles_;
  TLayoutResult layout_;
  TGdiTextMeasurer measurer_;
  std::string baseFolder_;
  TColor clearColor_ = clWindow;
  int scrollX_ = 0, scrollY_ = 0;
  int laidOutWidth_ = -1;
  // What the bars were last set to (range, page and position, vertical then horizontal), and on which
  // window.
  HWND barsWindow_ = nullptr;
  std::array<int, 6> barsSet_{};
};

}  // namespace preview
