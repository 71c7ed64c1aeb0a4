#include <windows.h>
#include <ole2.h>

#include "classlib/Application.h"
#include "editor/MemoUnit.h"

namespace {

struct TUnit {
  TSourceMemoUnit Data;
  TUnit() {
    // S_FALSE (already initialised on this thread) counts too: it must be balanced as well.
    Data.OleStarted = SUCCEEDED(OleInitialize(nullptr));
    Data.HtmlFormat = RegisterClipboardFormatA("HTML Format");
    if (HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), "SELECT")) {
      Screen->SetCursors(crSelect, cursor);
      Data.SelectCursor = true;
    }
  }
  ~TUnit() {
    if (Data.OleStarted) OleUninitialize();
  }
};

}  // namespace

const TSourceMemoUnit& SourceMemoUnit() {
  static const TUnit unit;
  return unit.Data;
}
