// Steps a test runs on the message loop while the program is in the middle of something (a host's
// call that waits for the user, the user's drag): one step a timer tick, each once its moment has
// come. The steps run from whatever loop runs then, as the user's input would.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "app/host/AutomationServer.h"
#include "app/inspector/StyleInspector.h"
#include "app/window/MainForm.h"
#include "editor/SourceMemo.h"
#include "grids/InplaceEdit.h"

class HostCallSteps {
public:
  // A host's call waits in its own loop (a step may itself make a call that waits; the next steps
  // then run inside that wait).
  static bool HostCallWaits() {
    return StyleMemo && static_cast<TfMVLiteMain*>(StyleMemo->Owner())->HostCallWaiting();
  }
  explicit HostCallSteps(std::vector<std::function<void()>> steps, UINT ms = 40,
                         std::function<bool()> ready = HostCallWaits)
      : steps_(std::move(steps)), ready_(std::move(ready)) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, ms, &Tick);
  }
  ~HostCallSteps() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  HostCallSteps(const HostCallSteps&) = delete;
  HostCallSteps& operator=(const HostCallSteps&) = delete;
  size_t Ran() const { return next_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HostCallSteps* s = current_;
    if (!s || s->next_ >= s->steps_.size() || !s->ready_()) return;
    std::function<void()> step = s->steps_[s->next_++];
    step();
  }
  static inline HostCallSteps* current_ = nullptr;
  std::vector<std::function<void()>> steps_;
  std::function<bool()> ready_;
  size_t next_ = 0;
  UINT_PTR id_ = 0;
};

// A host's text as the host holds it, freed at the end of its scope.
struct HostBstr {
  BSTR b = nullptr;
  explicit HostBstr(const std::string& s) : b(ToBstr(s)) {}
  ~HostBstr() { SysFreeString(b); }
  HostBstr(const HostBstr&) = delete;
  HostBstr& operator=(const HostBstr&) = delete;
  std::string Text() const { return FromBstr(b); }
};

// The inspector's cell for a property of the rule it shows, put in edit with the keyboard focus in
// it as the user's click leaves it; nullptr when the row or its editor is not there, or the focus is
// elsewhere.
inline TgxInplaceEdit* FocusInspectorCell(TfMVLiteMain& form, const char* property) {
  TkqStyleInspector& inspector = *form.kqStyleInspector;
  SetForegroundWindow(form.Handle());
  inspector.SetFocus();
  TgxInspectorRow* row = inspector.FindPropertyRow(property);
  if (!row) return nullptr;
  inspector.SetFocusedNode(row->Node());
  gui::PumpUntilIdle();
  TgxInplaceEdit* cell = inspector.Editor();
  if (!cell || !cell->Showing()) return nullptr;
  cell->SetFocus();
  gui::PumpUntilIdle();
  return GetFocus() == cell->Handle() ? cell : nullptr;
}
