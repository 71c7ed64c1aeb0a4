// The style inspector: the property grid of the "Properties" tab. It shows the rows of
// TkqStyleInspectorModel (StyleInspectorModel.h) in the inspector grid, one grid row per model row,
// forwards what the user does in the grid (an edited value, a spinner click, an editor button) to
// the model, and shows again what the model changed. The main window loads the rule under the caret
// (LoadRule, LoadRuleText) and receives every edited value through OnPropertyUpdated.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/inspector/StyleInspectorModel.h"
#include "app/preview/WebBrowser.h"
#include "classlib/UpDown.h"
#include "grids/InspectorRowKinds.h"

class TButton;
class TPanel;
class TkqCssWebBrowser;
class TSplitter;
class TkqStyleInspector;

// Where a picker opens: under a row of text (an inspector row, the editor's caret line) from a left
// edge, all in screen coordinates.
struct TPickerAnchor {
  int X = 0, Top = 0, Bottom = 0;
};
// Places a picker form under the anchor, or above it when there is no room below, on the anchor's
// monitor (never off its edges).
void PlacePicker(TCustomForm& picker, const TPickerAnchor& anchor);

// The row of one model row; the model row holds the row's fields and value.
class TkqInspectorRowLink {
public:
  TkqStyleRow* Data = nullptr;
  uint8_t RowKind = 0;
};

// Heads one definition group in categorized mode.
class TkqInspectorGroupRow : public TgxInspectorTextRow, public TkqInspectorRowLink {
public:
  explicit TkqInspectorGroupRow(TComponent* owner);
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TkqInspectorGroupRow>; }
};

// A shorthand property with one member row per component.
class TkqInspectorShortcutRow : public TgxInspectorTextButtonRow, public TkqInspectorRowLink {
public:
  explicit TkqInspectorShortcutRow(TComponent* owner);
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TkqInspectorShortcutRow>; }
  std::string PropertyName() const { return Data ? Data->PropertyName : std::string(); }
  std::string ValuePattern() const { return Data ? Data->ValuePattern : std::string(); }
};

// One property, or one member of a shorthand, with a pick list of its values: the texts of the
// model row's DisplayValues, in their order, filled when the row is first focused or opened.
class TkqInspectorSimplePropertyRow : public TgxInspectorTextPickRow, public TkqInspectorRowLink {
public:
  explicit TkqInspectorSimplePropertyRow(TComponent* owner);
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TkqInspectorSimplePropertyRow>; }
  std::string PropertyName() const { return Data ? Data->PropertyName : std::string(); }
  std::string ValuePattern() const { return Data ? Data->ValuePattern : std::string(); }
  bool IsMember() const { return Data && Data->IsMember; }
  uint8_t ValueKind() const { return Data ? Data->ValueKind : 0; }
  // The list is about to open: filled first, then the row's and the inspector's handlers told.
  void DoEditButtonClick() override;
};

enum class TUDBtnType { btNext, btPrev };

// The spin button beside a numeric value. It clicks by itself: once when a button is pressed and
// again at each tick of the control's repeat timer while the mouse stays down (OnClick: +1 up,
// -1 down). The control never moves a position of its own.
class TkqUpDown : public TUpDown {
public:
  using TUpDown::TUpDown;
  // The left mouse button is down on it.
  bool Held() const { return held_; }
  // The button of the last press.
  TUDBtnType Direction() const { return direction_; }

protected:
  void WndProc(TMessage& message) override;

private:
  void Click(TUDBtnType button);
  bool held_ = false;
  TUDBtnType direction_ = TUDBtnType::btNext;
};

using TkqStyleInspectorPropertyUpdatedEvent =
    std::function<void(TObject* Sender, const std::string& sProperty, const std::string& sValue)>;
using TkqStyleInspectorPropertyEvent = std::function<void(TObject* Sender, const std::string& sProperty)>;
using TkqStyleValidateNotify = std::function<void(TObject* Sender, const std::string& sProperty,
                                                  const std::string& sValue, const std::string& sErrorText,
                                                  bool bValidated)>;

class TkqStyleInspector : public TgxInspector, private TkqStyleInspectorModelClient {
public:
  explicit TkqStyleInspector(TComponent* owner);
  ~TkqStyleInspector() override;

  // ---- Published. ----
  bool AutoValidate() const { return model_.AutoValidate; }
  void SetAutoValidate(bool v) { model_.AutoValidate = v; }
  TColor AssignedPropColor() const { return assignedPropColor_; }
  void SetAssignedPropColor(TColor v);
  bool SortAssignedValues() const { return model_.SortAssignedValues; }
  void SetSortAssignedValues(bool v);
  bool Categorized() const { return model_.Categorized; }
  void SetCategorized(bool v);
  const std::string& DefaultLengthUnit() const { return model_.DefaultLengthUnit; }
  void SetDefaultLengthUnit(const std::string& v) { model_.DefaultLengthUnit = v; }
  // Takes effect at the next rebuild.
  bool EnableShortcutRows() const { return model_.EnableShortcutRows; }
  void SetEnableShortcutRows(bool v) { model_.EnableShortcutRows = v; }
  bool EnablePropEdBtns() const { return enablePropEdBtns_; }
  void SetEnablePropEdBtns(bool v);

  TkqStyleInspectorPropertyUpdatedEvent OnPropertyUpdated;
  TkqStyleInspectorPropertyEvent OnProperty;
  TkqStyleValidateNotify OnValidate;
  // After the drop-down button of a property row was handled by the row (Sender: the inspector).
  TNotifyEvent OnRowEditButtonClick;
  // The rule preview has finished loading a document.
  TNotifyEvent OnBrowserComplete;

  // ---- What the main window calls. ----
  void SetStyleDefinition(TkqStyleDefinition* definition);
  TkqStyleDefinition* StyleDefinition() const { return model_.Definition(); }
  void LoadRule(const TkqCssRule& rule);
  // The rule's declaration block as it stands in the sheet: written back, only edited declarations
  // change in it.
  void LoadRuleText(const std::string& blockText);
  // The same without the rule preview, which the caller brings up to date after (RefreshRulePreview).
  void LoadRuleTextRowsOnly(const std::string& blockText);
  void ClearValues();
  std::string GetRuleText() const { return model_.GetRuleText(); }

  // ---- The rule preview under the grid. ----
  TkqBrowserType BrowserType() const { return browserType_; }
  void SetBrowserType(TkqBrowserType v);
  bool PreviewVisible() const { return previewVisible_; }
  void SetPreviewVisible(bool visible);
  // Shows the rule in the preview (made on the first rule with declarations).
  void RefreshRulePreview();
  // The preview panel and its splitter move to the parent, at its bottom.
  void SetPreviewParent(TWinControl* parent);
  void FreeRulePreview();
  TPanel* PreviewPanel() const { return previewPanel_; }
  TSplitter* PreviewSplitter() const { return previewSplitter_; }
  TkqCssWebBrowser* RulePreview() const { return rulePreview_; }

  // ---- Rows. ----
  TkqStyleInspectorModel& Model() { return model_; }
  // The focused row's property (a member's shorthand); empty for a group or no focus.
  std::string CurrentPropertyName();
  TgxInspectorRow* FindPropertyRow(const std::string& caption);
  TgxInspectorRow* FindGroupRow(const std::string& caption);
  void FocusPropertyRow(const std::string& caption);
  void RebuildRows(const std::string& focusName);
  // The grid row of a model row.
  TgxInspectorRow* RowOfData(const TkqStyleRow* data) const;
  static TkqStyleRow* DataOf(TgxInspectorRow* row);
  // 1 property, 2 shortcut, 3 group, as the inspector classifies a node; 0 for none.
  uint8_t NodeKind(TgxInspectorNode* node);
  TkqInspectorSimplePropertyRow* EditingRow() const { return editingRow_; }
  TkqUpDown* Spinner() const { return spinner_; }
  TButton* EditorButton() const { return editorButton_; }
  // One click of the spinner on the focused row.
  void SpinnerClick(bool up);
  // The editor button of the focused colour or font row: its picker opens under the row.
  void EditorButtonClick();
  // Where a picker of the focused row opens (screen coordinates): the left of its value and the
  // row's top and bottom. False when no row is focused.
  bool FocusedValueAnchor(TPickerAnchor& anchor);
  // A colour or font picker opened by the editor button is showing.
  bool PickerOpen() const { return pickerOpen_; }
  // A value the user is giving a row that has not reached the rule yet: typed into (or picked for)
  // the cell in edit, or shown by an open picker.
  bool HoldsUnpostedValue();
  // The row's current text taken as a chosen value (a double click in its editor).
  void ChooseRowText();
  bool HasFocusWithin();
  void MakeNodeVisible(TgxInspectorNode* node) override;
  // Fills the row's pick list when it is empty.
  void FillPickList(TkqInspectorSimplePropertyRow* row);
  // Entry Index of the focused row's pick list chosen, as by a click in the open list.
  void ChooseListEntry(int index);
  // The pick list is drawn here (icons, swatches, font samples); typing skips its action entries.
  bool DrawsPickList() override { return true; }
  // The entry of the pick list drawn selected last; -1 for none.
  int HotListItem() const { return hotItem_; }

protected:
  // The preview's panel and bar may live in another parent, which frees them when it goes.
  void Notification(TComponent* component, TOperation operation) override;
  void DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) override;
  TgxInplaceEdit* CreateEditor(TgxInspectorNode* node) override;
  void EndEditing(bool keepEditor) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoExit() override;
  void WndProc(TMessage& message) override;

private:
  void PickListMade(TPopupListbox* list);
  void DrawPickItem(TPopupListbox* list, int index, const TRect& rect, TOwnerDrawState state);
  // The width the owner-drawn list needs for its widest entry.
  int PickListWidth(TPopupListbox* list);
  void PickListCloseUp(TkqInspectorSimplePropertyRow* row, Variant& value, bool& accept);
  // The model row of the focused simple property row; nullptr for any other.
  TkqStyleRow* FocusedPropertyData();
  void Editing(TgxInspectorNode* node, TgxInspectorRow* row, bool& allow);
  void Edited(TgxInspectorNode* node, TgxInspectorRow* row);
  void DrawRowCaption(TgxInspectorRow* row, TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                      TColor& color, bool& done);
  void DrawRowValue(TgxInspectorRow* row, TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                    TColor& color, bool& done);
  void ShowRows();
  // Shows the model's values in the grid rows.
  void SyncValues();
  // What the model tells: shown in the rows, passed on as the inspector's events.
  void ValuesChanged() override;
  void PropertyUpdated(const std::string& sProperty, const std::string& sValue) override;
  void Validated(const std::string& sProperty, const std::string& sValue, const std::string& sErrorText,
                 bool bValidated) override;
  void FirstLoadStep();
  void SaveExpanded();
  void RestoreExpanded();
  void HideButtons();
  void PlaceAtRowEnd(TWinControl& control, TgxInspectorNode* node);
  // The picker's three notifications, for the row it was opened for.
  void PickerPreview(const std::string& text);
  void PickerChosen(const std::string& text);
  void PickerCancelled();
  // The picker's row gets the text and the focus comes back; the row, or nullptr when no picker
  // was open for a row.
  TkqStyleRow* EndPicker(const std::string& text);
  // The picker goes without a word (the rows it was opened for go).
  void ClosePicker();
  void FocusBack();
  void Reload();
  TkqStyleInspectorModel model_;
  bool created_ = false;
  // A rebuild of the rows leaves the rule preview as it is.
  bool holdRulePreview_ = false;
  bool rebuilding_ = false;
  bool showingRows_ = false;
  bool firstLoad_ = true;
  bool enablePropEdBtns_ = true;
  bool pickerOpen_ = false;
  // The row a picker was opened for, the row's value then, and which picker (a value kind).
  TkqStyleRow* pickerRow_ = nullptr;
  std::string pickerValue_;
  uint8_t pickerKind_ = 0;
  TColor assignedPropColor_ = static_cast<TColor>(0xFF0000);
  std::vector<std::string> expandedGroups_, expandedShortcuts_;
  TkqInspectorSimplePropertyRow* editingRow_ = nullptr;
  TButton* editorButton_ = nullptr;
  TkqUpDown* spinner_ = nullptr;
  // The node whose editing took the previous value.
  TgxInspectorNode* previousNode_ = nullptr;
  std::unordered_map<const TkqStyleRow*, TgxInspectorRow*> rowOf_;
  int hotItem_ = -1;
  TRect hotRect_;
  TkqBrowserType browserType_ = kwbMicrosoft;
  bool previewVisible_ = true;
  TPanel* previewPanel_ = nullptr;
  TSplitter* previewSplitter_ = nullptr;
  TkqCssWebBrowser* rulePreview_ = nullptr;
};
