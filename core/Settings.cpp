/*
 * Keeps the program's settings by integer id, each stored as a text value in a key under a base
 * key, with a default for when nothing is stored. The constant table gives each named id its
 * sub-key, value name and the kind of its default; ComputedDefault builds the defaults that rest
 * on the application folder, on backend queries or on other settings. GetSetting reads through a
 * per-id cache, going to the backend only for an id not yet read and falling back to the default.
 * SetSetting writes to the backend, deleting the value when it equals the default and protecting
 * the two secret ids, then caches it. Changing the backend or base key clears the cache, and
 * StopStoringSettings leaves later changes in the cache only.
 */
#include "core/Settings.h"

#include <array>
#include <cstdint>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "core/SettingsBackend.h"
#include "core/StrUtils.h"

// The base key every setting's location is built under; the store copies it on creation, and
// SetSettingsBaseKey replaces that copy.
const char* const kSettingsBaseKey = "Software\\Kellamy\\Marvane\\2.0";

namespace {

constexpr int kIdOutOfRange = 65440;
constexpr int kVersionFormat = 65441;
constexpr int kCopyright = 65442;

// How an entry's default is made: Bool from intValue (true when nonzero), Int from intValue, Str
// from strValue, and Computed by ComputedDefault each time the default is asked for.
enum class Def : uint8_t { Bool, Int, Str, Computed };

// One row of the table: intValue is read only for Bool and Int, strValue only for Str, so the
// unused one is 0 or nullptr.
struct SettingEntry {
  int id;
  const char* subKey;  // empty: the base key itself
  const char* valueName;
  Def kind;
  int intValue;
  const char* strValue;
};

// Registry place and default of every named id.
constexpr SettingEntry kEntries[] = {
  {0, "", "FirstRun", Def::Bool, 1, nullptr},  // sidFirstRun
  {1, "", "StartupAction", Def::Int, 0, nullptr},  // sidStartupAction
  {2, "", "CssExtensions", Def::Str, 0, "css"},  // sidCssExtensions
  {3, "", "HTMLExtensions", Def::Str, 0, "htm;html;zdm;zdml;asa;asp;inc;jsp;php;php3;shtm;shtml;xhtml"},  // sidHTMLExtensions
  {4, "", "XMLExtensions", Def::Str, 0, "xml"},  // sidXMLExtensions
  {5, "", "ImgExtensions", Def::Str, 0, "gif;jpg;jpeg;png;bmp"},  // sidImgExtensions
  {6, "", "BinExtensions", Def::Computed, 0, nullptr},  // sidBinExtensions
  {7, "", "NoExtIsHTML", Def::Bool, 0, nullptr},  // sidNoExtIsHTML
  {8, "", "PreviewBrowser", Def::Int, 0, nullptr},  // sidPreviewBrowser
  {9, "", "UseGecko", Def::Bool, 0, nullptr},  // sidUseGecko
  {11, "", "DefaultExt", Def::Str, 0, "css"},  // sidDefaultExt
  {15, "", "RestoreFiles", Def::Bool, 1, nullptr},  // sidRestoreFiles
  {17, "", "W3CValidatorWarnLevel", Def::Str, 0, "2"},  // sidW3CValidatorWarnLevel
  {18, "", "W3CValidatorURL", Def::Str, 0, "http://jigsaw.w3.org/css-validator/validator"},  // sidW3CValidatorURL
  {19, "", "ShowAppBtnCaptions", Def::Bool, 1, nullptr},  // sidShowAppBtnCaptions
  {20, "", "QuoteURLs", Def::Bool, 0, nullptr},  // sidQuoteURLs
  {21, "", "NewStyleOption", Def::Int, 0, nullptr},  // sidNewStyleOption
  {22, "", "ShowWelcome", Def::Bool, 1, nullptr},  // sidShowWelcome
  {23, "", "ReloadPrompt", Def::Bool, 1, nullptr},  // sidReloadPrompt
  {25, "", "ColorPickColorSet", Def::Int, 1, nullptr},  // sidColorPickColorSet
  {26, "ExternalEditors", "HtmlEditor", Def::Str, 0, "Notepad.exe"},  // sidHtmlEditor
  {27, "", "LinkChartColor", Def::Int, 0xF0FFFF, nullptr},  // sidLinkChartColor
  {28, "", "DefaultCheck", Def::Bool, 1, nullptr},  // sidDefaultCheck
  {32, "", "DoubleBuffer", Def::Bool, 1, nullptr},  // sidDoubleBuffer
  {33, "", "LastWebView", Def::Str, 0, ""},  // sidLastWebView
  {34, "", "UseColorNames", Def::Bool, 1, nullptr},  // sidUseColorNames
  {35, "", "ColorFormat", Def::Int, 1, nullptr},  // sidColorFormat
  {36, "", "PropEditAutoUpdate", Def::Bool, 1, nullptr},  // sidPropEditAutoUpdate
  {37, "", "DefaultUnit", Def::Str, 0, "px"},  // sidDefaultUnit
  {38, "", "PreviewSampleText", Def::Str, 0, "Sample Text"},  // sidPreviewSampleText
  {39, "", "PrintInColor", Def::Bool, 0, nullptr},  // sidPrintInColor
  {40, "", "AutoValidate", Def::Bool, 1, nullptr},  // sidAutoValidate
  {42, "", "ShowHtmlWarning", Def::Bool, 1, nullptr},  // sidShowHtmlWarning
  {43, "LayoutData", "StartingLayout", Def::Str, 0, ""},  // sidStartingLayout
  {44, "", "UseStandardCommonDlg", Def::Bool, 0, nullptr},  // sidUseStandardCommonDlg
  {45, "", "LowercaseElements", Def::Bool, 0, nullptr},  // sidLowercaseElements
  {46, "", "OpenFromWebUrlType", Def::Int, 0, nullptr},  // sidOpenFromWebUrlType
  {47, "", "FontPickerShowAll", Def::Bool, 1, nullptr},  // sidFontPickerShowAll
  {48, "", "LockToolbars", Def::Bool, 0, nullptr},  // sidLockToolbars
  {49, "", "SelectorWizInsert", Def::Int, 0, nullptr},  // sidSelectorWizInsert
  {50, "", "SelectorGrouping", Def::Int, 0, nullptr},  // sidSelectorGrouping
  {51, "", "ExportCommentErrs", Def::Bool, 1, nullptr},  // sidExportCommentErrs
  {52, "", "ExportCheckSelectors", Def::Bool, 0, nullptr},  // sidExportCheckSelectors
  {53, "", "ExportCheckProperties", Def::Bool, 1, nullptr},  // sidExportCheckProperties
  {54, "", "ExportCheckValues", Def::Bool, 1, nullptr},  // sidExportCheckValues
  {55, "", "ExportTargetStyleDef", Def::Str, 0, ""},  // sidExportTargetStyleDef
  {56, "", "EnableSounds", Def::Bool, 0, nullptr},  // sidEnableSounds
  {57, "", "SelWizDefPage", Def::Int, 0, nullptr},  // sidSelWizDefPage
  {58, "", "CheckReadOnlyOnActivate", Def::Bool, 1, nullptr},  // sidCheckReadOnlyOnActivate
  {59, "", "WebViewAutoConnect", Def::Bool, 0, nullptr},  // sidWebViewAutoConnect
  {60, "", "ColorPickShowLists", Def::Bool, 0, nullptr},  // sidColorPickShowLists
  {62, "", "FlatMenuStyle", Def::Bool, 0, nullptr},  // sidFlatMenuStyle
  {63, "", "XhtmlCompliant", Def::Bool, 0, nullptr},  // sidXhtmlCompliant
  {64, "", "EnablePaletteEditor", Def::Bool, 0, nullptr},  // sidEnablePaletteEditor
  {70, "Inspector", "ShowPreview", Def::Bool, 0, nullptr},  // sidInspectorShowPreview
  {71, "Inspector", "AutoSort", Def::Bool, 1, nullptr},  // sidAutoSort
  {72, "Inspector", "EnableShortcutRows", Def::Bool, 1, nullptr},  // sidEnableShortcutRows
  {73, "Inspector", "DefaultLengthUnit", Def::Str, 0, "px"},  // sidDefaultLengthUnit
  {74, "Inspector", "MinRowHeight", Def::Int, 0, nullptr},  // sidMinRowHeight
  {75, "Inspector", "ShowPropertyHelp", Def::Bool, 1, nullptr},  // sidShowPropertyHelp
  {76, "Inspector", "AltStyle", Def::Bool, 0, nullptr},  // sidAltStyle
  {77, "Inspector", "Categorized", Def::Bool, 0, nullptr},  // sidCategorized
  {78, "Inspector", "AssignedPropColor", Def::Int, 0xFF0000, nullptr},  // sidAssignedPropColor
  {80, "", "ProxyName", Def::Str, 0, ""},  // sidProxyName
  {81, "", "ProxyPort", Def::Int, 80, nullptr},  // sidProxyPort
  {82, "", "ProxyUserName", Def::Str, 0, ""},  // sidProxyUserName
  {83, "", "ProxyUserPwd", Def::Str, 0, ""},  // sidProxyUserPwd
  {84, "", "HTTPTimeout", Def::Int, 15000, nullptr},  // sidHTTPTimeout
  {85, "", "HTTPUserName", Def::Str, 0, ""},  // sidHTTPUserName
  {86, "", "HTTPPassword", Def::Str, 0, ""},  // sidHTTPPassword
  {87, "", "HTTPLoginDomain", Def::Str, 0, ""},  // sidHTTPLoginDomain
  {88, "", "HTTPUserAgent", Def::Str, 0, "Marvane Pro 2.10"},  // sidHTTPUserAgent
  {100, "FileLocations", "SiteDir", Def::Computed, 0, nullptr},  // sidSiteDir
  {101, "FileLocations", "HelpRootDir", Def::Computed, 0, nullptr},  // sidHelpRootDir
  {103, "FileLocations", "CSSHelpDir", Def::Computed, 0, nullptr},  // sidCSSHelpDir
  {104, "FileLocations", "CssFileDir", Def::Computed, 0, nullptr},  // sidCssFileDir
  {105, "FileLocations", "PreviewFileDir", Def::Computed, 0, nullptr},  // sidPreviewFileDir
  {106, "FileLocations", "CSSDefDir", Def::Computed, 0, nullptr},  // sidCSSDefDir
  {107, "FileLocations", "URLDir", Def::Computed, 0, nullptr},  // sidURLDir
  {109, "FileLocations", "CssTemplates", Def::Computed, 0, nullptr},  // sidCssTemplates
  {110, "FileLocations", "ExportDir", Def::Computed, 0, nullptr},  // sidExportDir
  {111, "FileLocations", "StyleSheetExportDir", Def::Computed, 0, nullptr},  // sidStyleSheetExportDir
  {112, "FileLocations", "Media", Def::Computed, 0, nullptr},  // sidMedia
  {113, "FileLocations", "EditLinks", Def::Computed, 0, nullptr},  // sidEditLinks
  {114, "FileLocations", "HtmlTemplates", Def::Computed, 0, nullptr},  // sidHtmlTemplates
  {129, "FileLocations", "UserDir", Def::Computed, 0, nullptr},  // sidUserDir
  {130, "FileLocations", "StyleDefFile", Def::Computed, 0, nullptr},  // sidStyleDefFile
  {131, "FileLocations", "DlgStyleDefFile", Def::Str, 0, ""},  // sidDlgStyleDefFile
  {132, "FileLocations", "ShortcutFile", Def::Computed, 0, nullptr},  // sidShortcutFile
  {133, "FileLocations", "DefaultShortcutFile", Def::Computed, 0, nullptr},  // sidDefaultShortcutFile
  {134, "FileLocations", "HTMLTemplate", Def::Computed, 0, nullptr},  // sidHTMLTemplate
  {135, "FileLocations", "AutoReplaceFile", Def::Computed, 0, nullptr},  // sidAutoReplaceFile
  {136, "FileLocations", "PropHelpMap", Def::Str, 0, "RefWDGCSS1.xml"},  // sidPropHelpMap
  {137, "FileLocations", "ErrorLog", Def::Computed, 0, nullptr},  // sidErrorLog
  {138, "FileLocations", "PropertySupportFile", Def::Computed, 0, nullptr},  // sidPropertySupportFile
  {139, "FileLocations", "RegexFile", Def::Computed, 0, nullptr},  // sidRegexFile
  {141, "FileLocations", "StyleCheckExportCssFile", Def::Str, 0, ""},  // sidStyleCheckExportCssFile
  {142, "FileLocations", "UserAgentsFile", Def::Computed, 0, nullptr},  // sidUserAgentsFile
  {143, "FileLocations", "FontGroupsFile", Def::Computed, 0, nullptr},  // sidFontGroupsFile
  {144, "FileLocations", "StyleWizPreview", Def::Computed, 0, nullptr},  // sidStyleWizPreview
  {145, "FileLocations", "ColorPickCustomBMP", Def::Str, 0, ""},  // sidColorPickCustomBMP
  {150, "Editor", "InsightDelay", Def::Int, 1250, nullptr},  // sidInsightDelay
  {151, "Editor", "RuleMarkColor", Def::Int, static_cast<int>(0x80000018u), nullptr},  // sidRuleMarkColor
  {152, "Editor", "TrimWhiteSpace", Def::Bool, 0, nullptr},  // sidTrimWhiteSpace
  {153, "Editor", "AutoReplaceTriggers", Def::Str, 0, "\\n\\t\\s"},  // sidAutoReplaceTriggers
  {154, "Editor", "AutoCompleteBraces", Def::Bool, 1, nullptr},  // sidAutoCompleteBraces
  {155, "Editor", "AutoCompleteBraceStr", Def::Str, 0, "\r\t|\r}"},  // sidAutoCompleteBraceStr
  {158, "Editor", "FontName", Def::Str, 0, "Arial"},  // sidFontName
  {159, "Editor", "FontSize", Def::Str, 0, "9"},  // sidFontSize
  {160, "Editor", "FontCharSet", Def::Int, 1, nullptr},  // sidFontCharSet
  {161, "Editor", "ForeColor", Def::Int, static_cast<int>(0x80000008u), nullptr},  // sidForeColor
  {162, "Editor", "BackColor", Def::Int, static_cast<int>(0x80000005u), nullptr},  // sidBackColor
  {163, "Editor", "HighlightColor", Def::Int, static_cast<int>(0x8000000Du), nullptr},  // sidHighlightColor
  {164, "Editor", "HighlightTextColor", Def::Int, static_cast<int>(0x8000000Eu), nullptr},  // sidHighlightTextColor
  {165, "Editor", "AutoIndent", Def::Bool, 1, nullptr},  // sidAutoIndent
  {166, "Editor", "UseTabs", Def::Bool, 1, nullptr},  // sidUseTabs
  {167, "Editor", "LineNumbers", Def::Bool, 1, nullptr},  // sidLineNumbers
  {168, "Editor", "SyntaxHighlight", Def::Bool, 1, nullptr},  // sidSyntaxHighlight
  {169, "Editor", "CursorAfterEOL", Def::Bool, 0, nullptr},  // sidCursorAfterEOL
  {170, "Editor", "ShowGutter", Def::Bool, 1, nullptr},  // sidShowGutter
  {171, "Editor", "WordWrap", Def::Bool, 0, nullptr},  // sidWordWrap
  {172, "Editor", "TabWidth", Def::Int, 4, nullptr},  // sidTabWidth
  {173, "Editor", "InsightEnabled", Def::Bool, 1, nullptr},  // sidInsightEnabled
  {174, "Editor", "ShowHidden", Def::Bool, 0, nullptr},  // sidShowHidden
  {175, "Editor", "CSSColorCoding2", Def::Str, 0, ""},  // sidCSSColorCoding2
  {176, "Editor", "TripleClickRule", Def::Bool, 1, nullptr},  // sidTripleClickRule
  {177, "Editor", "EnableRuleCollapsing", Def::Bool, 0, nullptr},  // sidEnableRuleCollapsing
  {178, "Editor", "CollapseRulesOnOpen", Def::Bool, 0, nullptr},  // sidCollapseRulesOnOpen
  {179, "Editor", "CollapseRuleBlankLines", Def::Bool, 1, nullptr},  // sidCollapseRuleBlankLines
  {180, "Editor", "IgnoreWheelEvents", Def::Computed, 0, nullptr},  // sidIgnoreWheelEvents
  {181, "Editor", "AllowDragDrop", Def::Bool, 1, nullptr},  // sidAllowDragDrop
  {182, "Editor", "UndoAfterSave", Def::Bool, 0, nullptr},  // sidUndoAfterSave
  {183, "Editor", "MoveAfterSplit", Def::Bool, 0, nullptr},  // sidMoveAfterSplit
  {184, "Editor", "AllowTabDrag", Def::Bool, 0, nullptr},  // sidAllowTabDrag
  {190, "MVLite", "MVLiteFirstRun", Def::Bool, 1, nullptr},  // sidMVLiteFirstRun
  {191, "MVLite", "ShowInspectorPreview", Def::Bool, 0, nullptr},  // sidShowInspectorPreview
  {192, "MVLite", "CategorizeInspector", Def::Bool, 0, nullptr},  // sidCategorizeInspector
  {193, "MVLite", "InspectorDockSite", Def::Int, 1, nullptr},  // sidInspectorDockSite
  {194, "MVLite", "InspectorWidth", Def::Int, 300, nullptr},  // sidInspectorWidth
  {195, "MVLite", "ShowPreview", Def::Bool, 1, nullptr},  // sidShowPreview
  {196, "MVLite", "PreviewHeight", Def::Int, 100, nullptr},  // sidPreviewHeight
  {197, "MVLite", "ShowStyleTab", Def::Bool, 1, nullptr},  // sidShowStyleTab
  {198, "MVLite", "MVHookDebug", Def::Bool, 0, nullptr},  // sidMVHookDebug
  {200, "StyleSweep", "ConfirmStyleSweep", Def::Bool, 1, nullptr},  // sidConfirmStyleSweep
  {201, "StyleSweep", "PropOrder", Def::Int, 0, nullptr},  // sidPropOrder
  {202, "StyleSweep", "PropCase", Def::Int, 0, nullptr},  // sidPropCase
  {203, "StyleSweep", "RuleFormat", Def::Int, 1, nullptr},  // sidRuleFormat
  {204, "StyleSweep", "DefinitionGroup", Def::Computed, 0, nullptr},  // sidDefinitionGroup
  {205, "StyleSweep", "GroupFont", Def::Bool, 0, nullptr},  // sidGroupFont
  {206, "StyleSweep", "GroupBGround", Def::Bool, 0, nullptr},  // sidGroupBGround
  {207, "StyleSweep", "GroupMargin", Def::Bool, 0, nullptr},  // sidGroupMargin
  {208, "StyleSweep", "GroupPadding", Def::Bool, 0, nullptr},  // sidGroupPadding
  {209, "StyleSweep", "ColorFormat", Def::Int, 0, nullptr},  // sidStyleSweepColorFormat
  {210, "StyleSweep", "SelectorOrder", Def::Int, 0, nullptr},  // sidSelectorOrder
  {211, "StyleSweep", "WarnMedia", Def::Bool, 1, nullptr},  // sidWarnMedia
  {212, "StyleSweep", "RuleFormatShortLen", Def::Int, 60, nullptr},  // sidRuleFormatShortLen
  {213, "StyleSweep", "SelectorCase", Def::Int, 0, nullptr},  // sidSelectorCase
  {214, "StyleSweep", "RemoveSpaces", Def::Bool, 0, nullptr},  // sidRemoveSpaces
  {221, "LinkWiz", "LastSite", Def::Str, 0, ""},  // sidLastSite
  {222, "LinkWiz", "MakeBackups", Def::Bool, 1, nullptr},  // sidMakeBackups
  {223, "LinkWiz", "RemoveLinks", Def::Bool, 0, nullptr},  // sidRemoveLinks
  {224, "LinkWiz", "RemoveBlocks", Def::Bool, 0, nullptr},  // sidRemoveBlocks
  {225, "LinkWiz", "Action", Def::Int, 0, nullptr},  // sidAction
  {226, "LinkWiz", "Target", Def::Int, 0, nullptr},  // sidTarget
  {227, "LinkWiz", "LastFolder", Def::Str, 0, ""},  // sidLastFolder
  {228, "LinkWiz", "IncludeSubDirs", Def::Bool, 0, nullptr},  // sidIncludeSubDirs
  {229, "LinkWiz", "LinkFilter", Def::Computed, 0, nullptr},  // sidLinkFilter
  {230, "LinkWiz", "SkipIfNoHead", Def::Bool, 1, nullptr},  // sidSkipIfNoHead
  {240, "StyleChecker", "ShowErrors", Def::Bool, 1, nullptr},  // sidShowErrors
  {241, "StyleChecker", "ShowWarnings", Def::Bool, 1, nullptr},  // sidShowWarnings
  {242, "StyleChecker", "ShowHints", Def::Bool, 1, nullptr},  // sidShowHints
  {243, "StyleChecker", "ShowBrowserTips", Def::Bool, 1, nullptr},  // sidShowBrowserTips
  {244, "StyleChecker", "CheckLocalURLs", Def::Bool, 1, nullptr},  // sidCheckLocalURLs
  {245, "StyleChecker", "CheckRemoteURLs", Def::Bool, 0, nullptr},  // sidCheckRemoteURLs
  {248, "StyleChecker", "AllowDupSelectors", Def::Bool, 0, nullptr},  // sidAllowDupSelectors
  {249, "StyleChecker", "UnsupportedSelectors", Def::Bool, 1, nullptr},  // sidUnsupportedSelectors
  {250, "StyleChecker", "UnsupportedPseudo", Def::Bool, 1, nullptr},  // sidUnsupportedPseudo
  {251, "StyleChecker", "UnsafeColors", Def::Bool, 0, nullptr},  // sidUnsafeColors
  {252, "StyleChecker", "SuppressDupMsg", Def::Bool, 0, nullptr},  // sidSuppressDupMsg
  {260, "Preview", "BrowsePreviewFile", Def::Str, 0, ""},  // sidBrowsePreviewFile
  {261, "Preview", "UseDefault", Def::Bool, 1, nullptr},  // sidUseDefault
  {262, "Preview", "HTMLTempFile", Def::Str, 0, "_mvtmp2"},  // sidHTMLTempFile
  {263, "Preview", "AutoUpdatePreview", Def::Bool, 1, nullptr},  // sidAutoUpdatePreview
  {264, "Preview", "UseMappings", Def::Bool, 0, nullptr},  // sidUseMappings
  {265, "Preview", "RemoveLinks", Def::Bool, 0, nullptr},  // sidPreviewRemoveLinks
  {266, "Preview", "SplitPreview", Def::Bool, 0, nullptr},  // sidSplitPreview
  {267, "Preview", "PreviewFeaturesDisabled", Def::Bool, 0, nullptr},  // sidPreviewFeaturesDisabled
  {268, "Preview", "ShowRulers", Def::Bool, 1, nullptr},  // sidShowRulers
  {269, "Preview", "RulerUnit", Def::Int, 0, nullptr},  // sidRulerUnit
  {270, "Preview", "ForceMappedRefresh", Def::Computed, 0, nullptr},  // sidForceMappedRefresh
  {271, "Preview", "AllowBrowseStr", Def::Bool, 1, nullptr},  // sidAllowBrowseStr
  {272, "Preview", "HTTPGetMapped", Def::Bool, 0, nullptr},  // sidHTTPGetMapped
  {273, "Preview", "PreviewDTD", Def::Str, 0, ""},  // sidPreviewDTD
  {280, "Sites", "StartupRestoreSite", Def::Bool, 1, nullptr},  // sidStartupRestoreSite
  {281, "Sites", "RestoreSiteFile", Def::Str, 0, ""},  // sidRestoreSiteFile
  {282, "Sites", "SkipComments", Def::Bool, 0, nullptr},  // sidSkipComments
  {283, "Sites", "SkipScripts", Def::Bool, 0, nullptr},  // sidSkipScripts
  {285, "Sites", "AutoExpandDetailView", Def::Bool, 1, nullptr},  // sidAutoExpandDetailView
  {286, "Sites", "RebuildOption", Def::Int, 2, nullptr},  // sidRebuildOption
  {287, "Sites", "DaysBeforeRebuildPrompt", Def::Int, 2, nullptr},  // sidDaysBeforeRebuildPrompt
  {288, "Sites", "DetailViewDays", Def::Int, 5, nullptr},  // sidDetailViewDays
  {289, "Sites", "UseMappings", Def::Bool, 0, nullptr},  // sidSitesUseMappings
  {300, "Orphan", "FindOrphans", Def::Bool, 1, nullptr},  // sidFindOrphans
  {301, "Orphan", "FindUndeclared", Def::Bool, 0, nullptr},  // sidFindUndeclared
  {302, "Orphan", "ReportIDs", Def::Bool, 0, nullptr},  // sidReportIDs
};

// One slot per id from 0 to kLastSettingId, including ids the table skips (10, 12, ...); the index
// and the cache are both sized by it, so every id in kEntries must be below this count.
constexpr int kIdCount = kLastSettingId + 1;

// Entry index by id; -1 for the unused ids.
std::array<int16_t, kIdCount> BuildIndex() {
  // Filled with -1 first so the skipped ids find no entry.
  std::array<int16_t, kIdCount> index;
  index.fill(-1);
  // Maps id to table position: ids 0 to 9 take positions 0 to 9, and id 11, coming after the gap
  // at 10, takes position 10; a repeated id would keep its last position.
  for (size_t i = 0; i < std::size(kEntries); ++i) index[kEntries[i].id] = static_cast<int16_t>(i);
  return index;
}

const SettingEntry* SettingsFindEntry(int id) {
  // Built once, on the first lookup; the id is not range-checked here, so callers run CheckId
  // before calling.
  static const std::array<int16_t, kIdCount> index = BuildIndex();
  int i = index[id];
  return i < 0 ? nullptr : &kEntries[i];
}

void CheckId(int id) {
  // Any id outside 0..kLastSettingId, such as -1 or kIdCount, is a caller's error: the message is
  // formatted from the resource string with the id put in.
  if (id < 0 || id > kLastSettingId) throw EProgrammingError(FmtLoadStr(kIdOutOfRange, {id}));
}

// Values of these ids are kept with a trailing separator, both when read and when set, so file
// names can be appended to them.
bool IsFolderId(int id) { return id >= kFirstFolderSettingId && id <= kLastFolderSettingId; }
// The two ids whose stored text goes through the backend's Protect and Unprotect.
bool IsSecretId(int id) { return id == sidProxyUserPwd || id == sidHTTPPassword; }

// Defaults computed from another setting. They are recomputed on every read while the option has
// no value of its own, so they follow a change of the setting they rest on.
bool FollowsOtherSetting(int id) {
  // Only defaults drawn from another setting are listed; computed defaults taken from the
  // application folder or from backend queries (sidSiteDir, sidIgnoreWheelEvents,
  // sidForceMappedRefresh) are cached like stored values.
  switch (id) {
    case sidBinExtensions: case sidCSSHelpDir: case sidCssFileDir: case sidPreviewFileDir:
    case sidURLDir: case sidCssTemplates: case sidStyleSheetExportDir: case sidEditLinks:
    case sidHtmlTemplates: case sidStyleDefFile: case sidShortcutFile: case sidAutoReplaceFile:
    case sidPropertySupportFile: case sidRegexFile: case sidUserAgentsFile: case sidFontGroupsFile:
    case sidStyleWizPreview: case sidDefinitionGroup: case sidLinkFilter:
      return true;
    default:
      return false;
  }
}

// Unread: the backend has not been asked yet. Stored: value is the answer. FollowsDefault: the
// backend had nothing and the default rests on another setting, so each read recomputes the
// default without asking the backend again.
struct CacheEntry {
  enum State : uint8_t { Unread, Stored, FollowsDefault } state = Unread;
  Variant value;
};

// The process-wide state behind every function below, reached only through TheStore.
struct Store {
  std::string baseKey = kSettingsBaseKey;
  std::array<CacheEntry, kIdCount> cache;
  int syncMode = -1;  // the browser's cache mode, read once when the default of 270 needs it
  TSettingsBackend* backend = nullptr;
  bool storing = true;  // values set go to the backend (see StopStoringSettings)

  // Puts every id back to Unread and forgets the browser mode, but keeps the base key, the backend
  // and the storing flag.
  void Clear() {
    cache = {};
    syncMode = -1;
  }
};

// A function-local static, created on first use, so reads made during static initialization still
// find it.
Store& TheStore() {
  static Store store;
  return store;
}

// Passes the setting's text through AddTrailingSlash; used on folder ids, both on their values and
// on their defaults.
Variant AsFolder(const Variant& v) { return Variant(AddTrailingSlash(v.AsString())); }

Variant Concat(int id, const char* tail) { return Variant(GetSetting(id).AsString() + tail); }

// Defaults may chain through GetSetting: sidURLDir takes sidCssFileDir, which takes
// sidCssTemplates, which is sidUserDir plus "templates\", so changing sidUserDir moves all four
// while they have no values of their own.
Variant ComputedDefault(int id) {
  TSettingsBackend& backend = SettingsBackend();
  switch (id) {
    case sidBinExtensions:
      return Concat(sidImgExtensions, ";mdb;mde;exe;dll;zip;cab;class;tar;mp3;wav;mdi;midi;mpg;mpeg;avi;doc;xls;pdf");
    case sidSiteDir: return Variant(backend.ApplicationFolder() + "Sites");
    case sidHelpRootDir: return Variant(backend.ApplicationFolder() + "Help");
    case sidCSSHelpDir: return Concat(sidHelpRootDir, "WDG CSS Reference\\");
    case sidCssFileDir: return GetSetting(sidCssTemplates);
    case sidPreviewFileDir: return Concat(sidUserDir, "preview\\");
    case sidCSSDefDir: return Variant(backend.ApplicationFolder() + "cssdefs");
    case sidURLDir: case sidStyleSheetExportDir: case sidEditLinks: return GetSetting(sidCssFileDir);
    case sidCssTemplates: return Concat(sidUserDir, "templates\\");
    case sidExportDir: return Variant(backend.ApplicationFolder());
    case sidMedia: return Variant(backend.MachineMediaPath());
    case sidHtmlTemplates: return GetSetting(sidPreviewFileDir);
    case sidUserDir: return Variant(backend.ApplicationFolder() + "user");
    case sidStyleDefFile: return Concat(sidCSSDefDir, "CSS Level 1.def");
    case sidShortcutFile: return Concat(sidUserDir, "shortcut.dat");
    case sidDefaultShortcutFile: return Variant(backend.ApplicationFolder() + "shortcut.def");
    case sidHTMLTemplate: return Variant(backend.ApplicationFolder() + "sample.html");
    case sidAutoReplaceFile: return Concat(sidUserDir, "autorepl.dat");
    case sidErrorLog: return Variant(backend.ApplicationFolder() + "mverror.log");
    case sidPropertySupportFile: return Concat(sidCSSDefDir, "property.dat");
    case sidRegexFile: return Concat(sidUserDir, "regex.dat");
    case sidUserAgentsFile: return Concat(sidUserDir, "agents.dat");
    case sidFontGroupsFile: return Concat(sidUserDir, "fontgrp.dat");
    case sidStyleWizPreview: return Concat(sidUserDir, "preview\\wizard.htm");
    case sidIgnoreWheelEvents: return Variant(backend.WheelModulePresent());
    case sidDefinitionGroup: return GetSetting(sidStyleDefFile);
    case sidLinkFilter: return GetSetting(sidHTMLExtensions);
    // The browser mode is asked for once per cache life; -1 means not asked yet, and a failed
    // query is taken as 3, so the default is then false; any other mode gives true.
    case sidForceMappedRefresh: {
      int& mode = TheStore().syncMode;
      if (mode == -1) {
        int read = 0;
        mode = backend.BrowserSyncMode(read) ? read : 3;
      }
      return Variant(mode != 3);
    }
    default:
      // Empty text for an id with no case here.
      return Variant(std::string());
  }
}

// Whether a value set equals the default, so that nothing needs storing. Values of one kind compare
// directly; otherwise by their stored text form (Boolean true is "-1").
bool SameAsDefault(const Variant& value, const Variant& def) {
  // Text read back from the backend is a string even for a number setting, so "80" against the Int
  // default 80 falls to the second line and compares "80" with "80": equal, so nothing is stored.
  if (value.kind() == def.kind()) return value == def;
  return value.AsString() == def.AsString();
}

}  // namespace

// A backend set with SetSettingsBackend wins; with none set, the platform's own is used.
TSettingsBackend& SettingsBackend() {
  Store& store = TheStore();
  return store.backend ? *store.backend : PlatformSettingsBackend();
}

// Turns storing back on and clears the cache, so no value read from the earlier backend is served;
// passing nullptr goes back to the platform backend.
void SetSettingsBackend(TSettingsBackend* backend) {
  Store& store = TheStore();
  store.backend = backend;
  store.storing = true;
  store.Clear();
}

// An id the table skips gets the base key and an empty value name, which GetSetting and SetSetting
// take as nowhere to store: such a value lives only in the cache. An empty sub-key means the base
// key itself; otherwise it is joined with a backslash, such as the base key plus "\Editor".
TSettingLocation SettingLocation(int id) {
  CheckId(id);
  const std::string& base = TheStore().baseKey;
  const SettingEntry* e = SettingsFindEntry(id);
  if (!e) return {base, {}};
  if (!*e->subKey) return {base, e->valueName};
  return {base + "\\" + e->subKey, e->valueName};
}

// The raw default, without the trailing separator of folder ids: GetSetting and SetSetting add
// that themselves. An id the table skips defaults to empty text.
Variant SettingDefault(int id) {
  CheckId(id);
  const SettingEntry* e = SettingsFindEntry(id);
  if (!e) return Variant(std::string());
  switch (e->kind) {
    case Def::Bool: return Variant(e->intValue != 0);
    case Def::Int: return Variant(e->intValue);
    case Def::Str: return Variant(std::string(e->strValue));
    case Def::Computed: break;
  }
  return ComputedDefault(id);
}

Variant GetSetting(int id) {
  CheckId(id);
  Store& store = TheStore();
  CacheEntry& entry = store.cache[id];
  // A cached value is returned without touching the backend.
  if (entry.state == CacheEntry::Stored) return entry.value;

  Variant result;
  bool found = false;
  // Only an Unread id goes to the backend; a FollowsDefault id already found nothing there.
  if (entry.state == CacheEntry::Unread) {
    TSettingLocation loc = SettingLocation(id);
    std::string text;
    // Values come back as text and stay text in the Variant, so a Bool read back is a string such
    // as "-1", not a Boolean.
    if (!loc.ValueName.empty() && SettingsBackend().ReadString(loc.Key, loc.ValueName, text)) {
      found = true;
      // A secret that doesn't open (another user's, damaged) reads as not set.
      if (IsSecretId(id)) found = SettingsBackend().Unprotect(text, text);
      // Unprotect writes into the same string it reads, so text now holds the opened secret.
      if (found) result = Variant(text);
    }
  }
  // Reached when nothing was stored or a secret did not open; the default may call GetSetting for
  // other ids.
  if (!found) result = SettingDefault(id);
  // Both stored values and defaults get the trailing separator, so a folder written by hand
  // without one still reads with one.
  if (IsFolderId(id)) result = AsFolder(result);

  // SettingDefault may have filled other entries; take the reference again.
  CacheEntry& slot = store.cache[id];
  // Only a missing value whose default follows another setting stays uncached; any value found,
  // and any other default, stays Stored until the cache is cleared.
  if (!found && FollowsOtherSetting(id)) {
    slot.state = CacheEntry::FollowsDefault;
  } else {
    slot.state = CacheEntry::Stored;
    slot.value = result;
  }
  return result;
}

void SetSetting(int id, const Variant& value) {
  CheckId(id);
  // Folders keep their trailing separator however they are set, so paths built on them hold.
  Variant v = value.IsEmpty() ? Variant(std::string()) : value;
  if (IsFolderId(id)) v = AsFolder(v);
  TSettingLocation loc = SettingLocation(id);
  // With no value name, or with storing stopped, only the cache below changes.
  if (!loc.ValueName.empty() && TheStore().storing) {
    // The default is given the same trailing separator as v, so a folder set to its own default
    // compares equal.
    Variant def = SettingDefault(id);
    if (IsFolderId(id)) def = AsFolder(def);
    TSettingsBackend& backend = SettingsBackend();
    // Setting a value equal to the default deletes it, so the next run takes the default afresh;
    // in this run the cache below still holds the value as Stored, so a following default stays
    // fixed until the cache is cleared.
    if (SameAsDefault(v, def)) {
      backend.DeleteValue(loc.Key, loc.ValueName);
    } else if (IsSecretId(id)) {
      std::string stored;
      // Without protection a secret is kept for this run only, never written in clear.
      if (backend.Protect(v.AsString(), stored)) backend.WriteString(loc.Key, loc.ValueName, stored);
      else backend.DeleteValue(loc.Key, loc.ValueName);
    } else {
      // Values are written as text; a Boolean true is written as "-1".
      backend.WriteString(loc.Key, loc.ValueName, v.AsString());
    }
  }
  // The cache is updated whatever happened above, so GetSetting returns what was set for the rest
  // of this cache's life, even when nothing was written.
  CacheEntry& slot = TheStore().cache[id];
  slot.state = CacheEntry::Stored;
  slot.value = v;
}

// The version formatted into a resource string.
std::string VersionText() { return FmtLoadStr(kVersionFormat, {"2.10"}); }

std::string CopyrightText() { return LoadResString(kCopyright); }

// A new base key turns storing back on and clears the cache, so every later read comes from the
// new key.
void SetSettingsBaseKey(const std::string& key) {
  Store& store = TheStore();
  store.baseKey = key;
  store.storing = true;
  store.Clear();
}

// From here on SetSetting changes only the cache; SetSettingsBaseKey or SetSettingsBackend turns
// storing back on.
void StopStoringSettings() { TheStore().storing = false; }

bool StoringSettings() { return TheStore().storing; }

const std::string& SettingsBaseKey() { return TheStore().baseKey; }

// The next read of each id asks the backend again, and the browser mode is queried afresh.
void ClearSettingsCache() { TheStore().Clear(); }
