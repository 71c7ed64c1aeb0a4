// The program's own help window: where the system's help viewer cannot show pages (it needs an HTML
// engine that the system may lack), the pages the help file is compiled from, installed beside it,
// are shown with the program's own page engine, the one the previews use. Links between the help pages are
// followed inside the window; web addresses go to the shell.
#pragma once
#include <string>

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

class TfHelpViewer : public TForm {
public:
  explicit TfHelpViewer(TComponent* owner);

  // Shows a page of the help file; false with the reason when it cannot.
  bool ShowPage(const std::string& HelpFile, const std::string& Page, std::string& WhyNot);
  // Follows a link of the page shown: help pages here, web addresses with the shell.
  void FollowLink(const std::string& Href);
  const std::string& HelpFile() const { return helpFile_; }
  const std::string& Page() const { return page_; }

  preview::TPreviewView* View = nullptr;

private:
  std::string helpFile_, page_;
};

// The shared help window, made on first use; freed at program end.
TfHelpViewer* HelpViewer();
void FreeHelpViewer();
// Hands the help system's pages to the shared help window where HTML Help cannot show them.
void InstallHelpViewer();
