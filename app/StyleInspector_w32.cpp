/*
 * Shows a CSS rule as an editable property grid over a model (model_) that holds the rule, its
 * rows and their values. RebuildRows is the central path: it saves which rows were expanded,
 * destroys the grid rows, has the model build its rows, and lets ShowRows make one grid row per
 * model row, linked both ways through the row's Data and the rowOf_ map. It then restores the
 * expansion and the focus. Edits flow back through Edited, SpinnerClick, EditorButtonClick and
 * ChooseRowText into the model, and model changes come back through SyncValues. PreviousValue and
 * previousNode_ hold a row's value from when its editing began, so that text left unchanged is not
 * reported.
 */
#include "app/StyleInspector.h"

#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"

namespace {
// Resource string ids given to LoadResString when the value chooser opens: the color one for color
// rows, the font one otherwise.
constexpr int kActionFont = 65273, kActionColor = 65274;

bool ContainsText(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
}  // namespace

TkqInspectorGroupRow::TkqInspectorGroupRow(TComponent* owner) : TgxInspectorTextRow(owner) { RowKind = srk::Group; }

TkqInspectorShortcutRow::TkqInspectorShortcutRow(TComponent* owner) : TgxInspectorTextButtonRow(owner) {
  RowKind = srk::Shortcut;
  SetEditButtonStyle(TgxEditButtonStyle::ebsSimple);
}

TkqInspectorSimplePropertyRow::TkqInspectorSimplePropertyRow(TComponent* owner) : TgxInspectorTextButtonRow(owner) {
  RowKind = srk::Property;
  SetEditButtonStyle(TgxEditButtonStyle::ebsSimple);
}

// ---- TkqStyleInspector ----

TkqStyleInspector::TkqStyleInspector(TComponent* owner) : TgxInspector(owner) {
  SetFlat(true);
  SetOptions(ioColumnSizing | ioEditing | ioTabs | ioTabThrough | ioAutoWidth | ioDrawEndEllipsis);
  SetPaintStyle(TgxInspectorPaintStyle::ipsSimple);
  OnDrawCaption = [this](TgxInspectorRow* row, TCanvas& canvas, TRect rect, std::string& text, TFont& font,
                         TColor& color, bool& done) { DrawRowCaption(row, canvas, rect, text, font, color, done); };
  OnDrawValue = [this](TgxInspectorRow* row, TCanvas& canvas, TRect rect, std::string& text, TFont& font,
                       TColor& color, bool& done) { DrawRowValue(row, canvas, rect, text, font, color, done); };
  OnEditing = [this](TObject*, TgxInspectorNode* node, TgxInspectorRow* row, bool& allow) { Editing(node, row, allow); };
  OnEdited = [this](TObject*, TgxInspectorNode* node, TgxInspectorRow* row) { Edited(node, row); };
  // The model's callbacks capture this; the destructor clears them again before the members go.
  model_.OnValuesChanged = [this] { SyncValues(); };
  model_.OnPropertyUpdated = [this](const std::string& property, const std::string& value) {
    if (OnPropertyUpdated) OnPropertyUpdated(this, property, value);
  };
  model_.OnValidate = [this](const std::string& property, const std::string& value, const std::string& error, bool ok) {
    if (OnValidate) OnValidate(this, property, value, error, ok);
  };
  // Made once and kept hidden; only PlaceAtRowEnd, called from Editing, shows it.
  editorButton_ = new TButton(this);
  editorButton_->SetVisible(false);
  editorButton_->SetCaption("...");
  editorButton_->SetWidth(23);
  editorButton_->SetTabStop(false);
  editorButton_->SetParent(this);
  editorButton_->OnClick = [this](TObject*) { EditorButtonClick(); };
  created_ = true;
}

TkqStyleInspector::~TkqStyleInspector() {
  model_.OnValuesChanged = nullptr;
  model_.OnPropertyUpdated = nullptr;
  model_.OnValidate = nullptr;
}

void TkqStyleInspector::SetAssignedPropColor(TColor v) {
  if (v == assignedPropColor_) return;
  assignedPropColor_ = v;
  Invalidate();
}

void TkqStyleInspector::SetSortAssignedValues(bool v) {
  if (v == model_.SortAssignedValues) return;
  model_.SortAssignedValues = v;
  // Reload reads the rule text again, so that its values come in the new order.
  if (Count() > 0) Reload();
}

void TkqStyleInspector::SetCategorized(bool v) {
  if (v == model_.Categorized) return;
  // The name is taken before the switch, so the same property keeps the focus once the rows are
  // rebuilt in the other layout.
  const std::string focus = CurrentPropertyName();
  model_.Categorized = v;
  if (Count() > 0) RebuildRows(focus);
}

void TkqStyleInspector::SetEnablePropEdBtns(bool v) {
  if (v == enablePropEdBtns_) return;
  enablePropEdBtns_ = v;
  if (!v) HideButtons();
}

void TkqStyleInspector::Reload() {
  // The rule as it stands now, its values cleared and loaded again into the new order.
  const std::string text = model_.GetRuleText();
  const std::string focus = CurrentPropertyName();
  model_.ClearValues();
  model_.SetRuleText(text);
  RebuildRows(focus);
}

// ---- What the main window calls ----

void TkqStyleInspector::SetStyleDefinition(TkqStyleDefinition* definition) {
  model_.SetDefinition(definition);
  // Makes the next LoadRule or LoadRuleText open one group through FirstLoadStep.
  firstLoad_ = true;
  if (Count() > 0) RebuildRows(CurrentPropertyName());
}

void TkqStyleInspector::LoadRule(const TkqCssRule& rule) {
  model_.SetRule(rule);
  // An empty focus name focuses the first visible row.
  RebuildRows({});
  FirstLoadStep();
}

void TkqStyleInspector::LoadRuleText(const std::string& blockText) {
  model_.SetRuleText(blockText);
  RebuildRows({});
  FirstLoadStep();
}

void TkqStyleInspector::ClearValues() {
  model_.ClearValues();
  HideButtons();
}

// ---- Rows ----

TkqStyleRow* TkqStyleInspector::DataOf(TgxInspectorRow* row) {
  auto* link = dynamic_cast<TkqInspectorRowLink*>(row);
  // A row that ShowRows did not make has no link, so it gives nullptr.
  return link ? link->Data : nullptr;
}

TgxInspectorRow* TkqStyleInspector::RowOfData(const TkqStyleRow* data) const {
  const auto it = rowOf_.find(data);
  return it == rowOf_.end() ? nullptr : it->second;
}

uint8_t TkqStyleInspector::NodeKind(TgxInspectorNode* node) {
  // Returns 0 for a null node, which matches none of the kinds. In categorized mode every
  // top-level node is a group, whatever its row is.
  if (!node) return 0;
  if (model_.Categorized && !node->Parent()) return srk::Group;
  TgxInspectorRow* row = RowOf(node);
  if (dynamic_cast<TkqInspectorShortcutRow*>(row)) return srk::Shortcut;
  if (dynamic_cast<TkqInspectorGroupRow*>(row)) return srk::Group;
  return srk::Property;
}

std::string TkqStyleInspector::CurrentPropertyName() {
  TgxInspectorNode* node = FocusedNode();
  if (!node || NodeKind(node) == srk::Group) return {};
  TkqStyleRow* data = DataOf(RowOf(node));
  // Rows without model data fall back to their caption.
  return data ? data->Property() : RowOf(node)->Caption();
}

TgxInspectorRow* TkqStyleInspector::FindPropertyRow(const std::string& caption) {
  auto matches = [&](TgxInspectorRow* row) {
    if (!row) return false;
    // Shortcut rows match only while EnableShortcutRows is set. The caption comparison ignores
    // case, and the first match wins.
    const bool kind = dynamic_cast<TkqInspectorSimplePropertyRow*>(row) ||
                      (model_.EnableShortcutRows && dynamic_cast<TkqInspectorShortcutRow*>(row));
    return kind && AnsiSameText(row->Caption(), caption);
  };
  // In categorized mode the flat row list is scanned; otherwise the nodes are walked in
  // FirstNode/GetNext order.
  if (model_.Categorized) {
    for (int i = 0; i < RowCount(); ++i)
      if (matches(Rows(i))) return Rows(i);
    return nullptr;
  }
  for (TgxInspectorNode* node = FirstNode(); node; node = node->GetNext())
    if (matches(RowOf(node))) return RowOf(node);
  return nullptr;
}

TgxInspectorRow* TkqStyleInspector::FindGroupRow(const std::string& caption) {
  if (!model_.Categorized) return nullptr;
  for (TgxInspectorNode* node = FirstNode(); node; node = node->GetNext())
    if (RowOf(node) && AnsiSameText(RowOf(node)->Caption(), caption)) return RowOf(node);
  return nullptr;
}

void TkqStyleInspector::FocusPropertyRow(const std::string& caption) {
  for (int i = 0; i < RowCount(); ++i) {
    TgxInspectorRow* row = Rows(i);
    // Group rows are skipped, so a property whose caption equals a group's caption is still found.
    if (dynamic_cast<TkqInspectorGroupRow*>(row) || !AnsiSameText(row->Caption(), caption)) continue;
    TgxInspectorNode* node = row->Node();
    if (!node) continue;
    MakeNodeVisible(node);
    node->Expand(false);
    SetFocusedNode(node);
    if (OnProperty) OnProperty(this, caption);
    return;
  }
}

void TkqStyleInspector::SaveExpanded() {
  // Captions are kept rather than rows, because the rows are destroyed next; RestoreExpanded
  // matches them again by caption.
  expandedGroups_.clear();
  expandedShortcuts_.clear();
  if (model_.Categorized) {
    for (int i = 0; i < RowCount(); ++i) {
      TgxInspectorRow* row = Rows(i);
      if (!row->Node() || !row->Node()->Expanded()) continue;
      if (dynamic_cast<TkqInspectorGroupRow*>(row)) expandedGroups_.push_back(row->Caption());
      else if (dynamic_cast<TkqInspectorShortcutRow*>(row) && model_.EnableShortcutRows)
        expandedShortcuts_.push_back(row->Caption());
    }
    return;
  }
  // Without categories every expanded node's caption goes into expandedShortcuts_.
  for (TgxInspectorNode* node = FirstNode(); node; node = node->GetNext())
    if (node->Expanded() && RowOf(node)) expandedShortcuts_.push_back(RowOf(node)->Caption());
}

void TkqStyleInspector::RestoreExpanded() {
  if (model_.Categorized)
    for (const std::string& caption : expandedGroups_)
      if (TgxInspectorRow* row = FindGroupRow(caption)) row->Node()->Expand(false);
  for (const std::string& caption : expandedShortcuts_)
    if (TgxInspectorRow* row = FindPropertyRow(caption)) row->Node()->Expand(false);
  // Emptied so that a later restore does not apply the old state again.
  expandedGroups_.clear();
  expandedShortcuts_.clear();
}

void TkqStyleInspector::MakeNodeVisible(TgxInspectorNode* node) {
  // Rows placed under their group or shortcut are made visible by the move; while the rows are
  // being made that only expands, it does not scroll the grid once per row.
  if (showingRows_) TgxInspectorNodeOwner::MakeNodeVisible(node);
  else TgxInspector::MakeNodeVisible(node);
}

void TkqStyleInspector::ShowRows() {
  rowOf_.clear();
  TValueRestorer<bool> restore(showingRows_);
  // While this is set, MakeNodeVisible uses the owner's version, which does not scroll the grid.
  showingRows_ = true;
  for (const auto& owned : model_.Rows()) {
    TkqStyleRow* data = owned.get();
    TgxInspectorRow* row = nullptr;
    switch (data->Kind) {
      case srk::Group: row = CreateRow(RowClassOf<TkqInspectorGroupRow>); break;
      case srk::Shortcut: row = CreateRow(RowClassOf<TkqInspectorShortcutRow>); break;
      default: row = CreateRow(RowClassOf<TkqInspectorSimplePropertyRow>); break;
    }
    dynamic_cast<TkqInspectorRowLink*>(row)->Data = data;
    rowOf_[data] = row;
    row->SetCaption(data->Caption);
    if (data->Kind == srk::Group) {
      // A heading across the whole row, with no editor to type into.
      row->SetReadOnly(true);
      row->SetIsCategory(true);
    } else {
      row->SetEditText(data->Value);
    }
    // A parent row must come before its children in model_.Rows(); if it has not been made yet,
    // the child stays at top level.
    if (data->Parent) {
      if (TgxInspectorRow* parent = RowOfData(data->Parent)) row->Node()->MoveTo(parent->Node(), natAddChild);
    }
  }
}

void TkqStyleInspector::SyncValues() {
  // Nothing to do while no rows are shown. Only the rows whose text differs are set, in one
  // update.
  if (rowOf_.empty()) return;
  BeginUpdate();
  for (const auto& [data, row] : rowOf_)
    if (data->Kind != srk::Group && row->GetEditText() != data->Value) row->SetEditText(data->Value);
  EndUpdate();
  Invalidate();
}

void TkqStyleInspector::RebuildRows(const std::string& focusName) {
  // These refer to nodes that are about to be destroyed.
  model_.PreviousValue.clear();
  previousNode_ = nullptr;
  if (!model_.Definition()) {
    // rebuilding_ makes Edited and DoChangeNode ignore the grid events that the destruction
    // raises.
    rebuilding_ = true;
    HideButtons();
    DestroyRows();
    rowOf_.clear();
    model_.ClearRows();
    rebuilding_ = false;
    if (OnProperty) OnProperty(this, {});
    return;
  }
  rebuilding_ = true;
  BeginUpdate();
  try {
    SaveExpanded();
    HideButtons();
    editingRow_ = nullptr;
    rowOf_.clear();
    // Without a focused node the rows go without moving the focus from each to the one before it.
    HideEditor();
    SetFocusedNode(nullptr);
    DestroyRows();
    model_.BuildRows();
    ShowRows();
    if (Count() > 0) {
      // The grid is collapsed fully, so that only the rows that were open before the rebuild open
      // again.
      FullCollapse();
      RestoreExpanded();
      if (focusName.empty()) {
        SetFocusedNode(NodeAtVisibleIndex(0));
      } else {
        FocusPropertyRow(focusName);
        // A focus name that no longer matches any row falls back to the first visible row.
        if (!FocusedNode()) SetFocusedNode(NodeAtVisibleIndex(0));
      }
      TgxInspectorNode* node = FocusedNode();
      if (node && NodeKind(node) != srk::Group) {
        if (TkqStyleRow* data = DataOf(RowOf(node))) {
          model_.PreviousValue = data->Value;
          previousNode_ = node;
          // A focused property gets its pick list here, the first time it is needed.
          if (data->Kind == srk::Property && data->DisplayValues.empty()) model_.FillPickList(*data);
        }
      }
    }
  } catch (...) {
    // Keeps BeginUpdate and EndUpdate paired and clears the flag before the exception goes on.
    rebuilding_ = false;
    EndUpdate();
    throw;
  }
  rebuilding_ = false;
  EndUpdate();
  // The view goes back to the top when the focus is on the first visible row but the grid is
  // scrolled down.
  if (TopNode() != FirstNode() && FirstNode() && FocusedNode() == NodeAtVisibleIndex(0)) SetTopIndex(0);
  if (OnProperty) OnProperty(this, CurrentPropertyName());
}

void TkqStyleInspector::FirstLoadStep() {
  // Runs once per definition, only in categorized mode with a non-empty rule, and only if no node
  // is open yet, so expansion that was restored or made by hand wins.
  if (!firstLoad_ || !model_.Categorized || Count() == 0 || model_.Rule().Count() == 0) return;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Expanded()) return;
  firstLoad_ = false;
  // Opens the group holding the rule's first declared property; failing that, the first node is
  // expanded with true.
  if (TgxInspectorRow* row = FindPropertyRow(model_.Rule().Declaration(0).Name)) {
    if (TgxInspectorNode* group = row->Node()->Parent()) group->Expand(false);
  } else if (FirstNode()) {
    FirstNode()->Expand(true);
  }
}

// ---- Editing ----

bool TkqStyleInspector::HasFocusWithin() {
  // While the value chooser is open, the buttons must stay, so the focus counts as within.
  if (pickerOpen_) return true;
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  // The focus counts as within when it is on the grid window, any child window of it, or the
  // in-place editor.
  return focus && (focus == Handle() || IsChild(Handle(), focus) || (Editor() && Editor()->IsFocused()));
}

void TkqStyleInspector::HideButtons() {
  if (spinner_ && spinner_->Visible()) spinner_->SetVisible(false);
  if (editorButton_ && editorButton_->Visible()) editorButton_->SetVisible(false);
}

void TkqStyleInspector::PlaceAtRowEnd(TWinControl& control, TgxInspectorNode* node) {
  const TRect r = GetNodeRect(node);
  // A rect whose left and right are both negative means the node is not on screen, and nothing is
  // placed.
  if (r.Left < 0 && r.Right < 0) return;
  // The grid asks on every paint: only a real move or show touches the window, or each paint would
  // invalidate the grid again.
  const int left = r.Right - control.Width() - GetSystemMetrics(SM_CXHSCROLL), height = r.Height() - 1;
  if (control.Left() != left || control.Top() != r.Top || control.Height() != height)
    control.SetBounds(left, r.Top, control.Width(), height);
  if (!control.Visible()) {
    control.SetVisible(true);
    control.BringToFront();
  }
}

void TkqStyleInspector::Editing(TgxInspectorNode* node, TgxInspectorRow* row, bool& allow) {
  (void)allow;
  TkqStyleRow* data = DataOf(row);
  if (!data) return;
  // The grid asks whenever it shows its editor; the previous value is the row's value when its
  // editing began, so it is taken once per row (and again after each change).
  if (node != previousNode_) {
    model_.PreviousValue = data->Kind == srk::Group ? std::string() : data->Value;
    previousNode_ = node;
  }
  auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(row);
  // Buttons appear only on simple property rows, and only while they are enabled and the focus is
  // within. editingRow_ lets EndEditing keep them on this row.
  if (!enablePropEdBtns_ || !simple || !HasFocusWithin()) return;
  editingRow_ = simple;
  // Color and font-family values get the "..." button; the editor goes behind it so that the
  // button is drawn on top.
  if (data->ValueKind == svk::Color || data->ValueKind == svk::FontFamily) {
    if (spinner_ && spinner_->Visible()) spinner_->SetVisible(false);
    if (Editor() && !editorButton_->Visible()) Editor()->SendToBack();
    PlaceAtRowEnd(*editorButton_, node);
  } else {
    if (editorButton_->Visible()) editorButton_->SetVisible(false);
    if (Editor() && model_.WantsSpinner(*data)) {
      // The spinner is made on first need; a delta above 0 means a step up.
      if (!spinner_) {
        spinner_ = new TkqUpDown(this);
        spinner_->SetVisible(false);
        spinner_->SetWidth(15);
        spinner_->SetParent(this);
        spinner_->OnClick = [this](TObject*, int delta) { SpinnerClick(delta > 0); };
      }
      PlaceAtRowEnd(*spinner_, node);
    } else if (spinner_ && spinner_->Visible()) {
      spinner_->SetVisible(false);
    }
  }
}

void TkqStyleInspector::Edited(TgxInspectorNode* node, TgxInspectorRow* row) {
  // Events raised while rows are rebuilt are ignored. Text equal to PreviousValue is not reported,
  // and after a change the new value becomes the previous one, so the same text is not reported
  // twice.
  if (rebuilding_) return;
  TkqStyleRow* data = DataOf(row);
  if (!data || data->Kind == srk::Group) return;
  const std::string text = row->GetEditText();
  if (text == model_.PreviousValue) return;
  data->Value = text;
  model_.PropertyValueChanged(*data, text);
  model_.PreviousValue = data->Value;
  previousNode_ = node;
}

void TkqStyleInspector::SpinnerClick(bool up) {
  TgxInspectorNode* node = FocusedNode();
  TkqStyleRow* data = node ? DataOf(RowOf(node)) : nullptr;
  if (!data) return;
  PostEditor();
  // A step the model refuses hides the buttons. A done step becomes the previous value, so Edited
  // does not report it again.
  if (!model_.SpinStep(*data, up)) {
    HideButtons();
    return;
  }
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  RefreshEditor();
}

void TkqStyleInspector::EditorButtonClick() {
  TgxInspectorNode* node = FocusedNode();
  TkqStyleRow* data = node ? DataOf(RowOf(node)) : nullptr;
  if (!data || data->Kind != srk::Property) return;
  PostEditor();
  const int action = data->ValueKind == svk::Color ? kActionColor : kActionFont;
  model_.PreviousValue = data->Value;
  // Keeps HasFocusWithin true, and DoExit from hiding the buttons, while the chooser is open; the
  // flag is reset even when ChooseValue throws.
  pickerOpen_ = true;
  try {
    model_.ChooseValue(*data, LoadResString(action));
  } catch (...) {
    pickerOpen_ = false;
    throw;
  }
  pickerOpen_ = false;
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  RefreshEditor();
  if (Editor() && Editor()->CanFocus()) Editor()->SetFocus();
}

void TkqStyleInspector::ChooseRowText() {
  TgxInspectorNode* node = FocusedNode();
  if (!node || NodeKind(node) == srk::Group) return;
  TkqStyleRow* data = DataOf(RowOf(node));
  if (!data) return;
  // A double click in the editor passes the shown editor's text, or else the row's stored value.
  const std::string text = Editor() && Editor()->Showing() ? Editor()->Text() : data->Value;
  model_.ChooseValue(*data, text);
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  RefreshEditor();
}

// ---- Grid operations ----

void TkqStyleInspector::DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) {
  TgxInspector::DoChangeNode(oldNode, node);
  // previousNode_ is reset so that Editing takes the new node's value as the previous one.
  if (rebuilding_) return;
  previousNode_ = nullptr;
  if (node && NodeKind(node) != srk::Group) {
    if (auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(RowOf(node))) {
      // On a row's first visit the model fills its pick list, and the row's drop-down items are
      // copied from the display texts.
      if (simple->Data && simple->Data->DisplayValues.empty()) {
        model_.FillPickList(*simple->Data);
        simple->Items.clear();
        for (const auto& entry : simple->Data->DisplayValues) simple->Items.push_back(entry.Text);
      }
    }
  }
  if (OnProperty) OnProperty(this, CurrentPropertyName());
}

TgxInplaceEdit* TkqStyleInspector::CreateEditor(TgxInspectorNode* node) {
  TgxInplaceEdit* editor = TgxInspector::CreateEditor(node);
  editor->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int, int) {
    if (shift & ssDouble) ChooseRowText();
  };
  return editor;
}

void TkqStyleInspector::EndEditing(bool keepEditor) {
  TgxInspector::EndEditing(keepEditor);
  if (keepEditor) return;
  TgxInspectorNode* node = FocusedNode();
  // Ending an edit keeps the buttons while the focus stays on the row they were shown for.
  if (node && editingRow_ && RowOf(node) == editingRow_) return;
  HideButtons();
  editingRow_ = nullptr;
}

void TkqStyleInspector::KeyPress(char& key) {
  if (NodeKind(FocusedNode()) == srk::Group) {
    // Keys typed on a group row are swallowed.
    key = 0;
    return;
  }
  TgxInspector::KeyPress(key);
}

void TkqStyleInspector::DoExit() {
  // The buttons stay while the chooser is open, since it takes the focus away from the grid.
  if (!pickerOpen_) HideButtons();
  TgxInspector::DoExit();
}

void TkqStyleInspector::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_VSCROLL:
      // Scrolling with the bar pulls the focus into the grid when it is elsewhere.
      if (!HasFocusWithin() && CanFocus()) SetFocus();
      break;
    case CM_ENABLEDCHANGED:
      TgxInspector::WndProc(message);
      // The drawing colors depend on Enabled(), so the grid is repainted; the return keeps the
      // base from handling the message twice.
      Invalidate();
      return;
    default:
      break;
  }
  TgxInspector::WndProc(message);
}

// ---- Drawing ----

void TkqStyleInspector::DrawRowCaption(TgxInspectorRow* row, TCanvas&, const TRect&, std::string&, TFont& font,
                                       TColor&, bool&) {
  TkqStyleRow* data = DataOf(row);
  // Bold is cleared first, so only group rows are drawn bold. Rows with a value and without the
  // focus get assignedPropColor_, and gray overrides both when disabled or not editable.
  font.SetStyle(font.Style() & ~fsBold);
  if (data && data->Kind == srk::Group) {
    font.SetStyle(font.Style() | fsBold);
  } else if (data && !data->Value.empty() && row->Node() != FocusedNode()) {
    font.SetColor(assignedPropColor_);
  }
  if (!Enabled() || !(Options() & ioEditing)) font.SetColor(clGrayText);
}

void TkqStyleInspector::DrawRowValue(TgxInspectorRow* row, TCanvas& canvas, const TRect& rect, std::string& text,
                                     TFont& font, TColor& color, bool& done) {
  if (!Enabled()) font.SetColor(clGrayText);
  // Applies only to rows whose caption contains "color" in any case, such as "background-color";
  // text that is no known color form gets the default drawing.
  if (text.empty() || !ContainsText(LowerCase(row->Caption()), "color")) return;
  TColor swatch;
  if (IsValidHexColor(text) || IsValidRgbColor(text)) swatch = CssTextToColor(text);
  else if (IsStandardColor(text) || IsNamedColor(text) || IsSystemColor(text)) swatch = ColorNameToColor(text);
  else return;
  canvas.Brush().SetColor(color);
  canvas.FillRect(rect);
  // The text starts 24 pixels in, after a swatch box from 2 to 20 pixels, inset 3 at the top and
  // bottom and framed black; done stops the grid's own drawing.
  canvas.TextRect(rect, rect.Left + 24, rect.Top + 2, text);
  const TRect box(rect.Left + 2, rect.Top + 3, rect.Left + 20, rect.Bottom - 3);
  canvas.Brush().SetColor(swatch);
  canvas.FillRect(box);
  canvas.Brush().SetColor(clBlack);
  canvas.FrameRect(box);
  done = true;
}
