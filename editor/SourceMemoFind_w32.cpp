// The memo's find and replace: the direct search of SM_FIND, the find and replace dialogs and their
// events, the prompt for each replacement. The searching itself is TFindReplace's; this file shows
// what it finds and asks the user.
#include <windows.h>
#include <dlgs.h>

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/Guards.h"
#include "classlib/MessageDlg.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "editor/FindReplace.h"
#include "editor/SourceMemo.h"

namespace {

// The hourglass for the program while a long operation runs.
class THourGlass {
public:
  // The cursor in place when the hourglass is made is kept (crDefault when there is no Screen),
  // and the destructor puts it back, so the hourglass lasts exactly as long as the object's scope.
  THourGlass() : previous_(Screen ? Screen->Cursor() : crDefault) {
    if (Screen) Screen->SetCursor(crHourGlass);
  }
  ~THourGlass() {
    if (Screen) Screen->SetCursor(previous_);
  }
  // Copying is deleted because a copy would put the saved cursor back a second time when it is
  // destroyed.
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

private:
  TCursor previous_;
};

void ShowSearchError(TObject* memo, const std::string& message) { Report(memo, message, TReportKind::rkError); }

// Any result other than Yes, No or All counts as cancel, including a prompt closed without a
// button.
TReplaceAnswer AnswerOf(TModalResult result) {
  switch (result) {
    case mrYes: return TReplaceAnswer::raYes;
    case mrNo: return TReplaceAnswer::raNo;
    case mrAll: return TReplaceAnswer::raAll;
    default: return TReplaceAnswer::raCancel;
  }
}

}  // namespace

// The search object is made on first use. When the memo shows another document it is replaced, so
// the earlier search state goes with it.
TFindReplace& TCustomSourceMemo::Finder() {
  // Made for the document shown; another document gets a search object of its own.
  if (!finder_ || &finder_->Document() != &model_.Document()) finder_ = std::make_unique<TFindReplace>(model_.Document());
  return *finder_;
}

// The dialog's frDown flag unset means a backward search. The expression flag comes from the
// memo's mode, which the last SM_FIND or SM_REPLACEDIALOG set, not from the dialog.
uint32_t TCustomSourceMemo::DialogFlags(const TFindDialog& dialog) const {
  uint32_t flags = 0;
  if (dialog.Options & frMatchCase) flags |= sfMatchCase;
  if (!(dialog.Options & frDown)) flags |= sfBackward;
  if (dialog.Options & frWholeWord) flags |= sfWholeWord;
  if (regExprMode_) flags |= sfRegExpr;
  return flags;
}

// With repaint false only the model's selection moves; the caret is not scrolled into view and
// nothing is painted.
void TCustomSourceMemo::SelectMatch(int32_t start, int32_t end, bool repaint) {
  model_.SetSelection(start, end);
  if (!repaint) return;
  EnsureCaretVisible();
  UpdateStep();
  PaintNow();
}

bool TCustomSourceMemo::SearchDialogOpen() const {
  return (findDialog_ && findDialog_->Showing()) || (replaceDialog_ && replaceDialog_->Showing());
}

// A given text is returned as it is, even when empty; only a null pointer falls back to the
// selection.
std::string TCustomSourceMemo::SearchTextFrom(const char* given) {
  if (given) return given;
  // A selection is a search text, unless the dialog is to take an expression.
  if (model_.SelectionEmpty() || regExprMode_) return {};
  return model_.GetSelText();
}

// An OnSearchNotFound handler takes the place of the default information report.
void TCustomSourceMemo::ShowNotFound(const std::string& text) {
  if (OnSearchNotFound) {
    OnSearchNotFound(this, text);
    return;
  }
  Report(this, TFindReplace::NotFoundMessage(text), TReportKind::rkInformation);
}

// The search starts from the current anchor and caret. On failure, position is left untouched and
// nothing is selected.
bool TCustomSourceMemo::SearchText(const std::string& text, int32_t& position, uint32_t flags) {
  TUndoSelection selection{model_.Anchor(), model_.Caret()};
  const TFindResult r = Finder().Find(text, flags, selection);
  if (!r.Found) {
    if (r.Error) ShowSearchError(this, r.Message);
    return false;
  }
  SelectMatch(r.Start, r.End, true);
  position = r.Start;
  return true;
}

int TCustomSourceMemo::MatchGroupCount() { return Finder().Expression().GroupCount(); }

// The index is clamped to 1..count: with 3 groups, an index of 0 gives group 1 and 7 gives group
// 3. With no groups the result is empty.
std::string TCustomSourceMemo::MatchGroup(int index) {
  const int count = MatchGroupCount();
  if (count == 0) return {};
  return Finder().Expression().Group(model_.Store(), std::clamp(index, 1, count));
}

// The result stays -1 unless an immediate search finds a match. A text pointer that came from
// outside this thread's Perform is not read.
void TCustomSourceMemo::SMFind(TMessage& m) {
  m.Result = -1;
  if (m.LParam && PointerFromOutside(m)) return;
  const auto flags = static_cast<uint32_t>(m.WParam);
  const char* given = reinterpret_cast<const char*>(m.LParam);
  // sfNow searches at once without a dialog; a null or empty text searches nothing.
  if (flags & sfNow) {
    int32_t position = 0;
    if (given && *given && SearchText(given, position, flags)) m.Result = position;
    return;
  }
  // The mode is kept for DialogFlags and SearchTextFrom until the next find or replace message.
  regExprMode_ = flags & sfRegExpr;
  if (!findDialog_) {
    findDialog_ = std::make_unique<TFindDialog>(nullptr);
    findDialog_->OnFind = [this](TObject* sender) { FindHandler(sender); };
  }
  // The message can only turn match case on; an option the user set earlier is never cleared here.
  if (flags & sfMatchCase) findDialog_->Options |= frMatchCase;
  findDialog_->FindText = SearchTextFrom(given);
  Finder().NewSearch(findDialog_->FindText);
  // Only one of the two dialogs stays open: opening the find dialog closes the replace dialog.
  if (replaceDialog_ && replaceDialog_->Showing()) replaceDialog_->CloseDialog();
  // Already open: it takes the new text.
  if (findDialog_->Showing()) SetDlgItemTextA(findDialog_->Handle(), edt1, findDialog_->FindText.c_str());
  findDialog_->Execute();
}

// The replace dialog takes no text from the message: its search text is the selection, or empty.
void TCustomSourceMemo::SMReplaceDialog(TMessage& m) {
  m.Result = -1;
  const auto flags = static_cast<uint32_t>(m.WParam);
  regExprMode_ = flags & sfRegExpr;
  if (!replaceDialog_) {
    replaceDialog_ = std::make_unique<TReplaceDialog>(nullptr);
    replaceDialog_->OnFind = [this](TObject* sender) { FindHandler(sender); };
    replaceDialog_->OnReplace = [this](TObject* sender) { ReplaceHandler(sender); };
  }
  if (flags & sfMatchCase) replaceDialog_->Options |= frMatchCase;
  if (flags & sfWholeWord) replaceDialog_->Options |= frWholeWord;
  replaceDialog_->FindText = SearchTextFrom(nullptr);
  Finder().NewSearch(replaceDialog_->FindText);
  if (findDialog_ && findDialog_->Showing()) findDialog_->CloseDialog();
  if (replaceDialog_->Showing()) SetDlgItemTextA(replaceDialog_->Handle(), edt1, replaceDialog_->FindText.c_str());
  replaceDialog_->Execute();
}

// Both dialogs' OnFind events come here; a sender that is not a find dialog is ignored.
void TCustomSourceMemo::FindHandler(TObject* sender) {
  auto* dialog = dynamic_cast<TFindDialog*>(sender);
  if (!dialog) return;
  const std::string text = dialog->FindText;
  TUndoSelection selection{model_.Anchor(), model_.Caret()};
  const TFindResult r = Finder().FindNext(text, DialogFlags(*dialog), selection);
  if (r.Found) {
    SelectMatch(r.Start, r.End, true);
  } else if (r.Error) {
    ShowSearchError(this, r.Message);
  } else {
    ShowNotFound(text);
  }
  UpdateStep();
}

void TCustomSourceMemo::ReplaceHandler(TObject* sender) {
  auto* dialog = dynamic_cast<TReplaceDialog*>(sender);
  if (!dialog) return;
  // The Find Next button of the replace dialog searches first; without a replace flag the handler
  // stops there.
  if (dialog->Options & frFindNext) FindHandler(dialog);
  if (!(dialog->Options & (frReplace | frReplaceAll))) return;
  const uint32_t flags = DialogFlags(*dialog);
  const std::string text = dialog->FindText, replacement = dialog->ReplaceText;
  if (text.empty()) return;
  TFindReplace& finder = Finder();
  // A changed search text starts a fresh search, so a match state from an older text is not
  // reused.
  if (text != finder.LastSearchText) finder.NewSearch(text);
  TUndoSelection selection{model_.Anchor(), model_.Caret()};
  TFindResult r;

  if (dialog->Options & frReplaceAll) {
    if (flags & sfRegExpr) {
      // Replacing all without asking: an expression that does not compile only beeps.
      try {
        finder.Expression().SetPattern(text);
      } catch (const ERegExprError&) {
        MessageBeep(MB_OK);
        return;
      }
    }
    {
      // The hourglass covers only ReplaceAll and is gone before the repaint and any report.
      THourGlass busy;
      finder.ReplaceAll(text, replacement, flags, selection, &r);
    }
    // ReplaceAll leaves its final selection in selection, which is shown here.
    SelectMatch(selection.Anchor, selection.Caret, true);
    if (r.Error) ShowSearchError(this, r.Message);
    else if (!r.Found) ShowNotFound(text);
    return;
  }

  // Each match is offered beside the dialog.
  auto ask = [&](const TUndoSelection& match, const std::string& with) {
    SelectMatch(match.Anchor, match.Caret, true);
    TPoint at = dialog->Position();
    if (at.X != -1 || at.Y != -1) at = {at.X - 10, at.Y - 10};
    return AnswerOf(MessageDlgPos(FmtLoadStr(kReplacePrompt, {text, with}), TMsgDlgType::mtConfirmation,
                                  mbYes | mbNo | mbCancel | mbAll, at.X, at.Y));
  };
  // ReplacePrompting calls ask for each match and acts on its answer.
  finder.ReplacePrompting(text, replacement, flags, selection, ask, &r);
  SelectMatch(selection.Anchor, selection.Caret, true);
  // Without an error, a non-empty message is shown as text not found.
  if (r.Error) ShowSearchError(this, r.Message);
  else if (!r.Message.empty()) ShowNotFound(text);
}
