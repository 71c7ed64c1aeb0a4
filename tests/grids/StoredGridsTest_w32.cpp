// The tree list and the inspector in stored forms: written with the form as root and read back into
// new grids on another form, with their columns, bands, rows and orders; a damaged form leaves the
// new grid as it was.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Exception.h"
#include "classlib/Filer.h"
#include "classlib/Forms.h"
#include "grids/InspectorFormRows.h"
#include "grids/InspectorRowKinds.h"
#include "grids/InspectorRows.h"
#include "grids/InspectorValueRows.h"
#include "grids/TreeListControl.h"

namespace {

// Ownerless form with fixed bounds, held by the test through the unique_ptr.
std::unique_ptr<TForm> NewForm() {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(100, 100, 520, 320);
  return form;
}

// The tree is created with the form as owner and parent, and given the same name on every form.
TgxTreeList* NewTree(TForm& form) {
  auto* tree = new TgxTreeList(&form);
  tree->SetName("Tree");
  tree->SetParent(&form);
  tree->SetBounds(8, 8, 480, 260);
  return tree;
}

// Column captions, widths, bands and rows as one line: "Name:120@0/0 ...".
std::string Columns(TgxTreeList& tree) {
  // Trailing space after every column, which the expected strings include.
  std::string s;
  for (int i = 0; i < tree.ColumnCount(); ++i) {
    TgxTreeListColumn* c = tree.Columns(i);
    s += c->Caption() + ":" + std::to_string(c->Width()) + "@" + std::to_string(c->BandIndex()) + "/" +
         std::to_string(c->RowIndex()) + " ";
  }
  return s;
}

class StoredTreeTest : public testing::Test {
protected:
  // The tree is built between BeginUpdate and EndUpdate.
  void SetUp() override {
    form = NewForm();
    tree = NewTree(*form);
    // Three columns, two in the first band and one in the second; the third masks its input, the
    // second is sorted downwards and keeps its own colour.
    tree->BeginUpdate();
    // One Add makes a second band: Items(1) exists afterwards and the copy is later expected to
    // have two bands, so a new tree starts with one.
    tree->Bands().Add();
    tree->Bands().Items(0)->SetCaption("Property");
    tree->Bands().Items(0)->SetWidth(260);
    tree->Bands().Items(1)->SetCaption("Remarks");
    tree->Bands().Items(1)->SetMinWidth(60);
    const char* captions[] = {"Name", "Value", "Note"};
    const int widths[] = {120, 140, 90};
    for (int i = 0; i < 3; ++i) {
      // Only the third column is made as a mask column, so its class must be stored for the copy
      // to recreate it.
      TgxTreeListColumn* c = i == 2 ? tree->CreateColumnOf<TgxTreeListMaskColumn>() : tree->CreateColumn();
      c->SetCaption(captions[i]);
      c->SetWidth(widths[i]);
      if (i == 2) {
        c->SetBandIndex(1);
        // Three optional digit places, literals not saved, '_' as blank.
        static_cast<TgxTreeListMaskColumn*>(c)->SetEditMask("999;0;_");
      }
    }
    tree->Columns(1)->SetColor(clYellow);
    tree->Columns(1)->SetAlignment(TAlignment::taRightJustify);
    tree->SetShowBands(true);
    // Strings(i) is the node's text in column i: "font" has a child "font-size"; "color" is a
    // second root.
    TgxTreeListNode* font = tree->Add();
    font->SetStrings(0, "font");
    font->SetStrings(2, "shorthand");
    TgxTreeListNode* size = font->AddChild();
    size->SetStrings(0, "font-size");
    size->SetStrings(1, "12px");
    TgxTreeListNode* color = tree->Add();
    color->SetStrings(0, "color");
    color->SetStrings(1, "red");
    tree->EndUpdate();
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

TEST_F(StoredTreeTest, ColumnsBandsAndNodesComeBackIntoANewTree) {
  const std::string bytes = WriteComponentToString(*tree, form.get());
  auto other = NewForm();
  TgxTreeList* copy = NewTree(*other);
  // Taken before the read, so the components the read adds can be counted.
  const int before = other->ComponentCount();
  ReadComponentFromString(bytes, copy, other.get());

  // Width, band index and row index (always 0 here) survive.
  EXPECT_EQ(Columns(*copy), "Name:120@0/0 Value:140@0/0 Note:90@1/0 ");
  EXPECT_EQ(Columns(*copy), Columns(*tree));
  ASSERT_EQ(copy->Bands().Count(), 2);
  EXPECT_EQ(copy->Bands().Items(0)->Caption(), "Property");
  EXPECT_EQ(copy->Bands().Items(0)->Width(), 260);
  EXPECT_EQ(copy->Bands().Items(1)->Caption(), "Remarks");
  EXPECT_EQ(copy->Bands().Items(1)->MinWidth(), 60);
  EXPECT_TRUE(copy->ShowBands());
  // The columns belong to the other form and to the new tree, in their stored classes.
  EXPECT_EQ(other->ComponentCount(), before + 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->Columns(i)->Owner(), other.get());
    EXPECT_EQ(copy->Columns(i)->TreeList(), copy);
    EXPECT_EQ(copy->Columns(i)->Name(), tree->Columns(i)->Name());
  }
  auto* mask = dynamic_cast<TgxTreeListMaskColumn*>(copy->Columns(2));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->EditMask(), "999;0;_");
  EXPECT_EQ(copy->Columns(1)->Color(), clYellow);
  EXPECT_EQ(copy->Columns(1)->Alignment(), TAlignment::taRightJustify);
  // Column 0's colour was never set, and after the round trip it is still reported as not stored.
  EXPECT_FALSE(copy->Columns(0)->IsColorStored()) << "a colour never set stays unset";
  // The nodes, with the texts of each column.
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->Items(0)->Strings(2), "shorthand");
  ASSERT_EQ(copy->Items(0)->Count(), 1);
  EXPECT_EQ(copy->Items(0)->Items(0)->Strings(1), "12px");
  // The read has finished loading the copy.
  EXPECT_FALSE(copy->Loading());
  // Stored again, the copy gives the same form.
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));

  // Shown and pumped so that the painted copy can be captured to a file.
  other->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*other, "stored_tree_copy");
}

TEST_F(StoredTreeTest, ColumnsAreStoredWithTheValuesSetOnThem) {
  // The binary stream converted to its readable text form, so properties can be searched by name.
  const std::string text = StoredFormToText(WriteComponentToString(*tree, form.get()));
  // Set values are there, defaults are not.
  for (const char* present : {"Caption = 'Value'", "Width = 140", "BandIndex = 1", "EditMask = '999;0;_'",
                              "Alignment = taRightJustify", "ShowBands = True", "object TreeColumn3: TgxTreeListMaskColumn"})
    EXPECT_NE(text.find(present), std::string::npos) << present;
  // Nothing in SetUp sets these, so they must not be written.
  for (const char* absent : {"MinWidth = 20", "Sorted", "RowIndex", "ReadOnly"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(StoredTreeTest, FormCutShortLeavesTheNewTreeWithoutColumns) {
  const std::string bytes = WriteComponentToString(*tree, form.get());
  auto other = NewForm();
  TgxTreeList* copy = NewTree(*other);
  const int before = other->ComponentCount();
  // Cut inside the band collection, inside the second column and just before the last end marker.
  const size_t bands = bytes.find("Remarks"), second = bytes.find("Value");
  ASSERT_NE(bands, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The same copy and form are reused for all four cuts, so each check also shows that the earlier
  // failed reads left nothing behind. Three bytes cut into the header, and bytes.size() - 1 drops
  // only the last byte.
  for (size_t n : {size_t{3}, bands, second, bytes.size() - 1}) {
    SCOPED_TRACE(n);
    // Each cut stream throws EReadError and leaves the copy with no columns, the form's component
    // count unchanged and the copy out of its loading state.
    EXPECT_THROW(ReadComponentFromString(bytes.substr(0, n), copy, other.get()), EReadError);
    EXPECT_EQ(copy->ColumnCount(), 0);
    EXPECT_EQ(other->ComponentCount(), before);
    EXPECT_FALSE(copy->Loading());
  }
}

// ---- The inspector ----

class StoredInspectorTest : public testing::Test {
protected:
  // Same pattern as NewTree: owned by and parented to the form, always named "Inspector1".
  static TgxInspector* NewInspector(TForm& form) {
    auto* i = new TgxInspector(&form);
    i->SetName("Inspector1");
    i->SetParent(&form);
    i->SetBounds(10, 10, 300, 200);
    return i;
  }
  // The static_cast relies on CreateRow returning a row of the class named by the RowClassOf
  // token.
  static TgxInspectorTextRow* Text(TgxInspector* i, const std::string& caption, const std::string& value) {
    auto* row = static_cast<TgxInspectorTextRow*>(i->CreateRow(RowClassOf<TgxInspectorTextRow>));
    row->SetCaption(caption);
    row->SetText(value);
    return row;
  }
  // Captions in display order, children indented, "+" for expanded rows, "=value" for values.
  static std::string Layout(TgxInspector* i) {
    // Example output: "Box+=; margin=0 auto;", one space of indent per level.
    std::string s;
    std::function<void(TgxInspectorNode*)> walk = [&](TgxInspectorNode* n) {
      // Every node in this inspector is a row node, and its Row gives the caption and display
      // text.
      auto* row = static_cast<TgxInspectorRowNode*>(n)->Row;
      s += std::string(static_cast<size_t>(n->Level()), ' ') + row->Caption() + (n->Expanded() ? "+" : "") + "=" +
           row->GetDisplayText() + ";";
      for (int k = 0; k < n->Count(); ++k) walk(n->Items(k));
    };
    for (int k = 0; k < i->Count(); ++k) walk(i->Items(k));
    return s;
  }
};

TEST_F(StoredInspectorTest, RowsAndTheirOrderComeBackIntoANewInspector) {
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  TgxInspectorTextRow* box = Text(inspector, "Box", "");
  box->SetIsCategory(true);
  TgxInspectorTextRow* margin = Text(inspector, "margin", "0 auto");
  TgxInspectorTextRow* padding = Text(inspector, "padding", "4px");
  padding->SetReadOnly(true);
  padding->SetHint("Inner space");
  padding->SetShowHint(true);
  TgxInspectorTextRow* color = Text(inspector, "color", "red");
  color->SetCharCase(TEditCharCase::ecLowerCase);
  color->SetAlignment(TAlignment::taCenter);
  // margin and padding become Box's children, Box is expanded, and color is inserted before the
  // first root, so color comes first and Box second.
  margin->Node()->MoveTo(box->Node(), natAddChild);
  padding->Node()->MoveTo(box->Node(), natAddChild);
  box->Node()->Expand(false);
  color->Node()->MoveTo(inspector->Items(0), natInsert);
  const std::string expected = "color=red;Box+=; margin=0 auto; padding=4px;";
  ASSERT_EQ(Layout(inspector), expected);

  const std::string bytes = WriteComponentToString(*inspector, form.get());
  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());

  // Order, nesting and expansion all come back.
  EXPECT_EQ(Layout(copy), expected);
  ASSERT_EQ(copy->RowCount(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(copy->Rows(k)->Owner(), other.get());
    EXPECT_EQ(copy->Rows(k)->Inspector(), copy);
    // Rows(k) follows creation order in both inspectors, so the names match by index.
    EXPECT_EQ(copy->Rows(k)->Name(), inspector->Rows(k)->Name());
  }
  // Rows are looked up in the copy under the original rows' names.
  TgxInspectorRow* p = copy->FindRowByName(padding->Name());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->ReadOnly());
  EXPECT_EQ(p->Hint(), "Inner space");
  EXPECT_TRUE(p->ShowHint());
  TgxInspectorRow* c = copy->FindRowByName(color->Name());
  EXPECT_EQ(c->CharCase(), TEditCharCase::ecLowerCase);
  EXPECT_EQ(c->Alignment(), TAlignment::taCenter);
  EXPECT_TRUE(copy->FindRowByName(box->Name())->IsCategory());
  EXPECT_FALSE(copy->FindRowByName(margin->Name())->ReadOnly()) << "never set";
  // The focused row is color, the first in display order, not Box, the first created.
  EXPECT_EQ(copy->FocusedRow(), c) << "the first row is focused once loaded";
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));

  // Shown and captured to a file as a picture of the loaded copy.
  other->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*other, "stored_inspector_copy");
}

TEST_F(StoredInspectorTest, OrderNamingARowNotStoredKeepsTheRowsRead) {
  // Row b is shown by the inspector but owned by another form, so it is not stored; the stored
  // order names it first: the rows are read, and the order stops there without an error.
  auto form = NewForm();
  auto elsewhere = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  Text(inspector, "a", "1");
  TgxInspectorTextRow* b = Text(inspector, "b", "2");
  b->Node()->MoveTo(inspector->Items(0), natInsert);
  // From here b belongs to elsewhere but is still shown first by the inspector.
  elsewhere->InsertComponent(b);
  ASSERT_EQ(Layout(inspector), "b=2;a=1;");
  const std::string bytes = WriteComponentToString(*inspector, form.get());

  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());
  // Only a is read. The order names b first, applying it stops there, and the read throws nothing.
  EXPECT_EQ(Layout(copy), "a=1;");
}

// Every row kind with each of its settings away from the default: one row per kind, read back into
// a new inspector, each setting checked on the row of the same name.
struct RowKindCase {
  // Caption given to the row and name used in failure traces.
  const char* Kind;
  // Class token passed to CreateRow.
  TgxInspectorRowClass Class;
  // Sets every setting of the kind away from its default.
  std::function<void(TgxInspectorRow&)> Set;
  // Checks the same settings on the row read back.
  std::function<void(TgxInspectorRow&)> Check;
};

// Wraps the typed lambdas. The reference dynamic_cast throws std::bad_cast if a row is not an R,
// so a row of the wrong kind fails loudly.
template <class R>
RowKindCase Kind(const char* name, std::function<void(R&)> set, std::function<void(R&)> check) {
  return {name, RowClassOf<R>, [set](TgxInspectorRow& r) { set(dynamic_cast<R&>(r)); },
          [check](TgxInspectorRow& r) { check(dynamic_cast<R&>(r)); }};
}

// Converts a string list to a vector so that gtest can compare it and print it.
std::vector<std::string> Lines(const TStrings& list) { return list.ToVector(); }
// Clears and refills the given list and returns it, so one list can be reused for several setters.
TStringList& Filled(TStringList& list, std::initializer_list<const char*> items) {
  list.Clear();
  for (const char* i : items) list.Add(i);
  return list;
}

// Built once: every call returns the same vector, so rows are created and checked in the same case
// order.
const std::vector<RowKindCase>& RowKindCases() {
  static const std::vector<RowKindCase> cases = {
      Kind<TgxInspectorTextMaskRow>(
          "mask", [](auto& r) { r.SetEditMask("!99/99/00;1;_"); r.SetText("12/05/24"); },
          [](auto& r) { EXPECT_EQ(r.EditMask(), "!99/99/00;1;_"); EXPECT_EQ(r.Text(), "12/05/24"); }),
      Kind<TgxInspectorTextDateRow>(
          "date",
          [](auto& r) {
            // DateButtons is a bit set; DateButtonBit gives the bit of one button.
            r.DateButtons = DateButtonBit(TDateButton::btnClear);
            r.DateOnError = TDateOnError::deNull;
            r.DateValidation = true;
            r.SaveTime = false;
            r.SetUseEditMask(true);
            r.SetPopupBorder(TgxPopupBorder::pbFrame3D);
            r.SetDropDownRows(12);
          },
          [](auto& r) {
            EXPECT_EQ(r.DateButtons, DateButtonBit(TDateButton::btnClear));
            EXPECT_EQ(r.DateOnError, TDateOnError::deNull);
            EXPECT_TRUE(r.DateValidation);
            EXPECT_FALSE(r.SaveTime);
            EXPECT_TRUE(r.UseEditMask());
            EXPECT_EQ(r.PopupBorder(), TgxPopupBorder::pbFrame3D);
            EXPECT_EQ(r.DropDownRows(), 12);
          }),
      Kind<TgxInspectorTextCheckRow>(
          "check",
          [](auto& r) {
            r.SetBorder3D(true);
            r.SetShowNullFieldStyle(TgxShowNullFieldStyle::nsGrayedChecked);
            r.SetValueChecked("yes");
            r.SetValueUnchecked("no");
            r.SetText("yes");
          },
          [](auto& r) {
            EXPECT_TRUE(r.Border3D());
            EXPECT_EQ(r.ShowNullFieldStyle(), TgxShowNullFieldStyle::nsGrayedChecked);
            EXPECT_EQ(r.ValueChecked(), "yes");
            EXPECT_EQ(r.ValueUnchecked(), "no");
            EXPECT_EQ(r.Text(), "yes");
          }),
      Kind<TgxInspectorTextCalcRow>(
          "calc",
          [](auto& r) {
            r.SetBeepOnError(false);
            r.SetButtonStyle(TgxButtonStyle::bsExtraFlat);
            r.SetPrecision(7);
            r.SetShowButtonFrame(true);
            r.SetQuickClose(true);
          },
          [](auto& r) {
            EXPECT_FALSE(r.BeepOnError());
            EXPECT_EQ(r.ButtonStyle(), TgxButtonStyle::bsExtraFlat);
            EXPECT_EQ(r.Precision(), 7);
            EXPECT_TRUE(r.ShowButtonFrame());
            EXPECT_TRUE(r.QuickClose());
          }),
      Kind<TgxInspectorTextButtonRow>(
          "button",
          [](auto& r) {
            r.SetEditButtonStyle(TgxEditButtonStyle::ebsGlyph);
            r.ClickKey = VK_F4;
            // A 3-by-2 bitmap filled red. The check reads pixel (2, 1), the bottom-right one, so
            // the pixels must come back and not only the size.
            TBitmap glyph;
            glyph.SetSize(3, 2);
            glyph.Canvas().Brush().SetColor(clRed);
            glyph.Canvas().FillRect(TRect(0, 0, 3, 2));
            r.SetGlyph(glyph);
            r.HideEditCursor = true;
          },
          [](auto& r) {
            EXPECT_EQ(r.EditButtonStyle(), TgxEditButtonStyle::ebsGlyph);
            EXPECT_EQ(r.ClickKey, VK_F4);
            ASSERT_EQ(r.Glyph().Width(), 3);
            ASSERT_EQ(r.Glyph().Height(), 2);
            EXPECT_EQ(gui::PixelOf(r.Glyph(), 2, 1), clRed);
            EXPECT_TRUE(r.HideEditCursor);
          }),
      Kind<TgxInspectorTextSpinRow>(
          "spin",
          [](auto& r) {
            r.SetEditorEnabled(false);
            // Checked with exact equality, so the stored text must read back to the very same
            // double.
            r.SetIncrement(0.1);
            r.SetMinValue(-2.5);
            r.SetMaxValue(1e10);
            r.SetUseCtrlIncrement(false);
            r.SetValueType(TgxValueType::vtFloat);
          },
          [](auto& r) {
            EXPECT_FALSE(r.EditorEnabled());
            EXPECT_EQ(r.Increment(), 0.1) << "exactly the same number";
            EXPECT_EQ(r.MinValue(), -2.5);
            EXPECT_EQ(r.MaxValue(), 1e10);
            EXPECT_FALSE(r.UseCtrlIncrement());
            EXPECT_EQ(r.ValueType(), TgxValueType::vtFloat);
          }),
      Kind<TgxInspectorTextPickRow>(
          "pick",
          [](auto& r) {
            TStringList items;
            // The empty middle item must be kept as an item of its own.
            r.SetItems(Filled(items, {"auto", "", "inherit"}));
            r.SetRevertable(false);
            r.SetImmediateDropDown(false);
            r.SetDropDownListStyle(true);
            r.SetDropDownRows(3);
            r.SetCharCase(TEditCharCase::ecUpperCase);
          },
          [](auto& r) {
            EXPECT_EQ(Lines(r.Items()), (std::vector<std::string>{"auto", "", "inherit"}));
            EXPECT_FALSE(r.Revertable());
            EXPECT_FALSE(r.ImmediateDropDown());
            EXPECT_TRUE(r.DropDownListStyle());
            EXPECT_EQ(r.DropDownRows(), 3);
            EXPECT_EQ(r.CharCase(), TEditCharCase::ecUpperCase);
          }),
      Kind<TgxInspectorTextImageRow>(
          "image",
          [](auto& r) {
            TStringList l;
            // l is refilled for each of the three setters; the checks expect three different
            // lists, so each setter must keep its own contents.
            r.SetImageIndexes(Filled(l, {"0", "2"}));
            r.SetValues(Filled(l, {"left", "right"}));
            r.SetDescriptions(Filled(l, {"Left side", "Right side"}));
            r.SetListWidth(140);
            r.SetMultiLineText(true);
            r.SetShowDescription(true);
            r.SetDefaultImages(false);
          },
          [](auto& r) {
            EXPECT_EQ(Lines(r.ImageIndexes()), (std::vector<std::string>{"0", "2"}));
            EXPECT_EQ(Lines(r.Values()), (std::vector<std::string>{"left", "right"}));
            EXPECT_EQ(Lines(r.Descriptions()), (std::vector<std::string>{"Left side", "Right side"}));
            EXPECT_EQ(r.ListWidth(), 140);
            EXPECT_TRUE(r.MultiLineText());
            EXPECT_TRUE(r.ShowDescription());
            EXPECT_FALSE(r.DefaultImages());
          }),
      Kind<TgxInspectorTextTimeRow>(
          "time", [](auto& r) { r.SetUseCtrlIncrement(false); }, [](auto& r) { EXPECT_FALSE(r.UseCtrlIncrement()); }),
      Kind<TgxInspectorTextCurrencyRow>(
          "currency",
          [](auto& r) {
            r.SetDecimalPlaces(4);
            r.SetMinValue(0.01);
            // A maximum below the minimum is kept as set: the check expects both values unchanged.
            r.SetMaxValue(-3);
          },
          [](auto& r) {
            EXPECT_EQ(r.DecimalPlaces(), 4);
            EXPECT_EQ(r.MinValue(), 0.01);
            EXPECT_EQ(r.MaxValue(), -3);
          }),
      Kind<TgxInspectorTextHyperLinkRow>(
          "hyperlink",
          [](auto& r) {
            r.SetEditBackgroundColor(clYellow);
            r.SetEditFontColor(clMaroon);
            r.SetSingleClick(true);
            r.StartKey = VK_F5;
          },
          [](auto& r) {
            EXPECT_EQ(r.EditBackgroundColor(), clYellow);
            EXPECT_EQ(r.EditFontColor(), clMaroon);
            EXPECT_TRUE(r.SingleClick());
            EXPECT_EQ(r.StartKey, VK_F5);
          }),
  };
  return cases;
}

TEST_F(StoredInspectorTest, EveryRowKindKeepsItsSettings) {
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  for (const RowKindCase& c : RowKindCases()) {
    // One row per case, created in case order.
    TgxInspectorRow* row = inspector->CreateRow(c.Class);
    row->SetCaption(c.Kind);
    c.Set(*row);
  }
  const std::string bytes = WriteComponentToString(*inspector, form.get());
  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());

  // The copy has exactly one row per case.
  ASSERT_EQ(copy->RowCount(), static_cast<int>(RowKindCases().size()));
  int k = 0;
  for (const RowKindCase& c : RowKindCases()) {
    SCOPED_TRACE(c.Kind);
    // Rows(k) is in creation order, which matches case order.
    TgxInspectorRow* row = copy->Rows(k++);
    ASSERT_EQ(row->Caption(), c.Kind);
    // Each row must come back in its own class, not only with its caption.
    ASSERT_EQ(row->RowClass(), c.Class);
    c.Check(*row);
  }
  // Writing again gives the same text, so every setting round-trips.
  EXPECT_EQ(StoredFormToText(WriteComponentToString(*copy, other.get())), StoredFormToText(bytes));
}

TEST_F(StoredInspectorTest, SettingsAtTheirDefaultsAreNotWritten) {
  // A row of every kind as made: none of the kinds' settings is written, and each reads back as made.
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  // Rows with only a caption set.
  for (const RowKindCase& c : RowKindCases()) inspector->CreateRow(c.Class)->SetCaption(c.Kind);
  // A mask set to the default (empty) and an increment set back to 1 count as not set.
  dynamic_cast<TgxInspectorMaskRow&>(*inspector->Rows(0)).SetEditMask("");
  auto& spin = dynamic_cast<TgxInspectorSpinRow&>(*inspector->Rows(5));
  // Set to 2 and back to 1: the increment is left out again once its value is back at 1, whatever
  // setter calls came before.
  spin.SetIncrement(2);
  spin.SetIncrement(1);
  const std::string text = StoredFormToText(WriteComponentToString(*inspector, form.get()));
  // None of these setting names may appear in the text.
  for (const char* name : {"EditMask", "DateButtons", "SaveTime", "ValueChecked", "ValueUnchecked", "Precision",
                           "ClickKey", "Glyph", "Increment", "MinValue", "MaxValue", "Items", "DropDownRows",
                           "PopupBorder", "ListWidth", "Values", "DecimalPlaces", "EditFontColor", "StartKey",
                           "UseCtrlIncrement", "ValueType"})
    EXPECT_EQ(text.find(name), std::string::npos) << name << " in\n" << text;
}

TEST_F(StoredInspectorTest, ANumberSettingThatIsNoNumberIsAReadError) {
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  auto* spin = static_cast<TgxInspectorSpinRow*>(inspector->CreateRow(RowClassOf<TgxInspectorTextSpinRow>));
  spin->SetIncrement(2.5);
  std::string bytes = WriteComponentToString(*inspector, form.get());
  // The value's text is "2.5": damage it to "2x5", same length.
  const size_t at = bytes.find("2.5");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'x';
  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  EXPECT_THROW(ReadComponentFromString(bytes, copy, other.get()), EReadError);
  // The failed read leaves the copy with no rows.
  EXPECT_EQ(copy->RowCount(), 0);
}

}  // namespace

// Six row classes with a letter case set to lower, plus one check row whose case is not set.
TEST_F(StoredInspectorTest, TheLetterCaseIsKeptForEveryKindThatHasIt) {
  // The kinds without a text of their own as well, each writing it once.
  const TgxInspectorRowClass withCase[] = {RowClassOf<TgxInspectorMaskRow>, RowClassOf<TgxInspectorButtonRow>,
                                           RowClassOf<TgxInspectorPickRow>, RowClassOf<TgxInspectorHyperLinkRow>,
                                           RowClassOf<TgxInspectorTextMaskRow>, RowClassOf<TgxInspectorTextRow>};
  auto form = NewForm();
  TgxInspector* inspector = NewInspector(*form);
  // Every class in the list gets lower case.
  for (TgxInspectorRowClass c : withCase) inspector->CreateRow(c)->SetCharCase(TEditCharCase::ecLowerCase);
  // The check row gets no case setting; it is expected to write none and to read back as ecNormal.
  inspector->CreateRow(RowClassOf<TgxInspectorCheckRow>);
  const std::string bytes = WriteComponentToString(*inspector, form.get());
  const std::string text = StoredFormToText(bytes);
  size_t written = 0;
  // Counts every "CharCase" in the text, which must equal the six rows that set it.
  for (size_t at = text.find("CharCase"); at != std::string::npos; at = text.find("CharCase", at + 1)) ++written;
  EXPECT_EQ(written, std::size(withCase)) << text;
  auto other = NewForm();
  TgxInspector* copy = NewInspector(*other);
  ReadComponentFromString(bytes, copy, other.get());
  // The six rows with a case, plus the check row.
  ASSERT_EQ(copy->RowCount(), static_cast<int>(std::size(withCase)) + 1);
  // The first six rows read back lower case; the last, the check row, reads ecNormal.
  for (int i = 0; i < copy->RowCount(); ++i)
    EXPECT_EQ(copy->Rows(i)->CharCase(),
              i < static_cast<int>(std::size(withCase)) ? TEditCharCase::ecLowerCase : TEditCharCase::ecNormal)
        << i;
}
