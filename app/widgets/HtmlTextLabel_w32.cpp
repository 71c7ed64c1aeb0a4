/*
 * Renders the label's markup on Windows. Paint, AnchorAt and RenderedSize each join the HTML
 * lines, build a Layout over the content rectangle and run it in one mode, so painting,
 * hit-testing and measuring share the same line breaking. Layout::Run measures each line first,
 * then rewinds the font state to the line's start and replays the line to draw or hit-test with
 * the measured metrics. Mouse moves and hint requests ask AnchorAt for the anchor under the
 * pointer to switch the cursor, the hint and the enter/exit events. A click hands the anchor to
 * FollowAnchor.
 */
#include "app/widgets/HtmlTextLabel.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "app/widgets/HtmlMarkup.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/Shell.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/SysHelpers.h"

using namespace htmlmarkup;

namespace {

// Only s is lowercased, so prefix must be given in lowercase: "idx:" matches "IDX:5", but an
// uppercase prefix never matches.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Accepts only a whole decimal string, because end must reach the terminator: "12" gives 12, while
// "12px" and "" fail. Values beyond ±100000 also fail, which keeps the cast to int in range; value
// is untouched on failure.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- Layout: one routine for painting, measuring and hit-testing ----------------------------------

struct THtmlTextLabel::Layout {
  // Measure only computes sizes, Draw paints, and HitTest looks for the anchor under HitPoint
  // without painting.
  enum class Mode { Measure, Draw, HitTest };

  struct FontState {
    std::string Face;
    int Size = 8;
    TColor Color = clWindowText;
  };
  struct State {
    FontState Font;
    TFontStyles Style = 0;
    FontState Saved;  // what the last <FONT> replaced (one level)
    TColor Bg = clNone, SavedBg = clNone;
    bool Sub = false, Sup = false;
    bool AnchorOpen = false;
    std::string Anchor;
    int Align = 0;  // 0 left, 1 right, 2 centre
  };
  struct Metrics {
    // Filled while measuring a line. Height is the tallest word or image, and SubExtent/SupExtent
    // are the extra room below/above for sub- and superscript. ImageOffset lifts the text for top-
    // or middle-aligned images, and TextHeight is the height of the line's opening font.
    int Width = 0, Height = 0, SubExtent = 0, SupExtent = 0, ImageOffset = 0, TextHeight = 0;
    int ImageAlign = 0;  // 0 bottom, 1 top, 2 middle
  };
  struct Image {
    int Width = 0, Height = 0;
    std::function<void(TCanvas&, int, int)> Draw;
  };

  TCanvas& Canvas;
  TRect Bounds;
  TColor UrlColor;
  TCustomImageList* Images;
  const TFont& LabelFont;
  std::string Text;
  TPoint HitPoint;
  std::string HitResult;
  bool Hit = false;
  std::unique_ptr<TBitmap> scratch_;  // a picture being drawn lives until the call ends

  Layout(TCanvas& canvas, TRect bounds, TColor urlColor, TCustomImageList* images, const TFont& font,
         std::string text)
      : Canvas(canvas), Bounds(bounds), UrlColor(urlColor), Images(images), LabelFont(font),
        Text(std::move(text)) {}

  // Selects a state's font on the canvas; called before measuring each word so DrawText measures
  // with the font the tags set.
  void Apply(const State& s) {
    TFont& f = Canvas.Font();
    f.SetName(s.Font.Face);
    f.SetSize(s.Font.Size);
    f.SetColor(s.Font.Color);
    f.SetStyle(s.Style);
  }

  // Saved starts equal to the label font, so a </FONT> or </A> with no opener falls back to it.
  State Initial() const {
    State s;
    s.Font = {LabelFont.Name(), LabelFont.Size(), LabelFont.Color()};
    s.Style = LabelFont.Style();
    s.Saved = s.Font;
    return s;
  }

  // Runs the whole text; returns the size the lines took.
  TSize Run(Mode mode) {
    State s = Initial();
    ::SetBkMode(Canvas.Handle(), TRANSPARENT);
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    size_t pos = 0;
    int y = Bounds.Top, widest = 0;
    bool any = false;
    while (pos < Text.size()) {
      State atStart = s;
      Metrics m;
      // Every line is measured into m first, whatever the mode, because right or centre alignment
      // needs the line's width before anything is placed.
      size_t next = Line(s, pos, Mode::Measure, Bounds.Left, y, m);
      if (next == pos) break;  // cannot happen: every line consumes something
      // The fonts go back to the line's start; the line's alignment is what its tags set.
      int align = s.Align;
      // Measuring advanced the fonts past the line, so drawing replays it from atStart. The
      // alignment the line's <P> tags chose is kept, so a <P align> anywhere in a line aligns the
      // whole line.
      if (mode != Mode::Measure) {
        s = atStart;
        s.Align = align;
      }
      int left = Bounds.Left;
      // Example: bounds 10..110 and a 40-pixel line; right gives left 70, centre gives 10 + (100 -
      // 40) / 2 = 40.
      if (align == 1) left = Bounds.Right - m.Width;
      else if (align == 2) left = Bounds.Left + (Bounds.Width() - m.Width) / 2;
      // Only drawing stops at the first line starting below the bottom; measuring and hit-testing
      // go to the end of the text.
      if (mode == Mode::Draw && y > Bounds.Bottom) break;
      if (mode != Mode::Measure) {
        Line(s, pos, mode, left, y, m);
        s.Align = align;
      }
      pos = next;
      widest = std::max(widest, m.Width);
      // Sub- and superscript room adds to the line's height, so the next line starts below it.
      y += m.Height + m.SubExtent + m.SupExtent;
      any = true;
    }
    // An empty text still takes one line of the label font's height, with no width.
    if (!any) {
      Apply(s);
      return {0, Canvas.TextHeight("gh")};
    }
    return {widest, y - Bounds.Top};
  }

  bool LoadImage(const std::string& tag, Image& img) {
    std::string src;
    if (!AttributeValue(tag, "src", src)) return false;
    if (StartsWithNoCase(src, "idx:")) {
      int index = 0;
      // The index must be a number inside the list; without an image list no idx: picture is
      // shown.
      if (!Images || !ParseInt(src.substr(4), index) || index < 0 || index >= Images->Count()) return false;
      img.Width = Images->Width();
      img.Height = Images->Height();
      TCustomImageList* list = Images;
      img.Draw = [list, index](TCanvas& c, int x, int y) { list->Draw(c, x, y, index); };
      return true;
    }
    if (StartsWithNoCase(src, "ssys:") || StartsWithNoCase(src, "lsys:")) {
      bool small = StartsWithNoCase(src, "ssys:");
      std::string name = src.substr(5);
      UINT flags = SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0);
      SHFILEINFOA info{};
      int index = 0;
      HIMAGELIST list = nullptr;
      // A numeric name is used as an index into the system list, which is fetched by asking about
      // "C:\". Any other name is a path, and the shell reports its icon index.
      if (ParseInt(name, index)) {
        list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, flags));
      } else {
        // For a path that does not exist, SHGFI_USEFILEATTRIBUTES lets the shell choose an icon
        // from the name and extension alone.
        if (!FileExists(name) && !FolderExists(name)) flags |= SHGFI_USEFILEATTRIBUTES;
        list = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoA(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags));
        index = info.iIcon;
      }
      if (!list) return false;
      int cx = 0, cy = 0;
      ImageList_GetIconSize(list, &cx, &cy);
      img.Width = cx;
      img.Height = cy;
      img.Draw = [list, index](TCanvas& c, int x, int y) {
        ImageList_Draw(list, index, c.Handle(), x, y, ILD_TRANSPARENT);
      };
      return true;
    }
    // The bitmap moves into a shared_ptr so every copy of the Draw closure keeps it alive;
    // Transparent is set before it is drawn.
    auto bitmapImage = [&](std::unique_ptr<TBitmap> bmp) {
      bmp->Transparent = true;
      img.Width = bmp->Width();
      img.Height = bmp->Height();
      std::shared_ptr<TBitmap> shared(std::move(bmp));
      img.Draw = [shared](TCanvas& c, int x, int y) { c.Draw(x, y, *shared); };
      return true;
    };
    if (StartsWithNoCase(src, "res://")) {
      auto bmp = std::make_unique<TBitmap>();
      try {
        bmp->LoadFromResourceName(GetModuleHandleA(nullptr), src.substr(6));
      } catch (const Exception&) {
        return false;
      }
      return bitmapImage(std::move(bmp));
    }
    if (StartsWithNoCase(src, "file://")) {
      std::string path = src.substr(7);
      if (!FileExists(path)) return false;
      auto bmp = std::make_unique<TBitmap>();
      try {
        bmp->LoadFromFile(path);
      } catch (const Exception&) {
        return false;
      }
      return bitmapImage(std::move(bmp));
    }
    return false;
  }

  // A word with its bottom at bottom, each character where the word's measure puts it. Drawn as it
  // comes, a text may take more room than its measure says (Wine places the characters of a string
  // by finer advances than those it measures with): the end of one word then runs into the blank
  // and the next word, and "powerful style" reads "powerfulstyle".
  void DrawWord(const std::string& word, int x, int bottom) {
    Canvas.TextExtent(word);  // the font and its colour, selected
    HDC dc = Canvas.Handle();
    // Converted to UTF-16 so the advances below are per wide character.
    const std::wstring w = FromAnsi(word);
    const int n = static_cast<int>(w.size());
    if (n == 0) return;
    std::vector<INT> ends(static_cast<size_t>(n)), advances(static_cast<size_t>(n));
    INT fit = 0;
    SIZE size{};
    // GetTextExtentExPointW gives the cumulative end of each character. If it fails or fits fewer
    // characters than the word has, DrawText draws the word bottom-aligned in a rectangle of the
    // reported width.
    if (!GetTextExtentExPointW(dc, w.data(), n, INT_MAX, &fit, ends.data(), &size) || fit < n) {
      TRect r(x, bottom - Canvas.TextHeight(word), x + size.cx, bottom);
      Canvas.DrawText(word, r, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_BOTTOM);
      return;
    }
    // Turns cumulative ends into per-character advances: ends 7, 14, 20 give 7, 7, 6. ExtTextOutW
    // then places each character exactly where the measure put it.
    for (int i = 0; i < n; ++i) advances[static_cast<size_t>(i)] = ends[static_cast<size_t>(i)] - (i ? ends[static_cast<size_t>(i - 1)] : 0);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Starting tmHeight above bottom puts the character cell's lower edge on bottom, like the
    // DT_BOTTOM fallback.
    ExtTextOutW(dc, x, bottom - tm.tmHeight, 0, nullptr, w.data(), static_cast<UINT>(n), advances.data());
  }

  // One line from pos: measured (m filled) or drawn / hit-tested with the measured m. Returns the
  // position after the line.
  size_t Line(State& s, size_t pos, Mode mode, int left, int top, Metrics& m) {
    // The line's opening font is selected before TextHeight, so the line is at least as tall as
    // that font.
    Apply(s);
    const bool measuring = mode == Mode::Measure;
    if (measuring) {
      m = Metrics{};
      m.TextHeight = m.Height = Canvas.TextHeight("gh");
    }
    // When drawing or hit-testing, m is what the measuring pass filled, so these edges come from
    // the whole line: superscript room, then text, then subscript room.
    const int lineBottom = top + m.SupExtent + m.Height;
    const int fullBottom = lineBottom + m.SubExtent;
    int x = left, right = left, trailingBlank = 0;
    while (pos < Text.size()) {
      TPiece piece = NextPiece(Text, pos);
      if (piece.Kind == TPieceKind::Word) {
        // A blank piece is skipped while nothing is placed on the line yet, which also covers
        // lines after a wrap or <BR>.
        if (x == left && piece.Text == " ") {
          pos += piece.Length;  // white space at the start of a drawn line
          continue;
        }
        Apply(s);
        TRect wr(0, 0, 0, 0);
        // DT_CALCRECT only measures; DT_EXPANDTABS counts a tab at its expanded width.
        Canvas.DrawText(piece.Text, wr, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
        int w = wr.Width(), h = wr.Height();
        // Wraps only if something is already on the line and the word would pass the right edge. A
        // word as wide as the bounds or wider stays on the current line, so it overflows rather
        // than wrapping. Example: width 100 with 80 used breaks before a 30-pixel word but not
        // before a 120-pixel one.
        if (x > left && (x - left) + w > Bounds.Width() && w < Bounds.Width()) break;
        if (measuring) {
          // Sub- and superscript words reserve a quarter of their height below or above the line.
          if (s.Sub) m.SubExtent = std::max(m.SubExtent, h / 4);
          if (s.Sup) m.SupExtent = std::max(m.SupExtent, h / 4);
          m.Height = std::max(m.Height, h);
        } else {
          // The word's bottom is lifted by ImageOffset for top/middle images, raised by the
          // superscript room or lowered by the subscript room.
          int bottom = lineBottom - m.ImageOffset;
          if (s.Sup) bottom -= m.SupExtent;
          if (s.Sub) bottom += m.SubExtent;
          if (mode == Mode::Draw) {
            if (s.Bg != clNone) {
              Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
              Canvas.Brush().SetColor(s.Bg);
              Canvas.FillRect(TRect(x, bottom - h, x + w, bottom));
              Canvas.Brush().SetStyle(TBrushStyle::bsClear);
            }
            // Words containing tabs go through DrawText so the tabs expand as they did when
            // measured.
            if (piece.Text.find('\t') == std::string::npos) {
              DrawWord(piece.Text, x, bottom);
            } else {
              TRect dr(x, top, x + w, bottom);
              Canvas.DrawText(piece.Text, dr,
                              DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE | DT_BOTTOM);
            }
            Canvas.Brush().SetStyle(TBrushStyle::bsClear);
          } else if (s.AnchorOpen && !Hit && TRect(x, top, x + w, fullBottom).Contains(HitPoint)) {
            Hit = true;
            HitResult = s.Anchor;
          }
        }
        x += w;
        right = std::max(right, x);
        // A word ending in a blank leaves that blank's width pending, so the measured width drops
        // it if the line ends there.
        trailingBlank = piece.EndsInBlank ? Canvas.TextWidth(" ") : 0;
        pos += piece.Length;
        continue;
      }
      // A tag.
      const std::string& tag = piece.Text;
      TTagKind kind = ClassifyTag(tag);
      if (kind == TTagKind::Image) {
        Image img;
        if (LoadImage(tag, img)) {
          if (x > left && (x - left) + img.Width > Bounds.Width() && img.Width < Bounds.Width()) break;
          if (measuring) {
            m.Height = std::max(m.Height, img.Height);
            std::string align;
            if (AttributeValue(tag, "align", align)) {
              std::string a = LowerCase(align);
              if (a.rfind("top", 0) == 0) m.ImageAlign = 1;
              else if (a.rfind("middle", 0) == 0) m.ImageAlign = 2;
            }
          } else if (mode == Mode::Draw) {
            // Images always sit on the line bottom; for top or middle alignment it is the text
            // that ImageOffset moves.
            img.Draw(Canvas, x, lineBottom - img.Height);
          } else if (s.AnchorOpen && !Hit &&
                     TRect(x, lineBottom - img.Height, x + img.Width, lineBottom).Contains(HitPoint)) {
            Hit = true;
            HitResult = s.Anchor;
          }
          x += img.Width;
          right = std::max(right, x);
          trailingBlank = 0;
        }
        pos += piece.Length;
        continue;
      }
      pos += piece.Length;
      // The tag is consumed before HandleTag, so a tag that ends the line is not seen again at the
      // start of the next one.
      if (HandleTag(s, kind, tag, mode, x, top, fullBottom)) break;
    }
    if (measuring) {
      // Example: if the last word ends at left + 85 and its trailing blank is 4 wide, Width is 81.
      m.Width = std::max(0, right - left - trailingBlank);
      // A 32-pixel image on 13-pixel text gives an offset of 19 for top alignment and 9 for
      // middle.
      if (m.ImageAlign == 1) m.ImageOffset = m.Height - m.TextHeight;
      else if (m.ImageAlign == 2) m.ImageOffset = (m.Height - m.TextHeight) / 2;
    }
    return pos;
  }

  // Applies a tag; true when it ends the line.
  bool HandleTag(State& s, TTagKind kind, const std::string& tag, Mode mode, int& x, int /*top*/, int bottom) {
    std::string v;
    switch (kind) {
      // Underlines the text, switches to the URL colour and records href as the target that
      // hit-testing reports.
      case TTagKind::Anchor:
        s.Style |= fsUnderline;
        s.Font.Color = UrlColor;
        s.AnchorOpen = true;
        AttributeValue(tag, "href", s.Anchor);
        return false;
      case TTagKind::Bold: s.Style |= fsBold; return false;
      case TTagKind::LineBreak: return true;
      // The brush colour is set in every mode, but the whole bounds are filled only when drawing;
      // text drawn later lies on top of the fill.
      case TTagKind::Body:
        if (AttributeValue(tag, "bgcolor", v)) {
          TColor c;
          if (ParseColorValue(v, c)) {
            Canvas.Brush().SetColor(c);
            if (mode == Mode::Draw) {
              Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
              Canvas.FillRect(Bounds);
              Canvas.Brush().SetStyle(TBrushStyle::bsClear);
            }
          }
        }
        return false;
      case TTagKind::Font: {
        // The replaced font is kept for </FONT>. Background colours are tracked only while drawing
        // because they never change a size.
        s.Saved = s.Font;
        if (mode == Mode::Draw) s.SavedBg = s.Bg;
        if (AttributeValue(tag, "face", v) && !v.empty()) s.Font.Face = v;
        TColor c;
        if (AttributeValue(tag, "color", v) && ParseColorValue(v, c)) s.Font.Color = c;
        if (mode == Mode::Draw && AttributeValue(tag, "bgcolor", v) && ParseColorValue(v, c)) s.Bg = c;
        int size = 0;
        // Non-numeric sizes, and sizes outside 1..199, are ignored.
        if (AttributeValue(tag, "size", v) && ParseInt(v, size) && size > 0 && size < 200) s.Font.Size = size;
        return false;
      }
      // Draws a line one pixel below the line's full bottom, across the whole bounds, and ends the
      // line.
      case TTagKind::Rule:
        if (mode == Mode::Draw) {
          Canvas.Pen().SetColor(clBlack);
          Canvas.Pen().SetWidth(1);
          Canvas.MoveTo(Bounds.Left, bottom + 1);
          Canvas.LineTo(Bounds.Right, bottom + 1);
        }
        return true;
      case TTagKind::Italic: s.Style |= fsItalic; return false;
      case TTagKind::Indent: {
        int n = 0;
        // n is compared with the canvas x, not with an offset from the left edge, and it only ever
        // moves the position right.
        if (AttributeValue(tag, "x", v) && ParseInt(v, n) && n > x) x = n;
        return false;
      }
      case TTagKind::Paragraph: {
        int a = AttributeValue(tag, "align", v) ? ParseAlignValue(v) : -1;
        if (a >= 0) s.Align = a;
        return false;
      }
      case TTagKind::StrikeOut: s.Style |= fsStrikeOut; return false;
      case TTagKind::Subscript: s.Sub = true; return false;
      case TTagKind::Superscript: s.Sup = true; return false;
      case TTagKind::Underline: s.Style |= fsUnderline; return false;
      case TTagKind::EndAnchor:
        // Drops underline even if <U> set it, and restores the colour held in Saved.
        s.Style &= ~fsUnderline;
        s.Font.Color = s.Saved.Color;
        s.AnchorOpen = false;
        return false;
      case TTagKind::EndBold: s.Style &= ~fsBold; return false;
      case TTagKind::EndFont:
        s.Font = s.Saved;
        if (mode == Mode::Draw) s.Bg = s.SavedBg;
        return false;
      case TTagKind::EndItalic: s.Style &= ~fsItalic; return false;
      case TTagKind::EndParagraph: return true;
      case TTagKind::EndStrikeOut: s.Style &= ~fsStrikeOut; return false;
      case TTagKind::EndSubSup: s.Sub = s.Sup = false; return false;
      case TTagKind::EndUnderline: s.Style &= ~fsUnderline; return false;
      default: return false;
    }
  }
};

// ---- The control ---------------------------------------------------------------------------------

THtmlTextLabel::THtmlTextLabel(TComponent* owner) : TGraphicControl(owner), html_(std::make_unique<TStringList>()) {
  // csOpaque lets the framework skip painting behind the control until SetTransparent clears it.
  ControlStyle = (ControlStyle | csOpaque) & ~csSetCaption;
  SetBounds(0, 0, 120, 17);
  // Any change to the markup lines repaints the control.
  html_->OnChange = [this](TObject*) { Invalidate(); };
}

THtmlTextLabel::~THtmlTextLabel() {
  // The handler captures this, so it is cleared before html_ and the control go.
  html_->OnChange = nullptr;
}

void THtmlTextLabel::SetHTML(const std::string& text) { html_->SetText(text); }

void THtmlTextLabel::SetAutoSizing(bool v) {
  autoSizing_ = v;
  Invalidate();
}
void THtmlTextLabel::SetImages(TCustomImageList* images) {
  // A free notification lets Notification clear images_ when the image list is destroyed.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  Invalidate();
}
void THtmlTextLabel::SetURLColor(TColor c) {
  urlColor_ = c;
  Invalidate();
}
void THtmlTextLabel::SetTransparent(bool v) {
  transparent_ = v;
  if (v) ControlStyle &= ~csOpaque;
  else ControlStyle |= csOpaque;
  Invalidate();
}
void THtmlTextLabel::SetBevelInner(TBevelCut v) {
  bevelInner_ = v;
  Invalidate();
}
void THtmlTextLabel::SetBevelOuter(TBevelCut v) {
  bevelOuter_ = v;
  Invalidate();
}
void THtmlTextLabel::SetBevelWidth(int v) {
  bevelWidth_ = std::max(1, v);
  Invalidate();
}
void THtmlTextLabel::SetBorderWidth(int v) {
  borderWidth_ = std::max(0, v);
  Invalidate();
}
void THtmlTextLabel::SetBorderStyle(TLabelBorderStyle v) {
  borderStyle_ = v;
  Invalidate();
}

void THtmlTextLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == images_) {
    images_ = nullptr;
    Invalidate();
  }
}

// The area the markup lays out in: the client, less the bevel width when either bevel is set, and
// less the border width for a single border.
TRect THtmlTextLabel::ContentRect() const {
  TRect r = ClientRect();
  if (bevelInner_ != TBevelCut::bvNone || bevelOuter_ != TBevelCut::bvNone) r.Inflate(-bevelWidth_, -bevelWidth_);
  if (borderStyle_ == TLabelBorderStyle::bsSingle) r.Inflate(-borderWidth_, -borderWidth_);
  return r;
}

namespace {
// A line break of the markup is white space, as in any HTML: the lines are joined with a blank
// where neither side has one ("powerful" at one line's end and "style" at the next's start must
// not read "powerfulstyle"). A blank that then begins a drawn line takes no room.
std::string Joined(const TStringList& list) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string joined;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string line = list.Get(i);
    if (!joined.empty() && !line.empty() && !blank(joined.back()) && !blank(line.front())) joined += ' ';
    joined += line;
  }
  return joined;
}
}  // namespace

void THtmlTextLabel::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(r);
  }
  TRect frame = r;
  // Outer bevel first, then borderWidth_ one-pixel frames in the control's colour, each inset by
  // one, then the inner bevel inside them.
  DrawBevel(c, frame, bevelOuter_, bevelWidth_);
  if (borderWidth_ > 0) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(Color());
    for (int i = 0; i < borderWidth_; ++i) {
      c.FrameRect(frame);
      frame.Inflate(-1, -1);
    }
  }
  DrawBevel(c, frame, bevelInner_, bevelWidth_);
  if (borderStyle_ == TLabelBorderStyle::bsSingle && borderWidth_ > 0) {
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(borderWidth_);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Rectangle(r);
    c.Pen().SetWidth(1);
  }
  TRect content = ContentRect();
  c.Brush().SetColor(Color());
  // With autosizing, the layout gets room to grow right and down, so nothing wraps or is clipped;
  // the control then takes the size Run returned.
  if (autoSizing_) {
    content.Right += 65535;
    content.Bottom += 250;
  }
  Layout layout(c, content, urlColor_, images_, Font(), Joined(*html_));
  TSize size = layout.Run(Layout::Mode::Draw);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  if (autoSizing_) {
    // Adds 3 pixels of margin on each side. The width follows the text both ways, while the height
    // only grows.
    int w = size.cx + 6, h = size.cy + 6;
    if (w != Width() || h > Height()) SetBounds(Left(), Top(), w, std::max(h, Height()));
  }
}

std::string THtmlTextLabel::AnchorAt(TPoint p) {
  // Hit-testing lays out on a 1 x 1 scratch canvas, so the control's canvas keeps its fonts. The
  // same bounds as Paint give the same line breaks.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TRect content = ContentRect();
  if (autoSizing_) {
    content.Right += 65535;
    content.Bottom += 250;
  }
  Layout layout(scratch.Canvas(), content, urlColor_, images_, Font(), Joined(*html_));
  layout.HitPoint = p;
  layout.Run(Layout::Mode::HitTest);
  return layout.HitResult;
}

TSize THtmlTextLabel::RenderedSize() {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  // Always lays out without wrapping, whatever AutoSizing says.
  TRect content = ContentRect();
  content.Right += 65535;
  content.Bottom += 250;
  Layout layout(scratch.Canvas(), content, urlColor_, images_, Font(), Joined(*html_));
  return layout.Run(Layout::Mode::Measure);
}

void THtmlTextLabel::WndProc(TMessage& m) {
  switch (m.Msg) {
    // CM_HINTSHOW is not passed to the base class; CM_MOUSELEAVE is handled and then passed on.
    case CM_HINTSHOW: CMHintShow(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); break;
    default: break;
  }
  TGraphicControl::WndProc(m);
}

void THtmlTextLabel::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // Each move runs a hit-test layout. The enter event fires when the anchor under the pointer
  // changes, not on every move over the same anchor.
  std::string anchor = AnchorAt({x, y});
  if (!anchor.empty()) {
    if (anchor == hotAnchor_ && handCursor_) return;
    hotAnchor_ = anchor;
    if (AnchorHint) {
      if (Application) Application->CancelHint();
      // The control's own hint is saved only when coming from outside any anchor, so moving
      // between anchors keeps the first saved hint.
      if (!handCursor_) savedHint_ = Hint();
      SetHint(anchor);
    }
    handCursor_ = true;
    SetCursor(crHandPoint);
    Fire(OnAnchorEnter, this, anchor);
  } else if (handCursor_) {
    hotAnchor_.clear();
    handCursor_ = false;
    if (AnchorHint) SetHint(savedHint_);
    SetCursor(crDefault);
    Fire(OnAnchorExit, this, std::string());
  }
}

void THtmlTextLabel::CMMouseLeave(TMessage&) {
  // Leaving the control ends a hover the same way moving off an anchor does.
  if (handCursor_) {
    hotAnchor_.clear();
    handCursor_ = false;
    if (AnchorHint) SetHint(savedHint_);
    SetCursor(crDefault);
    Fire(OnAnchorExit, this, std::string());
  }
}

void THtmlTextLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  std::string anchor = AnchorAt({x, y});
  if (!anchor.empty()) FollowAnchor(anchor);
}

void THtmlTextLabel::FollowAnchor(const std::string& target) {
  std::string lower = LowerCase(target);
  // Only web and mail addresses reach the shell: a markup text must never start a program or open a
  // local file through an anchor.
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0) {
    CurrentShell().Open(target);
    return;
  }
  // Any other scheme, and any text containing "mailto:" after the start, is dropped. Targets with
  // neither go to OnAnchorClick.
  if (lower.find("://") != std::string::npos || lower.find("mailto:") != std::string::npos) return;
  Fire(OnAnchorClick, this, target);
}

void THtmlTextLabel::CMHintShow(TMessage& m) {
  if (!AnchorHint) return;
  POINT p;
  GetCursorPos(&p);
  TPoint local = ScreenToClient({p.x, p.y});
  std::string anchor = AnchorAt(local);
  // The string that LParam points to is overwritten only when the pointer is over an anchor;
  // otherwise it is left as it is.
  if (!anchor.empty()) *reinterpret_cast<std::string*>(m.LParam) = anchor;
}
