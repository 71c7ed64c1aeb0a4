/*
 * Builds a TMessageForm from the text, type and buttons, laying out the icon, the wrapped text and
 * a centred button row in its constructor, and runs it modally. MessageDlgPos places the form and
 * maps a close without a button to the escape result. An installed handler, kept in a
 * function-local static, takes the call instead, and then no form is made.
 */
#include "classlib/MessageDlg.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/ResStrings.h"
#include "classlib/StdCtrls.h"
#include "classlib/WinGuards.h"

namespace {

// Captions of the dialog types and the buttons' texts.
constexpr int kCaptionWarning = 61600, kCaptionError = 61601, kCaptionInformation = 61602,
              kCaptionConfirm = 61603;
// Button text ids run on from this one in kButtons order, so IndexOf(button) is the offset.
constexpr int kButtonYes = 61604;  // then No, OK, Cancel, Abort, Retry, Ignore, All in the buttons' order

TMessageDlgHandler& MessageDlgHandlerSlot() {
  static TMessageDlgHandler handler;
  return handler;
}

struct TButtonKind {
  TMsgDlgBtn Button;
  TModalResult Result;
};
constexpr TButtonKind kButtons[] = {{mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
                                    {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}};

// What closing the dialog without a button means: its Cancel, else No, else OK.
TModalResult EscapeResult(TMsgDlgButtons buttons) {
  // For Yes and No the escape result is mrNo, and with none of Cancel, No or OK it is mrCancel.
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  return mrCancel;
}

LPCSTR IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return IDI_WARNING;
    case TMsgDlgType::mtError: return IDI_ERROR;
    case TMsgDlgType::mtInformation: return IDI_INFORMATION;
    case TMsgDlgType::mtConfirmation: return IDI_QUESTION;
    // mtCustom has no icon, so no icon box is made.
    default: return nullptr;
  }
}

std::string CaptionOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return LoadResString(kCaptionWarning);
    case TMsgDlgType::mtError: return LoadResString(kCaptionError);
    case TMsgDlgType::mtInformation: return LoadResString(kCaptionInformation);
    case TMsgDlgType::mtConfirmation: return LoadResString(kCaptionConfirm);
    // Without an Application the caption is empty.
    default: return Application ? Application->Title() : std::string();
  }
}

// The size the text takes in the font, broken into lines no wider than maxWidth.
TRect TextExtent(const std::string& text, const TFont& font, int maxWidth) {
  TWindowDC dc(nullptr);
  TSelectedObject selected(dc.Handle(), font.Handle());
  RECT r{0, 0, maxWidth, 0};
  // DT_CALCRECT measures without drawing, and DT_NOPREFIX keeps & as plain text, matching the
  // label's ShowAccelChar = false.
  DrawTextA(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  return {0, 0, static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

class TMessageForm : public TForm {
public:
  TMessageForm(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) : TForm(nullptr) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption(CaptionOf(type));
    SetColor(clBtnFace);
    constexpr int kMargin = 12, kIconSize = 32, kButtonWidth = 75, kButtonHeight = 23, kGap = 6;
    // At least 200 pixels wide, otherwise half the screen width.
    const int maxTextWidth = std::max(200, GetSystemMetrics(SM_CXSCREEN) / 2);
    const TRect extent = TextExtent(text, Font(), maxTextWidth);
    int textLeft = kMargin;
    if (LPCSTR icon = IconOf(type)) {
      icon_ = LoadIconA(nullptr, icon);
      auto* box = new TPaintBox(this);
      box->SetParent(this);
      box->SetBounds(kMargin, kMargin, kIconSize, kIconSize);
      // The paint box draws the loaded icon at its top-left each time it paints.
      box->OnPaint = [this, box](TObject*) { DrawIcon(box->Canvas().Handle(), 0, 0, icon_); };
      textLeft += kIconSize + kMargin;
    }
    std::vector<TButtonKind> shown;
    for (const TButtonKind& k : kButtons)
      if (buttons & k.Button) shown.push_back(k);
    // When no buttons are asked for, an OK button is shown alone.
    if (shown.empty()) shown.push_back({mbOK, mrOk});
    // Worked layout: an icon, a 300 by 13 text and Yes and No give textLeft 56, rowWidth 2*81-6 =
    // 156, textHeight max(13, 32) = 32, width max(368, 180) = 368, buttonTop 12+32+24 = 68, client
    // height 103, text top 21 and the first button at x 106.
    const int rowWidth = static_cast<int>(shown.size()) * (kButtonWidth + kGap) - kGap;
    // Icon types keep room for the 32-pixel icon even for a short text.
    const int textHeight = std::max(extent.Height(), type == TMsgDlgType::mtCustom ? 0 : kIconSize);
    const int width = std::max(textLeft + extent.Width() + kMargin, rowWidth + 2 * kMargin);
    const int buttonTop = kMargin + textHeight + 2 * kMargin;
    SetClientSize(width, buttonTop + kButtonHeight + kMargin);

    auto* message = new TLabel(this);
    message->SetParent(this);
    message->ShowAccelChar = false;
    message->WordWrap = true;
    message->AutoSize = false;
    // Centred beside the icon when it is one line.
    const int textTop = kMargin + std::max(0, (textHeight - extent.Height()) / 2);
    message->SetBounds(textLeft, textTop, extent.Width() + 1, extent.Height());
    message->SetCaption(text);
    message->SetName("Message");

    const TModalResult escape = EscapeResult(buttons);
    int x = (width - rowWidth) / 2;
    bool first = true;
    for (const TButtonKind& k : shown) {
      auto* b = new TButton(this);
      b->SetParent(this);
      b->SetBounds(x, buttonTop, kButtonWidth, kButtonHeight);
      b->SetCaption(LoadResString(kButtonYes + IndexOf(k.Button)));
      b->ModalResult = k.Result;
      if (first) {
        // The first button is the default and has the focus.
        b->SetDefault(true);
        SetActiveControl(b);
        first = false;
      }
      // Esc presses the button whose result is the escape result.
      if (k.Result == escape) b->Cancel = true;
      x += kButtonWidth + kGap;
    }
    escape_ = escape;
  }
  TModalResult Escape() const { return escape_; }

private:
  static int IndexOf(TMsgDlgBtn button) {
    for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i)
      if (kButtons[i].Button == button) return i;
    return 0;
  }
  HICON icon_ = nullptr;
  TModalResult escape_ = mrCancel;
};

}  // namespace

TModalResult MessageDlgPos(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y) {
  // The handler gets the position as given, which is (-1, -1) when the dialog is centred.
  if (MessageDlgHandlerSlot()) return MessageDlgHandlerSlot()(text, type, buttons, TPoint(x, y));
  TMessageForm form(text, type, buttons);
  if (x == -1 && y == -1) {
    form.Position = TPosition::poScreenCenter;
  } else {
    form.SetLeft(x);
    form.SetTop(y);
  }
  // When Cancel is among the buttons the escape result is mrCancel itself, so pressing it returns
  // mrCancel unchanged.
  const TModalResult result = form.ShowModal();
  // Closed by its frame's close box or Alt+F4: the answer that Escape gives.
  return result == mrCancel ? form.Escape() : result;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return MessageDlgPos(text, type, buttons, -1, -1);
}

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler) {
  // The old handler is moved out first so it can be returned, letting a test put it back.
  TMessageDlgHandler old = std::move(MessageDlgHandlerSlot());
  MessageDlgHandlerSlot() = std::move(handler);
  return old;
}
