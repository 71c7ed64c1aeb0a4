/*
 * Builds the first-run welcome box and the borderless about box entirely in code. The welcome box
 * puts the home link into its resource text, shows the maker's host as a clickable label, and has
 * one OK button. The about box paints its own frame and sets up fixed-width labels. Build then
 * picks the logo, picture and links from the program's file name, and the box is centred on the
 * main form's monitor. WndProc closes the about box on a key or mouse release whose press it saw,
 * except a release over a link.
 */
#include "app/window/AboutDlgs.h"

#include <windows.h>

#include "app/widgets/FormParts.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/widgets/Pictures.h"
#include "classlib/Application.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/BrowserInfo.h"
#include "core/Settings.h"
#include "core/WebLinks.h"

namespace {

constexpr int kWelcomeCaption = 61585, kWelcomeText = 61586, kTagLine = 61587, kHomePageLink = 61588,
              kSupportLink = 61589, kEvaluationLink = 61590, kOK = 61502;
constexpr TColor kFrameColor = static_cast<TColor>(0x703018);  // the logo's navy (BGR)

// Returns the text after the last backslash or slash, so "C:\x\mvlite2.exe" gives "mvlite2.exe". A
// path with neither comes back whole, and a trailing separator gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The maker's web host as people type it ("www.kellamy.com").
std::string MakerHost() {
  std::string site = kMakerWebSite;
  const size_t scheme = site.find("://");
  return scheme == std::string::npos ? site : site.substr(scheme + 3);
}

}  // namespace

// ---- TfWelcomeLiteDlg ----


TfWelcomeLiteDlg::TfWelcomeLiteDlg(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(kWelcomeCaption));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clWhite);
  SetClientSize(577, 331);

  imgLogo = Place<TkqPicture>(this, 14, 14, 280, 56);
  imgLogo->LoadBitmap("IDB_MVLOGO_LITE");
  imgMaker = Place<TkqPicture>(this, 403, 22, 160, 32);
  imgMaker->LoadBitmap("IDB_QORVEX_DOT_COM");
  imgMaker->SetCursor(crHandPoint);
  imgPicture = Place<TkqPicture>(this, 14, 86, 150, 200);
  imgPicture->LoadBitmap("IDB_WIZ_SELECTOR");
  htmlWelcome = Place<THtmlTextLabel>(this, 184, 90, 379, 160);
  htmlWelcome->SetTransparent(true);
  {
    std::string url;
    WebSiteURL(wlHome, url);
    htmlWelcome->SetHTML(FmtLoadStr(kWelcomeText, {url}));
  }
  lblURL = Place<TLabel>(this, 184, 262, 10, 14);
  lblURL->ShowAccelChar = false;
  lblURL->Font().SetColor(clBlue);
  lblURL->Font().SetStyle(fsUnderline);
  lblURL->SetCaption(MakerHost());
  lblURL->SetCursor(crHandPoint);
  btnOK = Place<TButton>(this, 488, 294, 75, 25);
  btnOK->SetCaption(LoadResString(kOK));
  btnOK->SetDefault(true);
  // Being both the default and the cancel button, the button answers Enter and Esc alike, closing
  // the box with mrOk.
  btnOK->Cancel = true;
  btnOK->ModalResult = mrOk;
  SetActiveControl(btnOK);

  imgMaker->OnClick = [](TObject*) {
    OpenWebSiteLink(wlHome);
  };
  lblURL->OnClick = [](TObject*) {
    OpenWebSiteLink(wlWelcome);
  };
  // The pictures are drawn before the box waits for the user.
  if (Application) Application->ProcessMessages();
}

// ---- TfAboutDlg ----

TfAboutDlg::TfAboutDlg(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetColor(clWhite);
  SetClientSize(542, 289);
  KeyPreview = true;

  // The paint box covers the whole client area and draws a 4-pixel border. At 542×289 the strips
  // are rows 0–3 and 285–288 and columns 0–3 and 538–541, since FillRect leaves out the right and
  // bottom edges.
  pbFrame = Place<TPaintBox>(this, 0, 0, 542, 289);
  pbFrame->OnPaint = [this](TObject*) {
    TCanvas& c = pbFrame->Canvas();
    c.Brush().SetColor(kFrameColor);
    const int w = pbFrame->Width(), h = pbFrame->Height();
    c.FillRect(Rect(0, 0, w, 4));
    c.FillRect(Rect(0, h - 4, w, h));
    c.FillRect(Rect(0, 0, 4, h));
    c.FillRect(Rect(w - 4, 0, w, h));
  };
  imgLogo = Place<TkqPicture>(this, 18, 18, 280, 56);
  imgMaker = Place<TkqPicture>(this, 364, 22, 160, 32);
  imgMaker->LoadBitmap("IDB_QORVEX_DOT_COM");
  imgPicture = Place<TkqPicture>(this, 18, 76, 150, 200);
  // Fixed widths: the italic tag line's overhang would be cut off at its measured width.
  auto label = [this](int top) {
    auto* l = Place<TLabel>(this, 190, top, 330, 16);
    l->AutoSize = false;
    l->ShowAccelChar = false;
    l->Transparent = true;
    return l;
  };
  lblVersion = label(90);
  lblVersion->Font().SetStyle(fsBold);
  lblVersion->SetCaption(VersionText());
  lblCopyright = label(110);
  lblCopyright->SetCaption(CopyrightText());
  lblTagLine = label(136);
  lblTagLine->Font().SetStyle(fsItalic);
  lblTagLine->SetCaption(LoadResString(kTagLine));
  htmlLinks = Place<THtmlTextLabel>(this, 190, 176, 330, 90);
  htmlLinks->SetTransparent(true);

  // The running program's name and the installed edition decide the content before the box is
  // positioned.
  Build(FileNameOf(RunningProgramPath()), FullEditionInstalled());
  PlaceOnMainMonitor();
}

std::string TfAboutDlg::LinkHtml(int linkId, const std::string& text) {
  std::string url;
  WebSiteURL(linkId, url);
  return "<a href=\"" + url + "\">" + text + "</a>";
}

void TfAboutDlg::Build(const std::string& programFile, bool fullEditionInstalled) {
  const std::string home = LinkHtml(wlHome, LoadResString(kHomePageLink));
  const std::string support = LinkHtml(wlSupport, LoadResString(kSupportLink));
  // Lowercasing makes "MVLite2.EXE" match too, and FileNameOf lets a full path be passed.
  if (LowerCase(FileNameOf(programFile)) == "mvlite2.exe") {
    imgLogo->LoadBitmap("IDB_MVLOGO_LITE");
    imgPicture->LoadBitmap("IDB_WIZ_SELECTOR");
    // The Lite box offers support only when the full edition is installed; otherwise its second
    // link is the evaluation download.
    htmlLinks->SetHTML(home + "<br><br>" +
                       (fullEditionInstalled ? support : LinkHtml(wlEvaluationDownload, LoadResString(kEvaluationLink))));
  } else {
    imgLogo->LoadBitmap("IDB_MVLOGO_PRO");
    imgPicture->LoadBitmap("IDB_WIZ_NEW_SITE");
    htmlLinks->SetHTML(home + "<br><br>" + support);
  }
}

void TfAboutDlg::PlaceOnMainMonitor() {
  // The primary work area is the fallback. Example: on a monitor whose work area has left 1920 and
  // width 1920, the 542-wide box gets left 1920 + (1920 − 542) / 2 = 2609.
  TRect area = Screen->WorkAreaRect();
  if (TCustomForm* main = Application->MainForm(); main && main->HandleAllocated())
    area = Screen->MonitorFromWindow(main->Handle()).WorkareaRect;
  Position = TPosition::poDesigned;
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TfAboutDlg::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      keyPressed_ = true;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The release is swallowed (Result 0, no base handling), so a key-up with no key-down seen,
      // like the one that opened the box, passes through instead.
      if (keyPressed_) {
        SetModalResult(mrOk);
        m.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      mousePressed_ = true;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // The links are graphic controls: their clicks come through here first.
      const TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      const bool onLink =
          htmlLinks->Visible() && htmlLinks->BoundsRect().Contains(p) &&
          !htmlLinks->AnchorAt({p.X - htmlLinks->Left(), p.Y - htmlLinks->Top()}).empty();
      const bool pressed = mousePressed_;
      // The base handler runs first so a link's click is delivered. The box closes only
      // afterwards, and only for a release off the links.
      TForm::WndProc(m);
      if (pressed && !onLink) SetModalResult(mrOk);
      return;
    }
    default: break;
  }
  TForm::WndProc(m);
}
