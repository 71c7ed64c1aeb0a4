#include "editor/EditorBase.h"

#include <algorithm>
#include <utility>

#include "editor/CodeTemplates.h"
#include "editor/FindReplace.h"
#include "editor/InsightPopup.h"
#include "editor/KeyBindings.h"
#include "editor/Regions.h"
#include "editor/UndoStack.h"

TkqSourceMemoBase::TkqSourceMemoBase(TComponent* owner) : TCustomSourceMemo(owner) {
  for (unsigned char c : {'\0', '\t', '\n', '\r', ' '}) WhitespaceChars.set(c);
  OnChange = [this](TObject*) { DoChange(); };
  // Words of style sheets: "#id", "font-family" and "don't" are one word each.
  OnIsWordChar = [](TObject*, char c) { return IsWordChar(c); };
  OnIsWordStartChar = [](TObject*, char c) { return IsWordStart(c); };
  // The application tells the user about a search that found nothing, in its own way.
  OnSearchNotFound = [](TObject*, const std::string&) {};
}

TkqSourceMemoBase::~TkqSourceMemoBase() { SetInsight(nullptr); }

// The text is UTF-8, and a character beyond ASCII is a name character in a style sheet: a word
// starts with its first byte (0xC0 and up) and holds every byte of it (0x80 and up), so that ".café",
// "#größe" and ".日本" are words whole, not cut where a byte of their characters falls.
bool TkqSourceMemoBase::IsWordStart(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c >= 0xC0;
}

bool TkqSourceMemoBase::IsWordChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '-' || c == '\'' || c >= 0x80;
}

// ---- Change reports. ----

void TkqSourceMemoBase::DoChange() {
  const uint8_t flags = PendingChangeFlags();
  if (flags & mcfCaretMoved) DoSelectionChanged();
  if (flags & (mcfTextChanged | mcfTyped)) {
    CheckModifiedChanged();
    if (OnTextChanged) OnTextChanged(this);
  }
}

void TkqSourceMemoBase::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TkqSourceMemoBase::CheckModifiedChanged() {
  // The state is the log's: the text differs from the saved one, whatever way it got there.
  const bool modified = Modified();
  if (modified == reportedModified_) return;
  reportedModified_ = modified;
  if (OnModifyChanged) OnModifyChanged(this);
}

// ---- Text. ----

void TkqSourceMemoBase::SetText(const std::string& text) {
  TValueRestorer<bool> setting(settingText_, true);
  // The folds of the old text go with it, all at once, as the document takes the new one.
  // Every byte of the text: a host's text or a file's may hold NUL bytes.
  PerformText(WM_SETTEXT, 0, text);
  reportedModified_ = false;
}

char TkqSourceMemoBase::CharAt(int32_t offset) const {
  const std::string c = StoredRange(Store(), offset, 1);
  return c.empty() ? '\0' : c[0];
}

std::string TkqSourceMemoBase::GetTextRange(int32_t start, int32_t count) const {
  if (count < 1) return {};
  return StoredRange(Store(), start, count);
}

void TkqSourceMemoBase::InsertText(const std::string& text, bool replaceSelection) {
  if (!replaceSelection) SetSelection(SelEnd(), SelEnd());
  ReplaceSelection(text);
  CheckModifiedChanged();
}

void TkqSourceMemoBase::InsertInsightItem(const std::string& text) {
  if (text.empty()) return;
  // The step begins with the user's selection, not with a value the list selected for the entry to
  // replace: an undo leaves that value unselected, where the next key would replace it.
  TUndoSelection from{Model().Anchor(), Model().Caret()};
  if (insight_ && insight_->SelectionBeforeTake) from = *std::exchange(insight_->SelectionBeforeTake, std::nullopt);
  Document().BeginUndoGroup(ugCompletion, from);
  ReplaceSelection(text);
  Model().EndUndoGroup(ugCompletion);
  InsightInserted();
}

// ---- The completion list. ----

void TkqSourceMemoBase::SetInsight(TkqInsightBase* list) {
  if (list == insight_) return;
  if (insight_) {
    // The old list no longer calls back into this editor.
    insight_->Hide();
    insight_->OnItemSelected = nullptr;
    insight_->OnRequestPosition = nullptr;
  }
  insight_ = list;
  if (!list) return;
  FreeNotification(list);
  if (!list->Host) list->Host = this;
  list->OnItemSelected = [this](TObject*, const std::string& text) { InsertInsightItem(text); };
  list->OnRequestPosition = [this](TObject*, int& x, int& y) {
    const TPoint p = GetInsightPosition(insight_->AutoWidth(), insight_->PopupHeight());
    x = p.X;
    y = p.Y;
  };
}

void TkqSourceMemoBase::ShowInsight() {
  if (!insight_ || ReadOnly()) return;
  if (insight_->Count() == 0 && !insight_->FillList()) return;
  const TPoint p = GetInsightPosition(insight_->AutoWidth(), insight_->PopupHeight());
  insight_->Popup(p.X, p.Y, -1);
}

void TkqSourceMemoBase::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component == insight_) insight_ = nullptr;
  TCustomSourceMemo::Notification(component, operation);
}

void TkqSourceMemoBase::WndProc(TMessage& m) {
  if (insight_) {
    switch (m.Msg) {
      case WM_KEYDOWN:
      case WM_CHAR:
        // Nothing can be inserted into a read-only text.
        if (ReadOnly()) {
          insight_->Hide();
        } else if (InsightEnabled || insight_->Showing()) {
          bool handled = false;
          if (m.Msg == WM_KEYDOWN) insight_->KeyDown(static_cast<WORD>(m.WParam), handled);
          else insight_->KeyPress(static_cast<char>(m.WParam), handled);
          if (handled) {
            m.WParam = 0;
            m.Result = 0;
            return;
          }
        }
        break;
      case WM_KILLFOCUS:
      case WM_HSCROLL:
      case WM_VSCROLL:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: insight_->Hide(); break;
      default: break;
    }
  }
  TCustomSourceMemo::WndProc(m);
  // The list saw the character before the text took it: it follows the caret now.
  if (m.Msg == WM_CHAR && insight_ && insight_->Showing()) {
    const TPoint p = GetInsightPosition(insight_->Width(), insight_->Height());
    if (p.X != insight_->Left() || p.Y != insight_->Top()) insight_->SetBounds(p.X, p.Y, insight_->Width(), insight_->Height());
  }
}

void TkqSourceMemoBase::ExpandRegionAt(int32_t offset) {
  TEdObjectCollection* regions = Store().Regions();
  if (!regions) return;
  for (TEdObjectItem* region = regions->First(); region; region = regions->NextAfter(region)) {
    if (offset >= region->Start() && offset < region->End()) {
      ExpandRegion(Document(), region);
      Invalidate();
      return;
    }
  }
}

void TkqSourceMemoBase::SetTopLine(int32_t line) { Perform(SM_TOPLINE, smfSet, line); }

// ---- Saving. ----

void TkqSourceMemoBase::MarkSaved() {
  if (!AllowUndoAfterSave()) Perform(EM_EMPTYUNDOBUFFER);
  RecordSavePoint();
  CheckModifiedChanged();
}

void TkqSourceMemoBase::RecordSavePoint() {
  // The log knows which state was saved; undo and redo back to it read as unmodified, and every
  // other state as modified (an edit count could meet the saved count with another text).
  Document().UndoLog().MarkSaved();
}

// ---- Update bracketing. ----

void TkqSourceMemoBase::BeginUpdate() {
  if (updateCount_++ == 0) Lines().BeginUpdate();
}

void TkqSourceMemoBase::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Lines().EndUpdate();
}

void TkqSourceMemoBase::ApplySettings() {
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  Perform(SM_SETTINGSCHANGED);
}

// ---- The Edit menu. ----

void TkqSourceMemoBase::SelectAll() {
  ExecuteCommand(10, false);
  ExecuteCommand(11, true);
}

void TkqSourceMemoBase::CutToClipboard() {
  if (SelStart() != SelEnd()) ExecuteCommand(12, false);
}

void TkqSourceMemoBase::CopyToClipboard() {
  if (SelStart() != SelEnd()) ExecuteCommand(13, false);
}

void TkqSourceMemoBase::PasteFromClipboard() { ExecuteCommand(14, false); }

bool TkqSourceMemoBase::CanUndo() { return !ReadOnly() && Perform(EM_CANUNDO) != 0; }
bool TkqSourceMemoBase::CanRedo() { return !ReadOnly() && Perform(SM_CANREDO) != 0; }

bool TkqSourceMemoBase::CanPaste() { return !ReadOnly() && IsClipboardFormatAvailable(CF_TEXT); }

int TkqSourceMemoBase::Undo() { return UndoRedo(false); }
int TkqSourceMemoBase::Redo() { return UndoRedo(true); }

int TkqSourceMemoBase::UndoRedo(bool redo) {
  if (redo ? !CanRedo() : !CanUndo()) return 0;
  TUndoStack& log = Document().UndoLog();
  int64_t value = 0;
  log.Navigate(unStart, value);
  const int group = log.Navigate(redo ? unPeekUp : unPeekDown, value) ? static_cast<int>(value) : 0;
  const bool wasModified = Modified();
  BeginUpdate();
  {
    TScopeExit end([this] { EndUpdate(); });
    Perform(redo ? static_cast<UINT>(SM_REDO) : static_cast<UINT>(EM_UNDO));
  }
  if (AllowUndoAfterSave() && wasModified && !Modified() && OnUndoHitLastSave) OnUndoHitLastSave(this);
  CheckModifiedChanged();
  return group;
}

// ---- Searching. ----

bool TkqSourceMemoBase::FindText(const std::string& pattern, int32_t& position, uint32_t options) {
  TFindReplace& finder = Finder();
  // The user's Find Next goes on from the user's own search.
  TValueRestorer<std::string> text(finder.LastSearchText);
  TValueRestorer<int32_t> at(finder.LastFindPosition);
  return SearchText(pattern, position, options | sfNow);
}

// ---- Scans around the caret. ----

char TkqSourceMemoBase::CharBeforeCaret() const {
  const int32_t caret = CaretOffset();
  return caret > 0 ? CharAt(caret - 1) : '\0';
}

bool TkqSourceMemoBase::FindNonBlank(bool forward, int32_t& position, char& c) const {
  const int32_t length = Store().TextLength();
  const int32_t step = forward ? 1 : -1;
  for (int32_t p = CaretOffset() + (forward ? 0 : -1); forward ? p < length : p >= 0; p += step) {
    const char ch = CharAt(p);
    if (!IsWhitespace(ch)) {
      position = p;
      c = ch;
      return true;
    }
  }
  return false;
}

bool TkqSourceMemoBase::FindCharInSet(const std::bitset<256>& set, bool forward, int32_t& position) const {
  const int32_t length = Store().TextLength();
  const int32_t step = forward ? 1 : -1;
  int32_t p = CaretOffset() + (forward ? 0 : -1);
  for (; forward ? p < length : p >= 0; p += step) {
    if (set.test(static_cast<unsigned char>(CharAt(p)))) {
      position = p;
      return true;
    }
  }
  // The text's edge counts as a NUL.
  if (!set.test(0)) return false;
  position = forward ? length : 0;
  return true;
}

TPoint TkqSourceMemoBase::GetInsightPosition(int listWidth, int listHeight) {
  if (ReadOnly() || !HandleAllocated()) return {0, 0};
  const TPoint caret = PointFromOffset(CaretOffset());
  POINT top{caret.X, caret.Y};
  POINT below{caret.X, caret.Y + LineHeight()};
  ::ClientToScreen(Handle(), &top);
  ::ClientToScreen(Handle(), &below);
  int x = top.x, y = below.y + 1;
  // The text height of "W" and a margin.
  int textHeight = LineHeight();
  {
    TWindowDC dc(Handle());
    TSelectedObject font(dc, TextFont());
    SIZE size{};
    if (GetTextExtentPoint32A(dc, "W", 1, &size)) textHeight = size.cy;
  }
  const int32_t lastLine = std::max(0, Store().NodeCount() - 1);
  if (Store().LineOf(CaretOffset()) >= lastLine) y += textHeight + 5;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (HMONITOR monitor = MonitorFromWindow(Handle(), MONITOR_DEFAULTTONULL)) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  }
  if (x > work.right - listWidth) x = work.right - listWidth;
  if (y > work.bottom - listHeight) y = top.y - (textHeight + listHeight + 5);
  return {x, y};
}

// ---- Code templates and auto-replace. ----

int32_t TkqSourceMemoBase::CaretLine(std::string& text) const {
  const TTextStore& store = Store();
  int32_t start = 0;
  const TLineNode* node = store.FindNode(std::min(CaretOffset(), store.TextLength()), &start);
  // Back to the first segment of a wrapped line, then on to its line end.
  while (node && node->Wrapped() && node->Prev()) {
    node = node->Prev();
    start -= node->Length;
  }
  int32_t end = start;
  for (const TLineNode* n = node; n; n = n->Next()) {
    end += n->Length;
    if (n->EndsLine()) {
      --end;
      break;
    }
  }
  text = StoredRange(store, start, end - start);
  return start;
}

void TkqSourceMemoBase::InsertMacroBody(const TMacroKeywords& table, int32_t count, const std::string& body,
                                        int32_t group) {
  std::string line;
  CaretLine(line);
  const int32_t caret = CaretOffset();
  Model().BeginUndoGroup(group);
  SetSelection(caret - count, caret);
  ReplaceSelection(table.IndentedBody(body, line).c_str());
  Model().EndUndoGroup(group);
  CheckModifiedChanged();
}

bool TkqSourceMemoBase::ExpandTemplate() {
  if (ReadOnly()) return false;
  const TCodeTemplates& templates = Settings().CodeTemplates();
  std::string line;
  const int32_t column = CaretOffset() - CaretLine(line);
  int start = 0;
  std::string body;
  if (templates.FindBeforeCaret(line, column, start, body)) {
    InsertMacroBody(templates, column - start, body, ugTemplate);
    return true;
  }
  if (!templates.OfferPopup || templates.Macros().Count() == 0 || !HandleAllocated()) return false;
  // The list goes below the caret's row, or above it.
  const TPoint caret = PointFromOffset(CaretOffset());
  POINT top{caret.X, caret.Y}, bottom{caret.X, caret.Y + LineHeight()};
  ::ClientToScreen(Handle(), &top);
  ::ClientToScreen(Handle(), &bottom);
  TemplatePopup().Popup(templates, TMacroKeywords::PartialWord(line, column), {top.x, top.y}, {bottom.x, bottom.y});
  return false;
}

TTemplatePopup& TkqSourceMemoBase::TemplatePopup() {
  if (!templatePopup_) {
    templatePopup_ = new TTemplatePopup(this);
    templatePopup_->OnInsert = [this](int index) { InsertTemplate(index); };
  }
  return *templatePopup_;
}

void TkqSourceMemoBase::InsertTemplate(int index) {
  const TCodeTemplates& templates = Settings().CodeTemplates();
  const TMacro* macro = index >= 0 && index < templates.Macros().Count() ? templates.MacroAt(index) : nullptr;
  if (!macro || ReadOnly()) return;
  std::string line;
  const int32_t column = CaretOffset() - CaretLine(line);
  const std::string partial = TMacroKeywords::PartialWord(line, column);
  InsertMacroBody(templates, static_cast<int32_t>(partial.size()), macro->Body, ugTemplate);
}

bool TkqSourceMemoBase::AutoReplace() {
  const TAutoReplace& table = Settings().AutoReplace();
  std::string line;
  const int32_t column = CaretOffset() - CaretLine(line);
  int start = 0;
  std::string body;
  if (!table.FindBeforeCaret(line, column, start, body)) return false;
  // The replacement ends where its text ends: the typed trigger follows it.
  while (!body.empty() && IsWhitespace(body.back())) body.pop_back();
  InsertMacroBody(table, column - start, body, ugTemplate);
  return true;
}

// ---- Keys and the mouse. ----

void TkqSourceMemoBase::KeyDown(WORD& key, TShiftState shift) {
  const bool ctrl = (shift & ssCtrl) != 0, shiftKey = (shift & ssShift) != 0;
  if (TemplatePopupActive() && templatePopup_->HandleKey(key)) {
    // Return and Escape have characters, which type nothing either.
    if (key == VK_RETURN || key == VK_ESCAPE) swallowNextChar_ = true;
    key = 0;
    return;
  }
  unsigned smShift = 0;
  if (shiftKey) smShift |= TSMShift::Shift;
  if (shift & ssAlt) smShift |= TSMShift::Alt;
  if (ctrl) smShift |= TSMShift::Ctrl;
  if (!ReadOnly() && Settings().CodeTemplates().IsExpansionKey(key, smShift)) {
    ExpandTemplate();
    if (Settings().CodeTemplates().HandledAfterExpansion) {
      key = 0;
      swallowNextChar_ = true;
      return;
    }
  }
  if (!ReadOnly() && AutoReplaceEnabled && Settings().AutoReplace().IsExpansionKey(key, smShift)) AutoReplace();
  // The keys of the old clipboard shortcuts; taken here, so that a binding of the same keys cannot
  // act on them a second time.
  if (key == VK_DELETE && shiftKey && !ctrl) {
    CutToClipboard();
    key = 0;
  } else if (key == VK_INSERT && ctrl && !shiftKey) {
    CopyToClipboard();
    key = 0;
  } else if (key == VK_INSERT && shiftKey && !ctrl) {
    PasteFromClipboard();
    key = 0;
  } else if (ctrl && (key == 'I' || key == 'M')) {
    // Ctrl+I and Ctrl+M would type a tab and a line break.
    key = 0;
    swallowNextChar_ = true;
  }
  TCustomSourceMemo::KeyDown(key, shift);
}

void TkqSourceMemoBase::KeyPress(char& key) {
  if (swallowNextChar_) {
    swallowNextChar_ = false;
    key = 0;
  }
  TCustomSourceMemo::KeyPress(key);
  // Typing moves the list's highlight to the template for the word typed so far.
  if (TemplatePopupActive()) {
    std::string line;
    const int32_t column = CaretOffset() - CaretLine(line);
    templatePopup_->Filter(TMacroKeywords::PartialWord(line, column));
  }
}

void TkqSourceMemoBase::WMKillFocus(TMessage& m) {
  if (templatePopup_) templatePopup_->Close();
  TCustomSourceMemo::WMKillFocus(m);
}

void TkqSourceMemoBase::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (templatePopup_) templatePopup_->Close();
  TCustomSourceMemo::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbRight) return;
  POINTL p{x, y};
  const auto offset = static_cast<int32_t>(Perform(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
  // A right click inside the selection keeps it for the context menu.
  if (offset == -1 || offset == CaretOffset() || offset == 0 || (offset >= SelStart() && offset <= SelEnd())) return;
  SetSelection(offset, offset);
}

bool TkqSourceMemoBase::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) {
  if (IgnoreWheelEvents) return true;
  return TCustomSourceMemo::DoMouseWheel(shift, delta, mousePos);
}
