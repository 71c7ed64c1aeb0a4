/*
 * The Windows view of the style inspector. It shows the model's rows in a grid, with an editor
 * button for colour and font values, a spinner for values that can be stepped, owner-drawn pick
 * lists and a browser preview of the rule under the grid. The user's edits arrive through Edited,
 * ChooseListEntry, SpinnerClick, PickerChosen and ChooseRowText, and each hands the model row to
 * model_. The model answers through the client callbacks: ValuesChanged syncs every row's text,
 * PropertyUpdated refreshes the preview and tells the owner, and Validated is passed on. rowOf_
 * (model row to grid row) and each row link's Data (grid row to model row) are rebuilt together in
 * ShowRows. model_.PreviousValue and previousNode_ hold the value a row had when its editing
 * began, and each path that reports a change sets them again afterwards.
 */
#include "app/inspector/StyleInspector.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "app/pickers/ColorPicker.h"
#include "app/preview/CssWebBrowser.h"
#include "app/pickers/FontPicker.h"
#include "app/widgets/Splitter.h"
#include "app/preview/TempFiles.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/CssColors.h"
#include "editor/StyleIcons.h"

// The colour and font editor button: a picture of what it opens.
class TkqEditorButton : public TButton {
public:
  using TButton::TButton;
  // The bitmap loaded in SetGlyphName belongs to the button and is released with it.
  ~TkqEditorButton() override {
    if (glyph_) DeleteObject(glyph_);
  }
  // The bitmap resource shown; silver in it takes the button's face colour.
  void SetGlyphName(const char* name) {
    // Names are compared as pointers: the same literal passed again keeps the loaded bitmap, while
    // an equal text at another address loads it again.
    if (name == glyphName_) return;
    glyphName_ = name;
    if (glyph_) DeleteObject(glyph_);
    // The bitmap is loaded from the running module's resources; when no such resource exists,
    // glyph_ is null and the button shows no picture.
    glyph_ = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    // Before the window exists, CreateWnd hands the image over instead; once the window exists, it
    // is handed over here at once.
    if (HandleAllocated()) SendMessageA(Handle(), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph_));
  }

protected:
  void CreateParams(TCreateParams& params) override {
    TButton::CreateParams(params);
    // Makes the button show its image rather than its caption.
    params.Style |= BS_BITMAP;
  }
  void CreateWnd() override {
    TButton::CreateWnd();
    // Each new window handle gets the current image, so a glyph set before creation or a recreated
    // window still shows it.
    if (glyph_) SendMessageA(Handle(), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph_));
  }

private:
  const char* glyphName_ = nullptr;
  HBITMAP glyph_ = nullptr;
};

namespace {
// Resource string id of the sample text drawn beside each font entry in the pick list, and
// measured for its width.
constexpr int kFontSample = 61901;
// Resource string id of the format that shows a member's Undecided list in place of an empty
// value.
constexpr int kMayBeIn = 61909;
// Fixed pick-list item height in pixels; the 16-pixel icons are drawn one pixel below the item's
// top.
constexpr int kPickItemHeight = 18;

bool ContainsText(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
}  // namespace

TkqInspectorGroupRow::TkqInspectorGroupRow(TComponent* owner) : TgxInspectorTextRow(owner) { RowKind = srk::Group; }

TkqInspectorShortcutRow::TkqInspectorShortcutRow(TComponent* owner) : TgxInspectorTextButtonRow(owner) {
  RowKind = srk::Shortcut;
  SetEditButtonStyle(TgxEditButtonStyle::ebsSimple);
}

TkqInspectorSimplePropertyRow::TkqInspectorSimplePropertyRow(TComponent* owner) : TgxInspectorTextPickRow(owner) {
  RowKind = srk::Property;
  SetImmediateDropDown(false);
  SetPopupBorder(TgxPopupBorder::pbSingle);
}

// The list is filled before the inherited click opens it, so a row whose list was never shown gets
// its entries first; the owner's handler hears of the click afterwards.
void TkqInspectorSimplePropertyRow::DoEditButtonClick() {
  auto* inspector = dynamic_cast<TkqStyleInspector*>(Inspector());
  if (inspector) inspector->FillPickList(this);
  TgxInspectorTextPickRow::DoEditButtonClick();
  if (inspector && inspector->OnRowEditButtonClick) inspector->OnRowEditButtonClick(inspector);
}

// ---- TkqUpDown ----

void TkqUpDown::Click(TUDBtnType button) {
  // Up (btNext) reaches the handler as +1 and down as -1; the inspector turns this into
  // SpinnerClick(up).
  if (OnClick) OnClick(this, button == TUDBtnType::btNext ? 1 : -1);
}

void TkqUpDown::WndProc(TMessage& m) {
  // Position updates are dropped, so the control keeps no number of its own: what is stepped is
  // the row's text.
  if (m.Msg == UDM_SETPOS) return;
  if (m.Msg == CN_NOTIFY && reinterpret_cast<NMHDR*>(m.LParam)->code == static_cast<UINT>(UDN_DELTAPOS)) {
    // The control's own steps are refused: the press and the timer below click.
    m.Result = 1;
    return;
  }
  TUpDown::WndProc(m);
  // Once the control is hidden, being destroyed or without a window, presses and timer ticks no
  // longer click.
  if (!Visible() || Destroying() || !HandleAllocated()) return;
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      // The upper half steps up. For example, with Height 22 a press at y 11 gives btNext and one
      // at y 12 gives btPrev; the word is cast to short because the coordinate can be negative.
      direction_ = static_cast<short>(HIWORD(m.LParam)) <= Height() / 2 ? TUDBtnType::btNext : TUDBtnType::btPrev;
      // While held_ is set, each WM_TIMER the control receives repeats the click in the same
      // direction.
      held_ = true;
      Click(direction_);
      break;
    case WM_TIMER:
      if (held_) Click(direction_);
      break;
    case WM_LBUTTONUP:
    // A lost mouse capture also ends the repeat, so the spinner does not keep stepping after the
    // button went up elsewhere.
    case WM_CAPTURECHANGED:
      held_ = false;
      break;
    default:
      break;
  }
}

// ---- TkqStyleInspector ----

TkqStyleInspector::TkqStyleInspector(TComponent* owner) : TgxInspector(owner) {
  SetFlat(true);
  SetOptions(ioColumnSizing | ioEditing | ioTabs | ioTabThrough | ioAutoWidth | ioDrawEndEllipsis);
  SetPaintStyle(TgxInspectorPaintStyle::ipsSimple);
  // Captions and values are drawn by DrawRowCaption and DrawRowValue, which change colours, show
  // the undecided hint and draw colour swatches.
  OnDrawCaption = [this](TgxInspectorRow* row, TCanvas& canvas, TRect rect, std::string& text, TFont& font,
                         TColor& color, bool& done) { DrawRowCaption(row, canvas, rect, text, font, color, done); };
  OnDrawValue = [this](TgxInspectorRow* row, TCanvas& canvas, TRect rect, std::string& text, TFont& font,
                       TColor& color, bool& done) { DrawRowValue(row, canvas, rect, text, font, color, done); };
  OnEditing = [this](TObject*, TgxInspectorNode* node, TgxInspectorRow* row, bool& allow) { Editing(node, row, allow); };
  OnEdited = [this](TObject*, TgxInspectorNode* node, TgxInspectorRow* row) { Edited(node, row); };
  // The inspector is a client of its own model: ValuesChanged, PropertyUpdated and Validated land
  // in the overrides below, and the destructor removes it.
  model_.Clients().Add(this);
  // One button serves both colour and font rows: Editing switches its glyph for each row and shows
  // it at the row's end.
  editorButton_ = new TkqEditorButton(this);
  editorButton_->SetVisible(false);
  editorButton_->SetWidth(23);
  editorButton_->SetTabStop(false);
  editorButton_->SetParent(this);
  editorButton_->OnClick = [this](TObject*) { EditorButtonClick(); };
  // The rule preview's place under the grid; the panel first, so that the bar aligns above it.
  previewPanel_ = new TPanel(this);
  previewPanel_->SetAlign(TAlign::alBottom);
  previewPanel_->SetHeight(50);
  previewPanel_->SetBevelOuter(TBevelCut::bvNone);
  previewPanel_->SetColor(clWindow);
  previewPanel_->SetParent(this);
  previewSplitter_ = new TSplitter(this);
  previewSplitter_->SetAlign(TAlign::alBottom);
  previewSplitter_->SetCursor(crVSplit);
  previewSplitter_->SetHeight(4);
  previewSplitter_->SetTop(previewPanel_->Top() - 1);
  previewSplitter_->SetBeveled(false);
  previewSplitter_->ResizeStyle = TResizeStyle::rsPattern;
  // The preview panel cannot be dragged smaller than 31 pixels.
  previewSplitter_->OnCanResize = [](TObject*, int& newSize, bool& accept) { accept = newSize >= 31; };
  previewSplitter_->SetParent(this);
  // Marks the end of construction: ClearValues and RebuildRows refresh the preview only after it
  // is set.
  created_ = true;
}

TkqStyleInspector::~TkqStyleInspector() {
  // Leaves the model's client list first, then drops an open picker whose handlers capture this
  // inspector, then frees the browser preview.
  model_.Clients().Remove(this);
  ClosePicker();
  FreeRulePreview();
}

void TkqStyleInspector::SetAssignedPropColor(TColor v) {
  if (v == assignedPropColor_) return;
  assignedPropColor_ = v;
  Invalidate();
}

void TkqStyleInspector::SetSortAssignedValues(bool v) {
  if (v == model_.SortAssignedValues) return;
  model_.SortAssignedValues = v;
  // The rows' order depends on which properties have values, so the rule is loaded again rather
  // than only rebuilt.
  if (Count() > 0) Reload();
}

void TkqStyleInspector::SetCategorized(bool v) {
  if (v == model_.Categorized) return;
  // Taken before the switch, so the same property is focused again in the new layout.
  const std::string focus = CurrentPropertyName();
  model_.Categorized = v;
  if (Count() > 0) RebuildRows(focus);
}

void TkqStyleInspector::SetEnablePropEdBtns(bool v) {
  if (v == enablePropEdBtns_) return;
  enablePropEdBtns_ = v;
  // Turning the buttons off hides any that are shown; turning them on shows nothing until the next
  // Editing.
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
  // Lets FirstLoadStep open a group again on the next load under the new definition.
  firstLoad_ = true;
  if (Count() > 0) RebuildRows(CurrentPropertyName());
}

void TkqStyleInspector::LoadRule(const TkqCssRule& rule) {
  model_.SetRule(rule);
  // An empty focus name makes RebuildRows focus the first visible row.
  RebuildRows({});
  FirstLoadStep();
}

void TkqStyleInspector::LoadRuleText(const std::string& blockText) {
  model_.SetRuleText(blockText);
  RebuildRows({});
  FirstLoadStep();
}

void TkqStyleInspector::LoadRuleTextRowsOnly(const std::string& blockText) {
  // While the hold is set, RebuildRows leaves the preview alone; TValueRestorer puts the old flag
  // back when hold leaves scope, including on a throw.
  TValueRestorer<bool> hold(holdRulePreview_, true);
  LoadRuleText(blockText);
}

void TkqStyleInspector::ClearValues() {
  // The open picker is dropped before the values go, so a later choice in it cannot reach the
  // emptied row.
  ClosePicker();
  model_.ClearValues();
  HideButtons();
  // Nothing of the old rule stays in sight: rows put first for having a value there go back to the
  // definition's order, and the rule preview empties.
  if (model_.SortAssignedValues && Count() > 0) RebuildRows({});
  else if (created_) RefreshRulePreview();
}

// ---- Rows ----

TkqStyleRow* TkqStyleInspector::DataOf(TgxInspectorRow* row) {
  // Rows that carry no link give null; callers then treat the row as having no model data.
  auto* link = dynamic_cast<TkqInspectorRowLink*>(row);
  return link ? link->Data : nullptr;
}

TgxInspectorRow* TkqStyleInspector::RowOfData(const TkqStyleRow* data) const {
  // Filled by ShowRows and cleared whenever the grid rows go; between those points an unknown row
  // gives null.
  const auto it = rowOf_.find(data);
  return it == rowOf_.end() ? nullptr : it->second;
}

uint8_t TkqStyleInspector::NodeKind(TgxInspectorNode* node) {
  // A null node gives 0, which matches no kind: for example, KeyPress with no focused node then
  // passes the key on.
  if (!node) return 0;
  // When categorized, every top-level node counts as a group without its row being looked at.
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
  // A member row gives its shortcut's property, so after a rebuild FocusPropertyRow focuses the
  // shortcut rather than the member.
  return data ? data->Property() : RowOf(node)->Caption();
}

TgxInspectorRow* TkqStyleInspector::FindPropertyRow(const std::string& caption) {
  auto matches = [&](TgxInspectorRow* row) {
    if (!row) return false;
    // Shortcut rows count only while shortcut rows are enabled; captions are compared ignoring
    // case.
    const bool kind = dynamic_cast<TkqInspectorSimplePropertyRow*>(row) ||
                      (model_.EnableShortcutRows && dynamic_cast<TkqInspectorShortcutRow*>(row));
    return kind && AnsiSameText(row->Caption(), caption);
  };
  // Categorized: the grid's row list is searched; otherwise the nodes are walked in display order.
  // Either way the first match wins.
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
  // Groups exist only in the categorized layout, so otherwise there is nothing to find.
  if (!model_.Categorized) return nullptr;
  for (TgxInspectorNode* node = FirstNode(); node; node = node->GetNext())
    if (RowOf(node) && AnsiSameText(RowOf(node)->Caption(), caption)) return RowOf(node);
  return nullptr;
}

void TkqStyleInspector::FocusPropertyRow(const std::string& caption) {
  for (int i = 0; i < RowCount(); ++i) {
    TgxInspectorRow* row = Rows(i);
    // The first non-group row with this caption is expanded (not its descendants), brought into
    // view, focused and announced; with no match, the focus is left as it was.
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
  // Captions are kept rather than rows, because the rows are destroyed before RestoreExpanded
  // runs.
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
  // Outside the categorized layout, every expanded node is recorded in the shortcut list.
  for (TgxInspectorNode* node = FirstNode(); node; node = node->GetNext())
    if (node->Expanded() && RowOf(node)) expandedShortcuts_.push_back(RowOf(node)->Caption());
}

void TkqStyleInspector::RestoreExpanded() {
  // Captions that no longer have a row are skipped. The lists are emptied afterwards, so a later
  // rebuild saves its own state afresh.
  if (model_.Categorized)
    for (const std::string& caption : expandedGroups_)
      if (TgxInspectorRow* row = FindGroupRow(caption)) row->Node()->Expand(false);
  for (const std::string& caption : expandedShortcuts_)
    if (TgxInspectorRow* row = FindPropertyRow(caption)) row->Node()->Expand(false);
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
  // Rows come in model order, so a group's or shortcut's grid row exists before its children, and
  // each child is moved under it. showingRows_ keeps the moves from scrolling the grid, and the
  // restorer resets it even on a throw.
  rowOf_.clear();
  TValueRestorer<bool> restore(showingRows_);
  showingRows_ = true;
  for (const auto& owned : model_.Rows()) {
    TkqStyleRow* data = owned.get();
    TgxInspectorRow* row = nullptr;
    switch (data->Kind) {
      case srk::Group: row = CreateRow(RowClassOf<TkqInspectorGroupRow>); break;
      case srk::Shortcut: row = CreateRow(RowClassOf<TkqInspectorShortcutRow>); break;
      default: row = CreateRow(RowClassOf<TkqInspectorSimplePropertyRow>); break;
    }
    // Data links the grid row to its model row; rowOf_ links the other way for SyncValues and the
    // picker.
    dynamic_cast<TkqInspectorRowLink*>(row)->Data = data;
    rowOf_[data] = row;
    row->SetCaption(data->Caption);
    if (data->Kind == srk::Group) {
      // A heading across the whole row, with no editor to type into.
      row->SetReadOnly(true);
      row->SetIsCategory(true);
    } else {
      // The model value becomes the editable text; groups carry no value text.
      row->SetEditText(data->Value);
    }
    if (auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(row))
      simple->OnCloseUp = [this, simple](TObject*, Variant& value, bool& accept) { PickListCloseUp(simple, value, accept); };
    if (data->Parent) {
      // A parent without a grid row leaves the child at top level.
      if (TgxInspectorRow* parent = RowOfData(data->Parent)) row->Node()->MoveTo(parent->Node(), natAddChild);
    }
  }
}

// One model edit can change several rows (a shortcut and its members), so every row's text is
// synced.
void TkqStyleInspector::ValuesChanged() { SyncValues(); }

void TkqStyleInspector::PropertyUpdated(const std::string& sProperty, const std::string& sValue) {
  // The preview shows the new rule before the owner's handler runs.
  RefreshRulePreview();
  if (OnPropertyUpdated) OnPropertyUpdated(this, sProperty, sValue);
}

void TkqStyleInspector::Validated(const std::string& sProperty, const std::string& sValue,
                                  const std::string& sErrorText, bool bValidated) {
  if (OnValidate) OnValidate(this, sProperty, sValue, sErrorText, bValidated);
}

void TkqStyleInspector::SyncValues() {
  // Nothing to do before rows exist. Only texts that differ are written, group rows are skipped,
  // and all writes fall inside one BeginUpdate/EndUpdate.
  if (rowOf_.empty()) return;
  BeginUpdate();
  for (const auto& [data, row] : rowOf_)
    if (data->Kind != srk::Group && row->GetEditText() != data->Value) row->SetEditText(data->Value);
  EndUpdate();
  Invalidate();
}

void TkqStyleInspector::RebuildRows(const std::string& focusName) {
  // The picker points into model rows that BuildRows destroys, so it is dropped first;
  // PreviousValue goes with previousNode_ because that node goes too.
  ClosePicker();
  model_.PreviousValue.clear();
  previousNode_ = nullptr;
  // Without a definition everything is torn down and no rows are made; OnProperty is told that no
  // property is focused.
  if (!model_.Definition()) {
    // While rebuilding_ is set, Edited and DoChangeNode ignore the events the grid raises as rows
    // go.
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
    // Expansion is saved while the old rows still exist; editingRow_ is cleared because it names a
    // grid row about to be destroyed.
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
      // Everything is collapsed, then only the saved groups and shortcuts are opened again.
      FullCollapse();
      RestoreExpanded();
      if (focusName.empty()) {
        SetFocusedNode(NodeAtVisibleIndex(0));
      } else {
        FocusPropertyRow(focusName);
        // If the focused property is no longer among the rows, the first visible row is focused
        // instead.
        if (!FocusedNode()) SetFocusedNode(NodeAtVisibleIndex(0));
      }
      TgxInspectorNode* node = FocusedNode();
      // DoChangeNode ignored this focus change during the rebuild, so the focused row's starting
      // value and its pick list are set up here.
      if (node && NodeKind(node) != srk::Group) {
        if (TkqStyleRow* data = DataOf(RowOf(node))) {
          model_.PreviousValue = data->Value;
          previousNode_ = node;
          if (auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(RowOf(node))) FillPickList(simple);
        }
      }
    }
  } catch (...) {
    // Flag and update count are restored before the exception goes on, so the grid is not left
    // locked or deaf to edits.
    rebuilding_ = false;
    EndUpdate();
    throw;
  }
  rebuilding_ = false;
  EndUpdate();
  // When the first row has the focus but the grid stays scrolled down, it is scrolled back to the
  // top.
  if (TopNode() != FirstNode() && FirstNode() && FocusedNode() == NodeAtVisibleIndex(0)) SetTopIndex(0);
  if (OnProperty) OnProperty(this, CurrentPropertyName());
  // Skipped during construction and while LoadRuleTextRowsOnly holds the preview.
  if (created_ && !holdRulePreview_) RefreshRulePreview();
}

void TkqStyleInspector::FirstLoadStep() {
  // Runs only after a new definition, in the categorized layout, with rows and a non-empty rule.
  // If any node is already expanded it returns without clearing firstLoad_, so the next load tries
  // again.
  if (!firstLoad_ || !model_.Categorized || Count() == 0 || model_.Rule().Count() == 0) return;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Expanded()) return;
  firstLoad_ = false;
  // The group holding the rule's first declaration is opened; when that declaration has no row,
  // the first node is expanded with all its descendants.
  if (TgxInspectorRow* row = FindPropertyRow(model_.Rule().Declaration(0).Name)) {
    if (TgxInspectorNode* group = row->Node()->Parent()) group->Expand(false);
  } else if (FirstNode()) {
    FirstNode()->Expand(true);
  }
}

// ---- Editing ----

bool TkqStyleInspector::HasFocusWithin() {
  // An open picker counts as focus within, so the row keeps its buttons while the picker holds the
  // focus.
  if (pickerOpen_) return true;
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  return focus && (focus == Handle() || IsChild(Handle(), focus) || (Editor() && Editor()->IsFocused()));
}

bool TkqStyleInspector::HoldsUnpostedValue() {
  // True while a picker is open, or while the shown editor holds modified text that has not yet
  // reached the row.
  return pickerOpen_ || (Editor() && Editor()->Showing() && EditedNode() && Modified());
}

void TkqStyleInspector::HideButtons() {
  if (spinner_ && spinner_->Visible()) spinner_->SetVisible(false);
  if (editorButton_ && editorButton_->Visible()) editorButton_->SetVisible(false);
}

// A node rect with both edges negative is taken as not shown, and nothing is placed. Otherwise,
// for example, right 300, control width 23 and a scroll metric of 17 give left 260; the height is
// one less than the row's.
void TkqStyleInspector::PlaceAtRowEnd(TWinControl& control, TgxInspectorNode* node) {
  const TRect r = GetNodeRect(node);
  if (r.Left < 0 && r.Right < 0) return;
  // The grid asks on every paint: only a real move or show touches the window, or each paint would
  // invalidate the grid again.
  const int left = r.Right - control.Width() - GetSystemMetrics(SM_CXHSCROLL), height = r.Height() - 1;
  if (control.Left() != left || control.Top() != r.Top || control.Height() != height)
    control.SetBounds(left, r.Top, control.Width(), height);
  if (!control.Visible()) {
    control.SetVisible(true);
    // Brought to the front so it lies over the in-place editor.
    control.BringToFront();
  }
}

void TkqStyleInspector::Editing(TgxInspectorNode* node, TgxInspectorRow* row, bool& allow) {
  (void)allow;
  // Rows without model data, such as rows not made by ShowRows, get no starting value and no
  // buttons.
  TkqStyleRow* data = DataOf(row);
  if (!data) return;
  // The grid asks whenever it shows its editor; the previous value is the row's value when its
  // editing began, so it is taken once per row (and again after each change).
  if (node != previousNode_) {
    model_.PreviousValue = data->Kind == srk::Group ? std::string() : data->Value;
    previousNode_ = node;
  }
  auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(row);
  // Buttons appear only when they are enabled, on simple property rows, and while the focus is in
  // the grid or an open picker. editingRow_ records the row so that EndEditing keeps its buttons.
  if (!enablePropEdBtns_ || !simple || !HasFocusWithin()) return;
  editingRow_ = simple;
  // Colour and font rows get the editor button in place of the spinner; on the button's first
  // showing the editor goes behind it.
  if (data->ValueKind == svk::Color || data->ValueKind == svk::FontFamily) {
    if (spinner_ && spinner_->Visible()) spinner_->SetVisible(false);
    static_cast<TkqEditorButton*>(editorButton_)
        ->SetGlyphName(data->ValueKind == svk::Color ? "IDB_PROPED_COLOR" : "IDB_PROPED_FONTFAMILY");
    if (Editor() && !editorButton_->Visible()) Editor()->SendToBack();
    PlaceAtRowEnd(*editorButton_, node);
  } else {
    if (editorButton_->Visible()) editorButton_->SetVisible(false);
    // The spinner is made on first need and reused; it appears only beside a shown editor on a row
    // whose value the model can step.
    if (Editor() && model_.WantsSpinner(*data)) {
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
  // so entering and leaving a row changes nothing.
  if (rebuilding_) return;
  TkqStyleRow* data = DataOf(row);
  if (!data || data->Kind == srk::Group) return;
  const std::string text = row->GetEditText();
  if (text == model_.PreviousValue) return;
  data->Value = text;
  // The model may change data->Value (combining members, or refusing an undecided member), so the
  // new PreviousValue is read from the row, not from text.
  model_.PropertyValueChanged(*data, text);
  model_.PreviousValue = data->Value;
  previousNode_ = node;
}

void TkqStyleInspector::SpinnerClick(bool up) {
  TgxInspectorNode* node = FocusedNode();
  TkqStyleRow* data = node ? DataOf(RowOf(node)) : nullptr;
  if (!data) return;
  // The editor is posted first, so the step starts from the row's value as the grid holds it.
  PostEditor();
  // A value that cannot be stepped hides the spinner and button and reports nothing.
  if (!model_.SpinStep(*data, up)) {
    HideButtons();
    return;
  }
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  // The editor shows the stepped value, which now also counts as the value editing began with.
  RefreshEditor();
}

void TkqStyleInspector::EditorButtonClick() {
  TgxInspectorNode* node = FocusedNode();
  TkqStyleRow* data = node ? DataOf(RowOf(node)) : nullptr;
  // Only simple property rows with a colour or font value kind open a picker.
  if (!data || data->Kind != srk::Property || data->ValueKind == svk::Plain) return;
  PostEditor();
  // A picker already open is dropped first, so its handlers cannot reach the row being edited now.
  ClosePicker();
  TForm* form = nullptr;
  if (data->ValueKind == svk::Color) {
    TfColorPicker* picker = ColorPicker(true);
    picker->SetDefinition(model_.Definition());
    // System colour names are selected as a colour record holding the name; other values are
    // selected as the colour CssTextToColor makes of them.
    if (IsSystemColor(data->Value)) picker->SelectColorRec({data->Value, 0});
    else picker->SelectColor(CssTextToColor(data->Value));
    picker->OnPreview = [this](TfColorPicker*, const TkqColorRec& color) { PickerPreview(PickedColorText(color)); };
    picker->OnPicked = [this](TfColorPicker*, const TkqColorRec& color) {
      const std::string text = PickedColorText(color);
      Application->ProcessMessages();
      PickerChosen(text);
    };
    picker->OnCancelled = [this](TfColorPicker*, const TkqColorRec&) { PickerCancelled(); };
    form = picker;
  } else {
    TfFontPicker* picker = FontPicker(true);
    picker->SetDefinition(model_.Definition());
    picker->SetValue(data->Value);
    picker->OnPreview = [this](TfFontPicker*, const std::string& fonts) { PickerPreview(fonts); };
    picker->OnPicked = [this](TfFontPicker*, const std::string& fonts) { PickerChosen(fonts); };
    picker->OnCancelled = [this](TfFontPicker*, const std::string&) { PickerCancelled(); };
    form = picker;
  }
  // pickerValue_ keeps the value from before picking; PickerCancelled puts it back.
  pickerRow_ = data;
  pickerValue_ = data->Value;
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  pickerKind_ = data->ValueKind;
  // Under the value, on the row's monitor.
  TPickerAnchor anchor;
  // Without a window for the grid no anchor exists, and the picker keeps whatever bounds it had.
  if (FocusedValueAnchor(anchor)) PlacePicker(*form, anchor);
  // Open before it shows: the grid losing the focus to it keeps its buttons.
  pickerOpen_ = true;
  form->Show();
}

bool TkqStyleInspector::FocusedValueAnchor(TPickerAnchor& anchor) {
  // The anchor is in screen coordinates: X at the value column's left (row left plus divider), Top
  // the row's top, Bottom the row's bottom. For example, row (0,40,300,58), divider 120 and client
  // origin (500,200) give (620,240,258).
  TgxInspectorNode* node = FocusedNode();
  if (!node || !HandleAllocated()) return false;
  const TRect row = GetNodeRect(node);
  POINT bottom{row.Left + DividerPos(), row.Bottom}, top{row.Left, row.Top};
  ::ClientToScreen(Handle(), &bottom);
  ::ClientToScreen(Handle(), &top);
  anchor = {bottom.x, top.y, bottom.y};
  return true;
}

void PlacePicker(TCustomForm& picker, const TPickerAnchor& anchor) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // The monitor is the one at the value's lower left, or the nearest one when that point is on
  // none. Its whole rectangle, not its work area, bounds the picker.
  GetMonitorInfoA(MonitorFromPoint(POINT{anchor.X, anchor.Bottom}, MONITOR_DEFAULTTONEAREST), &monitor);
  const TRect area(monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right, monitor.rcMonitor.bottom);
  const TPoint at = PickerPosition(anchor.X, anchor.Top, anchor.Bottom, {picker.Width(), picker.Height()}, area);
  // Only the position changes; the picker keeps its size.
  picker.SetBounds(at.X, at.Y, picker.Width(), picker.Height());
}

void TkqStyleInspector::FocusBack() {
  // Focus comes back from the picker form: the parent form is activated first, then the grid is
  // focused if it can take it.
  if (Destroying() || !HandleAllocated()) return;
  if (TCustomForm* form = ParentForm(); form && form->HandleAllocated()) SetActiveWindow(form->Handle());
  if (CanFocus()) SetFocus();
}

void TkqStyleInspector::PickerPreview(const std::string& text) {
  // Previews arriving after the picker ended or was dropped are ignored.
  if (!pickerOpen_ || !pickerRow_) return;
  // Shown, not reported: the choice or the cancel decides.
  pickerRow_->Value = text;
  if (TgxInspectorRow* row = RowOfData(pickerRow_)) row->SetEditText(text);
  RefreshEditor();
}

TkqStyleRow* TkqStyleInspector::EndPicker(const std::string& text) {
  // Returns null when no picker is open, as on a second call. The state is cleared before
  // FocusBack, so handlers that run as the focus moves see the picker closed.
  if (!pickerOpen_ || !pickerRow_) return nullptr;
  TkqStyleRow* data = pickerRow_;
  pickerOpen_ = false;
  pickerRow_ = nullptr;
  pickerKind_ = svk::Plain;
  FocusBack();
  data->Value = text;
  if (TgxInspectorRow* row = RowOfData(data)) row->SetEditText(text);
  RefreshEditor();
  return data;
}

void TkqStyleInspector::PickerChosen(const std::string& text) {
  TkqStyleRow* data = EndPicker(text);
  if (!data) return;
  // For a member row, the editor gets the focus with its text selected before the model combines
  // the value.
  if (data->IsMember && Editor() && Editor()->CanFocus()) {
    Editor()->SetFocus();
    Editor()->Perform(EM_SETSEL, 0, -1);
  }
  // Reported through the model, which may combine, check or refuse it; PreviousValue is then read
  // back from the row.
  model_.PropertyValueChanged(*data, text);
  model_.PreviousValue = data->Value;
  if (TgxInspectorRow* row = RowOfData(data)) previousNode_ = row->Node();
  RefreshEditor();
}

// The value from before picking is shown again and nothing is reported; EndPicker only sets the
// row's text.
void TkqStyleInspector::PickerCancelled() { EndPicker(pickerValue_); }

void TkqStyleInspector::ClosePicker() {
  // A Plain kind means no picker is open, and there is nothing to drop.
  if (pickerKind_ == svk::Plain) return;
  const uint8_t kind = pickerKind_;
  pickerKind_ = svk::Plain;
  pickerRow_ = nullptr;
  pickerOpen_ = false;
  // Its handlers speak of rows that go: dropped before it hides.
  if (kind == svk::Color) ColorPicker(true)->Hide();
  else FontPicker(true)->Hide();
}

void TkqStyleInspector::ChooseRowText() {
  TgxInspectorNode* node = FocusedNode();
  if (!node || NodeKind(node) == srk::Group) return;
  TkqStyleRow* data = DataOf(RowOf(node));
  if (!data) return;
  // A double-click takes the editor's text while the editor shows, else the row's value;
  // ChooseValue then runs an action entry or takes the text.
  const std::string text = Editor() && Editor()->Showing() ? Editor()->Text() : data->Value;
  model_.ChooseValue(*data, text);
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  RefreshEditor();
}

// ---- Grid operations ----

void TkqStyleInspector::DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) {
  TgxInspector::DoChangeNode(oldNode, node);
  // During a rebuild RebuildRows sets up the focused row itself. Otherwise previousNode_ is
  // cleared so Editing takes the new row's value as PreviousValue, and hotItem_ is cleared because
  // the pick list now belongs to another row.
  if (rebuilding_) return;
  previousNode_ = nullptr;
  hotItem_ = -1;
  if (node && NodeKind(node) != srk::Group)
    if (auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(RowOf(node))) FillPickList(simple);
  if (OnProperty) OnProperty(this, CurrentPropertyName());
}

TgxInplaceEdit* TkqStyleInspector::CreateEditor(TgxInspectorNode* node) {
  TgxInplaceEdit* editor = TgxInspector::CreateEditor(node);
  // A double-click in the in-place editor chooses its text as ChooseRowText does.
  editor->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int, int) {
    if (shift & ssDouble) ChooseRowText();
  };
  return editor;
}

void TkqStyleInspector::EndEditing(bool keepEditor) {
  TgxInspector::EndEditing(keepEditor);
  // Buttons stay while the editor is kept, or while the focus is still on the row they were placed
  // for.
  if (keepEditor) return;
  TgxInspectorNode* node = FocusedNode();
  if (node && editingRow_ && RowOf(node) == editingRow_) return;
  HideButtons();
  editingRow_ = nullptr;
}

void TkqStyleInspector::KeyPress(char& key) {
  // Keystrokes on a group row are swallowed, so nothing can be typed into a heading.
  if (NodeKind(FocusedNode()) == srk::Group) {
    key = 0;
    return;
  }
  TgxInspector::KeyPress(key);
}

void TkqStyleInspector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A row cut off by the bottom edge is scrolled into view and focused, no more: pressing it must
  // not start a drag or put the caret into a row that the scroll moved under the mouse.
  if (TgxInspectorNode* node = GetNodeAt(x, y); node && GetNodeRect(node).Bottom > ClientHeight()) {
    MakeNodeVisible(node);
    SetFocusedNode(node);
    if (!HasFocusWithin() && CanFocus()) SetFocus();
    return;
  }
  TgxInspector::MouseDown(button, shift, x, y);
  // After an ordinary press, the editor takes the focus when nothing in the grid has it.
  if (!HasFocusWithin() && Editor() && Editor()->CanFocus()) Editor()->SetFocus();
}

void TkqStyleInspector::DoExit() {
  // While a picker is open it holds the focus, and the row keeps its buttons.
  if (!pickerOpen_) HideButtons();
  TgxInspector::DoExit();
}

void TkqStyleInspector::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_VSCROLL:
      // Clicking the scroll bar brings the focus into the grid.
      if (!HasFocusWithin() && CanFocus()) SetFocus();
      break;
    case CM_ENABLEDCHANGED:
      TgxInspector::WndProc(message);
      // Repainted so captions and values take or drop their grey.
      Invalidate();
      return;
    case WM_GXPOPUPLIST:
      // The message carries the editor's popup list in LParam; it is set up here and not passed
      // on.
      PickListMade(reinterpret_cast<TPopupListbox*>(message.LParam));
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
  // Bold is cleared and then set again only for groups. Rows with a value take the assigned
  // colour, except the focused row; a disabled or read-only grid greys every caption.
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
  // Only an empty value text shows the hint, in grey.
  if (const TkqStyleRow* data = DataOf(row); text.empty() && data && !data->Undecided.empty()) {
    // A member whose part of the value cannot be told says where it may be.
    text = FmtLoadStr(kMayBeIn, {data->Undecided});
    font.SetColor(clGrayText);
    return;
  }
  // Swatches appear only on rows whose caption contains "color" in any case (such as
  // "Background-Color") and whose text one of the colour checks accepts; otherwise the grid draws
  // the text itself.
  if (text.empty() || !ContainsText(LowerCase(row->Caption()), "color")) return;
  TColor swatch;
  if (IsValidHexColor(text) || IsValidRgbColor(text)) swatch = CssTextToColor(text);
  else if (IsStandardColor(text) || IsNamedColor(text) || IsSystemColor(text)) swatch = ColorNameToColor(text);
  else return;
  canvas.Brush().SetColor(color);
  canvas.FillRect(rect);
  // Text starts 24 pixels in, past the 18-pixel swatch drawn two pixels from the left; done stops
  // the grid from drawing over it.
  canvas.TextRect(rect, rect.Left + 24, rect.Top + 2, text);
  const TRect box(rect.Left + 2, rect.Top + 3, rect.Left + 20, rect.Bottom - 3);
  canvas.Brush().SetColor(swatch);
  canvas.FillRect(box);
  canvas.Brush().SetColor(clBlack);
  canvas.FrameRect(box);
  done = true;
}

// ---- The pick list ----

void TkqStyleInspector::FillPickList(TkqInspectorSimplePropertyRow* row) {
  // Only property rows have a pick list. The model fills it once, when it is empty.
  if (!row || !row->Data || row->Data->Kind != srk::Property) return;
  if (row->Data->DisplayValues.empty()) model_.FillPickList(*row->Data);
  // The grid's items are copied only when their count differs from the entries', so a list of the
  // same length is not copied again.
  if (row->Items().Count() == static_cast<int>(row->Data->DisplayValues.size())) return;
  std::vector<std::string> texts;
  texts.reserve(row->Data->DisplayValues.size());
  for (const auto& entry : row->Data->DisplayValues) texts.push_back(entry.Text);
  row->Items().BeginUpdate();
  row->Items().Clear();
  row->Items().AddStrings(texts);
  row->Items().EndUpdate();
}

TkqStyleRow* TkqStyleInspector::FocusedPropertyData() {
  TgxInspectorNode* node = FocusedNode();
  // Null on group rows and on rows that are not simple property rows, so shortcut rows never draw
  // or size a list.
  if (!node || NodeKind(node) == srk::Group) return nullptr;
  auto* simple = dynamic_cast<TkqInspectorSimplePropertyRow*>(RowOf(node));
  return simple ? simple->Data : nullptr;
}

void TkqStyleInspector::ChooseListEntry(int index) {
  TkqStyleRow* data = FocusedPropertyData();
  // Indexes outside the entries are ignored.
  if (!data || index < 0 || index >= static_cast<int>(data->DisplayValues.size())) return;
  hotItem_ = -1;
  TgxInspectorNode* node = FocusedNode();
  model_.ChooseEntry(*data, index);
  // Reported now (or refused): the end of the edit has nothing more to tell.
  model_.PreviousValue = data->Value;
  previousNode_ = node;
  RefreshEditor();
}

void TkqStyleInspector::PickListCloseUp(TkqInspectorSimplePropertyRow* row, Variant& value, bool& accept) {
  // Only an accepted close-up on the focused row is handled.
  if (!accept || !row->Data || FocusedPropertyData() != row->Data) return;
  auto* editor = dynamic_cast<TgxInplacePickEdit*>(Editor());
  if (!editor || !editor->PickList()) return;
  const int index = editor->PickList()->ItemIndex();
  const auto& entries = row->Data->DisplayValues;
  // A text typed over the list is taken as typed; an entry chosen is taken as the entry says
  // (the placeholder puts the value back, a colour becomes CSS text, an action runs).
  if (index < 0 || index >= static_cast<int>(entries.size()) || entries[static_cast<size_t>(index)].Text != value.AsString())
    return;
  // The grid does not take the entry's text itself; ChooseListEntry applies the entry through the
  // model instead.
  accept = false;
  ChooseListEntry(index);
}

void TkqStyleInspector::PickListMade(TPopupListbox* list) {
  if (!list) return;
  // Items are drawn by DrawPickItem at a fixed height, so icons and swatches fit.
  list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  list->SetItemHeight(kPickItemHeight);
  list->OnDrawItem = [this, list](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
    DrawPickItem(list, index, rect, state);
  };
  // The editor sizes the list for plain texts; icons, bold entries and font samples need more.
  TWndMethod inherited = list->WindowProc;
  // The list's window procedure is wrapped: a resize is widened to PickListWidth but never
  // narrowed, and a move is shifted left so the list ends at the work area's right edge, not left
  // of its left edge. For example, right 1920, x 1800 and width 200 give x 1720.
  list->WindowProc = [this, list, inherited](TMessage& m) {
    if (m.Msg == WM_WINDOWPOSCHANGING && list->HandleAllocated()) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
      RECT window;
      GetWindowRect(list->Handle(), &window);
      // When the size is not changing, the current window width is used to check the position.
      int width = pos->flags & SWP_NOSIZE ? window.right - window.left : pos->cx;
      if (!(pos->flags & SWP_NOSIZE)) {
        width = std::max(width, PickListWidth(list));
        pos->cx = width;
      }
      if (!(pos->flags & SWP_NOMOVE)) {
        // The whole screen is used when the work area cannot be read.
        RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        if (pos->x + width > work.right) pos->x = std::max(static_cast<int>(work.left), static_cast<int>(work.right) - width);
      }
    }
    inherited(m);
  };
}

int TkqStyleInspector::PickListWidth(TPopupListbox* list) {
  // Null data or no window gives 0, so the list keeps the width the editor chose.
  TkqStyleRow* data = FocusedPropertyData();
  if (!data || !list->HandleAllocated()) return 0;
  std::string initial;
  if (model_.Definition()) model_.Definition()->GetPropertyInitial(data->Property(), initial);
  TWindowDC dc(list->Handle());
  TFont bold;
  bold.Assign(list->Font());
  bold.SetStyle(bold.Style() | fsBold);
  int widest = 0;
  for (const auto& entry : data->DisplayValues) {
    // The offsets match DrawPickItem: text starts 4 pixels in for placeholders and actions, 20 for
    // others (past the icon), plus 6 on the right. For example, an 80-pixel text with an icon
    // needs 106.
    const bool plain = entry.Kind == dvk::Placeholder || entry.Kind == dvk::Action;
    // Action entries and the entry equal to the property's initial value are measured bold, as
    // they are drawn.
    const bool isBold = entry.Kind == dvk::Action || (!initial.empty() && AnsiSameText(entry.Text, initial));
    TSelectedObject font(dc, isBold ? bold.Handle() : list->Font().Handle());
    SIZE size{};
    const std::wstring text = FromAnsi(entry.Text);
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    int width = (plain ? 4 : 20) + size.cx + 6;
    // Font entries also need three spaces and the sample text measured in their own font.
    if (entry.Kind == dvk::Font) {
      GetTextExtentPoint32A(dc, "   ", 3, &size);
      width += size.cx;
      TFont sampleFont;
      sampleFont.Assign(list->Font());
      sampleFont.SetName(entry.Text);
      TSelectedObject sample(dc, sampleFont.Handle());
      const std::wstring sampleText = FromAnsi(LoadResString(kFontSample));
      GetTextExtentPoint32W(dc, sampleText.data(), static_cast<int>(sampleText.size()), &size);
      width += size.cx;
    }
    widest = std::max(widest, width);
  }
  RECT window, client;
  GetWindowRect(list->Handle(), &window);
  GetClientRect(list->Handle(), &client);
  const int frame = (window.right - window.left) - (client.right - client.left);
  // The default row count is read from a temporary drop-down row; the scroll bar's width is added
  // only when there are more entries than rows.
  const int rows = TgxInspectorDropDownRow(nullptr).DropDownRows();
  const int scroll = static_cast<int>(data->DisplayValues.size()) > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  return widest + frame + scroll;
}

void TkqStyleInspector::DrawPickItem(TPopupListbox* list, int index, const TRect& rect, TOwnerDrawState state) {
  TCanvas& canvas = list->Canvas();
  TkqStyleRow* data = FocusedPropertyData();
  // Items without a matching entry are only blanked.
  if (!data || index < 0 || index >= static_cast<int>(data->DisplayValues.size())) {
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(rect);
    return;
  }
  const TkqCssDisplayValue& entry = data->DisplayValues[static_cast<size_t>(index)];
  const bool selected = (state & odSelected) != 0;
  if (selected) {
    // The entry drawn selected before is drawn plain again (the list does not always tell it).
    if (hotItem_ >= 0 && hotItem_ != index) {
      RECT old{hotRect_.Left, hotRect_.Top, hotRect_.Right, hotRect_.Bottom};
      InvalidateRect(list->Handle(), &old, FALSE);
    }
    hotItem_ = index;
    hotRect_ = rect;
  } else if (hotItem_ == index) {
    hotItem_ = -1;
  }
  TColor back = clWindow, fore = clWindowText;
  // Selected entries use the highlight colours, placeholders grey text, and actions the button
  // face.
  if (selected) back = clHighlight, fore = clHighlightText;
  else if (entry.Kind == dvk::Placeholder) fore = clGrayText;
  else if (entry.Kind == dvk::Action) back = clBtnFace, fore = clBtnText;
  canvas.Brush().SetColor(back);
  canvas.FillRect(rect);
  std::string initial;
  if (model_.Definition()) model_.Definition()->GetPropertyInitial(data->Property(), initial);
  const bool plain = entry.Kind == dvk::Placeholder || entry.Kind == dvk::Action;
  canvas.Font().Assign(list->Font());
  canvas.Font().SetColor(fore);
  if (entry.Kind == dvk::Action || (!initial.empty() && AnsiSameText(entry.Text, initial)))
    canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  const int x = rect.Left + (plain ? 4 : 20);
  SetBkMode(canvas.Handle(), TRANSPARENT);
  canvas.TextRect(rect, x, rect.Top + 2, entry.Text);
  if (entry.Kind == dvk::Font) {
    // The sample starts three spaces after the entry's text, not bold, in the entry's own font,
    // centred in the item's height.
    const int sampleLeft = x + canvas.TextWidth(entry.Text) + canvas.TextWidth("   ");
    canvas.Font().SetStyle(canvas.Font().Style() & ~fsBold);
    canvas.Font().SetName(entry.Text);
    const std::string sample = LoadResString(kFontSample);
    const int top = rect.Top + (rect.Height() - canvas.TextHeight(sample)) / 2;
    canvas.TextRect(rect, sampleLeft, top, sample);
  }
  HDC dc = canvas.Handle();
  switch (entry.Kind) {
    case dvk::Placeholder:
    case dvk::Action: break;
    case dvk::Color: {
      int color = 0;
      // A colour entry's Value is read as an integer colour; if it is not a number, the swatch is
      // white.
      const TColor fill = TryStrToInt(entry.Value, color) ? static_cast<TColor>(color) : clWhite;
      canvas.Pen().SetColor(clBlack);
      canvas.Brush().SetColor(fill);
      canvas.Rectangle(TRect(rect.Left + 2, rect.Top + 4, rect.Left + 16, rect.Top + 12));
      break;
    }
    default: {
      // Every kind not named here gets the plain value icon; placeholders and actions get none.
      int icon = sik::Value;
      if (entry.Kind == dvk::Font) icon = sik::Font;
      else if (entry.Kind == dvk::GenericFamily) icon = sik::GenericFont;
      else if (entry.Kind == dvk::FontGroup) icon = sik::FontGroup;
      else if (entry.Kind == dvk::Inherit) icon = sik::Inherit;
      if (HICON h = GetStyleIcon(icon)) DrawIconEx(dc, rect.Left + 1, rect.Top + 1, h, 16, 16, 0, nullptr, DI_NORMAL);
      break;
    }
  }
  // Action entries one above the other are kept apart by a line.
  if (entry.Kind == dvk::Action && !selected && index + 1 < static_cast<int>(data->DisplayValues.size()) &&
      data->DisplayValues[static_cast<size_t>(index) + 1].Kind == dvk::Action) {
    canvas.Pen().SetColor(clWindow);
    canvas.MoveTo(rect.Left, rect.Bottom - 1);
    canvas.LineTo(rect.Right, rect.Bottom - 1);
  }
}

// ---- The rule preview ----

void TkqStyleInspector::Notification(TComponent* component, TOperation operation) {
  // Components freed elsewhere are forgotten, so no pointer here names a deleted control.
  TgxInspector::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == rulePreview_) rulePreview_ = nullptr;
  if (component == previewPanel_) previewPanel_ = nullptr;
  if (component == previewSplitter_) previewSplitter_ = nullptr;
  if (component == editorButton_) editorButton_ = nullptr;
  if (component == spinner_) spinner_ = nullptr;
  if (component == editingRow_) editingRow_ = nullptr;
}

void TkqStyleInspector::SetBrowserType(TkqBrowserType v) {
  // Stored for a preview made later, and passed on to one that already exists.
  browserType_ = v;
  if (rulePreview_) rulePreview_->SetBrowserType(v);
}

void TkqStyleInspector::SetPreviewVisible(bool visible) {
  previewVisible_ = visible;
  if (!previewPanel_ || !previewSplitter_) return;
  if (visible) {
    // The panel first, then the bar above it.
    previewPanel_->SetVisible(true);
    previewSplitter_->SetTop(previewPanel_->Top() - 1);
    previewSplitter_->SetVisible(true);
    if (rulePreview_) RefreshRulePreview();
  } else {
    previewSplitter_->SetVisible(false);
    previewPanel_->SetVisible(false);
    // Hiding keeps the preview but resets its browser engine.
    if (rulePreview_) rulePreview_->ResetBrowserEngine();
  }
}

void TkqStyleInspector::RefreshRulePreview() {
  if (!previewVisible_ || !previewPanel_ || Destroying()) return;
  if (!rulePreview_) {
    // The preview is made on first need, and only once the rule has declarations.
    if (model_.Rule().Count() == 0) return;
    rulePreview_ = new TkqCssWebBrowser(this);
    rulePreview_->SetPreviewFile(GetTempFolder() + "mvinspect.htm");
    rulePreview_->SetAlign(TAlign::alClient);
    rulePreview_->SetColor(previewPanel_->Color());
    rulePreview_->SetBevelOuter(TBevelCut::bvNone);
    rulePreview_->SetBevelInner(TBevelCut::bvNone);
    rulePreview_->SetBrowserType(browserType_);
    rulePreview_->OnDocumentComplete = [this](TObject*, const std::string&) { Fire(OnBrowserComplete, this); };
    rulePreview_->SetParent(previewPanel_);
    // Messages are processed while the preview settles; if it is freed meanwhile, Notification
    // clears rulePreview_ and nothing is shown.
    Application->ProcessMessages();
    if (!rulePreview_) return;
  }
  std::string text = model_.GetRuleText();
  std::string bare = text;
  bare.erase(std::remove_if(bare.begin(), bare.end(), [](char c) { return c == '{' || c == '}'; }), bare.end());
  // Text that is empty once braces and blanks are removed, such as "{ }", shows an empty document.
  if (Trim(bare).empty()) rulePreview_->ShowEmptyDocument();
  else rulePreview_->PreviewDeclarations(text);
}

void TkqStyleInspector::SetPreviewParent(TWinControl* parent) {
  if (!previewPanel_ || !previewSplitter_) return;
  // The panel first, so that the bar aligns directly above it in the new parent too.
  previewSplitter_->SetParent(nullptr);
  // The panel moves first and the bar second, so the bar aligns above the panel in the new parent
  // too.
  previewPanel_->SetParent(parent);
  previewPanel_->SetAlign(TAlign::alBottom);
  previewSplitter_->SetTop(previewPanel_->Top() - 1);
  previewSplitter_->SetParent(parent);
}

void TkqStyleInspector::FreeRulePreview() {
  if (!rulePreview_) return;
  TkqCssWebBrowser* preview = rulePreview_;
  // Cleared before the reset and delete, so nothing reaches the preview through rulePreview_ while
  // it goes.
  rulePreview_ = nullptr;
  preview->ResetBrowserEngine();
  delete preview;
}
