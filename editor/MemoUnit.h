// Start-up of the editor control's unit, done once: the gutter's selection cursor, the "HTML Format"
// clipboard format and OLE for drag and drop. It runs the first time the default key map is asked
// for, which every editor does when it is made; OLE is given back when the program ends.
#pragma once
#include <cstdint>

// The screen cursor that selects whole lines from the gutter.
constexpr int crSelect = 31;

struct TSourceMemoUnit {
  uint32_t HtmlFormat = 0;    // the registered clipboard format, 0 without one
  bool OleStarted = false;     // OLE was initialised by the unit and is uninitialised at the end
  bool SelectCursor = false;   // crSelect was loaded from the "SELECT" cursor resource
};

// Starts the unit on the first call; later calls return the same record.
const TSourceMemoUnit& SourceMemoUnit();
