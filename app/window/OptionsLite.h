// The options dialog: the few settings of the Lite edition on three pages (general, editor, third
// party integration). OK stores what was changed on each page; Cancel stores nothing.
#pragma once
#include <functional>
#include <string>

#include "classlib/ComCtrls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/UpDown.h"

class THtmlTextLabel;
class TkqPicture;
class TkqWebBrowser;
struct THostReport;

class TfOptionsLite : public TForm {
public:
  explicit TfOptionsLite(TComponent* owner);
  ~TfOptionsLite() override;

  // The browsers that take the quick-preview switch at once on OK (not owned; may be null): the
  // preview pane's and the style inspector's rule preview.
  TkqWebBrowser* PreviewBrowser = nullptr;
  TkqWebBrowser* RulePreviewBrowser = nullptr;

  // Something on a page was changed since it was loaded. The main window re-applies the editor
  // settings when EditorChanged holds after OK.
  bool GeneralChanged() const { return generalChanged_; }
  bool EditorChanged() const { return editorChanged_; }
  bool FrontPageChanged() const { return frontPageChanged_; }
  bool PelmarkChanged() const { return pelmarkChanged_; }

  // The text of the font panel for a font: " Arial 9pt".
  static std::string FontText(const TFont& font);

  // The pause after the Wexlen integration, in milliseconds.
  static int WexlenPauseMs;

  TPageControl* pgOptions;
  TTabSheet* tbsGeneral;
  TTabSheet* tbsEditor;
  TTabSheet* tbsThirdParty;
  // General
  TLabel* lblCssFilter;
  TEdit* txtCssFilter;
  TLabel* lblCssFilterNote;
  TCheckBox* chkPreview_Quick;
  TLabel* lblPreview_Quick;
  THtmlTextLabel* htmlAboutLite;
  // Editor
  TLabel* lblEditFont;
  TPanel* pnlEditFont;
  TButton* btnEditFont;
  TLabel* lblTabWidth;
  TEdit* txtTabWidth;
  TUpDown* updTabWidth;
  TGroupBox* grpOptions;
  TCheckBox* chkAutoIndent;
  TCheckBox* chkTabsAsSpaces;
  TCheckBox* chkLineNumbers;
  TCheckBox* chkShowGutter;
  TCheckBox* chkShowHidden;
  // Third party
  THtmlTextLabel* htmlThirdParty;
  TkqPicture* imgWexlen;
  TkqPicture* imgFrontPage;
  TkqPicture* imgPelmark;
  TCheckBox* chkFrontPage;
  TCheckBox* chkPelmark;
  TButton* btnWexlen;
  // Buttons
  TButton* btnOK;
  TButton* btnCancel;

private:
  void LoadGeneral();
  void LoadEditor();
  void LoadThirdParty();
  void btnOKClick();
  void btnEditFontClick();
  void btnWexlenClick();
  void StepTabWidth(int delta);
  void TellProblems(const THostReport& report);
  bool generalChanged_ = false, editorChanged_ = false, frontPageChanged_ = false, pelmarkChanged_ = false;
};
