// The welcome dialog of the first run and the about box.
#pragma once
#include <functional>
#include <string>

#include "classlib/Forms.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"

class THtmlTextLabel;
class TkqPicture;

class TfWelcomeLiteDlg : public TForm {
public:
  explicit TfWelcomeLiteDlg(TComponent* owner);

  TkqPicture* imgLogo;
  TkqPicture* imgPicture;
  TkqPicture* imgMaker;
  THtmlTextLabel* htmlWelcome;
  TLabel* lblURL;
  TButton* btnOK;
};

class TfAboutDlg : public TForm {
public:
  explicit TfAboutDlg(TComponent* owner);

  // The running program's file name decides the edition shown ("mvlite2.exe": the Lite one), and
  // whether the full edition is installed which link the Lite box offers. Set by the constructor
  // from the program; tests set them and call Build again.
  void Build(const std::string& programFile, bool fullEditionInstalled);
  // One link of the box: "<a href=\"" + the web link's address + "\">" + text + "</a>".
  static std::string LinkHtml(int linkId, const std::string& text);

  TPaintBox* pbFrame;
  TkqPicture* imgLogo;
  TkqPicture* imgPicture;
  TkqPicture* imgMaker;
  TLabel* lblVersion;
  TLabel* lblCopyright;
  TLabel* lblTagLine;
  THtmlTextLabel* htmlLinks;

protected:
  void WndProc(TMessage& message) override;

private:
  void PlaceOnMainMonitor();
  // Only a release whose press the box saw closes it: the key or click that opened the box must not
  // close it again.
  bool keyPressed_ = false, mousePressed_ = false;
};
