// A form holding an inspector of row components, for the tests of the row kinds and their editors:
// rows added by class, a row's editor opened as a click would open it, and the exceptions that
// reach the application kept for the test to read.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "grids/InspectorRows.h"

class InspectorFormTest : public testing::Test {
protected:
  void TearDown() override {
    Application->OnException = nullptr;
    form.reset();
  }
  // A new form of the size at (100, 100); the inspector is made by SetInspector.
  void MakeForm(int width, int height) {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, width, height);
  }
  // The grid (a TgxInspector of the form's, or of a kind of the test's) as "Inspector1" at (10, 10).
  void SetInspector(TgxInspector* grid, int width, int height) {
    inspector = grid;
    inspector->SetName("Inspector1");
    inspector->SetParent(form.get());
    inspector->SetBounds(10, 10, width, height);
  }
  void KeepErrors() {
    Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  }
  template <class R>
  R* Add(const std::string& caption) {
    auto* row = static_cast<R*>(inspector->CreateRow(RowClassOf<R>));
    row->SetCaption(caption);
    return row;
  }
  // Focuses the row on the shown form; the editor the grid opened, when it is an E.
  template <class E>
  E* Open(TgxInspectorRow* row) {
    inspector->SetFocusedNode(row->Node());
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
    inspector->SetFocus();
    gui::PumpUntilIdle();
    return dynamic_cast<E*>(inspector->Editor());
  }

  std::unique_ptr<TForm> form;
  TgxInspector* inspector = nullptr;
  std::vector<std::string> errors;
};
