/*
 * Maps help topic ids to pages of the help file and decides where a requested help page may be
 * opened. PageOf builds a topic's page from folder prefixes, and HelpTopicPage turns its
 * backslashes into "/". ResolveHelpPage sends an http or https address to the shell, accepts a
 * page given by its full path only when NormalPath puts it inside the help folder, and otherwise
 * builds a help-file target with an optional window, refusing every other page. PropertyHelpPage
 * falls back to the property list topic.
 */
#include "editor/HelpTopics.h"

#include <vector>

#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "editor/CssHelp.h"

// Joined straight onto the help root (with its trailing slash) to make every help-file target.
const char* const kHelpFileName = "MVLite.chm";
const char* const kCssPropertyWindow = "CssPropertyWin";

namespace {

struct TTopic {
  int Id;
  const char* Page;
};

// Folder prefixes of the topic pages; they mix "/" and "\" freely because HelpTopicPage turns
// every "\" into "/".
constexpr const char* kRef = "WDG CSS Reference/";
constexpr const char* kStart = "1. Getting Started\\";
constexpr const char* kEdit = "2. Editing Style Sheets\\";
constexpr const char* kPreview = "3. Previewing Styles\\";
constexpr const char* kChecker = "4. The Style Checker\\";
constexpr const char* kSite = "5. Site Management\\";
constexpr const char* kOrphan = "6. The Orphan Style Finder\\";
constexpr const char* kMappings = "7. Mappings\\";

// The prefixes become std::string so that + concatenates. Anchors reuse another topic's page
// through recursion: 53 gives "WDG CSS Reference/units.html#URLs". An unknown id gives an empty
// page.
std::string PageOf(int id) {
  const std::string ref = kRef, edit = kEdit, preview = kPreview, checker = kChecker, site = kSite,
                    orphan = kOrphan, mappings = kMappings, start = kStart;
  switch (id) {
    case 0: return "index.html";
    case 1: return "resources.html";
    case 2: return "_hide_nohelp.html";
    case 3: return "Tutorial\\index.html";
    case 4: return "CSS Basics\\cssbasics1.html";
    case 5: return "blank.html";
    case 50: return ref + "properties.html";
    case 51: return ref + "font\\font-family.html";
    case 52: return ref + "units.html";
    case 53: return PageOf(52) + "#URLs";
    case 54: return PageOf(52) + "#color";
    case 55: return ref + "structure.html";
    case 56: return PageOf(55) + "#pseudo";
    case 57: return PageOf(55) + "#syntax";
    case 58: return PageOf(55) + "#inherit";
    case 59: return PageOf(55) + "#comment";
    case 101: return start + "New.html";
    case 102: return edit + "CreateSelector.html";
    case 103: return edit + "selector-list.html";
    case 111: return edit + "Colors.html";
    case 112: return edit + "FontPicker.html";
    case 113: return edit + "Style-Inspector.html";
    case 114: return edit + "Style-Insight.html";
    case 115: return site + "linkwizard.html";
    case 116: return preview + "ExternalBrowsers.html";
    case 117: return preview + "InternalPreviewer.html";
    case 118: return preview + "index.html";
    case 119: return preview + "SelectPage.html";
    case 120: return checker + "index.html";
    case 121: return checker + "stylecheck_errormsg.html";
    case 124: return checker + "W3CValidator.html";
    case 125: return edit + "Style-Sweeper.html";
    case 126: return edit + "find.html";
    case 127: return site + "SiteSummary.html";
    case 128: return site + "SiteLinks.html";
    case 129: return edit + "AutoReplace.html";
    case 130: return site + "CreateSite.html";
    case 131: return site + "OpenSite.html";
    case 132: return site + "RebuildSite.html";
    case 133: return edit + "prophelp.html";
    case 134: return "8. Customizing Marvane\\layouts.html";
    case 135: return "Third-Party Integration\\Wexlen\\index.html";
    case 136: return edit + "styledefs.html";
    case 139: return mappings + "PreviewMapping.html";
    case 140: return edit + "Export.html";
    case 141: return "Third-Party Integration\\FrontPage\\index.html";
    case 142: return "Third-Party Integration\\index.html";
    case 143: return site + "index.html";
    case 144: return orphan + "index.html";
    case 145: return orphan + "OSFOverview.html";
    case 146: return orphan + "OSFOutput.html";
    case 147: return start + "OpenFromWeb.html";
    case 148: return mappings + "index.html";
    case 149: return "CSS Tips & Tricks\\index.html";
    case 150: return "Appendix\\KeyboardShortcuts.html";
    case 151: return preview + "DocType.html";
    case 300: return "Marvane Lite\\index.html";
    case 301: return "Marvane Lite\\fullver.html";
    default: return {};
  }
}

// A text shorter than the prefix fails before substr, so substr never reads past its end.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameName(std::string_view(s).substr(0, prefix.size()), prefix);
}

// The path with "\" separators and its "." and ".." steps worked out; empty when ".." climbs above
// the drive.
std::string NormalPath(const std::string& path) {
  // The extra trailing "\" flushes the last part, and empty parts from doubled separators are
  // dropped. "C:\help\..\x.chm" gives C:, help, then ".." pops help, leaving "C:\x.chm"; "C:\.."
  // meets ".." with only the drive left and returns empty.
  std::vector<std::string> parts;
  std::string part;
  const std::string p = ReplaceChar(path, '/', '\\') + "\\";
  for (char c : p) {
    if (c != '\\') {
      part.push_back(c);
      continue;
    }
    if (part == "..") {
      if (parts.size() <= 1) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::string out;
  // Joined without a trailing separator, which ResolveHelpPage relies on when it appends one to
  // the folder.
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

}  // namespace

void HelpTopicPage(int TopicId, std::string& Page) { Page = ReplaceChar(PageOf(TopicId), '\\', '/'); }

std::string HelpTopicPage(int TopicId) {
  std::string page;
  HelpTopicPage(TopicId, page);
  return page;
}

THelpTarget ResolveHelpPage(const std::string& Page, const std::string& Window, const std::string& HelpRoot) {
  // The trailing slash lets the help file name be appended directly below.
  const std::string root = AddTrailingSlash(HelpRoot);
  if (IsURL(Page)) {
    // Pages that IsURL accepts but that are not http or https are refused.
    if (StartsWithNoCase(Page, "http://") || StartsWithNoCase(Page, "https://")) return {THelpTargetKind::htkShell, Page};
    return {};
  }
  // A colon as the second character marks a drive letter, so the page is a full path.
  if (Page.size() >= 2 && Page[1] == ':') {
    // A page given by its full path: only one inside the help folder.
    const std::string path = NormalPath(Page), folder = NormalPath(root);
    // Comparing with the folder plus "\" keeps a sibling such as "C:\helpx" from matching
    // "C:\help"; the shell gets the normalized path.
    if (!path.empty() && !folder.empty() && StartsWithNoCase(path, folder + "\\")) return {THelpTargetKind::htkShell, path};
    return {};
  }
  // A page of the help file: no drive, scheme or other file may hide in it.
  if (Page.find(':') != std::string::npos || Window.find_first_of(":>") != std::string::npos) return {};
  // With root "C:\h\", page "a.html" and window "W" the target is the help file's path followed by
  // "::/a.html>W"; an empty page or window leaves its part out.
  std::string target = root + kHelpFileName;
  if (!Page.empty()) target += "::/" + Page;
  if (!Window.empty()) target += ">" + Window;
  return {THelpTargetKind::htkHelpFile, target};
}

std::string PropertyHelpPage(const std::string& Property) {
  // The property is trimmed before the index lookup.
  std::string page = GetPropertyHelpLocation(Trim(Property));
  // The list of every property: the reader finds the one asked for there.
  if (page.empty()) page = HelpTopicPage(kPropertyListTopic);
  return page;
}
