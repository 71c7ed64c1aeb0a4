// The dialog that tells of a failure of the Gecko (Mozilla) engine, with a link to the support page.
#pragma once
#include <functional>
#include <string>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class THtmlTextLabel;
class TkqPicture;

class TfGeckoErrorDlg : public TForm {
public:
  explicit TfGeckoErrorDlg(TComponent* owner);
  // Appends the failure's own message (shown as text, never as markup); the dialog grows to hold it.
  void SetMessage(const std::string& message);

  TkqPicture* imgWarning;
  THtmlTextLabel* htmlGecko;
  TButton* btnOK;
};
