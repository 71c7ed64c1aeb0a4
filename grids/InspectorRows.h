// The inspector of row components: TgxInspectorRow describes one row (caption, value, alignment,
// category, read-only, hint, drawing events) and names the in-place editor that edits it;
// TCustomgxInspectorControl keeps the rows, gives each a node of the grid, answers the grid's
// questions from the rows, keeps one editor per editor class, and writes and reads the row order.
// TgxInspector is the published grid with text rows by default.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/ClientList.h"
#include "classlib/StdCtrls.h"
#include "grids/Inspector.h"
#include "grids/RowOrder.h"

class TgxInspectorRow;
class TCustomgxInspectorControl;

// Class references: a factory per class, whose address tells the classes apart.
using TgxInplaceEditClass = TgxInplaceEdit* (*)(TComponent* owner);
using TgxInspectorRowClass = TgxInspectorRow* (*)(TComponent* owner);
template <class T>
TgxInplaceEdit* EditorClassOf(TComponent* owner) {
  return new T(owner);
}
template <class T>
TgxInspectorRow* RowClassOf(TComponent* owner) {
  return new T(owner);
}

using TgxInspectorRowDrawValue = std::function<void(TgxInspectorRow* Sender, TCanvas& ACanvas, TRect ARect,
                                                    std::string& AText, TFont& AFont, TColor& AColor, bool& ADone)>;
using TgxInspectorEditingEvent = std::function<void(TObject* Sender, TgxInspectorNode* Node, TgxInspectorRow* Row, bool& Allow)>;
using TgxInspectorEditedEvent = std::function<void(TObject* Sender, TgxInspectorNode* Node, TgxInspectorRow* Row)>;

// The node of a row; the two live and die together.
class TgxInspectorRowNode : public TgxInspectorNode {
public:
  using TgxInspectorNode::TgxInspectorNode;
  ~TgxInspectorRowNode() override;
  TgxInspectorRow* Row = nullptr;
};

class TgxInspectorRow : public TComponent {
public:
  explicit TgxInspectorRow(TComponent* owner);
  // Leaves its inspector, which frees its node.
  ~TgxInspectorRow() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  std::string Caption();
  void SetCaption(const std::string& v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; }
  bool IsCategory() const { return isCategory_; }
  void SetIsCategory(bool v);
  bool ReadOnly();
  void SetReadOnly(bool v);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; }
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  TgxInspectorRowDrawValue OnDrawCaption, OnDrawValue;

  TCustomgxInspectorControl* Inspector() const { return inspector_; }
  void SetInspector(TCustomgxInspectorControl* inspector);
  TgxInspectorRowNode* Node() const { return node_; }
  // Defaults first, then the source's look; a caption or read-only flag only when set there.
  virtual void Assign(TgxInspectorRow* source);
  // The factory of this row's own class.
  virtual TgxInspectorRowClass RowClass() const { return RowClassOf<TgxInspectorRow>; }

  // ---- Slots, in order. ----
  virtual void DoDrawCaption(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                             bool& done);
  virtual void DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                           bool& done);
  virtual std::string GetDisplayText() { return {}; }
  virtual int GetMaxLength() { return 0; }
  virtual std::string GetEditMask() { return {}; }
  virtual std::string GetEditText() { return {}; }
  virtual int GetRowHeight(TCanvas& canvas);
  virtual void SetEditText(const std::string& text) { (void)text; }
  virtual TgxInplaceEditClass GetEditorClass();
  // Is the value (or caption) wider than the rectangle; the text is given back.
  virtual bool IsTextCut(bool isValue, const TRect& rect, std::string& text);
  virtual std::string GetDefaultCaption() { return {}; }
  virtual bool GetDefaultReadOnly() { return false; }
  virtual bool CanEdit() { return true; }
  virtual void RestoreDefaults();

  // Stored forms: a row is stored as a child of its inspector and read back into it.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

protected:
  // Relayout unless loading.
  void Changed();
  void PublishProperties(TFiler& Filer) override;
  // What the text rows publish beside the row's own properties: CharCase and the value as Text.
  void PublishTextValue(TFiler& Filer, std::function<std::string()> Get, std::function<void(const std::string&)> Set);

private:
  friend class TCustomgxInspectorControl;
  friend class TgxInspectorRowNode;
  TCustomgxInspectorControl* inspector_ = nullptr;
  TgxInspectorRowNode* node_ = nullptr;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::string caption_, hint_;
  bool captionSet_ = false, readOnlySet_ = false;
  bool isCategory_ = false, readOnly_ = false, showHint_ = false;
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
};

// A row kind that keeps its value as a text of its own: the plain text row and the "Text" variant of
// every value row kind share it.
template <class Self, class Base>
class TgxTextValueRow : public Base {
public:
  using Base::Base;
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    this->Changed();
  }
  TgxInspectorRowClass RowClass() const override { return RowClassOf<Self>; }
  void Assign(TgxInspectorRow* source) override {
    Base::Assign(source);
    if (auto* from = dynamic_cast<TgxTextValueRow*>(source)) text_ = from->text_;
  }
  std::string GetDisplayText() override { return text_; }
  std::string GetEditText() override { return text_; }
  void SetEditText(const std::string& text) override { SetText(text); }

protected:
  void PublishProperties(TFiler& Filer) override {
    Base::PublishProperties(Filer);
    this->PublishTextValue(Filer, [this] { return text_; }, [this](const std::string& v) { SetText(v); });
  }

private:
  std::string text_;
};

class TgxInspectorTextRow : public TgxTextValueRow<TgxInspectorTextRow, TgxInspectorRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// What an inspector of row components tells those who follow its look.
class TgxInspectorLayoutClient : public TModelClient {
public:
  // The rows were laid out again (a row's value or look changed).
  virtual void InspectorLaidOut(TCustomgxInspectorControl& Inspector) = 0;
};

class TCustomgxInspectorControl : public TCustomgxInspector {
public:
  explicit TCustomgxInspectorControl(TComponent* owner);
  ~TCustomgxInspectorControl() override;

  // A row of the class, owned by the inspector's owner, named inspector name + "Row" + number.
  TgxInspectorRow* CreateRow(TgxInspectorRowClass rowClass);
  // A row of a registered row class, by its name; EClassNotFound for a name that is none.
  TgxInspectorRow* CreateRow(const std::string& className);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  TgxInspectorRow* Rows(int index) const { return rows_.at(static_cast<size_t>(index)); }
  // Ignoring case; nullptr when none.
  TgxInspectorRow* FindRowByName(const std::string& name) const;
  // The class of the rows made for nodes added without one (nullptr: the default row class).
  TgxInspectorRowClass RowClassForNodes = nullptr;
  TgxInspectorEditingEvent OnEditing;
  TgxInspectorEditedEvent OnEdited;
  TgxInspectorRowDrawValue OnDrawCaption, OnDrawValue;
  // Told after each relayout.
  TClientList<TgxInspectorLayoutClient>& LayoutClients() { return layoutClients_; }
  TgxInspectorRow* FocusedRow() const;

  // The form property "Data": empty when there is no node or the order is not stored.
  std::string WriteData();
  // Keeps the property until Loaded applies it.
  void ReadData(const std::string& data);
  // Applies a kept row order, then focuses the first node. False when the stored order broke off.
  bool ApplyLoadedOrder();

  // Stored forms: the rows that Root owns are the inspector's children.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // ---- Slots added, in order. ----
  virtual TgxInspectorRowClass GetDefaultRowClass() { return RowClassOf<TgxInspectorRow>; }
  virtual bool StoreRowOrder() { return true; }
  virtual void RowChanged();
  virtual void AssignRows(TCustomgxInspectorControl* source);
  virtual void DestroyRows();

  // ---- Answers to the editor, from the focused row. ----
  int GetEditCharCase() override;
  int GetEditMaxLength() override;
  std::string GetEditMask() override;
  std::string GetEditText() override;
  void RefreshEditor() override;
  bool Modified() const { return modified_; }

protected:
  TgxInspectorNode* CreateNode() override;
  void NodeAdded(TgxInspectorNode* node) override;
  int CalcRowHeight(TCanvas& canvas) override;
  void GetNodeTexts(TgxInspectorNode* node, std::string& caption, std::string& value) override;
  bool IsCategory(TgxInspectorNode* node) override;
  bool GetCellHintText(TgxInspectorNode* node, bool isValue, const TRect& rect, std::string& text) override;
  bool GetRowHint(TgxInspectorNode* node, std::string& text) override;
  bool CanShowEditor() override;
  TgxInplaceEdit* CreateEditor(TgxInspectorNode* node) override;
  TgxInplaceEdit* FindEditor(TgxInspectorNode* node) override;
  void PostValue(TgxInspectorNode* node, const std::string& text) override;
  void AfterLayout() override;
  void DrawCaption(TCanvas& canvas, TgxInspectorNode* node, const std::string& text, const TRect& textRect,
                   const TRect& buttonRect, int buttonState) override;
  void DrawValue(TCanvas& canvas, TgxInspectorNode* node, const TRect& rect, const std::string& text,
                 TAlignment alignment) override;
  TAlignment GetValueAlignment(TgxInspectorNode* node) override;
  // The row order, as the binary property "Data", kept until Loaded applies it.
  void DefineProperties(TFiler& Filer) override;
  void Loaded() override;
  static TgxInspectorRow* RowOf(TgxInspectorNode* node);
  bool modified_ = false;

private:
  TClientList<TgxInspectorLayoutClient> layoutClients_;
  friend class TgxInspectorRow;
  void AddRow(TgxInspectorRow* row);
  // Names a new row and adds it.
  TgxInspectorRow* AdoptRow(TgxInspectorRow* row);
  void RemoveRow(TgxInspectorRow* row);
  void Link(TgxInspectorRow* row, TgxInspectorRowNode* node);
  std::vector<TgxInspectorRow*> rows_;
  std::vector<std::pair<TgxInplaceEditClass, TgxInplaceEdit*>> editors_;
  bool linkGuard_ = false;
  bool rowsDestroying_ = false;
  std::string lastText_;
  std::string data_;
};

// Registers TgxInspector for stored forms (done by every inspector's constructor).
void RegisterInspectorClass();

class TgxInspector : public TCustomgxInspectorControl {
public:
  explicit TgxInspector(TComponent* owner) : TCustomgxInspectorControl(owner) {}
  TgxInspectorRowClass GetDefaultRowClass() override { return RowClassOf<TgxInspectorTextRow>; }
  // Only a focused row that is not read-only and may be edited; a yes marks the row modified.
  bool CanEditModify() override;
  bool CanEditAcceptKey(char) override { return true; }

protected:
  // Leaving: a showing editor is validated and the edit ended.
  void LeaveControl() override;
};
