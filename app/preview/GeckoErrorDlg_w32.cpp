/*
 * Builds the warning dialog entirely in code: the constructor places an icon, a markup label
 * filled from resource text and an OK button, and wires the label's links. SetMessage appends the
 * escaped message to the label's current text and moves everything below it down by one fixed
 * step.
 */
#include "app/preview/GeckoErrorDlg.h"

#include <windows.h>

#include "app/preview/CssPreviewPages.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/widgets/Pictures.h"
#include "classlib/ResStrings.h"
#include "core/WebLinks.h"

namespace {

// Resource string numbers for the caption, the label's markup and the button.
constexpr int kCaption = 61591, kText = 61592, kOK = 61502;
// Pixels each SetMessage call adds; a second call appends again and grows the dialog a second
// time.
constexpr int kMessageRoom = 28;

}  // namespace


TfGeckoErrorDlg::TfGeckoErrorDlg(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(kCaption));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetClientSize(437, 206);

  imgWarning = new TkqPicture(this);
  imgWarning->SetParent(this);
  imgWarning->SetBounds(14, 14, 32, 32);
  imgWarning->LoadSystemIcon(IDI_WARNING);
  htmlGecko = new THtmlTextLabel(this);
  htmlGecko->SetParent(this);
  htmlGecko->SetBounds(60, 14, 363, 146);
  htmlGecko->SetTransparent(true);
  htmlGecko->SetHTML(LoadResString(kText));
  btnOK = new TButton(this);
  btnOK->SetParent(this);
  btnOK->SetBounds(181, 170, 75, 25);
  btnOK->SetCaption(LoadResString(kOK));
  btnOK->SetDefault(true);
  btnOK->Cancel = true;
  btnOK->ModalResult = mrOk;
  SetActiveControl(btnOK);

  // Only the anchor named "gecko" does anything; other links in the resource text are ignored.
  htmlGecko->OnAnchorClick = [](TObject*, const std::string& anchor) {
    if (anchor == "gecko") OpenGeckoSupportPage();
  };
}

void TfGeckoErrorDlg::SetMessage(const std::string& message) {
  // The message comes from the engine: escaped, so it can never add a link or markup of its own.
  htmlGecko->SetHTML(htmlGecko->HTMLText().Text() + "<br><br><font color=\"clBtnShadow\">[" + HtmlEscape(message) +
                     "]</font>");
  SetClientSize(ClientWidth(), ClientHeight() + kMessageRoom);
  htmlGecko->SetHeight(htmlGecko->Height() + kMessageRoom);
  btnOK->SetTop(btnOK->Top() + kMessageRoom);
}
