// Forms built in code: the OK and Cancel pair of a dialog; the one shared instance of a picker form
// (controls are placed with Place, classlib/PlaceControl.h).
#pragma once
#include <memory>
#include <string>

#include "classlib/Forms.h"
#include "classlib/PlaceControl.h"
#include "classlib/StdCtrls.h"

// OK (the default button, okCaption) at (left, top) and Cancel (the cancel button) gap pixels to its
// right, each width x height. A dialog's Cancel ends its modal run with Cancel by itself; a picker
// handles its Cancel (closes false).
void PlaceOkCancel(TWinControl* parent, TComponent* owner, int left, int top, int width, int height, int gap,
                   TButton*& ok, TButton*& cancel, bool closes = true, const std::string& okCaption = {});

// The one shared picker form, made on first use without an owner; reset clears its three handlers.
template <class TPicker>
TPicker* SharedPicker(std::unique_ptr<TPicker>& picker, bool reset) {
  if (!picker) picker = std::make_unique<TPicker>(nullptr);
  if (reset) {
    picker->OnPicked = nullptr;
    picker->OnPreview = nullptr;
    picker->OnCancelled = nullptr;
  }
  return picker.get();
}
