// The tree list in stored forms: the tree keeps its header rows, bands and nodes as properties and its
// columns as children; a column keeps the values that were set on it.
#include <mutex>

#include "classlib/Filer.h"
#include "classlib/StdIdents.h"
#include "grids/TreeListControl.h"

namespace {

// Names written in stored forms for the column sort values, used by a column's Sorted property.
const TIdentTable& SortIdents() {
  static const TIdentTable t = {{csNone, "csNone"}, {csDown, "csDown"}, {csUp, "csUp"}};
  return t;
}

// Names for the sides a band can be fixed to, used by a band's Fixed property.
const TIdentTable& FixedIdents() {
  static const TIdentTable t = {{bfNone, "bfNone"}, {bfLeft, "bfLeft"}, {bfRight, "bfRight"}};
  return t;
}

// Publishes one band into the filer of one item of the Bands collection. Each call gives a getter,
// a setter and whether the value is stored, so only values that differ from their defaults are
// written. On reading, the setters run in this order.
void PublishBand(TgxTreeListBand& b, TFiler& f) {
  // Centred is the band's default alignment, so only other alignments are written.
  f.Ident("Alignment", AlignmentIdents(), [&b] { return static_cast<int>(b.Alignment()); },
          [&b](int v) { b.SetAlignment(static_cast<TAlignment>(v)); }, b.Alignment() != TAlignment::taCenter);
  f.String("Caption", [&b] { return b.Caption(); }, [&b](const std::string& v) { b.SetCaption(v); },
           !b.Caption().empty());
  f.Boolean("DisableCustomizing", [&b] { return b.DisableCustomizing(); }, [&b](bool v) { b.SetDisableCustomizing(v); },
            b.DisableCustomizing());
  f.Boolean("DisableDragging", [&b] { return b.DisableDragging(); }, [&b](bool v) { b.SetDisableDragging(v); },
            b.DisableDragging());
  // The limits before the width, which they bound.
  f.Integer("MinWidth", [&b] { return b.MinWidth(); }, [&b](int v) { b.SetMinWidth(v); }, b.MinWidth() != 30);
  // Defaults here are 30 for MinWidth and 250 for Width, and only other values are written.
  f.Integer("Width", [&b] { return b.Width(); }, [&b](int v) { b.SetWidth(v); }, b.Width() != 250);
  // Sizing and Visible are written only when false, so true is their default.
  f.Boolean("Sizing", [&b] { return b.Sizing(); }, [&b](bool v) { b.SetSizing(v); }, !b.Sizing());
  f.Boolean("Visible", [&b] { return b.Visible(); }, [&b](bool v) { b.SetVisible(v); }, !b.Visible());
  // Last: a hidden band cannot be fixed.
  f.Ident("Fixed", FixedIdents(), [&b] { return static_cast<int>(b.Fixed()); },
          [&b](int v) { b.SetFixed(static_cast<TgxGridBandFixed>(v)); }, b.Fixed() != bfNone);
}

}  // namespace

// Registers the three stored classes by name; std::call_once makes repeated or concurrent calls
// register them just once per process.
void RegisterTreeListClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentClass<TgxTreeList>("TgxTreeList");
    RegisterComponentClass<TgxTreeListColumn>("TgxTreeListColumn");
    RegisterComponentClass<TgxTreeListMaskColumn>("TgxTreeListMaskColumn");
  });
}

// ---- Columns ----

TComponent* TgxTreeListColumn::GetParentComponent() const { return tree_; }

// Only a tree list control is taken as the column's parent; any other component, or null, leaves
// the column's tree as it was.
void TgxTreeListColumn::SetParentComponent(TComponent* Value) {
  if (auto* tree = dynamic_cast<TCustomgxTreeListControl*>(Value)) SetTreeList(tree);
}

// The column's values follow those of TComponent. The last argument of each call decides whether a
// value is written, either through an Is...Stored test or a comparison with a default.
void TgxTreeListColumn::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  Filer.Ident("Alignment", AlignmentIdents(), [this] { return static_cast<int>(Alignment()); },
              [this](int v) { SetAlignment(static_cast<TAlignment>(v)); }, IsAlignmentStored());
  Filer.String("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); },
               IsCaptionStored());
  Filer.Integer("Color", [this] { return static_cast<int>(Color()); }, [this](int v) { SetColor(static_cast<TColor>(v)); },
                IsColorStored());
  // ReadOnly is written only when it was set explicitly and differs from the default the column
  // would otherwise get.
  Filer.Boolean("ReadOnly", [this] { return ReadOnly(); }, [this](bool v) { SetReadOnly(v); },
                readOnlySet_ && readOnly_ != GetDefaultReadOnly());
  // The limit before the width, which it bounds.
  Filer.Integer("MinWidth", [this] { return MinWidth(); }, [this](int v) { SetMinWidth(v); }, minWidth_ != 20);
  // A column's MinWidth defaults to 20, not the band's 30; Width is written as IsWidthStored
  // decides.
  Filer.Integer("Width", [this] { return Width(); }, [this](int v) { SetWidth(v); }, IsWidthStored());
  Filer.Boolean("DisableCaption", [this] { return DisableCaption(); }, [this](bool v) { SetDisableCaption(v); },
                DisableCaption());
  // These three flags are plain fields, read and written directly with no setter.
  Filer.Boolean("DisableCustomizing", [this] { return DisableCustomizing; }, [this](bool v) { DisableCustomizing = v; },
                DisableCustomizing);
  Filer.Boolean("DisableDragging", [this] { return DisableDragging; }, [this](bool v) { DisableDragging = v; },
                DisableDragging);
  Filer.Boolean("DisableEditor", [this] { return DisableEditor; }, [this](bool v) { DisableEditor = v; }, DisableEditor);
  Filer.Ident("HeaderAlignment", AlignmentIdents(), [this] { return static_cast<int>(HeaderAlignment()); },
              [this](int v) { SetHeaderAlignment(static_cast<TAlignment>(v)); },
              HeaderAlignment() != TAlignment::taLeftJustify);
  Filer.Integer("HeaderMaxLineCount", [this] { return HeaderMaxLineCount(); },
                [this](int v) { SetHeaderMaxLineCount(v); }, HeaderMaxLineCount() != 1);
  Filer.Boolean("Sizing", [this] { return Sizing(); }, [this](bool v) { SetSizing(v); }, !Sizing());
  // Sorted is written by name through SortIdents, and only when it is not csNone.
  Filer.Ident("Sorted", SortIdents(), [this] { return static_cast<int>(Sorted()); },
              [this](int v) { SetSorted(static_cast<TgxTreeListColumnSort>(v)); }, Sorted() != csNone);
  Filer.Boolean("TabStop", [this] { return TabStop; }, [this](bool v) { TabStop = v; }, !TabStop);
  Filer.Boolean("Visible", [this] { return Visible(); }, [this](bool v) { SetVisible(v); }, !Visible());
  // BandIndex and RowIndex default to 0 and are written only when they differ.
  Filer.Integer("BandIndex", [this] { return BandIndex(); }, [this](int v) { SetBandIndex(v); }, BandIndex() != 0);
  Filer.Integer("RowIndex", [this] { return RowIndex(); }, [this](int v) { SetRowIndex(v); }, RowIndex() != 0);
  // SortedOrder is a plain field and the last of the column's values.
  Filer.Integer("SortedOrder", [this] { return SortedOrder; }, [this](int v) { SortedOrder = v; }, IsSortedOrderStored());
}

// A mask column writes everything a column writes, then EditMask, but only when the mask is not
// empty.
void TgxTreeListMaskColumn::PublishProperties(TFiler& Filer) {
  TgxTreeListColumn::PublishProperties(Filer);
  Filer.String("EditMask", [this] { return EditMask(); }, [this](const std::string& v) { SetEditMask(v); },
               !editMask_.empty());
}

// ---- The tree ----

void TCustomgxTreeListControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // The loop runs over a copy of columns_, so Proc may add or remove columns without upsetting it.
  // Only columns owned by Root are passed.
  for (TgxTreeListColumn* c : std::vector<TgxTreeListColumn*>(columns_))
    if (c->Owner() == Root) Proc(c);
}

// The tree's own values follow the base class's, with each maximum written before the count it
// bounds.
void TCustomgxTreeListControl::PublishProperties(TFiler& Filer) {
  TCustomgxTreeList::PublishProperties(Filer);
  // The maximums first: they bound the counts.
  Filer.Integer("BandMaxRowCount", [this] { return BandMaxRowCount(); }, [this](int v) { SetBandMaxRowCount(v); },
                BandMaxRowCount() != 5);
  Filer.Integer("HeaderPanelMaxRowCount", [this] { return HeaderPanelMaxRowCount(); },
                [this](int v) { SetHeaderPanelMaxRowCount(v); }, HeaderPanelMaxRowCount() != 5);
  Filer.Integer("BandRowCount", [this] { return BandRowCount(); }, [this](int v) { SetBandRowCount(v); },
                BandRowCount() != 1);
  Filer.Integer("HeaderPanelRowCount", [this] { return HeaderPanelRowCount(); },
                [this](int v) { SetHeaderPanelRowCount(v); }, HeaderPanelRowCount() != 1);
  Filer.Integer("HeaderMinRowCount", [this] { return HeaderMinRowCount(); }, [this](int v) { SetHeaderMinRowCount(v); },
                HeaderMinRowCount() != 1);
  // ShowBands is written when true and ShowHeader when false: bands default to hidden and the
  // header to shown.
  Filer.Boolean("ShowBands", [this] { return ShowBands(); }, [this](bool v) { SetShowBands(v); }, ShowBands());
  Filer.Boolean("ShowHeader", [this] { return ShowHeader(); }, [this](bool v) { SetShowHeader(v); }, !ShowHeader());
  // Writing publishes each existing band by index. Reading first clears the bands, then adds one
  // band per stored item and publishes into it.
  Filer.Collection(
      "Bands", bands_.Count(), [this](int i, TFiler& item) { PublishBand(*bands_.Items(i), item); },
      [this] { bands_.Clear(); }, [this](TFiler& item) { PublishBand(*bands_.Add(), item); });
  // Written only when false. The setter only ever clears defaultLayout_, so reading true leaves it
  // unchanged.
  Filer.Boolean("DefaultLayout", [this] { return DefaultLayout(); },
                [this](bool v) {
                  if (!v) defaultLayout_ = false;
                },
                !DefaultLayout());
}

// Node data is an extra binary property. Data() is taken once, and both the stored test and the
// getter use that same copy.
void TgxTreeList::DefineProperties(TFiler& Filer) {
  TCustomgxTreeListControl::DefineProperties(Filer);
  const std::string data = Data();
  Filer.Bytes("Data", [data] { return data; }, [this](const std::string& v) { SetData(v); }, !data.empty());
}
