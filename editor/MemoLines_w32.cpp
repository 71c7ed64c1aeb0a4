// windows.h first: the class library's headers are read with its names.
#include "editor/SourceMemo.h"

#include <algorithm>

#include "classlib/Guards.h"
#include "editor/MemoLines.h"

namespace {

bool EndsWithLineEnd(const TTextStore& store) {
  const int32_t count = store.NodeCount();
  const TLineNode* last = count > 0 ? store.NodeAtLine(count - 1) : nullptr;
  return last && last->EndsLine();
}

}  // namespace

bool TSourceMemoStrings::LineSpan(int index, int32_t& start, int32_t& end, int32_t& next) const {
  const TTextStore& store = memo_->Store();
  if (index < 0 || store.TextLength() == 0) return false;
  if (!LogicalLines) {
    if (index >= store.NodeCount()) return false;
    start = static_cast<int32_t>(memo_->Perform(EM_LINEINDEX, static_cast<WPARAM>(index)));
    end = start + static_cast<int32_t>(memo_->Perform(EM_LINELENGTH, static_cast<WPARAM>(start)));
    next = start + store.NodeAtLine(index)->Length;
    return start < store.TextLength();
  }
  // A logical line runs from a node that does not continue the one before to its line end.
  int logical = -1;
  int32_t position = 0;
  for (const TLineNode* node = store.FirstNode(); node; position += node->Length, node = node->Next()) {
    if (!node->Wrapped()) {
      if (node->Length == 0) break;  // the empty end of the text
      if (++logical == index) start = position;
    }
    if (logical != index) continue;
    if (node->EndsLine()) {
      end = position + node->Length - 1;
      next = position + node->Length;
      return true;
    }
  }
  if (logical != index) return false;
  end = next = store.TextLength();
  return true;
}

int TSourceMemoStrings::Count() const {
  const TTextStore& store = memo_->Store();
  if (store.TextLength() == 0) return 0;
  int count = 0;
  for (const TLineNode* node = store.FirstNode(); node; node = node->Next()) {
    if (node->Length == 0) continue;  // the empty end of the text
    if (!LogicalLines || !node->Wrapped()) ++count;
  }
  return count;
}

std::string TSourceMemoStrings::Get(int index) const {
  int32_t start = 0, end = 0, next = 0;
  if (!LineSpan(index, start, end, next)) return {};
  return StoredRange(memo_->Store(), start, end - start);
}

void TSourceMemoStrings::Put(int index, const std::string& s) {
  int32_t start = 0, end = 0, next = 0;
  if (!LineSpan(index, start, end, next)) return;
  TMemoModel& model = memo_->model_;
  const TSelectionPair saved{model.Anchor(), model.Caret()};
  model.SetSelection(start, end);
  model.ReplaceSelection(s);
  // Logical lines are replaced behind the user's back: the selection stays where it was (moved
  // with the text after it). Display lines keep the edit control's caret after the new text.
  if (LogicalLines) {
    const int32_t delta = model.Caret() - end;
    auto keep = [&](int32_t p) { return p <= start ? p : p >= end ? p + delta : start; };
    model.SetSelection(keep(saved.Anchor), keep(saved.Caret));
  }
  memo_->changeFlags_ |= mcfTextChanged;
  memo_->AfterChange();
}

void TSourceMemoStrings::AppendText(const std::string& lines) {
  TMemoModel& model = memo_->model_;
  const TTextStore& store = model.Store();
  const int32_t length = store.TextLength();
  // A text without a final line break gets one before the new lines, so they start a line of their
  // own; otherwise each new line brings its own.
  const std::string text = length > 0 && !EndsWithLineEnd(store) ? "\r\n" + lines : lines + "\r\n";
  model.SetSelection(length, length);
  model.ReplaceSelection(text);
  memo_->changeFlags_ |= mcfTextChanged;
  memo_->AfterChange();
}

void TSourceMemoStrings::Insert(int index, const std::string& s) {
  if (index < 0) return;
  int32_t start = 0, end = 0, next = 0;
  if (!LineSpan(index, start, end, next)) {
    AppendText(s);
    return;
  }
  TMemoModel& model = memo_->model_;
  model.SetSelection(start, start);
  model.ReplaceSelection(s + "\r\n");
  memo_->changeFlags_ |= mcfTextChanged;
  memo_->AfterChange();
}

void TSourceMemoStrings::Delete(int index) {
  int32_t start = 0, end = 0, next = 0;
  if (!LineSpan(index, start, end, next)) return;
  TMemoModel& model = memo_->model_;
  model.SetSelection(start, next);
  model.ReplaceSelection({});
  memo_->changeFlags_ |= mcfTextChanged;
  memo_->AfterChange();
}

void TSourceMemoStrings::Clear() { memo_->Clear(); }

std::string TSourceMemoStrings::Text() const { return memo_->GetText(); }

void TSourceMemoStrings::SetText(const std::string& text) {
  std::string uniform;
  uniform.reserve(text.size() + text.size() / 16);
  for (char c : ToStoreLineEnds(text)) {
    uniform.push_back(c);
    if (c == kLineEnd) uniform.push_back('\n');
  }
  const TTextStore& store = memo_->Store();
  if (static_cast<int32_t>(uniform.size()) == store.ExternalLength(0, store.TextLength()) && uniform == memo_->GetText())
    return;
  {
    TValueRestorer<bool> loading(memo_->loading_, true);
    memo_->model_.SetText(uniform);
  }
  memo_->changeFlags_ |= mcfTextChanged;
  memo_->changeFlags_ |= mcfRepaintAll;
  memo_->Invalidate();
  memo_->AfterChange();
  memo_->Perform(CM_TEXTCHANGED);
}

void TSourceMemoStrings::AddStrings(const TStrings& other) {
  if (other.Count() == 0) return;
  std::string lines;
  for (int i = 0, n = other.Count(); i < n; ++i) {
    if (i) lines += "\r\n";
    lines += other.Get(i);
  }
  AppendText(lines);
}

void TSourceMemoStrings::AddStrings(const std::vector<std::string>& items) {
  if (items.empty()) return;
  std::string lines;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) lines += "\r\n";
    lines += items[i];
  }
  AppendText(lines);
}

void TSourceMemoStrings::LoadFromFile(const std::string& fileName) { memo_->LoadFromFile(fileName); }
bool TSourceMemoStrings::SaveToFile(const std::string& fileName) { return memo_->SaveToFile(fileName); }
void TSourceMemoStrings::LoadFromStream(TStream& stream) { memo_->LoadFromStream(stream); }
void TSourceMemoStrings::SaveToStream(TStream& stream) { memo_->SaveToStream(&stream); }

void TSourceMemoStrings::SetUpdateState(bool updating) {
  // Painting waits for the end of the update, then shows everything at once.
  memo_->Perform(WM_SETREDRAW, updating ? 0 : 1);
  if (!updating) memo_->Invalidate();
}
