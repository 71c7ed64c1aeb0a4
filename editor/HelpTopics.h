// Help by topic id: the page of the program's help file that a topic shows, and where a help page
// goes (the help file, or the shell for a web address or a page given by its full path).
#pragma once
#include <functional>
#include <string>

#include "classlib/Shell.h"

// The page of a topic, folders separated by "/"; empty for an unknown id.
void HelpTopicPage(int TopicId, std::string& Page);
std::string HelpTopicPage(int TopicId);

// The help file every help request opens (also the property reference's window).
extern const char* const kHelpFileName;  // "MVLite.chm"
// The window of the help file that shows the CSS property reference.
extern const char* const kCssPropertyWindow;  // "CssPropertyWin"
// The topic of the property reference's list of properties.
constexpr int kPropertyListTopic = 50;

enum class THelpTargetKind {
  htkHelpFile,  // Target is "<help folder>MVLite.chm[::/page][>window]" for HTML Help
  htkShell,     // Target is opened by the shell
  htkRefused,   // nothing is opened: the page is neither safe address nor help page
};
struct THelpTarget {
  THelpTargetKind Kind = THelpTargetKind::htkRefused;
  std::string Target;
};

// Where a help page goes. Help pages may come from an index file that a setting names, so only
// http and https addresses, files inside the help folder and pages of the help file are opened.
THelpTarget ResolveHelpPage(const std::string& Page, const std::string& Window, const std::string& HelpRoot);

// The page of the CSS reference that describes a property: its page in the property help index, or
// the reference's list of properties when the index has none.
std::string PropertyHelpPage(const std::string& Property);

// The program's shell: the system's, with help pages shown through OpenHelpFile. The program
// installs it at its start (SetShell).
class TProgramShell final : public TShell {
public:
  void OpenHelpPage(const std::string& Page, const std::string& Window) override;
  void OpenHelpTopic(int Topic, const std::string& Window) override;
};

// Shows a help page (the help folder from the settings); a refused page is reported.
void OpenHelpFile(const std::string& Page, const std::string& Window);
void ShowHelpTopic(int TopicId, const std::string& Window = {});
// The property's reference page in the help file's property window (kCssPropertyWindow).
void ShowPropertyHelp(const std::string& Property);

// Where HTML Help cannot show pages (no HTML engine on the system), help pages go to a viewer that
// the program installs: it shows the page of the help file in the named window, or returns false
// with the reason. Without a viewer, or when it cannot, the first request of a run says why help
// cannot be shown.
using THelpPageViewer =
    std::function<bool(const std::string& HelpFile, const std::string& Page, const std::string& Window, std::string& WhyNot)>;
void SetHelpPageViewer(THelpPageViewer viewer);
// True when HTML Help can show pages here.
bool HtmlHelpCanShowPages();
// After this the next request that cannot be shown tells why again (tests).
void ForgetHtmlHelpPrompt();
