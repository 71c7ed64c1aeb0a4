// The inspector in stored forms: rows are stored as the inspector's children with the values set on
// them, and the order of their nodes as the inspector's binary property "Data", applied once the
// rows have been read.
#include <mutex>

#include "classlib/Filer.h"
#include "classlib/StdIdents.h"
#include "grids/InspectorRows.h"

namespace {
const TIdentTable& CharCaseIdents() {
  static const TIdentTable t = {{static_cast<int>(TEditCharCase::ecNormal), "ecNormal"},
                                {static_cast<int>(TEditCharCase::ecUpperCase), "ecUpperCase"},
                                {static_cast<int>(TEditCharCase::ecLowerCase), "ecLowerCase"}};
  return t;
}
}  // namespace

void RegisterInspectorClass() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterComponentClass<TgxInspector>("TgxInspector"); });
}

// ---- Rows ----

TComponent* TgxInspectorRow::GetParentComponent() const { return inspector_; }

void TgxInspectorRow::SetParentComponent(TComponent* Value) {
  if (auto* inspector = dynamic_cast<TCustomgxInspectorControl*>(Value)) SetInspector(inspector);
}

void TgxInspectorRow::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  Filer.Ident("Alignment", AlignmentIdents(), [this] { return static_cast<int>(Alignment()); },
              [this](int v) { SetAlignment(static_cast<TAlignment>(v)); }, Alignment() != TAlignment::taLeftJustify);
  Filer.String("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); },
               captionSet_ && caption_ != GetDefaultCaption());
  Filer.String("Hint", [this] { return Hint(); }, [this](const std::string& v) { SetHint(v); }, !Hint().empty());
  Filer.Boolean("IsCategory", [this] { return IsCategory(); }, [this](bool v) { SetIsCategory(v); }, IsCategory());
  Filer.Boolean("ReadOnly", [this] { return readOnly_; }, [this](bool v) { SetReadOnly(v); },
                readOnlySet_ && readOnly_ != GetDefaultReadOnly());
  Filer.Boolean("ShowHint", [this] { return ShowHint(); }, [this](bool v) { SetShowHint(v); }, ShowHint());
}

void TgxInspectorRow::PublishTextValue(TFiler& Filer, std::function<std::string()> Get,
                                       std::function<void(const std::string&)> Set) {
  Filer.Ident("CharCase", CharCaseIdents(), [this] { return static_cast<int>(CharCase()); },
              [this](int v) { SetCharCase(static_cast<TEditCharCase>(v)); }, CharCase() != TEditCharCase::ecNormal);
  const bool stored = !Get().empty();
  Filer.String("Text", std::move(Get), std::move(Set), stored);
}

// ---- The inspector ----

void TCustomgxInspectorControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TgxInspectorRow* row : std::vector<TgxInspectorRow*>(rows_))
    if (row->Owner() == Root) Proc(row);
}

void TCustomgxInspectorControl::DefineProperties(TFiler& Filer) {
  TCustomgxInspector::DefineProperties(Filer);
  const std::string data = WriteData();
  Filer.Bytes("Data", [data] { return data; }, [this](const std::string& v) { ReadData(v); }, !data.empty());
}

void TCustomgxInspectorControl::Loaded() {
  TCustomgxInspector::Loaded();
  // The rows are there now: the stored order is applied (an order that breaks off is dropped there).
  ApplyLoadedOrder();
}
