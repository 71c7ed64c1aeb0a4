// The window the bar tests build their bars on: a form, its bar manager and the main menu bar.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"

inline std::unique_ptr<TForm> MakeBarTestForm(int left, int top, int width, int height, const std::string& caption) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(left, top, width, height);
  form->SetCaption(caption);
  return form;
}

// The manager's main menu bar, docked at the top.
inline TgxBar* AddMainMenuBar(TgxBarManager& manager) {
  TgxBar* bar = manager.Bars().Add();
  bar->SetCaption("Main Menu");
  bar->SetIsMainMenu(true);
  bar->SetDockingStyle(dsTop);
  return bar;
}

// Writes a bitmap taken earlier beside the harness's screenshots.
inline void SaveShot(const TBitmap& bitmap, const std::string& name) {
  const char* bin = std::getenv("MV_BINARY_DIR");
  std::string dir = std::string(bin ? bin : ".") + "/screenshots";
  if (dir[0] == '/') dir = "Z:" + dir;
  CreateDirectoryA(dir.c_str(), nullptr);
  bitmap.SaveToFile(dir + "/" + name + ".bmp");
}
