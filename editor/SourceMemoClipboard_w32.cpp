// The memo and the clipboard: the selection goes out as text, RTF and the private format (the text
// with its collapsed regions) and comes back in the richest format offered. Clipboard blocks are
// read within their size; the private format goes through the checked reader of the region text.
#include <cstring>

#include "classlib/Clipboard.h"
#include "classlib/Streams.h"
#include "editor/MemoClipboard.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

UINT TCustomSourceMemo::HtmlFormat() {
  static const UINT format = TClipboard::RegisterFormat("HTML Format");
  return format;
}

void TCustomSourceMemo::CopyToClipboard() {
  if (columnMode_) {
    CopyColumnBlock();
    return;
  }
  if (model_.SelectionEmpty()) return;
  const int32_t start = SelStart(), end = SelEnd();
  std::string rtf;
  if (ClipboardOptions & 2) {
    // Made before the clipboard is opened: an export that fails leaves the clipboard as it was.
    TMemoryStream stream;
    ExportSelection(stream, false);
    rtf = stream.DataString();
  }
  TClipboard clipboard(HandleAllocated() ? Handle() : nullptr);
  clipboard.Clear();
  if (ClipboardOptions & 1) clipboard.SetText(model_.GetSelText());
  if (!rtf.empty()) clipboard.SetData(rtfFormat_, rtf, false);
  clipboard.SetData(CustomTextFormat(), GetTextWithRegions(model_.Store(), start, end), true);
}

void TCustomSourceMemo::CutToClipboard() {
  if (columnMode_) {
    if (model_.ReadOnly || block_.Empty()) return;
    CopyColumnBlock();
    RemoveColumnBlock(ugCut);
    return;
  }
  if (model_.ReadOnly || model_.SelectionEmpty()) return;
  // Copied first: a clipboard that cannot be had leaves the text as it is.
  CopyToClipboard();
  model_.BeginUndoGroup(ugCut);
  model_.ReplaceSelection({});
  model_.EndUndoGroup(ugCut);
  changeFlags_ |= mcfTextChanged | mcfTyped;
  AfterChange();
}

void TCustomSourceMemo::PasteFromClipboard() {
  if (model_.ReadOnly) return;
  uint16_t flags = 0;
  if (TClipboard::HasFormat(HtmlFormat())) flags |= cpfHtml;
  if (TClipboard::HasFormat(CF_TEXT)) flags |= cpfText;
  if (TClipboard::HasFormat(CustomTextFormat())) flags |= cpfPrivate;
  if (!flags) return;
  flags |= cpfAny;
  if (OnPasteFormat) OnPasteFormat(this, flags);
  UINT format = 0;
  if (flags & cpfPrivate) format = CustomTextFormat();
  else if (flags & cpfText) format = CF_TEXT;
  else if (flags & cpfHtml) format = HtmlFormat();
  else return;
  std::string text;
  {
    TClipboard clipboard(HandleAllocated() ? Handle() : nullptr);
    if (format == CF_TEXT ? !clipboard.GetTextData(text) : !clipboard.GetData(format, text)) return;
  }
  // Another program's block need not end in a zero, nor stop at it: the text ends at the first
  // zero inside the block.
  text.resize(strnlen(text.c_str(), text.size()));
  if (format == HtmlFormat()) text = ExtractHtmlFragment(std::move(text), flags);
  model_.BeginUndoGroup(ugPaste);
  if (format == CustomTextFormat()) {
    // Checked against the text it carries: a malformed block pastes its plain text, or nothing.
    const int32_t start = SelStart();
    const int32_t inserted = InsertTextWithRegions(model_.Document(), start, SelEnd(), text);
    model_.SetSelection(start + inserted, start + inserted);
  } else {
    model_.ReplaceSelection(text);
  }
  model_.EndUndoGroup(ugPaste);
  changeFlags_ |= mcfTextChanged | mcfTyped;
  AfterChange();
}
