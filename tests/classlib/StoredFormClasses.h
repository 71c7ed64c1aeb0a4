// Small component classes for the stored-form tests and the reader's fuzz target: a form that stores
// the components it owns, panels with every kind of property, and items stored as a panel's children.
#pragma once
#include <string>
#include <vector>

#include "classlib/Filer.h"

namespace storedform {

enum TSide { sdLeft, sdTop, sdRight, sdBottom };
inline const TIdentTable& SideIdents() {
  // TSide values 0 to 3 map to their names. The table serves both the single Align value and the
  // Sides set.
  static const TIdentTable table = {{sdLeft, "sdLeft"}, {sdTop, "sdTop"}, {sdRight, "sdRight"}, {sdBottom, "sdBottom"}};
  return table;
}

// What Loaded saw, in order, shared by all the classes.
inline std::vector<std::string>& LoadedLog() {
  // The static log is created on first use and persists across calls, so entries from earlier
  // loads stay unless a caller clears it.
  static std::vector<std::string> log;
  return log;
}

// This forward declaration lets TItem name TPanel before the panel class is defined.
class TPanel;

// A form: its children are the components it owns that are stored under no parent.
class TForm : public TComponent {
public:
  using TComponent::TComponent;
  // Only components owned by Root and without a parent are stored here. Items whose panel is their
  // parent are stored under that panel instead.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (int i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  int Color = 0;

protected:
  void PublishProperties(TFiler& Filer) override {
    TComponent::PublishProperties(Filer);
    // The last argument is true only when Color differs from its initial 0; every property of
    // these classes follows the same pattern against its own initial value.
    Filer.Integer("Color", [this] { return Color; }, [this](int v) { Color = v; }, Color != 0);
  }
  void Loaded() override { LoadedLog().push_back("form " + Name()); }
};

// An item: owned by the form, stored as a child of its panel.
class TItem : public TComponent {
public:
  using TComponent::TComponent;
  ~TItem() override;
  TPanel* Panel() const { return panel_; }
  void SetPanel(TPanel* Value);
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  std::string Text;
  bool TextSetWhileLoading = false;

protected:
  void PublishProperties(TFiler& Filer) override {
    TComponent::PublishProperties(Filer);
    Filer.String("Text", [this] { return Text; },
                 [this](const std::string& v) {
                   Text = v;
                   // Recording Loading() at the time the setter runs lets tests check that Text
                   // was assigned during the load and not afterwards.
                   TextSetWhileLoading = Loading();
                 },
                 !Text.empty());
  }
  void Loaded() override;

private:
  TPanel* panel_ = nullptr;
};

struct TBand {
  int Width = 50;
  std::string Caption;
};

class TPanel : public TComponent {
public:
  using TComponent::TComponent;
  // SetPanel(nullptr) erases the item from items_, so this loop ends once every item is detached.
  // The items themselves are not deleted.
  ~TPanel() override {
    while (!items_.empty()) items_.back()->SetPanel(nullptr);
  }
  int Width = 100;
  std::string Caption;
  bool Visible = true;
  TSide Align = sdLeft;
  unsigned Sides = 0;
  long long Big = 0;
  std::vector<TBand> Bands;
  std::vector<int> Heights;  // an extra property: a list of integers
  std::string Data;          // an extra property: binary
  std::vector<TItem*>& Items() { return items_; }
  // Items are stored under their panel when the form (Root) owns them.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (TItem* item : items_)
      if (item->Owner() == Root) Proc(item);
  }

protected:
  void PublishProperties(TFiler& Filer) override {
    TComponent::PublishProperties(Filer);
    Filer.Integer("Width", [this] { return Width; }, [this](int v) { Width = v; }, Width != 100);
    Filer.String("Caption", [this] { return Caption; }, [this](const std::string& v) { Caption = v; }, !Caption.empty());
    Filer.Boolean("Visible", [this] { return Visible; }, [this](bool v) { Visible = v; }, !Visible);
    Filer.Ident("Align", SideIdents(), [this] { return static_cast<int>(Align); },
                [this](int v) { Align = static_cast<TSide>(v); }, Align != sdLeft);
    Filer.SetOf("Sides", SideIdents(), [this] { return Sides; }, [this](unsigned v) { Sides = v; }, Sides != 0);
    Filer.DefineProperty(
        "Big", [this](TReader& r) { Big = r.ReadInt64(); }, [this](TWriter& w) { w.WriteInteger(Big); }, Big != 0);
    // The collection takes a count and a publisher for each index when writing. When reading, it
    // clears Bands first and then appends and publishes each band read.
    Filer.Collection(
        "Bands", static_cast<int>(Bands.size()),
        [this](int i, TFiler& item) { PublishBand(Bands[static_cast<size_t>(i)], item); }, [this] { Bands.clear(); },
        [this](TFiler& item) {
          Bands.emplace_back();
          PublishBand(Bands.back(), item);
        },
        !Bands.empty());
  }
  void DefineProperties(TFiler& Filer) override {
    Filer.DefineProperty(
        "Heights",
        [this](TReader& r) {
          // Clearing first makes the read replace the list rather than add to any heights already
          // present.
          Heights.clear();
          r.ReadListBegin();
          while (!r.EndOfList()) Heights.push_back(r.ReadInteger());
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (int h : Heights) w.WriteInteger(h);
          w.WriteListEnd();
        },
        !Heights.empty());
    Filer.DefineBinaryProperty(
        "Data",
        [this](TStream& s) {
          // Data is sized to the whole stream and then filled from it; an empty stream skips the
          // read.
          Data.assign(static_cast<size_t>(s.Size()), '\0');
          if (!Data.empty()) s.ReadBuffer(Data.data(), s.Size());
        },
        [this](TStream& s) {
          if (!Data.empty()) s.WriteBuffer(Data.data(), static_cast<long long>(Data.size()));
        },
        !Data.empty());
  }
  void Loaded() override {
    // By now none of the form is loading, the items read after the panel included.
    bool itemsLoading = false;
    // If any item reports Loading here, the log line marks it, which lets tests check that Loaded
    // runs only after the whole form has been read.
    for (TItem* item : items_) itemsLoading = itemsLoading || item->Loading();
    LoadedLog().push_back("panel " + Name() + " with " + std::to_string(items_.size()) + " items" +
                          (itemsLoading ? " still loading" : ""));
  }

private:
  static void PublishBand(TBand& band, TFiler& item) {
    // A band's defaults are a width of 50 and an empty caption, so a default band writes no
    // properties.
    item.Integer("Width", [&band] { return band.Width; }, [&band](int v) { band.Width = v; }, band.Width != 50);
    item.String("Caption", [&band] { return band.Caption; }, [&band](const std::string& v) { band.Caption = v; },
                !band.Caption.empty());
  }
  std::vector<TItem*> items_;
};

inline TItem::~TItem() { SetPanel(nullptr); }
inline void TItem::SetPanel(TPanel* Value) {
  // Setting the same panel returns early, so an item never appears twice in a panel's list. Any
  // other change unlinks the item from the old panel before it is appended to the new one.
  if (panel_ == Value) return;
  if (panel_) std::erase(panel_->Items(), this);
  panel_ = Value;
  if (panel_) panel_->Items().push_back(this);
}
inline TComponent* TItem::GetParentComponent() const { return panel_; }
// A parent that is not a TPanel casts to null, which detaches the item.
inline void TItem::SetParentComponent(TComponent* Value) { SetPanel(dynamic_cast<TPanel*>(Value)); }
inline void TItem::Loaded() { LoadedLog().push_back("item " + Name() + (panel_ ? " in " + panel_->Name() : "")); }

inline void RegisterClasses() {
  // These names, rather than the C++ class names, are the ones stored forms use to pick each
  // class.
  RegisterComponentClass<TForm>("TTestForm");
  RegisterComponentClass<TPanel>("TTestPanel");
  RegisterComponentClass<TItem>("TTestItem");
}

}  // namespace storedform
