// The main window's commands around the panes and the program: focus, word wrap, options, help and
// the maker's web pages.
#include "app/preview/CssWebBrowser.h"
#include "app/window/MainForm.h"
#include "app/window/OptionsLite.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/SysUtils.h"
#include "core/Settings.h"
#include "core/SysHelpers.h"
#include "core/WebLinks.h"
#include "editor/CssHelp.h"
#include "editor/HelpTopics.h"
#include "editor/SourceMemo.h"

namespace {
// The help topic of a property the reference does not know.
constexpr int kPropertyHelpFallbackTopic = 2;
}  // namespace


// ---- Focus, view and options -----------------------------------------------------------------------------

bool TfMVLiteMain::InspectorHasFocus() const {
  if (!kqStyleInspector->HandleAllocated()) return false;
  HWND focus = GetFocus();
  HWND inspector = kqStyleInspector->Handle();
  return focus && (focus == inspector || IsChild(inspector, focus));
}

void TfMVLiteMain::ToggleFocusCommand() {
  if (StyleMemo && StyleMemo->Focused()) {
    if (!InspectorVisible()) SetInspectorVisible(true);
    if (pgInspector->ActivePage() != tbsPropertyInspector) {
      pgInspector->SetActivePage(tbsPropertyInspector);
      LoadRuleAtCaret();
    }
    if (kqStyleInspector->CanFocus()) kqStyleInspector->SetFocus();
  } else {
    FocusEditor();
  }
}

void TfMVLiteMain::WordWrapCommand() {
  if (!StyleMemo) return;
  uint32_t options = static_cast<uint32_t>(StyleMemo->Perform(SM_OPTIONS, 0, 0));
  bool wrap = (options & smoWordWrap) == 0;
  StyleMemo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(wrap ? options | smoWordWrap : options & ~smoWordWrap));
  SetSetting(sidWordWrap, wrap);
  actOptionsWordWrap->SetChecked(wrap);
}

void TfMVLiteMain::OptionsCommand() {
  TfOptionsLite dialog(this);
  dialog.PreviewBrowser = kqBrowsePreview;
  // The inspector's rule preview takes the quick-preview switch too, once it has its browser.
  dialog.RulePreviewBrowser = kqStyleInspector->RulePreview();
  if (dialog.ShowModal() == mrCancel || !dialog.EditorChanged()) return;
  ApplyEditorSettings();
}

// ---- Help and the maker's pages ---------------------------------------------------------------------

void TfMVLiteMain::OpenMakerPage(const std::string& URL) {
  // Only the maker's own pages are opened, whatever a setting or a page may hold.
  const std::string site = std::string(kMakerWebSite) + "/";
  if (URL.compare(0, site.size(), site) != 0) return;
  CurrentShell().Open(URL);
}

void TfMVLiteMain::OpenWebLink(int LinkId) {
  std::string url;
  WebSiteURL(LinkId, url);
  OpenMakerPage(url);
}

void TfMVLiteMain::OpenNewsPage() {
  std::string url;
  WebViewURL(HostName(), url);
  OpenMakerPage(url);
}

void TfMVLiteMain::ShowPropertyHelpTopic(const std::string& Property) {
  std::string location = GetPropertyHelpLocation(Trim(AnsiLowerCase(Property)));
  if (location.empty())
    ShowTopic(kPropertyHelpFallbackTopic, "DefaultWin");
  else
    CurrentShell().OpenHelpPage(location, "DefaultWin");
}

void TfMVLiteMain::ShowTopic(int Topic, const std::string& Window) {
  CurrentShell().OpenHelpTopic(Topic, Window);
}
