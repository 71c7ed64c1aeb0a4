// The inspector in stored forms: rows are stored as the inspector's children with the values set on
// them, and the order of their nodes as the inspector's binary property "Data", applied once the
// rows have been read.
#include <charconv>
#include <mutex>
#include <vector>

#include "classlib/Filer.h"
#include "classlib/StdIdents.h"
#include "grids/InspectorFormRows.h"
#include "grids/InspectorRowKinds.h"
#include "grids/InspectorRows.h"
#include "grids/InspectorValueRows.h"

namespace {
// Maps each letter-case value to the identifier written in forms. The table is a function-local
// static, so it is built on its first use, and the language runs that first initialization once
// even when several threads call at the same time.
const TIdentTable& CharCaseIdents() {
  static const TIdentTable t = {{static_cast<int>(TEditCharCase::ecNormal), "ecNormal"},
                                {static_cast<int>(TEditCharCase::ecUpperCase), "ecUpperCase"},
                                {static_cast<int>(TEditCharCase::ecLowerCase), "ecLowerCase"}};
  return t;
}

// ---- The settings of the row kinds ----

// The identifiers of an enumeration's values 0, 1, 2 ...
TIdentTable Idents(std::initializer_list<const char*> names) {
  // The value written for a name is its position in the list, so the names must follow the order
  // of the values that the casts in the settings produce. For example, Idents({"pbDefault",
  // "pbSingle", "pbFrame3D"}) gives {0, "pbDefault"}, {1, "pbSingle"} and {2, "pbFrame3D"}.
  TIdentTable t;
  int i = 0;
  for (const char* n : names) t.push_back({i++, n});
  return t;
}

// Each of these tables is built once, on its first use, from its list of names. The setting's
// casts to and from int rely on the positions matching the enumeration.
const TIdentTable& PopupBorderIdents() {
  static const TIdentTable t = Idents({"pbDefault", "pbSingle", "pbFrame3D"});
  return t;
}
const TIdentTable& DateButtonIdents() {
  static const TIdentTable t = Idents({"btnToday", "btnClear"});
  return t;
}
const TIdentTable& DateOnErrorIdents() {
  static const TIdentTable t = Idents({"deToday", "deNull"});
  return t;
}
const TIdentTable& NullStyleIdents() {
  static const TIdentTable t = Idents({"nsUnchecked", "nsInactive", "nsGrayedChecked"});
  return t;
}
const TIdentTable& ButtonStyleIdents() {
  static const TIdentTable t = Idents({"bsStandard", "bsFlat", "bsExtraFlat"});
  return t;
}
const TIdentTable& EditButtonStyleIdents() {
  static const TIdentTable t = Idents({"ebsSimple", "ebsEllipsis", "ebsDown", "ebsGlyph"});
  return t;
}
const TIdentTable& ValueTypeIdents() {
  static const TIdentTable t = Idents({"vtInt", "vtFloat"});
  return t;
}

// A floating-point setting, written as its shortest exact text (the same on every machine, whatever
// the locale); a text that is no number is an error of the stored form.
void Float(TFiler& f, const std::string& name, std::function<double()> get, std::function<void(double)> set,
           bool stored) {
  f.DefineProperty(
      name,
      [set](TReader& r) {
        const std::string text = r.ReadString();
        double v = 0;
        // from_chars stops at the first character that cannot continue the number. "1.5" yields
        // 1.5 with end at the text's end, while "1.5x" stops before the x. "+1" or " 1" match
        // nothing, because from_chars takes no leading plus sign or space. Each of these failing
        // cases is reported through InvalidValue.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) r.InvalidValue();
        set(v);
      },
      [get](TWriter& w) {
        char buf[64];
        // Without a format argument, to_chars writes the shortest text that reads back as the same
        // double, so 0.1 is written "0.1". The "0" branch covers only an error result.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, get());
        w.WriteString(ec == std::errc() ? std::string(buf, end) : std::string("0"));
      },
      stored);
}

// A list of strings, written as a list of string values; read into a new list that the setter copies.
void Lines(TFiler& f, const std::string& name, std::function<TStrings&()> get,
           std::function<void(const TStrings&)> set) {
  // The stored flag is taken from the list at the moment the property is defined, so an empty list
  // is not written. get() is called here as well as when writing.
  f.DefineProperty(
      name,
      [set](TReader& r) {
        // Reading fills a fresh list and hands it to the setter only after ReadListEnd, so the
        // row's own list is not touched until the whole list has been read.
        TStringList list;
        r.ReadListBegin();
        while (!r.EndOfList()) list.Add(r.ReadString());
        r.ReadListEnd();
        set(list);
      },
      [get](TWriter& w) {
        w.WriteListBegin();
        const TStrings& list = get();
        for (int i = 0; i < list.Count(); ++i) w.WriteString(list.Get(i));
        w.WriteListEnd();
      },
      get().Count() > 0);
}

// One entry per setting of a row kind: it publishes the setting of every row of that kind (and of
// the kinds derived from it). The row's own properties and its Text are published by the row.
struct TRowSetting {
  // A plain function pointer, filled by captureless lambdas. It decides by the row's dynamic type
  // whether Publish may run for that row.
  bool (*Applies)(TgxInspectorRow& Row);
  // Receives a row for which Applies returned true and defines the setting on the filer.
  std::function<void(TgxInspectorRow& Row, TFiler& Filer)> Publish;
};

template <class R>
TRowSetting Of(std::function<void(R& Row, TFiler& Filer)> publish) {
  // Applies accepts R and every kind derived from it, since dynamic_cast to R* succeeds for both.
  // Publish casts to R&, so it may only be called after Applies has held, because a failed
  // reference cast throws std::bad_cast.
  return {[](TgxInspectorRow& row) { return dynamic_cast<R*>(&row) != nullptr; },
          [publish](TgxInspectorRow& row, TFiler& f) { publish(dynamic_cast<R&>(row), f); }};
}

using DropDown = TgxInspectorDropDownRow;
using Mask = TgxInspectorMaskRow;
using Date = TgxInspectorDateRow;
using Check = TgxInspectorCheckRow;
using Calc = TgxInspectorCalcRow;
using Button = TgxInspectorButtonRow;
using Spin = TgxInspectorSpinRow;
using TextSpin = TgxInspectorTextSpinRow;
using Pick = TgxInspectorPickRow;
using Image = TgxInspectorImageRow;
using Time = TgxInspectorTimeRow;
using Currency = TgxInspectorCurrencyRow;
using HyperLink = TgxInspectorHyperLinkRow;

// The kinds whose editor types text in a letter case of the row's choosing.
bool HasCharCaseSetting(TgxInspectorRow& row) {
  // A row of a kind derived from any of these four also counts, as each test is a dynamic_cast.
  // Rows that fail all four get CharCase through PublishTextValue instead.
  return dynamic_cast<Mask*>(&row) || dynamic_cast<Button*>(&row) || dynamic_cast<Pick*>(&row) ||
         dynamic_cast<HyperLink*>(&row);
}

void PublishCharCase(TgxInspectorRow& row, TFiler& f) {
  // Written only when the case is not ecNormal, so a row at normal case adds no CharCase entry to
  // the form.
  f.Ident("CharCase", CharCaseIdents(), [&row] { return static_cast<int>(row.CharCase()); },
          [&row](int v) { row.SetCharCase(static_cast<TEditCharCase>(v)); },
          row.CharCase() != TEditCharCase::ecNormal);
}

const std::vector<TRowSetting>& RowSettings() {
  // Built once on first use. PublishProperties walks this table in order for every row, so a row
  // receives each entry whose kind it is or derives from, and the form lists those settings in
  // table order. The last argument of each definition decides whether it is written. Most compare
  // with the value the row starts with: SaveTime starts true and is written only when false, while
  // DateValidation starts false and is written only when true.
  static const std::vector<TRowSetting> table = {
      // The letter case, also of the kinds that keep no text of their own.
      {HasCharCaseSetting, PublishCharCase},
      // The rows with a popup.
      Of<DropDown>([](DropDown& r, TFiler& f) {
        // A date row, whose class derives from the drop-down row, also passes this test. Its
        // DropDownRows and PopupBorder are therefore written ahead of its date settings.
        f.Integer("DropDownRows", [&r] { return r.DropDownRows(); }, [&r](int v) { r.SetDropDownRows(v); },
                  r.DropDownRows() != 7);
      }),
      Of<DropDown>([](DropDown& r, TFiler& f) {
        f.Ident("PopupBorder", PopupBorderIdents(), [&r] { return static_cast<int>(r.PopupBorder()); },
                [&r](int v) { r.SetPopupBorder(static_cast<TgxPopupBorder>(v)); },
                r.PopupBorder() != TgxPopupBorder::pbDefault);
      }),
      // Mask
      Of<Mask>([](Mask& r, TFiler& f) {
        // Whether the mask is written is left to the row's StoresEditMask.
        f.String("EditMask", [&r] { return r.EditMask(); }, [&r](const std::string& v) { r.SetEditMask(v); },
                 r.StoresEditMask());
      }),
      // Date
      Of<Date>([](Date& r, TFiler& f) {
        // DateButtons is a bit set, written as the names of its members. It is stored only when it
        // differs from kAllDateButtons, the value rows start with and that RestoreDefaults puts
        // back.
        f.SetOf("DateButtons", DateButtonIdents(), [&r] { return r.DateButtons; },
                [&r](unsigned v) { r.DateButtons = v; }, r.DateButtons != kAllDateButtons);
      }),
      Of<Date>([](Date& r, TFiler& f) {
        f.Ident("DateOnError", DateOnErrorIdents(), [&r] { return static_cast<int>(r.DateOnError); },
                [&r](int v) { r.DateOnError = static_cast<TDateOnError>(v); },
                r.DateOnError != TDateOnError::deToday);
      }),
      Of<Date>([](Date& r, TFiler& f) {
        f.Boolean("DateValidation", [&r] { return r.DateValidation; }, [&r](bool v) { r.DateValidation = v; },
                  r.DateValidation);
      }),
      Of<Date>([](Date& r, TFiler& f) {
        f.Boolean("SaveTime", [&r] { return r.SaveTime; }, [&r](bool v) { r.SaveTime = v; }, !r.SaveTime);
      }),
      Of<Date>([](Date& r, TFiler& f) {
        f.Boolean("UseEditMask", [&r] { return r.UseEditMask(); }, [&r](bool v) { r.SetUseEditMask(v); },
                  r.UseEditMask());
      }),
      // Check
      Of<Check>([](Check& r, TFiler& f) {
        f.Boolean("Border3D", [&r] { return r.Border3D(); }, [&r](bool v) { r.SetBorder3D(v); }, r.Border3D());
      }),
      Of<Check>([](Check& r, TFiler& f) {
        // Stored only when it is not nsUnchecked, the style the row's field starts with.
        f.Ident("ShowNullFieldStyle", NullStyleIdents(), [&r] { return static_cast<int>(r.ShowNullFieldStyle()); },
                [&r](int v) { r.SetShowNullFieldStyle(static_cast<TgxShowNullFieldStyle>(v)); },
                r.ShowNullFieldStyle() != TgxShowNullFieldStyle::nsUnchecked);
      }),
      Of<Check>([](Check& r, TFiler& f) {
        // The stored flag compares with the texts reloaded from the string resources. A row whose
        // checked text equals the resource text therefore writes nothing.
        f.String("ValueChecked", [&r] { return r.ValueChecked(); },
                 [&r](const std::string& v) { r.SetValueChecked(v); }, r.StoresValueChecked());
      }),
      Of<Check>([](Check& r, TFiler& f) {
        f.String("ValueUnchecked", [&r] { return r.ValueUnchecked(); },
                 [&r](const std::string& v) { r.SetValueUnchecked(v); }, r.StoresValueUnchecked());
      }),
      // Calc
      Of<Calc>([](Calc& r, TFiler& f) {
        f.Boolean("BeepOnError", [&r] { return r.BeepOnError(); }, [&r](bool v) { r.SetBeepOnError(v); },
                  !r.BeepOnError());
      }),
      Of<Calc>([](Calc& r, TFiler& f) {
        f.Ident("ButtonStyle", ButtonStyleIdents(), [&r] { return static_cast<int>(r.ButtonStyle()); },
                [&r](int v) { r.SetButtonStyle(static_cast<TgxButtonStyle>(v)); },
                r.ButtonStyle() != TgxButtonStyle::bsStandard);
      }),
      Of<Calc>([](Calc& r, TFiler& f) {
        // Written only when the precision differs from 13.
        f.Integer("Precision", [&r] { return r.Precision(); }, [&r](int v) { r.SetPrecision(v); },
                  r.Precision() != 13);
      }),
      Of<Calc>([](Calc& r, TFiler& f) {
        f.Boolean("ShowButtonFrame", [&r] { return r.ShowButtonFrame(); },
                  [&r](bool v) { r.SetShowButtonFrame(v); }, r.ShowButtonFrame());
      }),
      Of<Calc>([](Calc& r, TFiler& f) {
        f.Boolean("QuickClose", [&r] { return r.QuickClose(); }, [&r](bool v) { r.SetQuickClose(v); },
                  r.QuickClose());
      }),
      // Button
      Of<Button>([](Button& r, TFiler& f) {
        // The default compared here is ebsEllipsis, not the first identifier. A row set to
        // ebsSimple, whose written value is 0, is therefore stored.
        f.Ident("EditButtonStyle", EditButtonStyleIdents(), [&r] { return static_cast<int>(r.EditButtonStyle()); },
                [&r](int v) { r.SetEditButtonStyle(static_cast<TgxEditButtonStyle>(v)); },
                r.EditButtonStyle() != TgxEditButtonStyle::ebsEllipsis);
      }),
      Of<Button>([](Button& r, TFiler& f) {
        f.Integer("ClickKey", [&r] { return r.ClickKey; }, [&r](int v) { r.ClickKey = v; },
                  r.ClickKey != kDefaultClickKey);
      }),
      Of<Button>([](Button& r, TFiler& f) {
        // The glyph travels as the byte string from the bitmap's SaveToString. Reading loads those
        // bytes into a temporary bitmap and passes it to SetGlyph, and an empty glyph is not
        // written.
        f.Bytes("Glyph", [&r] { return r.Glyph().SaveToString(); },
                [&r](const std::string& v) {
                  TBitmap glyph;
                  glyph.LoadFromString(v);
                  r.SetGlyph(glyph);
                },
                !r.Glyph().Empty());
      }),
      Of<Button>([](Button& r, TFiler& f) {
        f.Boolean("HideEditCursor", [&r] { return r.HideEditCursor; }, [&r](bool v) { r.HideEditCursor = v; },
                  r.HideEditCursor);
      }),
      // Spin
      Of<Spin>([](Spin& r, TFiler& f) {
        f.Boolean("EditorEnabled", [&r] { return r.EditorEnabled(); }, [&r](bool v) { r.SetEditorEnabled(v); },
                  !r.EditorEnabled());
      }),
      Of<Spin>([](Spin& r, TFiler& f) {
        // Increment, MinValue and MaxValue go through Float, so their text does not depend on the
        // locale. The row's Stores methods decide whether each is written, so a limit set to 0 is
        // left out.
        Float(f, "Increment", [&r] { return r.Increment(); }, [&r](double v) { r.SetIncrement(v); },
              r.StoresIncrement());
      }),
      Of<Spin>([](Spin& r, TFiler& f) {
        Float(f, "MinValue", [&r] { return r.MinValue(); }, [&r](double v) { r.SetMinValue(v); },
              r.StoresMinValue());
      }),
      Of<Spin>([](Spin& r, TFiler& f) {
        Float(f, "MaxValue", [&r] { return r.MaxValue(); }, [&r](double v) { r.SetMaxValue(v); },
              r.StoresMaxValue());
      }),
      Of<Spin>([](Spin& r, TFiler& f) {
        f.Boolean("UseCtrlIncrement", [&r] { return r.UseCtrlIncrement(); },
                  [&r](bool v) { r.SetUseCtrlIncrement(v); }, !r.UseCtrlIncrement());
      }),
      Of<TextSpin>([](TextSpin& r, TFiler& f) {
        // Only the text spin kind has a settable value type. The plain spin row always reports
        // vtInt and gets no entry here.
        f.Ident("ValueType", ValueTypeIdents(), [&r] { return static_cast<int>(r.ValueType()); },
                [&r](int v) { r.SetValueType(static_cast<TgxValueType>(v)); },
                r.ValueType() != TgxValueType::vtInt);
      }),
      // Pick
      Of<Pick>([](Pick& r, TFiler& f) {
        Lines(f, "Items", [&r]() -> TStrings& { return r.Items(); }, [&r](const TStrings& v) { r.SetItems(v); });
      }),
      Of<Pick>([](Pick& r, TFiler& f) {
        f.Boolean("Revertable", [&r] { return r.Revertable(); }, [&r](bool v) { r.SetRevertable(v); },
                  !r.Revertable());
      }),
      Of<Pick>([](Pick& r, TFiler& f) {
        f.Boolean("ImmediateDropDown", [&r] { return r.ImmediateDropDown(); },
                  [&r](bool v) { r.SetImmediateDropDown(v); }, !r.ImmediateDropDown());
      }),
      Of<Pick>([](Pick& r, TFiler& f) {
        f.Boolean("DropDownListStyle", [&r] { return r.DropDownListStyle(); },
                  [&r](bool v) { r.SetDropDownListStyle(v); }, r.DropDownListStyle());
      }),
      // Image (the image lists are references to other components, set by the program)
      Of<Image>([](Image& r, TFiler& f) {
        f.Integer("ListWidth", [&r] { return r.ListWidth(); }, [&r](int v) { r.SetListWidth(v); },
                  r.ListWidth() != 0);
      }),
      Of<Image>([](Image& r, TFiler& f) {
        // Each of the three lists is written only when it has entries at the time of publishing.
        Lines(f, "ImageIndexes", [&r]() -> TStrings& { return r.ImageIndexes(); },
              [&r](const TStrings& v) { r.SetImageIndexes(v); });
      }),
      Of<Image>([](Image& r, TFiler& f) {
        Lines(f, "Values", [&r]() -> TStrings& { return r.Values(); }, [&r](const TStrings& v) { r.SetValues(v); });
      }),
      Of<Image>([](Image& r, TFiler& f) {
        Lines(f, "Descriptions", [&r]() -> TStrings& { return r.Descriptions(); },
              [&r](const TStrings& v) { r.SetDescriptions(v); });
      }),
      Of<Image>([](Image& r, TFiler& f) {
        f.Boolean("MultiLineText", [&r] { return r.MultiLineText(); }, [&r](bool v) { r.SetMultiLineText(v); },
                  r.MultiLineText());
      }),
      Of<Image>([](Image& r, TFiler& f) {
        f.Boolean("ShowDescription", [&r] { return r.ShowDescription(); },
                  [&r](bool v) { r.SetShowDescription(v); }, r.ShowDescription());
      }),
      Of<Image>([](Image& r, TFiler& f) {
        f.Boolean("DefaultImages", [&r] { return r.DefaultImages(); }, [&r](bool v) { r.SetDefaultImages(v); },
                  !r.DefaultImages());
      }),
      // Time
      Of<Time>([](Time& r, TFiler& f) {
        // The time row's own UseCtrlIncrement, separate from the spin row's entry of the same
        // name. Each entry applies only to its own class.
        f.Boolean("UseCtrlIncrement", [&r] { return r.UseCtrlIncrement(); },
                  [&r](bool v) { r.SetUseCtrlIncrement(v); }, !r.UseCtrlIncrement());
      }),
      // Currency
      Of<Currency>([](Currency& r, TFiler& f) {
        f.Integer("DecimalPlaces", [&r] { return r.DecimalPlaces(); }, [&r](int v) { r.SetDecimalPlaces(v); },
                  r.DecimalPlaces() != 2);
      }),
      Of<Currency>([](Currency& r, TFiler& f) {
        // Same property names as the spin row's limits, but a separate entry. The currency row
        // does not derive from the spin row and has its own Stores methods.
        Float(f, "MinValue", [&r] { return r.MinValue(); }, [&r](double v) { r.SetMinValue(v); },
              r.StoresMinValue());
      }),
      Of<Currency>([](Currency& r, TFiler& f) {
        Float(f, "MaxValue", [&r] { return r.MaxValue(); }, [&r](double v) { r.SetMaxValue(v); },
              r.StoresMaxValue());
      }),
      // HyperLink
      Of<HyperLink>([](HyperLink& r, TFiler& f) {
        // The colors are written as plain integers. Each is stored only when it differs from the
        // value the row's field starts with, which RestoreDefaults also puts back.
        f.Integer("EditBackgroundColor", [&r] { return static_cast<int>(r.EditBackgroundColor()); },
                  [&r](int v) { r.SetEditBackgroundColor(static_cast<TColor>(v)); },
                  r.EditBackgroundColor() != static_cast<TColor>(16777215));
      }),
      Of<HyperLink>([](HyperLink& r, TFiler& f) {
        f.Integer("EditFontColor", [&r] { return static_cast<int>(r.EditFontColor()); },
                  [&r](int v) { r.SetEditFontColor(static_cast<TColor>(v)); },
                  r.EditFontColor() != static_cast<TColor>(16711680));
      }),
      Of<HyperLink>([](HyperLink& r, TFiler& f) {
        f.Boolean("SingleClick", [&r] { return r.SingleClick(); }, [&r](bool v) { r.SetSingleClick(v); },
                  r.SingleClick());
      }),
      Of<HyperLink>([](HyperLink& r, TFiler& f) {
        // StartKey is likewise written only when it differs from the field's initial value.
        f.Integer("StartKey", [&r] { return r.StartKey; }, [&r](int v) { r.StartKey = v; }, r.StartKey != 16397);
      }),
  };
  return table;
}
}  // namespace

void RegisterInspectorClass() {
  static std::once_flag once;
  // call_once runs the registration on the first call only. Later calls return without registering
  // again, and a call made while another thread is registering first waits for it to finish.
  std::call_once(once, [] { RegisterComponentClass<TgxInspector>("TgxInspector"); });
}

// ---- Rows ----

TComponent* TgxInspectorRow::GetParentComponent() const { return inspector_; }

void TgxInspectorRow::SetParentComponent(TComponent* Value) {
  // Only an inspector control, or a class derived from one, becomes the row's inspector. Any other
  // parent, or null, is ignored, and the row keeps its current inspector.
  if (auto* inspector = dynamic_cast<TCustomgxInspectorControl*>(Value)) SetInspector(inspector);
}

void TgxInspectorRow::PublishProperties(TFiler& Filer) {
  // Base properties come first, then the settings every row has, then the RowSettings entries for
  // the row's kind. This fixes the order of the entries in a written form.
  TComponent::PublishProperties(Filer);
  Filer.Ident("Alignment", AlignmentIdents(), [this] { return static_cast<int>(Alignment()); },
              [this](int v) { SetAlignment(static_cast<TAlignment>(v)); }, Alignment() != TAlignment::taLeftJustify);
  // Caption is written only when it was set explicitly and differs from GetDefaultCaption, so a
  // caption that merely equals the default is left out of the form.
  Filer.String("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); },
               captionSet_ && caption_ != GetDefaultCaption());
  Filer.String("Hint", [this] { return Hint(); }, [this](const std::string& v) { SetHint(v); }, !Hint().empty());
  Filer.Boolean("IsCategory", [this] { return IsCategory(); }, [this](bool v) { SetIsCategory(v); }, IsCategory());
  // ReadOnly follows the same rule, using readOnlySet_ and GetDefaultReadOnly.
  Filer.Boolean("ReadOnly", [this] { return readOnly_; }, [this](bool v) { SetReadOnly(v); },
                readOnlySet_ && readOnly_ != GetDefaultReadOnly());
  Filer.Boolean("ShowHint", [this] { return ShowHint(); }, [this](bool v) { SetShowHint(v); }, ShowHint());
  // Each entry is checked against the row separately. A row can therefore match several entries,
  // including those for each base kind it derives from.
  for (const TRowSetting& setting : RowSettings())
    if (setting.Applies(*this)) setting.Publish(*this, Filer);
}

void TgxInspectorRow::PublishTextValue(TFiler& Filer, std::function<std::string()> Get,
                                       std::function<void(const std::string&)> Set) {
  // A kind with the setting of its own has published it already.
  if (!HasCharCaseSetting(*this)) PublishCharCase(*this, Filer);
  // Get is called once here to decide whether to write, so an empty text is left out. That flag
  // has to be computed before both functions are moved into the filer.
  const bool stored = !Get().empty();
  Filer.String("Text", std::move(Get), std::move(Set), stored);
}

// ---- The inspector ----

void TCustomgxInspectorControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // The loop runs over a copy of the row list, so Proc may add or remove rows without disturbing
  // it. Only rows whose owner is Root are passed, in the inspector's row order.
  for (TgxInspectorRow* row : std::vector<TgxInspectorRow*>(rows_))
    if (row->Owner() == Root) Proc(row);
}

void TCustomgxInspectorControl::DefineProperties(TFiler& Filer) {
  TCustomgxInspector::DefineProperties(Filer);
  // The order is serialized once, when the property is defined, and the lambda holds that copy. An
  // empty result means nothing is written. On reading, the bytes go to ReadData, and the order
  // they describe is applied later, in Loaded.
  const std::string data = WriteData();
  Filer.Bytes("Data", [data] { return data; }, [this](const std::string& v) { ReadData(v); }, !data.empty());
}

void TCustomgxInspectorControl::Loaded() {
  // The base Loaded runs first, before the stored order is applied.
  TCustomgxInspector::Loaded();
  // The rows are there now: the stored order is applied (an order that breaks off is dropped there).
  ApplyLoadedOrder();
}
