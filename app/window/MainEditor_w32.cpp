// The main window's editor and its completion list: made, set up from the settings, and taken down.
#include "app/window/MainEditor.h"

#include <algorithm>

#include "app/window/EditLoop.h"
#include "app/window/MainCommands.h"
#include "app/window/MainForm.h"
#include "classlib/ExtCtrls.h"
#include "core/Settings.h"
#include "bars/Bars.h"
#include "editor/ColorScheme.h"
#include "editor/InsightPopup.h"
#include "editor/SchemeBuilder.h"
#include "editor/StyleMemo.h"
#include "editor/UndoStack.h"

void TMainEditor::Create() {
  if (StyleMemo) return;
  TfMVLiteMain& f = form_;
  std::string scheme = GetSetting(sidCSSColorCoding2).AsString();
  if (!scheme.empty()) f.CSSParser->ApplyColorScheme(scheme);
  StyleMemo = new TkqStyleMemo(&f);
  StyleMemo->SetName("StyleMemo");
  StyleMemo->SetVisible(false);
  StyleMemo->SetParent(f.pnlEditor);
  StyleMemo->SetAlign(TAlign::alClient);
  StyleMemo->SetBorderStyle(TMemoBorderStyle::mbsSingle);
  StyleMemo->SetParser(1, f.CSSParser);
  StyleMemo->SetActiveParser(1);
  StyleMemo->SetAllowRuleCollapse(false);
  StyleMemo->AllowPropertyHelp = false;
  StyleMemo->AutoReplaceEnabled = false;
  // Every step the user made stays undoable: the log is bounded by memory far above any sheet, not
  // by a byte count that a select-all and Delete of one sheet outgrows.
  StyleMemo->Document().UndoLog().MemoryLimit = kMainUndoMemory;
  StyleMemo->SetPopupMenu(f.mnuPopupEdit);
  editLoop_.ConnectEditor();
  commands_.BindEditor();
  ApplySettings();
  StyleMemo->SetVisible(true);
}

void TMainEditor::CreateInsight() {
  if (!StyleMemo || StyleInsight) return;
  StyleInsight = new TkqStyleInsight(&form_);
  StyleInsight->SetName("StyleInsight");
  // A pop-up of its own, owned by the editor's window (a child of the editor's panel would be
  // clipped by it).
  StyleInsight->SetDelay(GetSetting(sidInsightDelay).AsInt());
  StyleMemo->SetInsight(StyleInsight);
}

void TMainEditor::ApplySettings() {
  if (!StyleMemo) return;
  TSM_Settings& s = StyleMemo->Settings();
  if (s.FontName != GetSetting(sidFontName).AsString()) s.FontName = GetSetting(sidFontName).AsString();
  if (s.FontSize != GetSetting(sidFontSize).AsInt()) s.FontSize = GetSetting(sidFontSize).AsInt();
  if (s.CharSet != GetSetting(sidFontCharSet).AsInt()) s.CharSet = static_cast<uint8_t>(GetSetting(sidFontCharSet).AsInt());
  auto rgb = [](int color) {
    return static_cast<int32_t>(ColorToRGB(static_cast<TColor>(color)));
  };
  s.SelBackColor = rgb(GetSetting(sidHighlightColor).AsInt());
  s.SelTextColor = rgb(GetSetting(sidHighlightTextColor).AsInt());
  TSM_Style text = s.GetStyle(0);
  text.Foreground = rgb(GetSetting(sidForeColor).AsInt());
  text.Background = rgb(GetSetting(sidBackColor).AsInt());
  s.SetStyle(0, text);
  s.BackColor = text.Background;

  uint32_t options = smoSyntaxColouring | smoDoubleClickWord | smoKeepColumn | smoDragSelection | smoAcceptFiles;
  auto member = [&options](int id, uint32_t flag) {
    if (GetSetting(id).AsBool())
      options |= flag;
    else
      options &= ~flag;
  };
  member(sidAutoIndent, smoAutoIndent);
  member(sidUseTabs, smoTabCharacters);
  member(sidCursorAfterEOL, smoVirtualSpace);
  member(sidShowHidden, smoSpecialChars);
  member(sidShowGutter, smoShowGutter);
  member(sidWordWrap, smoWordWrap);
  s.Options = options;
  StyleMemo->LineNumbers = GetSetting(sidLineNumbers).AsBool();
  // The wheel scrolls the editor unless the user (or a wheel driver of its own) says otherwise.
  StyleMemo->IgnoreWheelEvents = GetSetting(sidIgnoreWheelEvents).AsBool();
  StyleMemo->AllowPropertyHelp = true;
  if (form_.EditMode() != emInline) {
    StyleMemo->SetAllowRuleCollapse(GetSetting(sidEnableRuleCollapsing).AsBool());
    s.GutterWidth = 36;
  }
  StyleMemo->SetRuleMarkColor(static_cast<TColor>(GetSetting(sidRuleMarkColor).AsInt()));
  StyleMemo->AutoCompleteBraces = GetSetting(sidAutoCompleteBraces).AsBool();
  s.DefaultTabStop = std::max(1, GetSetting(sidTabWidth).AsInt());
  s.BlockIndent = (options & smoTabCharacters) ? 1 : s.DefaultTabStop;
  // The gutter's line numbers: grey Arial, 8 points.
  TSM_Font gutter = s.SecondFont();
  gutter.Name = "Arial";
  gutter.Size = 8;
  gutter.Color = 0x808080;
  s.SetSecondFont(gutter);
  StyleMemo->Perform(SM_SETTINGSCHANGED, 0, 0);
  StyleMemo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(options));
}

void TMainEditor::Focus() {
  if (!form_.IsInitialized() || !form_.Visible() || !StyleMemo) return;
  if (StyleMemo->CanFocus()) StyleMemo->SetFocus();
}

void TMainEditor::Destroy() {
  if (StyleInsight) {
    StyleInsight->Hide();
    if (StyleMemo) StyleMemo->SetInsight(nullptr);
    delete StyleInsight;
    StyleInsight = nullptr;
  }
  if (StyleMemo) {
    delete StyleMemo;
    StyleMemo = nullptr;
  }
}
