/*
 * Shows a list of completions in an owner-drawn list box that becomes a borderless,
 * non-activating, topmost popup window, while the editor keeps the keyboard focus and passes its
 * KeyPress and KeyDown calls on to the list. When the list is hidden, a trigger character calls
 * TriggerFired and starts a delay timer. When the timer fires, the list is filled, placed through
 * OnRequestPosition and shown with its first line selected. Characters typed while the list is
 * shown build up Filter and move the selection to the first record that starts with it; a record
 * that no longer matches hides the list. Enter or a click takes the selected record: GetInsertText
 * may change or refuse the text, and OnItemSelected receives the part after Filter.
 * TkqStyleInsight fills the list from its model and reads the memo's text at the caret through the
 * TMemoView adapter.
 */
#include "editor/InsightPopup.h"

#include <windowsx.h>

#include <algorithm>
#include <array>

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/StyleDefs.h"
#include "core/SysHelpers.h"
#include "editor/SourceMemo.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"

namespace {

// Loaded again each time AutoWidth measures and DrawItem paints, so the width kept for the sample
// and the drawn sample use the same text.
constexpr int kFontSampleText = 65287;  // "AaBbCc"

// Used by FindNonBlank to skip spaces, tabs and line breaks while it walks back from the caret.
bool IsPopupWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// ---- TkqInsightBase ----

TkqInsightBase::TkqInsightBase(TComponent* owner) : TListBox(owner) {
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  // The item height is 18 pixels when ScreenDpiClass() is non-zero and 16 when it is zero;
  // PopupHeight sizes the window from the same lineHeight_.
  lineHeight_ = ScreenDpiClass() != 0 ? 18 : 16;
  SetItemHeight(lineHeight_);
  // itemFont_ is the font that AutoWidth measures with and DrawItem draws with. Font() is set to
  // the same face and size so that the list box's own font matches it.
  itemFont_.SetName("Arial");
  itemFont_.SetSize(8);
  SetParentFont(false);
  Font().SetName("Arial");
  Font().SetSize(8);
  // Hidden and zero-sized until Popup sets the real bounds and shows the window.
  SetVisible(false);
  SetBounds(0, 0, 0, 0);
}

TkqInsightBase::~TkqInsightBase() = default;

void TkqInsightBase::CreateParams(TCreateParams& p) {
  TListBox::CreateParams(p);
  // Removing WS_CHILD and adding WS_POPUP makes the list a top-level window, so it can reach past
  // the editor's edges. The tool-window and topmost styles keep it off the taskbar and above other
  // windows.
  p.Style &= ~(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOINTEGRALHEIGHT);
  p.Style |= WS_POPUP | WS_BORDER | WS_VSCROLL | WS_CLIPSIBLINGS;
  p.ExStyle &= ~WS_EX_CLIENTEDGE;
  p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.ClassStyle = CS_SAVEBITS | CS_DBLCLKS;
  // Owned by the editor's form, which hands the drawing of the lines back to the list.
  p.WndParent = nullptr;
  // Without a Host that has a window handle, the popup has no owner window.
  if (Host && Host->HandleAllocated()) p.WndParent = GetAncestor(Host->Handle(), GA_ROOT);
}

void TkqInsightBase::CreateWnd() {
  TListBox::CreateWnd();
  // The list never has the focus (the editor keeps it) but draws its selection as if it had.
  TMessage m{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(m);
}

void TkqInsightBase::WndProc(TMessage& m) {
  switch (m.Msg) {
    // MA_NOACTIVATE keeps a click on the list from taking the focus or the activation away from
    // the editor.
    case WM_MOUSEACTIVATE:
      m.Result = MA_NOACTIVATE;
      return;
    // Button messages are handled here and never reach TListBox::WndProc. A press only moves the
    // selection, and the entry is taken on release only when SingleClickSelect is set. A double
    // click always takes it.
    case WM_LBUTTONDOWN: {
      const int index = ItemAtPos({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
      if (index >= 0) SelectLine(index);
      return;
    }
    case WM_LBUTTONUP:
      if (SingleClickSelect) TakeSelected();
      return;
    case WM_LBUTTONDBLCLK:
      TakeSelected();
      return;
    default: break;
  }
  TListBox::WndProc(m);
}

void TkqInsightBase::Notification(TComponent* component, TOperation operation) {
  // Dropping the pointer when the host is destroyed keeps CreateParams from reading a freed
  // component.
  if (operation == TOperation::opRemove && component == Host) Host = nullptr;
  TListBox::Notification(component, operation);
}

void TkqInsightBase::Clear() {
  records_.clear();
  Items().Clear();
}

// The base class has nothing to fill, so it returns false; Popup and PopupAtRequestedPosition then
// give up on an empty list. Subclasses override this to supply records.
bool TkqInsightBase::FillList() {
  Clear();
  return false;
}

// records_ and the list box's Items() stay parallel: line i shows records_[i].Text, and
// GetItemRecord and DrawItem depend on that. BeginUpdate and EndUpdate avoid a repaint for each
// added line.
void TkqInsightBase::SetItems(const TkqInsightRecordArray& records) {
  Items().BeginUpdate();
  Clear();
  records_ = records;
  for (const TkqInsightRecord& r : records_) Items().Add(r.Text);
  Items().EndUpdate();
}

bool TkqInsightBase::GetItemRecord(int index, TkqInsightRecord& record) const {
  // The bounds check uses the list box's Count(), which SetItems keeps equal to records_.size().
  if (index < 0 || index >= Count()) return false;
  record = records_[static_cast<size_t>(index)];
  return true;
}

// Hooks for subclasses. The base class ignores triggers and taken items and accepts the record's
// text unchanged.
void TkqInsightBase::TriggerFired(char) {}

void TkqInsightBase::GetInsertText(int, std::string&, bool& accept) { accept = true; }

void TkqInsightBase::ItemTaken(const std::string&) {}

void TkqInsightBase::StartDelay() {
  // The timer is made on first use, and its callback calls DelayPassed.
  if (!timer_) {
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetOnTimer([this](TObject*) { DelayPassed(); });
  }
  timer_->SetInterval(static_cast<unsigned>(delay_));
  // Disabling before enabling restarts the countdown, so each call waits the full delay_ even
  // while a delay is already running.
  timer_->SetEnabled(false);
  timer_->SetEnabled(true);
}

void TkqInsightBase::StopDelay() {
  if (timer_) timer_->SetEnabled(false);
}

void TkqInsightBase::DelayPassed() {
  // Stopping first makes the timer fire only once for each StartDelay.
  StopDelay();
  PopupAtRequestedPosition();
}

void TkqInsightBase::Hide() {
  StopDelay();
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

// Measures the longest record's text plus "Ww" in itemFont_. When any record carries a font
// sample, it adds three spaces, the sample text and a "W". The result is the text extent plus 22
// plus the width of a vertical scroll bar.
int TkqInsightBase::AutoWidth() {
  const int longest = insight::LongestText(records_);
  std::string text = (longest >= 0 ? records_[static_cast<size_t>(longest)].Text : std::string()) + "Ww";
  // Font samples follow their names: room for one.
  if (std::any_of(records_.begin(), records_.end(), [](const TkqInsightRecord& r) { return r.FontSample; }))
    text += "   " + LoadResString(kFontSampleText) + "W";
  TWindowDC dc(nullptr);
  TSelectedObject font(dc.Handle(), itemFont_.Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx + 22 + GetSystemMetrics(SM_CXVSCROLL);
}

int TkqInsightBase::PopupHeight() const {
  // Adds the window border above and below the lines.
  return insight::ListHeight(Count(), lineHeight_) + 2 * GetSystemMetrics(SM_CYBORDER);
}

// A width of -1 asks for AutoWidth. An empty list that FillList cannot fill is not shown.
// HandleNeeded comes first because SetWindowPos needs the handle.
void TkqInsightBase::Popup(int x, int y, int width) {
  StopDelay();
  if (Count() == 0 && !FillList()) return;
  HandleNeeded();
  const int w = width == -1 ? AutoWidth() : width;
  const int h = PopupHeight();
  SetBounds(x, y, w, h);
  // Each time the list opens, filtering starts from nothing typed.
  Filter.clear();
  // SWP_NOACTIVATE shows the window without taking the focus from the editor.
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Enter takes the selected entry: a list that opens has one, the first line to start with.
  SelectLine(0);
}

// Filter and the selection change only when some record starts with the typed text; otherwise both
// stay as they were and the result is false.
bool TkqInsightBase::Narrow(const std::string& typed) {
  const int index = insight::FindPrefix(records_, typed);
  if (index < 0) return false;
  Filter = typed;
  SelectLine(index);
  return true;
}

void TkqInsightBase::PopupAtRequestedPosition() {
  StopDelay();
  // Filled first: where the list goes depends on its size.
  if (Count() == 0 && !FillList()) return;
  // The current position is the default, and the OnRequestPosition handler may replace both
  // coordinates.
  int x = Left(), y = Top();
  if (OnRequestPosition) OnRequestPosition(this, x, y);
  Popup(x, y, -1);
}

void TkqInsightBase::SelectLine(int index) {
  SetItemIndex(index);
  // LB_SETCARETINDEX moves the list box's caret line to the selected index as well.
  if (HandleAllocated()) SendMessageA(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

void TkqInsightBase::TakeSelected() {
  // Hiding comes first, so the list is gone even when nothing is inserted. SelectionBeforeTake is
  // cleared here so that only a GetInsertText override can set it for this take.
  Hide();
  SelectionBeforeTake.reset();
  const int index = ItemIndex();
  TkqInsightRecord record;
  if (index < 0 || !GetItemRecord(index, record)) return;
  std::string text = record.Text;
  bool accept = true;
  // GetInsertText may rewrite the text or refuse it. LastSelected keeps the full text, while only
  // the part after the typed Filter goes to OnItemSelected. Nothing is inserted when that part is
  // empty.
  GetInsertText(index, text, accept);
  if (!accept) return;
  LastSelected = text;
  const std::string rest = insight::RestAfterFilter(text, Filter);
  Filter.clear();
  if (rest.empty()) return;
  if (OnItemSelected) OnItemSelected(this, rest);
  ItemTaken(text);
  Filter.clear();
}

// While the list is hidden, only trigger characters count: the filter is reset, TriggerFired runs,
// and the delay starts only when the list then holds records.
void TkqInsightBase::KeyPress(char key, bool& handled) {
  if (!Showing()) {
    if (!insight::IsTrigger(triggers_, key)) return;
    Filter.clear();
    TriggerFired(key);
    if (Count() > 0) StartDelay();
    return;
  }
  // Enter is marked handled so that the editor does not also break the line.
  if (key == '\r') {
    handled = true;
    TakeSelected();
    return;
  }
  // Control characters and space leave the list and Filter as they are. Printable characters are
  // not marked handled, so the editor still types them.
  if (static_cast<unsigned char>(key) <= ' ') return;
  Filter.push_back(key);
  const int index = insight::FindPrefix(records_, Filter);
  if (index < 0) {
    Hide();
    return;
  }
  SelectLine(index);
  // After each typed character the position is asked for again and the list is moved to it with
  // its size kept.
  if (OnRequestPosition) {
    int x = Left(), y = Top();
    OnRequestPosition(this, x, y);
    SetBounds(x, y, Width(), Height());
  }
}

void TkqInsightBase::KeyDown(WORD key, bool& handled) {
  if (!Showing()) {
    // When Waiting() reports true, any key press cancels the pending popup before it appears.
    if (Waiting()) Hide();
    return;
  }
  switch (key) {
    case VK_CONTROL:
    case VK_MENU:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      // Navigation keys and the Ctrl and Alt keys are passed to the list box itself and marked
      // handled, so they move the list's selection instead of the editor's caret.
      SendMessageA(Handle(), WM_KEYDOWN, key, 0);
      handled = true;
      return;
    case VK_BACK: {
      if (!Filter.empty()) Filter.pop_back();
      // Deleting the last filter character hides the list and restarts the delay. The records are
      // still there, so after the pause PopupAtRequestedPosition shows them again without
      // refilling.
      if (Filter.empty()) {
        Hide();
        StartDelay();
        return;
      }
      const int index = insight::FindPrefix(records_, Filter);
      if (index < 0) Hide();
      else SelectLine(index);
      return;
    }
    case VK_TAB:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_LEFT:
    case VK_RIGHT:
    // Keys that leave the word being completed close the list; all other keys leave it as it is.
    case VK_DELETE: Hide(); return;
    default: return;
  }
}

void TkqInsightBase::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  HDC dc = Canvas().Handle();
  TkqInsightRecord r;
  if (!GetItemRecord(index, r)) return;
  // Selected lines use the highlight colours, and shaded records use the button-face colours.
  const bool selected = state & odSelected;
  TColor back = clWindow, fore = clWindowText;
  if (selected) {
    back = clHighlight;
    fore = clHighlightText;
  } else if (r.Shaded) {
    back = clBtnFace;
    fore = clBtnText;
  }
  RECT rc{rect.Left, rect.Top, rect.Right, rect.Bottom};
  TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(back)));
  FillRect(dc, &rc, brush.Get());
  // The left 16 pixels hold either a 16x8 colour swatch framed in black or a 16x16 icon centred
  // vertically. The icon is the record's own handle or, when that is absent, the style icon of
  // IconKind.
  if (r.ShowSwatch) {
    TGdiObject<HBRUSH> swatch(CreateSolidBrush(ColorToRGB(r.SwatchColor)));
    RECT s{rect.Left + 2, rect.Top + 4, rect.Left + 18, rect.Top + 12};
    FillRect(dc, &s, swatch.Get());
    FrameRect(dc, &s, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    HICON icon = r.Icon ? reinterpret_cast<HICON>(r.Icon) : GetStyleIcon(r.IconKind);
    if (icon) DrawIconEx(dc, rect.Left + 1, rect.Top + (rect.Height() - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
  }
  TFont font;
  font.Assign(itemFont_);
  if (r.Bold) font.SetStyle(fsBold);
  TSelectedObject selectedFont(dc, font.Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(fore));
  // The text starts at the fixed insight offsets from the item's top-left corner, in the item
  // font, made bold for Bold records.
  const int x = rect.Left + insight::kTextLeft, y = rect.Top + insight::kTextTop;
  TextOutA(dc, x, y, r.Text.c_str(), static_cast<int>(r.Text.size()));
  // The font sample is drawn three spaces after the name, in a size-9 font whose face is the
  // record's text, and is centred vertically. It is measured again in that font so it can be
  // centred.
  if (r.FontSample) {
    SIZE size{};
    const std::string gap = r.Text + "   ";
    GetTextExtentPoint32A(dc, gap.c_str(), static_cast<int>(gap.size()), &size);
    TFont sample;
    sample.Assign(itemFont_);
    sample.SetName(r.Text);
    sample.SetSize(9);
    TSelectedObject sampleFont(dc, sample.Handle());
    const std::string text = LoadResString(kFontSampleText);
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    TextOutA(dc, x + size.cx, rect.Top + (rect.Height() - s.cy) / 2, text.c_str(), static_cast<int>(text.size()));
  }
  TkqInsightRecord previous;
  // Between two consecutive shaded records, a line in the window colour is drawn along the top of
  // the lower one to separate them.
  if (r.Shaded && index > 0 && GetItemRecord(index - 1, previous) && previous.Shaded) {
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(clWindow)));
    TSelectedObject selectedPen(dc, pen.Get());
    MoveToEx(dc, rect.Left, rect.Top, nullptr);
    LineTo(dc, rect.Right, rect.Top);
  }
}

// ---- TkqStyleInsight ----

// The memo's text at the caret, as the list asks about it: the style-sheet editor's rule scans (the
// style-sheet editor itself hands the list its own view when it is given the list).
class TkqStyleInsight::TMemoView : public TStyleInsightEditor {
public:
  explicit TMemoView(TCustomSourceMemo& memo) : memo_(memo) {}
  // Each call builds a new scanner over the memo's store, so it always sees the current text.
  bool CaretInsideRule() override { return Scanner().CaretInsideRule(memo_.CaretOffset()); }
  char CharBeforeCaret() override { return Scanner().At(memo_.CaretOffset() - 1); }
  // Walks back from the character before the caret and returns the first one that is not blank, or
  // 0 when only blanks come before the caret.
  char FindNonBlank() override {
    const TRuleScanner scanner = Scanner();
    for (int32_t p = memo_.CaretOffset() - 1; p >= 0; --p)
      if (!IsPopupWhite(scanner.At(p))) return scanner.At(p);
    return 0;
  }
  std::string GetPropertyAtCaret() override {
    std::string name;
    // Empty when the caret is not on a property.
    return Scanner().GetPropertyAt(memo_.CaretOffset(), name) ? name : std::string();
  }
  bool HasSelection() override { return memo_.SelStart() != memo_.SelEnd(); }
  char CharAfterSelection() override { return Scanner().At(memo_.SelEnd()); }
  bool GetValueAtCaret(size_t typed, std::string& value) override { return MemoValueAtCaret(memo_, typed, value); }
  void SelectValueAtCaret() override { SelectMemoValueAtCaret(memo_); }

private:
  TRuleScanner Scanner() const { return TRuleScanner(memo_.Store()); }
  TCustomSourceMemo& memo_;
};

// The characters that open the list come from the model.
TkqStyleInsight::TkqStyleInsight(TComponent* owner) : TkqInsightBase(owner) {
  SetTriggers(TkqStyleInsightModel::kTriggers);
}

TkqStyleInsight::~TkqStyleInsight() = default;

// The memo also becomes Host, whose root window owns the popup. FreeNotification makes
// Notification hear when the memo is destroyed. The model reads the memo through the new view, or
// through nothing when the memo is null.
void TkqStyleInsight::SetMemo(TCustomSourceMemo* memo) {
  memo_ = memo;
  Host = memo;
  if (memo) FreeNotification(memo);
  view_ = memo ? std::make_unique<TMemoView>(*memo) : nullptr;
  model_.Editor = view_.get();
}

void TkqStyleInsight::Notification(TComponent* component, TOperation operation) {
  // On the memo's removal, the list is hidden and the view and the model's pointer are dropped
  // before the base class clears Host.
  if (operation == TOperation::opRemove && memo_ && component == memo_) {
    Hide();
    memo_ = nullptr;
    view_.reset();
    model_.Editor = nullptr;
  }
  TkqInsightBase::Notification(component, operation);
}

void TkqStyleInsight::TriggerFired(char key) {
  // Clearing first keeps the records of an earlier trigger from being shown. The delay starts only
  // when the model takes the trigger.
  Clear();
  if (model_.TriggerFired(key)) StartDelay();
}

bool TkqStyleInsight::FillList() {
  Clear();
  // The model builds its Records, and the list copies them.
  if (!model_.FillList()) return false;
  SetItems(model_.Records);
  return true;
}

void TkqStyleInsight::ShowValuesFor(const std::string& name) {
  // Replaces the list's records with the model's values for the named property; it neither starts
  // the delay nor shows the list.
  model_.ShowValuesFor(name);
  SetItems(model_.Records);
}

void TkqStyleInsight::KeyPress(char key, bool& handled) {
  // After hiding, the base class handles these characters as it does while the list is hidden, so
  // one that is a trigger starts a new list.
  if (key == '"' || key == ':' || key == ';') Hide();
  TkqInsightBase::KeyPress(key, handled);
}

void TkqStyleInsight::GetInsertText(int index, std::string& text, bool& accept) {
  // The memo's anchor and caret are captured before anything is inserted, so a take that replaces
  // a whole value can hand back the selection it started from.
  const std::optional<TUndoSelection> before =
      memo_ ? std::optional<TUndoSelection>({memo_->Model().Anchor(), memo_->Model().Caret()}) : std::nullopt;
  accept = model_.GetInsertText(index, text, Filter);
  if (accept && model_.ReplacesValue) {
    // The typed letters are in the selected value that the text replaces: nothing of it is cut off.
    Filter.clear();
    SelectionBeforeTake = before;
  }
}

// Gives the value around the caret without the last typed characters before it, and trimmed.
// Example: value range 10 to 20, caret 15, typed 3 gives cut 12, so the value is text 10 to 12
// plus text 15 to 20; with typed 8, cut stays at 10. Returns false when the caret is not inside a
// value.
bool MemoValueAtCaret(TCustomSourceMemo& memo, size_t typed, std::string& value) {
  const TRuleScanner scanner(memo.Store());
  const int32_t caret = memo.CaretOffset();
  int32_t from = 0, to = 0;
  if (!scanner.GetValueRangeAt(caret, from, to)) return false;
  const int32_t cut = std::max(from, caret - static_cast<int32_t>(typed));
  value = Trim(StoredRange(memo.Store(), from, cut - from) + StoredRange(memo.Store(), caret, to - caret));
  return true;
}

void SelectMemoValueAtCaret(TCustomSourceMemo& memo) {
  const TRuleScanner scanner(memo.Store());
  int32_t from = 0, to = 0;
  // Nothing is selected when the caret is not inside a value.
  if (scanner.GetValueRangeAt(memo.CaretOffset(), from, to)) memo.SetSelection(from, to);
}
