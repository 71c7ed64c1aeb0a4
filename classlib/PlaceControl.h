// Forms built in code: a control made, parented and placed in one call.
#pragma once
#include "classlib/Controls.h"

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
