// Forms built in code: a control made, parented and placed in one call; the OK and Cancel pair of a
// dialog; the one shared instance of a picker form.
#pragma once
#include <memory>
#include <string>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

// A new control owned by owner, shown in parent at the given bounds.
template <class T>
T* Place(TWinControl* parent, TComponent* owner, int left, int top, int width, int height) {
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// The same, owned by its parent.
template <class T>
T* Place(TWinControl* parent, int left, int top, int width, int height) {
  return Place<T>(parent, parent, left, top, width, height);
}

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
