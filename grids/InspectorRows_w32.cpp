/*
 * Rows and grid nodes are linked one to one. Adding a row makes its node, a node added on its own
 * gets a new row, and freeing either one frees its partner; both pointers are cleared first, so
 * nothing is freed twice. The inspector answers the grid's questions about texts, hints, row
 * height, drawing and editor settings from a node's row. It keeps one in-place editor per editor
 * factory and tracks whether the user changed the focused row, so that OnEdited fires only after a
 * real edit. Row changes lead to RowChanged and then to a relayout; AfterLayout refreshes the
 * editor and tells the layout clients. The row order is written as a tree of names and expanded
 * flags; when read, it is kept in data_ until ApplyLoadedOrder places the nodes by name.
 */
#include "grids/InspectorRows.h"

#include <algorithm>

#include "classlib/ClassRegistry.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "grids/InplaceTextEdit.h"
#include "grids/InspectorFormRows.h"

namespace {
// Resource string number of the message that FmtLoadStr formats with the class name.
constexpr int kNotARowClass = 61212;
}

// ---- TgxInspectorRowNode ----

TgxInspectorRowNode::~TgxInspectorRowNode() {
  // The row goes with its node; it must not free the node again.
  if (TgxInspectorRow* row = Row) {
    // Row is cleared before the delete, so RemoveRow, called from the row's destructor, finds no
    // node and does not free this node again.
    Row = nullptr;
    row->node_ = nullptr;
    delete row;
  }
}

// ---- TgxInspectorRow ----

TgxInspectorRow::TgxInspectorRow(TComponent* owner) : TComponent(owner) {}

TgxInspectorRow::~TgxInspectorRow() {
  // Leaving the inspector takes the row out of rows_ and, unless the inspector itself is being
  // destroyed, frees its node.
  if (inspector_) inspector_->RemoveRow(this);
}

void TgxInspectorRow::Changed() {
  // No relayout is asked while the row is loading.
  if (inspector_ && !Loading()) inspector_->RowChanged();
}

void TgxInspectorRow::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  Changed();
}

// Until SetCaption is called, the caption follows the row kind's GetDefaultCaption; an empty
// caption set on purpose still counts as set.
std::string TgxInspectorRow::Caption() { return captionSet_ ? caption_ : GetDefaultCaption(); }

void TgxInspectorRow::SetCaption(const std::string& v) {
  // The first call always marks the caption set, even when the value equals the still-empty
  // caption_.
  if (captionSet_ && v == caption_) return;
  caption_ = v;
  captionSet_ = true;
  Changed();
}

void TgxInspectorRow::SetIsCategory(bool v) {
  if (v == isCategory_) return;
  isCategory_ = v;
  Changed();
}

bool TgxInspectorRow::ReadOnly() {
  // The explicit flag comes first, then the row kind's default, then the inspector. For example, a
  // row that was never set, with a false default, in a read-only inspector is read-only.
  if (readOnlySet_) return readOnly_;
  if (GetDefaultReadOnly()) return true;
  return inspector_ && inspector_->IsEditReadOnly();
}

void TgxInspectorRow::SetReadOnly(bool v) {
  if (readOnlySet_ && v == readOnly_) return;
  readOnly_ = v;
  readOnlySet_ = true;
  Changed();
}

void TgxInspectorRow::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  Changed();
}

void TgxInspectorRow::SetInspector(TCustomgxInspectorControl* inspector) {
  if (inspector == inspector_) return;
  // Moving to another inspector frees the old node and makes a new one; AddRow, not this method,
  // sets inspector_.
  if (inspector_) inspector_->RemoveRow(this);
  if (inspector) inspector->AddRow(this);
}

void TgxInspectorRow::Assign(TgxInspectorRow* source) {
  if (!source) return;
  // Fields are written directly, so no per-field Changed runs; the inspector's update bracket
  // groups the whole copy.
  if (inspector_) inspector_->BeginUpdate();
  // RestoreDefaults is virtual, so derived row kinds reset their own fields before their Assign
  // copies them from a matching source.
  RestoreDefaults();
  alignment_ = source->alignment_;
  // When the source never set a caption, this row's caption stays unset and keeps following its
  // own GetDefaultCaption.
  if (source->captionSet_) {
    caption_ = source->caption_;
    captionSet_ = true;
  }
  if (source->readOnlySet_) {
    readOnly_ = source->readOnly_;
    readOnlySet_ = true;
  }
  hint_ = source->hint_;
  showHint_ = source->showHint_;
  isCategory_ = source->isCategory_;
  charCase_ = source->charCase_;
  if (inspector_) inspector_->EndUpdate();
}

void TgxInspectorRow::DoDrawCaption(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                                    TColor& color, bool& done) {
  if (!OnDrawCaption) return;
  OnDrawCaption(this, canvas, rect, text, font, color, done);
  // The colour the handler chose goes to the brush even when it left done false.
  canvas.Brush().SetColor(color);
}

void TgxInspectorRow::DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                                  bool& done) {
  if (!OnDrawValue) return;
  OnDrawValue(this, canvas, rect, text, font, color, done);
  canvas.Brush().SetColor(color);
}

// The height is the text height of "Wg" plus 3 pixels; CalcRowHeight takes the largest height over
// all rows.
int TgxInspectorRow::GetRowHeight(TCanvas& canvas) { return canvas.TextHeight("Wg") + 3; }

TgxInplaceEditClass TgxInspectorRow::GetEditorClass() { return EditorClassOf<TgxInplaceTextEdit>; }

bool TgxInspectorRow::IsTextCut(bool isValue, const TRect& rect, std::string& text) {
  // With no inspector or no window handle, nothing is measured and no cut is reported.
  if (!inspector_ || !inspector_->HandleAllocated()) return false;
  text = isValue ? GetEditText() : Caption();
  // The text is measured on a 1 by 1 bitmap with the inspector's font, made bold for category
  // rows.
  TBitmap measure;
  measure.SetSize(1, 1);
  TCanvas& c = measure.Canvas();
  c.Font().Assign(inspector_->Font());
  if (isCategory_) c.Font().SetStyle(c.Font().Style() | fsBold);
  // For example, a text 120 wide in a 100-wide rectangle gives true, and the text is handed back
  // to be used as the hint.
  return c.TextWidth(text) > rect.Width();
}

void TgxInspectorRow::RestoreDefaults() {
  captionSet_ = readOnlySet_ = false;
  caption_.clear();
  readOnly_ = false;
  alignment_ = TAlignment::taLeftJustify;
  showHint_ = false;
  isCategory_ = false;
  charCase_ = TEditCharCase::ecNormal;
}

// ---- TCustomgxInspectorControl ----

TCustomgxInspectorControl::TCustomgxInspectorControl(TComponent* owner) : TCustomgxInspector(owner) {
  // Forms name the classes of their rows and of the inspector.
  RegisterInspectorRowClasses();
  // Registration runs in every constructor.
  RegisterInspectorClass();
}

TCustomgxInspectorControl::~TCustomgxInspectorControl() {
  // This flag makes RemoveRow leave the nodes alone, so DestroyNodes frees each node once.
  rowsDestroying_ = true;
  // The rows go; their nodes go with the node tree.
  while (!rows_.empty()) delete rows_.back();
  // Every node's Row pointer has been cleared by now, so the node destructors delete no row.
  DestroyNodes();
  editors_.clear();
}

TgxInspectorRow* TCustomgxInspectorControl::RowOf(TgxInspectorNode* node) {
  auto* rowNode = dynamic_cast<TgxInspectorRowNode*>(node);
  return rowNode ? rowNode->Row : nullptr;
}

TgxInspectorRow* TCustomgxInspectorControl::FocusedRow() const { return RowOf(FocusedNode()); }

TgxInspectorRow* TCustomgxInspectorControl::CreateRow(TgxInspectorRowClass rowClass) {
  // A null class means the inspector's default row class.
  if (!rowClass) rowClass = GetDefaultRowClass();
  return AdoptRow(rowClass(Owner()));
}

TgxInspectorRow* TCustomgxInspectorControl::CreateRow(const std::string& className) {
  TComponent* made = CreateComponentByName(className, Owner());
  auto* row = dynamic_cast<TgxInspectorRow*>(made);
  // An object made by that name that is not a row is deleted before the throw.
  if (!row) {
    delete made;
    throw EClassNotFound(FmtLoadStr(kNotARowClass, {className}));
  }
  return AdoptRow(row);
}

TgxInspectorRow* TCustomgxInspectorControl::AdoptRow(TgxInspectorRow* row) {
  // The first free number from the count of rows on.
  for (int n = RowCount() + 1;; ++n) {
    // SetName throws EComponentError for a name that is taken, and the next number is tried. For
    // example, with 3 rows and Inspector1Row4 taken, the row becomes Inspector1Row5.
    try {
      row->SetName(Name() + "Row" + std::to_string(n));
      break;
    } catch (const EComponentError&) {
    }
  }
  AddRow(row);
  return row;
}

void TCustomgxInspectorControl::Link(TgxInspectorRow* row, TgxInspectorRowNode* node) {
  row->node_ = node;
  node->Row = row;
}

void TCustomgxInspectorControl::AddRow(TgxInspectorRow* row) {
  // linkGuard_ keeps NodeAdded, which Add triggers, from making a second row for this node.
  if (linkGuard_ || !row) return;
  linkGuard_ = true;
  // Add makes its node through CreateNode, which is why this cast holds.
  auto* node = static_cast<TgxInspectorRowNode*>(Add());
  linkGuard_ = false;
  Link(row, node);
  rows_.push_back(row);
  row->inspector_ = this;
  RowChanged();
}

void TCustomgxInspectorControl::RemoveRow(TgxInspectorRow* row) {
  // Both sides are unlinked before the node is freed, so the node's destructor does not delete the
  // row again.
  row->inspector_ = nullptr;
  bool nodeRemoved = false;
  if (TgxInspectorRowNode* node = row->node_) {
    row->node_ = nullptr;
    node->Row = nullptr;
    // While the inspector is being destroyed, nodes are left to DestroyNodes.
    if (!rowsDestroying_) {
      delete node;
      nodeRemoved = true;
    }
  }
  rows_.erase(std::remove(rows_.begin(), rows_.end(), row), rows_.end());
  // A relayout is asked only when a node went away.
  if (nodeRemoved) RowChanged();
}

TgxInspectorRow* TCustomgxInspectorControl::FindRowByName(const std::string& name) const {
  for (TgxInspectorRow* row : rows_)
    if (SameText(row->Name(), name)) return row;
  return nullptr;
}

void TCustomgxInspectorControl::RowChanged() {
  // Nothing is laid out while the inspector is loading.
  if (!Loading()) LayoutChanged();
}

void TCustomgxInspectorControl::DestroyRows() {
  BeginUpdate();
  while (!rows_.empty()) delete rows_.back();
  EndUpdate();
}

void TCustomgxInspectorControl::AssignRows(TCustomgxInspectorControl* source) {
  // Without the self check, DestroyRows would wipe out the very rows it is about to copy.
  if (!source || source == this) return;
  BeginUpdate();
  DestroyRows();
  for (TgxInspectorRow* from : source->rows_) {
    // The new row first gets a made-up name and then takes the source's name if that name is free;
    // otherwise it keeps the made-up one.
    TgxInspectorRow* row = CreateRow(from->RowClass());
    try {
      row->SetName(from->Name());
    } catch (const EComponentError&) {
    }
    row->Assign(from);
  }
  // The same arrangement, by row name.
  std::function<void(TgxInspectorNode*, TgxInspectorNode*)> arrange = [&](TgxInspectorNode* from, TgxInspectorNode* parent) {
    TgxInspectorRow* fromRow = RowOf(from);
    TgxInspectorRow* row = fromRow ? FindRowByName(fromRow->Name()) : nullptr;
    TgxInspectorNode* node = row ? row->Node() : nullptr;
    if (node) {
      // A matched node is moved under its parent's node, or to the top level with natAdd relative
      // to the first node.
      if (parent) node->MoveTo(parent, natAddChild);
      else if (FirstNode()) node->MoveTo(FirstNode(), natAdd);
    }
    // Children of a source node with no matching row go under the nearest matched ancestor
    // instead.
    for (int i = 0; i < from->Count(); ++i) arrange(from->Items(i), node ? node : parent);
  };
  for (int i = 0; i < source->Count(); ++i) arrange(source->Items(i), nullptr);
  EndUpdate();
}

TgxInspectorNode* TCustomgxInspectorControl::CreateNode() { return new TgxInspectorRowNode(this); }

void TCustomgxInspectorControl::NodeAdded(TgxInspectorNode* node) {
  // A node added by AddRow is skipped here; any other node gets a new row of RowClassForNodes or
  // the default class, named as in AdoptRow. Unlike AddRow, this calls no RowChanged.
  if (!linkGuard_) {
    linkGuard_ = true;
    TgxInspectorRowClass cls = RowClassForNodes ? RowClassForNodes : GetDefaultRowClass();
    TgxInspectorRow* row = cls(Owner());
    for (int n = RowCount() + 1;; ++n) {
      try {
        row->SetName(Name() + "Row" + std::to_string(n));
        break;
      } catch (const EComponentError&) {
      }
    }
    Link(row, static_cast<TgxInspectorRowNode*>(node));
    rows_.push_back(row);
    row->inspector_ = this;
    linkGuard_ = false;
  }
  TCustomgxInspector::NodeAdded(node);
}

int TCustomgxInspectorControl::CalcRowHeight(TCanvas& canvas) {
  int h = TCustomgxInspector::CalcRowHeight(canvas);
  // All rows share one height: the tallest asked for.
  for (TgxInspectorRow* row : rows_) h = std::max(h, row->GetRowHeight(canvas));
  return h;
}

void TCustomgxInspectorControl::GetNodeTexts(TgxInspectorNode* node, std::string& caption, std::string& value) {
  // For a node without a row, caption and value stay as the caller passed them.
  if (TgxInspectorRow* row = RowOf(node)) {
    caption = row->Caption();
    value = row->GetDisplayText();
  }
}

bool TCustomgxInspectorControl::IsCategory(TgxInspectorNode* node) {
  TgxInspectorRow* row = RowOf(node);
  return row && row->IsCategory();
}

bool TCustomgxInspectorControl::GetCellHintText(TgxInspectorNode* node, bool isValue, const TRect& rect,
                                                std::string& text) {
  TgxInspectorRow* row = RowOf(node);
  return row && row->IsTextCut(isValue, rect, text);
}

bool TCustomgxInspectorControl::GetRowHint(TgxInspectorNode* node, std::string& text) {
  TgxInspectorRow* row = RowOf(node);
  // A hint is given only when ShowHint is on and the hint text is not empty.
  if (!row || !row->ShowHint() || row->Hint().empty()) return false;
  text = row->Hint();
  return true;
}

bool TCustomgxInspectorControl::CanShowEditor() {
  bool allow = TCustomgxInspector::CanShowEditor();
  // OnEditing is asked only when the base allows editing; the handler can still say no.
  if (allow && OnEditing) OnEditing(this, FocusedNode(), RowOf(FocusedNode()), allow);
  return allow;
}

TgxInplaceEdit* TCustomgxInspectorControl::CreateEditor(TgxInspectorNode* node) {
  TgxInspectorRow* row = RowOf(node);
  TgxInplaceEditClass cls = row ? row->GetEditorClass() : EditorClassOf<TgxInplaceTextEdit>;
  // The editor is owned by the inspector and recorded with its factory, so FindEditor reuses one
  // editor per editor class.
  TgxInplaceEdit* editor = cls(this);
  editors_.emplace_back(cls, editor);
  return editor;
}

TgxInplaceEdit* TCustomgxInspectorControl::FindEditor(TgxInspectorNode* node) {
  TgxInspectorRow* row = RowOf(node);
  TgxInplaceEditClass cls = row ? row->GetEditorClass() : EditorClassOf<TgxInplaceTextEdit>;
  // Editor classes are told apart by the address of their factory.
  for (auto& [c, editor] : editors_)
    if (c == cls) return editor;
  return nullptr;
}

void TCustomgxInspectorControl::PostValue(TgxInspectorNode* node, const std::string& text) {
  lastText_ = text;
  TgxInspectorRow* row = RowOf(node);
  if (!row) return;
  // Giving the row its text relayouts the grid, and the relayout refreshes the editor and clears
  // the flag: what the user did is read first.
  const bool wasModified = modified_;
  row->SetEditText(text);
  if (wasModified && OnEdited) OnEdited(this, node, row);
  // The flag is cleared even without a handler, so the next post needs a new modification to
  // report.
  modified_ = false;
}

void TCustomgxInspectorControl::RefreshEditor() {
  TCustomgxInspector::RefreshEditor();
  modified_ = false;
}

void TCustomgxInspectorControl::AfterLayout() {
  // A relayout (a row's value or look changed) is no new edit: the row being edited keeps its
  // modified state, so that a value picked from a list is still reported when the edit ends.
  TgxInspectorNode* focused = FocusedNode();
  // The modified state survives the refresh only if focus stayed on the same node. For example, a
  // value picked into the focused row keeps the flag set, while a focus change drops it.
  const bool keep = modified_;
  RefreshEditor();
  if (FocusedNode() == focused) modified_ = keep;
  // Layout clients are told after every relayout, after the editor refresh.
  layoutClients_.Notify([this](TgxInspectorLayoutClient& c) { c.InspectorLaidOut(*this); });
}

int TCustomgxInspectorControl::GetEditCharCase() {
  TgxInspectorRow* row = FocusedRow();
  // Without a focused row, the answer is 0, which is ecNormal's place in TEditCharCase.
  return row ? static_cast<int>(row->CharCase()) : 0;
}

int TCustomgxInspectorControl::GetEditMaxLength() {
  TgxInspectorRow* row = FocusedRow();
  return row ? row->GetMaxLength() : 0;
}

std::string TCustomgxInspectorControl::GetEditMask() {
  TgxInspectorRow* row = FocusedRow();
  return row ? row->GetEditMask() : std::string();
}

std::string TCustomgxInspectorControl::GetEditText() {
  TgxInspectorRow* row = FocusedRow();
  if (!row) return {};
  // lastText_ remembers the last text handed to or posted from the editor.
  lastText_ = row->GetEditText();
  return lastText_;
}

TAlignment TCustomgxInspectorControl::GetValueAlignment(TgxInspectorNode* node) {
  TgxInspectorRow* row = RowOf(node);
  return row ? row->Alignment() : TAlignment::taLeftJustify;
}

void TCustomgxInspectorControl::DrawCaption(TCanvas& canvas, TgxInspectorNode* node, const std::string& text,
                                            const TRect& textRect, const TRect& buttonRect, int buttonState) {
  TgxInspectorRow* row = RowOf(node);
  if (row) {
    // The handlers work on a copy, and the base then draws whatever text they left.
    std::string t = text;
    TColor color = canvas.Brush().Color();
    bool done = false;
    if (OnDrawCaption) {
      OnDrawCaption(row, canvas, textRect, t, canvas.Font(), color, done);
      canvas.Brush().SetColor(color);
    }
    // The inspector's handler runs first, then the row's; either one can set done to skip the
    // default drawing.
    if (!done) row->DoDrawCaption(canvas, textRect, t, canvas.Font(), color, done);
    if (done) return;
    TCustomgxInspector::DrawCaption(canvas, node, t, textRect, buttonRect, buttonState);
    return;
  }
  TCustomgxInspector::DrawCaption(canvas, node, text, textRect, buttonRect, buttonState);
}

void TCustomgxInspectorControl::DrawValue(TCanvas& canvas, TgxInspectorNode* node, const TRect& rect,
                                          const std::string& text, TAlignment alignment) {
  TgxInspectorRow* row = RowOf(node);
  if (row) {
    std::string t = text;
    TColor color = canvas.Brush().Color();
    bool done = false;
    if (OnDrawValue) {
      OnDrawValue(row, canvas, rect, t, canvas.Font(), color, done);
      canvas.Brush().SetColor(color);
    }
    if (!done) row->DoDrawValue(canvas, rect, t, canvas.Font(), color, done);
    if (done) return;
    // The row's own alignment is used in place of the alignment passed in.
    TCustomgxInspector::DrawValue(canvas, node, rect, t, row->Alignment());
    return;
  }
  TCustomgxInspector::DrawValue(canvas, node, rect, text, alignment);
}

// ---- Row order ----

std::string TCustomgxInspectorControl::WriteData() {
  // Nothing is written when there are no nodes or the kind does not store its order.
  if (Count() == 0 || !StoreRowOrder()) return {};
  // Each node gives its row's name (empty for a node without a row), its expanded state and its
  // children, in tree order.
  std::function<TgxRowOrderNode(TgxInspectorNode*)> take = [&](TgxInspectorNode* node) {
    TgxRowOrderNode out;
    if (TgxInspectorRow* row = RowOf(node)) out.Name = row->Name();
    out.Expanded = node->Expanded();
    for (int i = 0; i < node->Count(); ++i) out.Children.push_back(take(node->Items(i)));
    return out;
  };
  std::vector<TgxRowOrderNode> roots;
  for (int i = 0; i < Count(); ++i) roots.push_back(take(Items(i)));
  return WriteRowOrder(roots);
}

void TCustomgxInspectorControl::ReadData(const std::string& data) {
  size_t pos = 0;
  // The body is read from the start of the data and kept until ApplyLoadedOrder uses it.
  data_ = ReadRowOrderBody(data, pos);
}

bool TCustomgxInspectorControl::ApplyLoadedOrder() {
  BeginUpdate();
  TgxRowOrderTarget target;
  // Placing fails for a name with no row or no node; a name without a parent is moved to the top
  // level.
  target.Place = [&](const std::string& name, const std::string* parent) {
    TgxInspectorRow* row = FindRowByName(name);
    if (!row || !row->Node()) return false;
    if (!parent) {
      row->Node()->MoveTo(FirstNode(), natAdd);
      return true;
    }
    TgxInspectorRow* parentRow = FindRowByName(*parent);
    if (!parentRow || !parentRow->Node()) return false;
    row->Node()->MoveTo(parentRow->Node(), natAddChild);
    return true;
  };
  target.CollapseAll = [&] { FullCollapse(); };
  target.Expand = [&](const std::string& name) {
    TgxInspectorRow* row = FindRowByName(name);
    if (!row || !row->Node()) return false;
    row->Node()->Expand(false);
    return true;
  };
  const bool whole = ApplyRowOrder(data_, target);
  // The kept order is dropped after one use.
  data_.clear();
  EndUpdate();
  // The first node is focused and scrolled into view after the update has ended.
  if (TgxInspectorNode* first = FirstNode()) {
    SetFocusedNode(first);
    first->MakeVisible();
  }
  return whole;
}

// ---- TgxInspector ----

bool TgxInspector::CanEditModify() {
  TgxInspectorRow* row = FocusedRow();
  // Saying yes marks the row modified as a side effect; PostValue reads this flag to decide
  // whether to fire OnEdited.
  if (!row || row->ReadOnly() || !row->CanEdit()) return false;
  modified_ = true;
  return true;
}

void TgxInspector::LeaveControl() {
  // A showing editor's text is checked and the edit is ended before the base leave runs.
  if (Editor() && Editor()->Showing()) {
    Editor()->ValidateEdit();
    EndEditing(false);
  }
  TCustomgxInspectorControl::LeaveControl();
}
