/*
 * Places a dialog's OK and Cancel buttons side by side and gives them their captions and default,
 * cancel and modal roles.
 */
#include "app/widgets/FormParts.h"

#include "classlib/ResStrings.h"

namespace {
// Resource string ids for the two captions.
constexpr int kFormPartsOK = 61502, kCancel = 61503;
}

void PlaceOkCancel(TWinControl* parent, TComponent* owner, int left, int top, int width, int height, int gap,
                   TButton*& ok, TButton*& cancel, bool closes, const std::string& okCaption) {
  ok = Place<TButton>(parent, owner, left, top, width, height);
  ok->SetCaption(okCaption.empty() ? LoadResString(kFormPartsOK) : okCaption);
  ok->SetDefault(true);
  cancel = Place<TButton>(parent, owner, left + width + gap, top, width, height);
  cancel->SetCaption(LoadResString(kCancel));
  cancel->Cancel = true;
  // Without closes, Cancel gets no modal result and its owner must handle the click.
  if (closes) cancel->ModalResult = mrCancel;
}
