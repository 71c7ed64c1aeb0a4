// The program's own help window: where the system's help viewer cannot show pages (it needs an HTML
// engine that the system may lack), the pages the help file is compiled from, installed beside it,
// are shown with the program's own page engine, the one the previews use. Links between the help pages are
// followed inside the window; web addresses go to the shell.
#pragma once
#include <string>
#include <vector>

#include "classlib/Forms.h"

namespace preview {
class TPreviewView;
}

// Reads one page (or style sheet) of the help file from the pages installed beside it, folders
// separated by "/". False with the reason (for the user) when the file or the page is not there.
bool ReadHelpFilePage(const std::string& HelpFile, const std::string& Page, std::string& Content,
                      std::string& WhyNot);

// A link of a help page taken to the page it leads to: relative to the page's folder, ".." walked
// up, the "#" part dropped. Empty for an address with a scheme or one that leaves the help file.
std::string ResolveHelpLink(const std::string& FromPage, const std::string& Href);

class TButton;
class TPanel;

// The window keeps the pages shown before, as a browser does: Back (its button, Alt+Left or
// Backspace) goes to the one before, where it was scrolled to; Contents shows the help's contents.
class TfHelpViewer : public TForm {
public:
  explicit TfHelpViewer(TComponent* owner);

  // Shows a page of the help file ("page.html#mark" scrolled to the mark); false with the reason
  // when it cannot. The page shown before is remembered for Back.
  bool ShowPage(const std::string& HelpFile, const std::string& Page, std::string& WhyNot);
  // Follows a link of the page shown: help pages here, web addresses with the shell.
  void FollowLink(const std::string& Href);
  // Back to the page shown before; false when there is none.
  bool CanGoBack() const { return !history_.empty(); }
  bool GoBack();
  // The help's contents page.
  void ShowContents();
  const std::string& HelpFile() const { return helpFile_; }
  const std::string& Page() const { return page_; }

  TPanel* Bar = nullptr;
  TButton* BackButton = nullptr;
  TButton* ContentsButton = nullptr;
  preview::TPreviewView* View = nullptr;

private:
  struct TVisited {
    std::string HelpFile, Page;
    int ScrollY = 0;
  };
  // Loads a page (without touching the history).
  bool Load(const std::string& helpFile, const std::string& page, std::string& whyNot);
  void UpdateButtons();
  void KeyPressed(WORD& key, TShiftState shift);
  std::string helpFile_, page_;
  std::vector<TVisited> history_;
};

// The shared help window, made on first use; freed at program end.
TfHelpViewer* HelpViewer();
void FreeHelpViewer();
// Hands the help system's pages to the shared help window where HTML Help cannot show them.
void InstallHelpViewer();
