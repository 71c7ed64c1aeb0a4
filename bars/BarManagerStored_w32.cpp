// The windowed manager in stored forms: its looks and the sizes of the form's edge docks.
#include <algorithm>
#include <mutex>

#include "bars/BarControls.h"
#include "bars/BarManagerWin.h"
#include "classlib/Filer.h"

void RegisterBarManagerClass() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterComponentClass<TgxBarManager>("TgxBarManager"); });
}

void TgxBarManager::PublishProperties(TFiler& Filer) {
  TgxCustomBarManager::PublishProperties(Filer);
  Filer.Integer("ImageListBkColor", [this] { return static_cast<int>(ImageListBkColor); },
                [this](int v) { ImageListBkColor = static_cast<TColor>(v); }, ImageListBkColor != clFuchsia);
  Filer.Boolean("Scaled", [this] { return Scaled(); }, [this](bool v) { SetScaled(v); }, !Scaled());
  Filer.Boolean("ShowHelpButton", [this] { return ShowHelpButton(); }, [this](bool v) { SetShowHelpButton(v); },
                ShowHelpButton());
  Filer.Boolean("UseSystemFont", [this] { return UseSystemFont(); }, [this](bool v) { SetUseSystemFont(v); }, true);
}

void TgxBarManager::DefineProperties(TFiler& Filer) {
  TgxCustomBarManager::DefineProperties(Filer);
  static constexpr TgxBarDockingStyle kOrder[4] = {dsLeft, dsRight, dsTop, dsBottom};
  Filer.DefineProperty(
      "DockControlHeights",
      [this](TReader& r) {
        r.ReadListBegin();
        for (TgxBarDockingStyle style : kOrder) {
          if (r.EndOfList()) break;
          const int size = r.ReadInteger();
          // A dock that is not there yet is made only for a size to give it.
          TgxDockControl* dock = docks_[style];
          if (!dock && size > 0) dock = EdgeDock(style);
          if (!dock) continue;
          if (style == dsLeft || style == dsRight) dock->SetWidth(std::max(size, 0));
          else dock->SetHeight(std::max(size, 0));
        }
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (TgxBarDockingStyle style : kOrder) {
          const TgxDockControl* dock = docks_[style];
          w.WriteInteger(!dock ? 0 : style == dsLeft || style == dsRight ? dock->Width() : dock->Height());
        }
        w.WriteListEnd();
      },
      true);
}
