// THtmlTextLabel: a label that renders a small HTML subset (bold, italic, underline, strike-out,
// fonts, sub- and superscript, paragraph alignment, indents, line breaks, rules, images and anchors).
// A click on a web or mail anchor opens it with the shell; any other anchor goes to OnAnchorClick.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/ImgList.h"
#include "classlib/StdCtrls.h"

using TAnchorClick = std::function<void(TObject* Sender, const std::string& Anchor)>;

enum class TLabelBorderStyle { bsNone, bsSingle };

class THtmlTextLabel : public TGraphicControl {
public:
  explicit THtmlTextLabel(TComponent* owner);
  ~THtmlTextLabel() override;

  // The markup; its lines are joined with nothing between them.
  TStringList& HTMLText() { return *html_; }
  void SetHTML(const std::string& text);

  bool AutoSizing() const { return autoSizing_; }
  void SetAutoSizing(bool v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  TColor URLColor() const { return urlColor_; }
  void SetURLColor(TColor c);
  bool AnchorHint = false;
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TLabelBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TLabelBorderStyle v);

  TAnchorClick OnAnchorClick, OnAnchorEnter, OnAnchorExit;

  // The anchor target under a client point; empty when none.
  std::string AnchorAt(TPoint p);
  // The size the markup takes when laid out without wrapping (what AutoSizing gives, less 6).
  TSize RenderedSize();

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  struct Layout;
  TRect ContentRect() const;
  void FollowAnchor(const std::string& target);
  void CMHintShow(TMessage& m);
  void CMMouseLeave(TMessage& m);

  std::unique_ptr<TStringList> html_;
  bool autoSizing_ = false;
  TCustomImageList* images_ = nullptr;
  TColor urlColor_ = clBlue;
  bool transparent_ = false;
  TBevelCut bevelInner_ = TBevelCut::bvNone, bevelOuter_ = TBevelCut::bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
  TLabelBorderStyle borderStyle_ = TLabelBorderStyle::bsNone;
  std::string hotAnchor_, savedHint_;
  bool handCursor_ = false;
};
