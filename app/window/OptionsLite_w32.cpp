/*
 * Builds the options dialog in code, fills each page from the stored settings and keeps one
 * changed flag per page, which the control handlers set. The Load methods run before any handler
 * is attached, and each one clears its page's flag, so filling the controls never counts as a
 * change. On OK, btnOKClick writes only the pages whose flag holds and passes the quick-preview
 * switch to whichever browsers were set. It also applies the two editor check boxes through the
 * host registration calls and shows all their problems in one message. The integration button on
 * the third page applies at once, without waiting for OK.
 */
#include "app/window/OptionsLite.h"

#include <windows.h>

#include <algorithm>

#include "app/widgets/FormParts.h"
#include "app/host/HostRegistration.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/widgets/Pictures.h"
#include "app/preview/WebBrowser.h"
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "classlib/WinGuards.h"
#include "core/Settings.h"
#include "core/WebLinks.h"
#include "editor/SourceMemo.h"

namespace {

// Resource string ids; every caption and message in the dialog is read through LoadResString or
// FmtLoadStr with one of these.
constexpr int kOptionsLiteCaption = 61559, kGeneral = 61560, kEditor = 61561, kThirdParty = 61562, kCssFilter = 61563,
              kCssFilterNote = 61564, kQuickPreview = 61565, kAboutLite = 61566, kEditFont = 61567,
              kEllipsis = 61568, kTabWidth = 61569, kOptions = 61570, kAutoIndent = 61571, kTabsAsSpaces = 61572,
              kLineNumbers = 61573, kShowGutter = 61574, kShowHidden = 61575, kThirdPartyText = 61576,
              kFrontPage = 61577, kPelmark = 61578, kWexlen = 61579, kRegularStyleOnly = 61580,
              kHostProblems = 61581;
// Bounds the tab width wherever it is read, stepped or stored, so a stored 0 shows and saves as 1,
// and a stored 40 as 16.
constexpr int kMinTabWidth = 1, kMaxTabWidth = 16;

TLabel* PlaceLabel(TWinControl* parent, TComponent* owner, int left, int top, const std::string& text) {
  auto* l = Place<TLabel>(parent, owner, left, top, 10, 14);
  l->SetCaption(text);
  return l;
}

}  // namespace

// Milliseconds the integration button waits after SetHostIntegration before the cursor and the
// button come back; 0 or less skips the wait.
int TfOptionsLite::WexlenPauseMs = 450;

TfOptionsLite::TfOptionsLite(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(kOptionsLiteCaption));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetClientSize(436, 332);
  // KeyPreview lets the form's OnKeyDown see Ctrl+Tab before the focused control does, which the
  // page switching at the end of the constructor needs.
  KeyPreview = true;

  pgOptions = Place<TPageControl>(this, this, 8, 8, 420, 284);
  // Each sheet joins pgOptions in call order, which gives the tab order general, editor, third
  // party.
  auto sheet = [this](int caption) {
    auto* s = new TTabSheet(this);
    s->SetCaption(LoadResString(caption));
    s->SetPageControl(pgOptions);
    return s;
  };
  tbsGeneral = sheet(kGeneral);
  tbsEditor = sheet(kEditor);
  tbsThirdParty = sheet(kThirdParty);

  // ---- General ----
  lblCssFilter = PlaceLabel(tbsGeneral, this, 10, 12, LoadResString(kCssFilter));
  txtCssFilter = Place<TEdit>(tbsGeneral, this, 10, 30, 390, 21);
  txtCssFilter->SetTabStop(true);
  lblCssFilter->FocusControl = txtCssFilter;
  lblCssFilterNote = PlaceLabel(tbsGeneral, this, 10, 56, LoadResString(kCssFilterNote));
  chkPreview_Quick = Place<TCheckBox>(tbsGeneral, this, 10, 88, 17, 17);
  // The check box has no caption; this word-wrapped label is its text, and its click handler below
  // toggles the box.
  lblPreview_Quick = Place<TLabel>(tbsGeneral, this, 30, 89, 370, 44);
  lblPreview_Quick->AutoSize = false;
  lblPreview_Quick->WordWrap = true;
  lblPreview_Quick->SetCaption(LoadResString(kQuickPreview));
  htmlAboutLite = Place<THtmlTextLabel>(tbsGeneral, this, 10, 160, 390, 80);
  htmlAboutLite->SetTransparent(true);
  {
    // WebSiteURL fills url, which the about text then formats into its resource string.
    std::string url;
    WebSiteURL(wlHome, url);
    htmlAboutLite->SetHTML(FmtLoadStr(kAboutLite, {url}));
  }

  // ---- Editor ----
  lblEditFont = PlaceLabel(tbsEditor, this, 10, 12, LoadResString(kEditFont));
  pnlEditFont = Place<TPanel>(tbsEditor, this, 10, 30, 352, 27);
  pnlEditFont->SetBevelOuter(TBevelCut::bvLowered);
  pnlEditFont->Alignment = TAlignment::taLeftJustify;
  btnEditFont = Place<TButton>(tbsEditor, this, 368, 31, 32, 25);
  btnEditFont->SetCaption(LoadResString(kEllipsis));
  lblTabWidth = PlaceLabel(tbsEditor, this, 10, 72, LoadResString(kTabWidth));
  txtTabWidth = Place<TEdit>(tbsEditor, this, 80, 69, 34, 21);
  // Read-only, so the width changes only through the up-down and the arrow keys, and both go
  // through StepTabWidth, which clamps the value and sets the editor flag.
  txtTabWidth->SetReadOnly(true);
  txtTabWidth->SetMaxLength(2);
  txtTabWidth->SetTabStop(true);
  lblTabWidth->FocusControl = txtTabWidth;
  updTabWidth = Place<TUpDown>(tbsEditor, this, 114, 69, 16, 21);
  grpOptions = Place<TGroupBox>(tbsEditor, this, 10, 104, 390, 140);
  grpOptions->SetCaption(LoadResString(kOptions));
  int y = 22;
  // Stacks the option boxes 22 pixels apart starting at y = 22, so the fifth box lands at 110,
  // inside the 140-high group.
  auto box = [&](int caption) {
    auto* c = Place<TCheckBox>(grpOptions, this, 14, y, 360, 17);
    c->SetCaption(LoadResString(caption));
    y += 22;
    return c;
  };
  chkAutoIndent = box(kAutoIndent);
  chkTabsAsSpaces = box(kTabsAsSpaces);
  chkLineNumbers = box(kLineNumbers);
  chkShowGutter = box(kShowGutter);
  chkShowHidden = box(kShowHidden);

  // ---- Third party ----
  htmlThirdParty = Place<THtmlTextLabel>(tbsThirdParty, this, 10, 10, 390, 84);
  htmlThirdParty->SetTransparent(true);
  htmlThirdParty->SetHTML(LoadResString(kThirdPartyText));
  imgFrontPage = Place<TkqPicture>(tbsThirdParty, this, 12, 104, 32, 32);
  imgFrontPage->LoadIcon("IDI_FRONTPAGE");
  chkFrontPage = Place<TCheckBox>(tbsThirdParty, this, 54, 112, 340, 17);
  chkFrontPage->SetCaption(LoadResString(kFrontPage));
  imgPelmark = Place<TkqPicture>(tbsThirdParty, this, 12, 146, 32, 32);
  imgPelmark->LoadIcon("IDI_PELMARK");
  chkPelmark = Place<TCheckBox>(tbsThirdParty, this, 54, 154, 340, 17);
  chkPelmark->SetCaption(LoadResString(kPelmark));
  imgWexlen = Place<TkqPicture>(tbsThirdParty, this, 12, 188, 32, 32);
  imgWexlen->LoadIcon("IDI_WEXLEN4");
  btnWexlen = Place<TButton>(tbsThirdParty, this, 54, 192, 180, 25);
  btnWexlen->SetCaption(LoadResString(kWexlen));

  // ---- Buttons ----
  PlaceOkCancel(this, this, 272, 300, 75, 25, 6, btnOK, btnCancel);

  // Loading comes before any handler is attached, and each Load clears its own flag afterwards, so
  // the starting values leave every flag clear.
  LoadGeneral();
  LoadEditor();
  LoadThirdParty();
  pgOptions->SetActivePage(tbsGeneral);
  SetActiveControl(txtCssFilter);

  // The change flags follow every change after loading.
  txtCssFilter->OnChange = [this](TObject*) { generalChanged_ = true; };
  chkPreview_Quick->OnClick = [this](TObject*) { generalChanged_ = true; };
  // Clicking the text toggles the box and moves the focus to it when it can take focus.
  lblPreview_Quick->OnClick = [this](TObject*) {
    chkPreview_Quick->SetChecked(!chkPreview_Quick->Checked());
    if (chkPreview_Quick->CanFocus()) chkPreview_Quick->SetFocus();
  };
  for (TCheckBox* c : {chkAutoIndent, chkTabsAsSpaces, chkLineNumbers, chkShowGutter, chkShowHidden})
    c->OnClick = [this](TObject*) { editorChanged_ = true; };
  updTabWidth->OnClick = [this](TObject*, int delta) { StepTabWidth(delta); };
  // Up and Down step the read-only edit by one; zeroing key keeps the edit from handling the key
  // as well.
  txtTabWidth->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_UP || key == VK_DOWN) {
      StepTabWidth(key == VK_UP ? 1 : -1);
      key = 0;
    }
  };
  btnEditFont->OnClick = [this](TObject*) { btnEditFontClick(); };
  chkFrontPage->OnClick = [this](TObject*) { frontPageChanged_ = true; };
  chkPelmark->OnClick = [this](TObject*) { pelmarkChanged_ = true; };
  btnWexlen->OnClick = [this](TObject*) { btnWexlenClick(); };
  // Every link in the third-party text opens the same integration page, whatever the anchor's
  // target.
  htmlThirdParty->OnAnchorClick = [](TObject*, const std::string&) {
    OpenWebSiteLink(wlIntegration);
  };
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  // Ctrl+Tab goes to the next page and Ctrl+Shift+Tab to the previous one; zeroing key keeps the
  // focused control from taking the key too.
  OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
    if (key == VK_TAB && (shift & ssCtrl)) {
      pgOptions->SelectNextPage(!(shift & ssShift));
      key = 0;
    }
  };
}

TfOptionsLite::~TfOptionsLite() = default;

std::string TfOptionsLite::FontText(const TFont& font) {
  return " " + font.Name() + " " + std::to_string(font.Size()) + "pt";
}

void TfOptionsLite::LoadGeneral() {
  txtCssFilter->SetText(GetSetting(sidCssExtensions).AsString());
  chkPreview_Quick->SetChecked(GetSetting(sidAllowBrowseStr).AsBool());
  // Cleared after filling, so running the load again once the handlers exist does not leave the
  // page marked as changed.
  generalChanged_ = false;
}

namespace {
// The face the editor draws for a named font: the named one where it is installed, else the one the
// system puts in its place. The options name that one, so that what they say is what the editor shows.
std::string DrawnFace(const std::string& name, int size, int charSet) {
  // Makes the font at the stored size and charset, selects it into a screen DC and asks
  // GetTextFaceA which face was really chosen. A failed or empty answer falls back to the stored
  // name, and the guards release the selection, DC and font on return.
  TGdiObject<HFONT> font(CreateFontFor(name, size, static_cast<uint8_t>(charSet), nullptr, 0));
  TWindowDC dc(nullptr);
  TSelectedObject selected(dc, font.Get());
  char face[LF_FACESIZE] = {};
  return GetTextFaceA(dc, LF_FACESIZE, face) > 0 && face[0] ? std::string(face) : name;
}
}  // namespace

void TfOptionsLite::LoadEditor() {
  TFont& font = pnlEditFont->Font();
  // The panel shows the drawn face, so after OK with the editor flag set, that face is stored in
  // place of the stored name wherever the two differ.
  font.SetName(DrawnFace(GetSetting(sidFontName).AsString(), GetSetting(sidFontSize).AsInt(9),
                         GetSetting(sidFontCharSet).AsInt(DEFAULT_CHARSET)));
  font.SetSize(GetSetting(sidFontSize).AsInt(9));
  font.SetCharset(GetSetting(sidFontCharSet).AsInt(DEFAULT_CHARSET));
  pnlEditFont->SetCaption(FontText(font));
  chkAutoIndent->SetChecked(GetSetting(sidAutoIndent).AsBool());
  // The setting records that tabs are used, and the box asks the opposite, so the value is
  // inverted here and again on OK.
  chkTabsAsSpaces->SetChecked(!GetSetting(sidUseTabs).AsBool());
  chkLineNumbers->SetChecked(GetSetting(sidLineNumbers).AsBool());
  chkShowGutter->SetChecked(GetSetting(sidShowGutter).AsBool());
  chkShowHidden->SetChecked(GetSetting(sidShowHidden).AsBool());
  // The width defaults to 4 when it has no value and is clamped, so a stored 0 shows as 1.
  const int tabs = std::clamp(GetSetting(sidTabWidth).AsInt(4), kMinTabWidth, kMaxTabWidth);
  txtTabWidth->SetText(std::to_string(tabs));
  editorChanged_ = false;
}

void TfOptionsLite::LoadThirdParty() {
  // The boxes show the current registration state, not a stored setting; on OK, registration
  // changes only for a box that was clicked.
  chkFrontPage->SetChecked(IsFrontPageEditor());
  chkPelmark->SetChecked(IsPelmarkEditor());
  frontPageChanged_ = pelmarkChanged_ = false;
}

void TfOptionsLite::StepTabWidth(int delta) {
  // atoi gives 0 for empty or non-numeric text, which the clamp lifts to 1. Stepping "16" by +1
  // gives 16 again, which matches the text, so it returns and leaves the flag clear.
  const int now = std::clamp(std::atoi(txtTabWidth->Text().c_str()), kMinTabWidth, kMaxTabWidth);
  const int next = std::clamp(now + delta, kMinTabWidth, kMaxTabWidth);
  if (std::to_string(next) == txtTabWidth->Text()) return;
  txtTabWidth->SetText(std::to_string(next));
  editorChanged_ = true;
}

void TfOptionsLite::btnEditFontClick() {
  TFontDialog dlg(this);
  dlg.Font().Assign(pnlEditFont->Font());
  // The dialog starts from a regular-style copy of the panel's font.
  dlg.Font().SetStyle(0);
  dlg.Options = fdScreenFonts;  // no effects: the editor font has no colour, underline or strike-out
  if (!dlg.Execute()) return;
  // A bold or italic choice is reported and its style dropped, but the chosen face and size are
  // kept.
  if (dlg.Font().Style() != 0) {
    MsgBox(LoadResString(kRegularStyleOnly), Caption(), mb::OK | mb::IconInformation);
    dlg.Font().SetStyle(0);
  }
  pnlEditFont->Font().Assign(dlg.Font());
  pnlEditFont->Font().SetStyle(0);
  editorChanged_ = true;
  pnlEditFont->SetCaption(FontText(pnlEditFont->Font()));
  pnlEditFont->Invalidate();
}

void TfOptionsLite::btnWexlenClick() {
  // Shows the hourglass and disables the button while the integration runs; the catch restores
  // both before rethrowing, so a failure still leaves the dialog usable.
  const TCursor previous = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  btnWexlen->SetEnabled(false);
  THostReport report;
  try {
    SetHostIntegration(true, report);
    if (WexlenPauseMs > 0) Sleep(static_cast<DWORD>(WexlenPauseMs));
  } catch (...) {
    Screen->SetCursor(previous);
    btnWexlen->SetEnabled(true);
    throw;
  }
  Screen->SetCursor(previous);
  btnWexlen->SetEnabled(true);
  // Problems are reported only after the cursor and the button are back.
  TellProblems(report);
}

void TfOptionsLite::TellProblems(const THostReport& report) {
  // An OK report shows nothing; otherwise every problem is listed, one per line, in a single
  // warning.
  if (report.Ok()) return;
  std::string list;
  for (const std::string& p : report.Problems) list += p + "\r\n";
  MsgBox(FmtLoadStr(kHostProblems, {list}), Caption(), mb::OK | mb::IconWarning);
}

void TfOptionsLite::btnOKClick() {
  // The quick-preview switch is stored and also pushed to whichever of the two browsers were set,
  // so the open previews take it at once.
  if (generalChanged_) {
    SetSetting(sidCssExtensions, txtCssFilter->Text());
    const bool quick = chkPreview_Quick->Checked();
    SetSetting(sidAllowBrowseStr, quick);
    if (PreviewBrowser) PreviewBrowser->SetAllowBrowseStr(quick);
    if (RulePreviewBrowser) RulePreviewBrowser->SetAllowBrowseStr(quick);
  }
  if (editorChanged_) {
    // Stores the panel's font, whose name LoadEditor set to the drawn face.
    const TFont& font = pnlEditFont->Font();
    SetSetting(sidFontName, font.Name());
    SetSetting(sidFontSize, font.Size());
    SetSetting(sidFontCharSet, font.Charset());
    SetSetting(sidAutoIndent, chkAutoIndent->Checked());
    SetSetting(sidUseTabs, !chkTabsAsSpaces->Checked());
    SetSetting(sidLineNumbers, chkLineNumbers->Checked());
    SetSetting(sidShowGutter, chkShowGutter->Checked());
    // Clamped again, so whatever the edit holds, the stored width stays between 1 and 16.
    SetSetting(sidTabWidth, std::clamp(std::atoi(txtTabWidth->Text().c_str()), kMinTabWidth, kMaxTabWidth));
    SetSetting(sidShowHidden, chkShowHidden->Checked());
  }
  // One report collects both registration changes, so their problems appear together in a single
  // message.
  THostReport report;
  if (frontPageChanged_) SetFrontPageEditor(chkFrontPage->Checked(), report);
  if (pelmarkChanged_) SetPelmarkEditor(chkPelmark->Checked(), report);
  TellProblems(report);
  SetModalResult(mrOk);
}
