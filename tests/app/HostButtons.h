// Where Done and Cancel stand in the main window of a host's session, for the tests that press them
// in the built program's window as a user does, with the mouse.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSettings.h"
#include "app/window/MainForm.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"
#include "classlib/Application.h"

// The buttons' centres in the client area, measured on a window of the test's own process made as
// the program makes it in a host mode (its settings under settingsKey, removed afterwards).
struct HostButtons {
  POINT done{}, cancel{};
};

inline HostButtons MeasureHostButtons(const std::string& settingsKey) {
  MainWindowSettings settings(settingsKey);
  SetSetting(sidShowPreview, false);
  HostButtons at;
  {
    TfMVLiteMain form(nullptr, std::vector<std::string>{});
    form.SetEditMode(emInline);
    form.Show();
    gui::PumpUntilIdle();
    TgxBarItemLinks& links = form.barToolbar->ItemLinks();
    for (int i = 0; i < links.Count(); ++i) {
      TgxBarItemLink* link = links.Items(i);
      TBasicAction* action = link->Item() ? link->Item()->Action() : nullptr;
      if (action != form.actDone && action != form.actCancel) continue;
      POINT p{(link->ItemRect.Left + link->ItemRect.Right) / 2, (link->ItemRect.Top + link->ItemRect.Bottom) / 2};
      auto* bar = dynamic_cast<TWinControl*>(form.barToolbar->Control());
      if (!bar) continue;
      MapWindowPoints(bar->Handle(), form.Handle(), &p, 1);
      (action == form.actDone ? at.done : at.cancel) = p;
    }
  }
  gui::PumpUntilIdle(200);
  Application->CancelTerminate();
  return at;
}
