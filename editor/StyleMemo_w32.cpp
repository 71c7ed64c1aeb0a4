#include "editor/StyleMemo.h"

#include <algorithm>
#include <cstring>

#include "classlib/Application.h"
#include "classlib/Clipboard.h"
#include "classlib/Graphics.h"
#include "classlib/Guards.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/CssText.h"
#include "core/Selectors.h"
#include "core/SettingIds.h"
#include "core/Settings.h"
#include "editor/CssHelp.h"
#include "editor/InsightPopup.h"
#include "editor/Regions.h"
#include "editor/SchemeBuilder.h"

namespace {

// The fold glyphs, loaded the first time one is drawn and kept for the run.
struct TFoldGlyphs {
  HBITMAP Collapse = nullptr;
  HBITMAP Expand = nullptr;
  TFoldGlyphs() {
    HINSTANCE module = GetModuleHandleA(nullptr);
    Collapse = static_cast<HBITMAP>(LoadImageA(module, "IDB_STYLEMEMO_COLLAPSE_RULE", IMAGE_BITMAP, 0, 0, 0));
    Expand = static_cast<HBITMAP>(LoadImageA(module, "IDB_STYLEMEMO_EXPAND_RULE", IMAGE_BITMAP, 0, 0, 0));
  }
  ~TFoldGlyphs() {
    if (Collapse) DeleteObject(Collapse);
    if (Expand) DeleteObject(Expand);
  }
};

const TFoldGlyphs& FoldGlyphs() {
  static const TFoldGlyphs glyphs;
  return glyphs;
}

// The help-link cursor, loaded once for the process.
void LoadPropertyHelpCursor() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  if (HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), "IDC_CSSPROPERTY_HELP"))
    Screen->SetCursors(crPropertyHelp, cursor);
}

bool IsLinkKind(uint8_t kind) { return kind == kPropertyLinkKind || kind == kUnknownPropertyLinkKind; }

}  // namespace

TkqStyleMemo::TkqStyleMemo(TComponent* owner) : TkqSourceMemoBase(owner) {
  AutoCompleteBraceStr = GetSetting(sidAutoCompleteBraceStr).AsString();
  Settings().GutterWidth = 36;
  SetCursor(crIBeam);
  OnGutterLine = [this](TObject*, TLineNode* node, const TRect& rect, HDC dc) { PaintGutterGlyph(node, rect, dc); };
  OnPaintCollapsedMarker = [this](TObject*, TEdObjectItem* region, HDC dc, TPoint& point) {
    PaintCollapsedMarker(region, dc, point);
  };
  OnMeasureCollapsedMarker = [this](TObject*, HDC dc, int& width) {
    TSavedDC saved(dc);
    SelectMarkerFont(dc);
    SIZE size{};
    GetTextExtentPoint32A(dc, kCollapsedMarker, static_cast<int>(std::strlen(kCollapsedMarker)), &size);
    width = size.cx;
  };
  // Rows are laid out with the marker's width from now on.
  RecalcFontMetrics();
  OnPaintRange = [](TObject*, HDC dc, TRangeObject* range, const TRect& rect) {
    if (range->Kind == 1) PatBlt(dc, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, DSTINVERT);
  };
  OnGutterGlyphClick = [this](TObject*, TLineNode* node, int, int32_t) { GutterClick(node->Index() + 1); };
  OnGutterGlyphHover = [this](TObject*, TLineNode* node, int, int32_t) { GutterGlyphHover(node); };
  OnHotTokenClick = [this](TObject*, const std::string& text, uint8_t kind) { TokenClick(text, kind); };
  HasPropertyHelp = [](const std::string& property) { return ::HasPropertyHelp(property); };
  OnHotTokenHover = [this](TObject*) { TokenHover(); };
  MakeUrlsHot();
  SetTripleClickSelectsRule(true);
}

// What the style completion list asks of the text, answered by the editor's own rule scans.
class TkqStyleMemo::TInsightView : public TStyleInsightEditor {
public:
  explicit TInsightView(TkqStyleMemo& memo) : memo_(memo) {}
  bool CaretInsideRule() override { return memo_.CaretInsideRule(); }
  char CharBeforeCaret() override { return memo_.TkqSourceMemoBase::CharBeforeCaret(); }
  char FindNonBlank() override {
    int32_t position = 0;
    char c = 0;
    return memo_.TkqSourceMemoBase::FindNonBlank(false, position, c) ? c : '\0';
  }
  std::string GetPropertyAtCaret() override {
    std::string name;
    return memo_.GetPropertyAtCaret(name) ? name : std::string();
  }
  bool HasSelection() override { return memo_.SelStart() != memo_.SelEnd(); }
  char CharAfterSelection() override { return memo_.Scanner().At(memo_.SelEnd()); }
  bool GetValueAtCaret(size_t typed, std::string& value) override { return MemoValueAtCaret(memo_, typed, value); }
  void SelectValueAtCaret() override { SelectMemoValueAtCaret(memo_); }

private:
  TkqStyleMemo& memo_;
};

TkqStyleMemo::~TkqStyleMemo() {
  SetInsight(nullptr);
  RemoveOwnedRanges();
  if (styleDefinition_) styleDefinition_->RemoveFreeNotification(this);
}

void TkqStyleMemo::Notification(TComponent* component, TOperation operation) {
  TkqSourceMemoBase::Notification(component, operation);
  if (operation == TOperation::opRemove && component == styleDefinition_) {
    styleDefinition_ = nullptr;
    definitionName_.clear();
  }
}

// ---- Properties -----------------------------------------------------------------------------------

void TkqStyleMemo::SetTripleClickSelectsRule(bool on) {
  tripleClickSelectsRule_ = on;
  if (on)
    OnTripleClick = [this](TObject*, TPoint, int32_t) { SelectCurrentRule(); };
  else
    OnTripleClick = nullptr;
}

void TkqStyleMemo::SetRuleMarkColor(TColor color) {
  ruleMarkColor_ = color;
  if (ruleMarked_) MarkLines(markFirstLine_, markLastLine_, static_cast<int32_t>(color));
}

void TkqStyleMemo::SetStyleDefinition(TkqStyleDefinition* definition) {
  // The settings may be a parser's, given after the memo was made.
  MakeUrlsHot();
  // Another object of the same name is taken all the same: the one held may be about to go.
  if (definition == styleDefinition_ && definition && !definitionName_.empty() && definition->Name == definitionName_)
    return;
  if (styleDefinition_) styleDefinition_->RemoveFreeNotification(this);
  styleDefinition_ = definition;
  definitionName_ = definition ? definition->Name : std::string();
  if (definition) definition->FreeNotification(this);
  SetPropertyKeywords(Settings(), definition);
  ApplySettings();
}

void TkqStyleMemo::SetAllowRuleCollapse(bool on) {
  if (on != allowRuleCollapse_) {
    allowRuleCollapse_ = on;
    if (!on) ExpandAllRules();
    GutterLayoutChanged();
  }
  overCollapsedMarker_ = false;
}

// ---- The editor base's operations ----------------------------------------------------------------

void TkqStyleMemo::SetText(const std::string& text) {
  ForgetTextState();
  TkqSourceMemoBase::SetText(text);
}

void TkqStyleMemo::SetCaretPosition(int32_t offset) {
  TkqSourceMemoBase::SetCaretPosition(offset);
  CheckRuleEnterExit();
}

void TkqStyleMemo::ForgetTextState() {
  HidePropertyHelpLink();
  RemoveOwnedRanges();
  if (TRangeObjectList* ranges = Store().RangeObjects())
    while (ranges->Head()) ranges->Delete(ranges->Head());
  // The folds go with the old text as the document takes the new one: opened one by one here, the
  // old text was laid out again for nothing.
  ruleMarked_ = false;
  completedBraceFromEnd_ = -1;
}

uint8_t TkqStyleMemo::KindAt(int32_t offset) const {
  TMemoModel& model = const_cast<TMemoModel&>(Model());
  if (offset < 0 || offset >= model.TextLength()) return 255;
  int32_t start = 0;
  const TLineNode* node = model.GetLineAtOffset(offset, &start);
  if (!node) return 255;
  const uint8_t* tokens = model.LineTokens(node);
  if (!tokens || offset - start >= node->Length) return 255;
  return tokens[offset - start];
}

int32_t TkqStyleMemo::CharAtPoint(int x, int y) {
  if (x < TextLeft() || y < 0 || y >= ClientHeight()) return -1;
  int32_t offset = OffsetFromPoint({x, y});
  if (Model().RegionUnderMouse()) return -1;
  const TPoint p = PointFromOffset(offset);
  if (x < p.X && offset > 0) {
    --offset;
  }
  const TPoint q = PointFromOffset(offset);
  if (y < q.Y || y >= q.Y + LineHeight()) return -1;
  const char c = Scanner().At(offset);
  if (offset >= Model().TextLength() || c == kLineEnd) return -1;
  return offset;
}

TRangeObject* TkqStyleMemo::AddOwnedRange(int32_t start, int32_t end, uint8_t kind) {
  if (!Store().RangeObjects()) Store().SetRangeObjects(std::make_unique<TRangeObjectList>());
  TRangeObjectList* ranges = Store().RangeObjects();
  TRangeObject* range = ranges->Add(start, end, kind, reinterpret_cast<intptr_t>(this));
  Invalidate();
  return range;
}

void TkqStyleMemo::RemoveOwnedRanges() {
  TRangeObjectList* ranges = Store().RangeObjects();
  if (!ranges) return;
  const auto tag = reinterpret_cast<intptr_t>(this);
  for (TRangeObject* r = ranges->Head(); r;) {
    TRangeObject* next = r->Next;
    if (r->Data == tag) ranges->Delete(r);
    r = next;
  }
}

// ---- Rules ----------------------------------------------------------------------------------------

bool TkqStyleMemo::CaretInsideRule() const {
  const TRuleScanner scanner = Scanner();
  return scanner.WholeRuleSelected(SelStart(), SelEnd()) || scanner.CaretInsideRule(CaretOffset());
}

bool TkqStyleMemo::FindRuleBounds(int32_t& ruleStart, int32_t& ruleEnd, uint8_t mode, std::string& body) {
  const TRuleScanner scanner = Scanner();
  int32_t s = -1, e = -1;
  std::string text;
  if (scanner.WholeRuleSelected(SelStart(), SelEnd())) {
    s = SelStart();
    e = SelEnd() - 1;
    text = StoredRange(Store(), s, e - s + 1);
  } else if (!scanner.FindRuleAt(CaretOffset(), s, e, text)) {
    return false;
  }
  if (mode & frbSelect) {
    SelectRule(s, e);
  } else if (mode & frbMark) {
    if (TEdObjectCollection* regions = Store().Regions())
      if (TEdObjectItem* region = regions->Items.FindAt(s + 1)) ExpandRegion(region);
  }
  if (mode & frbMark) MarkRuleLines(s, e);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == kRuleOpenBrace || c == kRuleCloseBrace; }),
             text.end());
  ruleStart = s;
  ruleEnd = e;
  body = Trim(text);
  return true;
}

void TkqStyleMemo::SelectRule(int32_t open, int32_t close) {
  if (TEdObjectCollection* regions = Store().Regions())
    if (TEdObjectItem* region = regions->Items.FindAt(open + 1)) ExpandRegion(region);
  TSelectionPair pair{close + 1, open};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&pair));
}

bool TkqStyleMemo::SelectCurrentRule() {
  int32_t s = 0, e = 0;
  std::string body;
  return FindRuleBounds(s, e, frbSelect, body);
}

void TkqStyleMemo::MarkCurrentRule() {
  if (ruleMarked_) ClearRuleMark();
  int32_t s = 0, e = 0;
  std::string body;
  FindRuleBounds(s, e, frbMark, body);
}

void TkqStyleMemo::MarkRuleLines(int32_t first, int32_t last) {
  if (ruleMarked_) ClearRuleMark();
  markFirstLine_ = static_cast<int32_t>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(first), 0)) + 1;
  markLastLine_ = static_cast<int32_t>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(last), 0)) + 1;
  MarkLines(markFirstLine_, markLastLine_, static_cast<int32_t>(ruleMarkColor_));
  ruleMarked_ = true;
}

void TkqStyleMemo::MarkLines(int32_t first, int32_t last, int32_t color) {
  for (int32_t line = first; line <= last; ++line) Store().SetLineColor(line, color);
  Invalidate();
}

void TkqStyleMemo::ClearRuleMark() {
  if (!ruleMarked_) return;
  MarkLines(markFirstLine_, markLastLine_, -1);
  ruleMarked_ = false;
}

void TkqStyleMemo::ReformatCurrentRule(int style) {
  // One undo group of its own, so that an undo of it is told apart from typing.
  Model().BeginUndoGroup(ugReformatRule);
  BeginUpdate();
  {
    TScopeExit end([this] {
      Model().EndUndoGroup(ugReformatRule);
      EndUpdate();
    });
    int32_t s = 0, e = 0;
    std::string body;
    if (FindRuleBounds(s, e, frbSelect, body)) {
      // The whole block, rules nested in it too (the body holds the rule's own declarations only);
      // its lines are indented from the rule's own line.
      std::string text;
      for (char c : StoredRange(Store(), s, e - s + 1)) {
        if (c == kLineEnd) text += "\r\n";  // a nested rule keeps its lines as written
        else text += c;
      }
      const int32_t lineStart = Store().LineStart(std::max(0, Store().LineOf(s)));
      std::string base;
      for (int32_t p = lineStart; p < s && (Scanner().At(p) == ' ' || Scanner().At(p) == '\t'); ++p) base += Scanner().At(p);
      if (FormatRuleBlock(text, style == 2 ? cssFormatMultiLine : 0, base)) {
        ReplaceSelection(text);
        // Behind the rule's own "{", where the formatted text begins (the last "{" of a rule that holds
        // nested rules is a nested rule's).
        SetSelection(s + 1, s + 1);
      }
    }
  }
  const int32_t caret = CaretOffset();
  // Back to the left edge of the view, then to the caret.
  const int32_t line = std::max(0, Store().LineOf(caret));
  SetSelection(Store().LineStart(line), Store().LineStart(line));
  SetSelection(caret, caret);
  CheckModifiedChanged();
}

void TkqStyleMemo::AddNewRule(const std::string& selector, const std::string& declarations) {
  if (selector.empty()) return;
  // The body one level in, as the user's settings make a level (as a rule's formatting does).
  const std::string unit = CssIndentUnit();
  int32_t caret = 0;
  Model().BeginUndoGroup(ugNewRule);
  BeginUpdate();
  {
    TScopeExit end([this] {
      Model().EndUndoGroup(ugNewRule);
      EndUpdate();
    });
    TNewRulePlace place;
    if (KindAt(CaretOffset()) == ctkComment) {
      // Never inside a comment: after everything.
      place.From = place.To = Model().TextLength();
      place.Apart = true;
    } else {
      // After the outermost style rule around the caret (a rule nested in it would make the new
      // selector its descendant), among the rules of the @media block that holds it.
      const TRuleScanner scanner = Scanner();
      const int32_t at = scanner.WholeRuleSelected(SelStart(), SelEnd()) ? SelStart() + 1 : CaretOffset();
      place = scanner.NewRulePlace(at, unit);
    }
    SetSelection(place.From, place.To);
    InsertText(std::string(place.Apart ? "\r\n\r\n" : "") + place.Indent + selector + " {\r\n" + place.Indent + unit +
                   declarations,
               true);
    caret = CaretOffset();
    InsertText("\r\n" + place.Indent + "}\r\n", false);
    SetSelection(caret, caret);
  }
  SetSelection(caret, caret);
  Perform(EM_SCROLLCARET, 0, 0);
  CheckRuleEnterExit();
}

bool TkqStyleMemo::GotoSelectorRule(const std::string& selector, bool selectIt) {
  const TSelectionPair remembered{Anchor(), CaretOffset()};
  TSelectionPair result = remembered;
  bool found = false;
  const std::string wanted = Trim(selector);
  BeginUpdate();
  if (!wanted.empty()) {
    // The selector, alone at a line's start (blanks before it allowed), followed by white space and
    // its "{".
    const std::string text = StoredRange(Store(), 0, Model().TextLength());
    // A nested rule's selector ("& .title" in ".card") is listed with its parent's put in, which is
    // written nowhere: such a rule is found by its place. A written text that is a nested rule's
    // own selector is not the rule of the selector sought.
    const std::vector<TNestedRulePlace> nested = NestedRulePlaces(text);
    const std::string spaced = SelectorSingleSpaced(wanted);
    const auto nestedRule = std::find_if(nested.begin(), nested.end(),
                                         [&](const TNestedRulePlace& rule) { return rule.Selector == spaced; });
    std::vector<size_t> nestedOpens;  // in the order written: ascending
    nestedOpens.reserve(nested.size());
    for (const TNestedRulePlace& rule : nested) nestedOpens.push_back(rule.Open);
    size_t from = 0;
    for (;;) {
      size_t p = 0, m = 0;
      const size_t q = text.find(wanted, from);
      if (q != std::string::npos && (nestedRule == nested.end() || q < nestedRule->Start)) {
        from = q + 1;
        p = q;
        while (p > 0 && text[p - 1] == ' ') --p;
        m = q + wanted.size();
        while (m < text.size() && (text[m] == '\r' || text[m] == '\n' || text[m] == '\t' || text[m] == ' ')) ++m;
        if (m >= text.size() || text[m] != kRuleOpenBrace) continue;
        const bool inner = std::binary_search(nestedOpens.begin(), nestedOpens.end(), m);
        ++m;
        from = m;
        const char before = p == 0 ? '\r' : text[p - 1];
        if (!(before == '\0' || before == '\t' || before == '\n' || before == '\r') || inner) continue;
      } else if (nestedRule != nested.end()) {
        p = nestedRule->Start;
        while (p > 0 && text[p - 1] == ' ') --p;
        m = nestedRule->Open + 1;
      } else {
        break;
      }
      const auto P = static_cast<int32_t>(p), M = static_cast<int32_t>(m);
      SetSelection(M, M);
      int32_t s = 0, e = 0;
      std::string body;
      if (!FindRuleBounds(s, e, selectIt ? frbSelect : frbMark, body)) break;
      result = selectIt ? TSelectionPair{P, e + 1} : TSelectionPair{M, M};
      const int32_t line = static_cast<int32_t>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(P), 0));
      Perform(SM_TOPLINE, smfSet, std::max(0, line - 1));
      found = true;
      break;
    }
  }
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&result));
  EndUpdate();
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&result));
  if (found) CheckRuleEnterExit();
  return found;
}

bool TkqStyleMemo::GetSelectorAtCaret(std::string& selector) const {
  return Scanner().GetSelectorAt(CaretOffset(), selector);
}

bool TkqStyleMemo::GetPropertyAtCaret(std::string& name) const {
  return Scanner().GetPropertyAt(CaretOffset(), name);
}

bool TkqStyleMemo::GetDeclarationAtCaret(std::string& name, std::string& value, bool skipBack, int32_t& start,
                                         int32_t& end) const {
  return Scanner().GetDeclarationAt(CaretOffset(), skipBack, name, value, start, end);
}

void TkqStyleMemo::CheckRuleEnterExit() {
  if (!NotifyOnRuleEnterExit) return;
  const TRuleTracker::TChange change = tracker_.Check(Scanner(), CaretOffset(), SelStart(), SelEnd());
  if (SettingText() || replacingText_) return;
  if (change == TRuleTracker::rcEntered && OnEnterRule) OnEnterRule(this, tracker_.RuleStart, tracker_.RuleEnd);
  else if (change == TRuleTracker::rcExited && OnExitRule) OnExitRule(this);
}

void TkqStyleMemo::DoRuleUpdated() {
  ruleEditPending_ = false;
  if (OnRuleUpdated) OnRuleUpdated(this);
}

void TkqStyleMemo::DoRulesChanged() {
  if (OnRulesChanged) OnRulesChanged(this);
}

void TkqStyleMemo::DoNewSelector(const std::string& selector) {
  if (!OnNewSelector) return;
  std::string name = selector;
  if (name.empty() && !GetSelectorAtCaret(name)) return;
  OnNewSelector(this, name);
}

// ---- The completion list --------------------------------------------------------------------------

void TkqStyleMemo::SetInsight(TkqInsightBase* list) {
  TkqSourceMemoBase::SetInsight(list);
  auto* style = dynamic_cast<TkqStyleInsight*>(list);
  if (!style) return;
  style->SetMemo(this);
  if (!insightView_) insightView_ = std::make_unique<TInsightView>(*this);
  style->Model().Editor = insightView_.get();
}

void TkqStyleMemo::ShowInsight() {
  auto* list = dynamic_cast<TkqStyleInsight*>(Insight());
  if (!list) {
    TkqSourceMemoBase::ShowInsight();
    return;
  }
  if (ReadOnly()) return;
  const TRuleScanner scanner = Scanner();
  // The start of a name typed just before the caret ("backg"): the list opens narrowed to it, and
  // what comes before the name decides the list. Every byte of a character beyond ASCII is part of
  // the name ("--größe" is one name, not "e" after other characters).
  const int32_t caret = CaretOffset();
  int32_t wordStart = caret;
  auto nameChar = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
           static_cast<unsigned char>(ch) >= 0x80;
  };
  while (wordStart > 0 && nameChar(scanner.At(wordStart - 1))) --wordStart;
  const std::string typed = StoredRange(Store(), wordStart, caret - wordStart);
  int32_t at = 0;
  char c = 0;
  if (!typed.empty()) {
    // The nearest of ";", "{", "}" and ":" before the name: after ":" it is (part of) a value.
    for (at = wordStart - 1; at >= 0; --at) {
      c = scanner.At(at);
      if (c == ';' || c == ':' || c == kRuleOpenBrace || c == kRuleCloseBrace) break;
    }
    if (at < 0) c = 0;
  } else if (!FindNonBlank(false, at, c)) {
    c = 0;
  }
  if (c == ':') {
    // The property before the ":", back to the ";" or "{" that starts its declaration.
    int32_t p = at - 1;
    while (p >= 0 && scanner.At(p) != ';' && scanner.At(p) != kRuleOpenBrace && scanner.At(p) != kRuleCloseBrace) --p;
    if (p < 0 || scanner.At(p) == kRuleCloseBrace) return;
    const std::string name = Trim(StoredRange(Store(), p + 1, at - p - 1));
    if (name.empty()) return;
    list->ShowValuesFor(name);
  } else if (c == ';' || c == kRuleOpenBrace) {
    list->Model().Mode = TkqStyleInsightModel::smProperties;
    list->FillList();
  } else if (list->Count() == 0) {
    list->FillList();
  }
  if (list->Count() == 0) return;
  const TPoint p = GetInsightPosition(list->AutoWidth(), list->PopupHeight());
  list->Popup(p.X, p.Y, -1);
  // The name typed so far narrows the list as if typed while it showed; no entry begins with it:
  // no list.
  if (!typed.empty() && !list->Narrow(typed)) list->Hide();
}

void TkqStyleMemo::InsightInserted() {
  auto* list = dynamic_cast<TkqStyleInsight*>(Insight());
  if (!list || list->Mode() != TkqStyleInsightModel::smProperties) {
    DoRuleUpdated();
    return;
  }
  const std::string& text = list->LastSelected;
  if (!InsightEnabled || text.empty()) return;
  // "name: " went in: the values of that name follow, after the list's delay.
  list->TriggerFired(' ');
}

// ---- Folding --------------------------------------------------------------------------------------

bool TkqStyleMemo::FoldBlankLines() const { return GetSetting(sidCollapseRuleBlankLines).AsBool(); }

bool TkqStyleMemo::IsCollapsibleRuleLine(const TLineNode* node) const {
  return allowRuleCollapse_ && ::IsCollapsibleRuleLine(node, Model().LineTokens(node));
}

namespace {

// The first folded region that starts on the line (regions are kept in order of their start).
TEdObjectItem* RegionStartingOn(const TTextStore& store, const TLineNode* node) {
  const TEdObjectCollection* regions = store.Regions();
  if (!node || !node->Hidden() || !regions || regions->Items.Count() == 0) return nullptr;
  const int32_t start = store.NodeStart(node), end = start + node->Length;
  size_t lo = 0, hi = regions->Items.Count();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (regions->Items[mid]->Start() < start) lo = mid + 1;
    else hi = mid;
  }
  if (lo < regions->Items.Count() && regions->Items[lo]->Start() < end) return regions->Items[lo];
  return nullptr;
}

// The fold of the rule whose head the line is: one that starts on the line or, where the "{" stands
// first on a line below (a fold that leaves out the line breaks before it, or comes after a comment),
// one that starts there.
TEdObjectItem* FoldOfRuleHead(const TTextStore& store, const TLineNode* node) {
  if (TEdObjectItem* region = RegionStartingOn(store, node)) return region;
  const TEdObjectCollection* regions = store.Regions();
  if (!node || !node->EndsLine() || !regions || regions->Items.Count() == 0) return nullptr;
  const int32_t distance = BraceAfterLine(node);
  if (distance < 0) return nullptr;
  // The fold takes the blanks before its "{" (those after a comment between the head and the "{").
  const int32_t lineEnd = store.NodeStart(node) + node->Length, at = lineEnd + distance;
  TEdObjectItem* region = regions->Items.FindAt(at, false);
  return region && region->Start() >= lineEnd && region->Start() <= at ? region : nullptr;
}

}  // namespace

void TkqStyleMemo::RegionsChanged(int32_t from, int32_t to) {
  // The rows are cut again where lines are cut into rows: by word wrap, and a line too long for one
  // row. A fold is never split between two rows (the second would begin inside it), and an opened
  // one may leave a row too long.
  if (Model().GetWordWrap() || (from < 0 && Model().Layout().AnySegments())) {
    Model().RewrapAll();
  } else if (Model().Layout().AnySegments()) {
    Model().Rewrap(Model().GetLineAtOffset(from, nullptr), Model().GetLineAtOffset(to, nullptr));
  }
  UpdateScrollBars();
  Invalidate();
}

void TkqStyleMemo::ExpandRegion(TEdObjectItem* region) {
  const int32_t from = region->Start(), to = region->End();
  ::ExpandRegion(Document(), region);
  RegionsChanged(from, to);
}

TEdObjectItem* TkqStyleMemo::FoldHidingLineEnd(const TLineNode* node) const {
  const TEdObjectCollection* regions = Store().Regions();
  if (!node || !node->Hidden() || !node->EndsLine() || !regions) return nullptr;
  const int32_t start = Store().NodeStart(node);
  TEdObjectItem* region = regions->Items.FindAt(start + node->Length - 1, true);
  return region && region->Start() >= start ? region : nullptr;
}

void TkqStyleMemo::UnfoldToBrace(TEdObjectItem* region, bool extend) {
  const int32_t anchor = Anchor();
  const int32_t from = region->Start();
  const int32_t open = Scanner().FindForward(from, kRuleOpenBrace);
  ExpandRegion(region);
  const int32_t caret = open >= 0 ? open + 1 : from;
  SetSelection(extend ? anchor : caret, caret);
}

bool TkqStyleMemo::CollapseNextRule() {
  const TRuleScanner scanner = Scanner();
  int32_t start = 0, end = 0;
  if (!scanner.FindFoldableRule(CaretOffset(), FoldBlankLines(), start, end)) return false;
  SetSelection(start, end);
  const TEdObjectItem* fold = FoldRule(Document(), start, end, FoldBlankLines());
  if (!fold) return false;
  RegionsChanged(fold->Start(), fold->End());
  return true;
}

void TkqStyleMemo::CollapseAllRules() {
  SetSelection(0, 0);
  BeginUpdate();
  {
    TScopeExit end([this] { EndUpdate(); });
    ExpandAllRules();
    SetSelection(0, 0);
    ::CollapseAllRules(Document(), FoldBlankLines());
    SetSelection(0, 0);
    RegionsChanged();
  }
  SetSelection(0, 0);
}

void TkqStyleMemo::ExpandAllRules() {
  TEdObjectCollection* regions = Store().Regions();
  if (!regions) return;
  while (regions->Items.Count() > 0) ::ExpandRegion(Document(), regions->Items[regions->Items.Count() - 1]);
  RegionsChanged();
}

void TkqStyleMemo::PaintGutterGlyph(TLineNode* node, const TRect& rect, HDC dc) {
  // The glyph column of a rule head answers the memo's glyph click and hover, over the row's height.
  if (!IsCollapsibleRuleLine(node)) {
    if (node) node->Flags &= static_cast<uint16_t>(~lnfGlyphRect);
    return;
  }
  node->Flags |= lnfGlyphRect;
  const int left = GlyphLeft();
  node->MakeExtra().Bounds = {left, 0, left + kGlyphSize + 1, rect.Bottom - rect.Top};
  const TFoldGlyphs& glyphs = FoldGlyphs();
  HBITMAP bitmap = FoldOfRuleHead(Store(), node) ? glyphs.Expand : glyphs.Collapse;
  if (!bitmap) return;
  TMemoryDC memory(CreateCompatibleDC(dc));
  TSelectedObject selected(memory.Get(), bitmap);
  const int height = rect.Bottom - rect.Top;
  BitBlt(dc, left, rect.Top + (height - kGlyphSize) / 2, kGlyphSize, kGlyphSize, memory.Get(), 0, 0, SRCCOPY);
}

void TkqStyleMemo::PaintCollapsedMarker(TEdObjectItem* region, HDC dc, TPoint& point) {
  const bool selected = SelStart() != SelEnd() && region->Start() >= SelStart() && region->End() <= SelEnd();
  const TSM_Settings& s = Settings();
  const TSM_Style& bracket = s.GetStyle(cssStyleBrackets);
  TSavedDC saved(dc);
  SelectMarkerFont(dc);
  COLORREF back, fore;
  if (selected) {
    fore = s.PaintFlags[1] ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(static_cast<TColor>(s.SelTextColor));
    back = s.PaintFlags[2] ? GetSysColor(COLOR_HIGHLIGHT) : ColorToRGB(static_cast<TColor>(s.SelBackColor));
  } else {
    back = ColorToRGB(static_cast<TColor>(s.BackColor));
    fore = bracket.UseDefaultForeground ? GetSysColor(COLOR_WINDOWTEXT) : ColorToRGB(static_cast<TColor>(bracket.Foreground));
  }
  const int length = static_cast<int>(std::strlen(kCollapsedMarker));
  SIZE size{}, wy{};
  GetTextExtentPoint32A(dc, kCollapsedMarker, length, &size);
  GetTextExtentPoint32A(dc, "Wy", 2, &wy);
  SetBkColor(dc, back);
  ::SetTextColor(dc, fore);
  RECT r{point.X, point.Y, point.X + size.cx, point.Y + wy.cy + 1};
  ExtTextOutA(dc, point.X, point.Y, ETO_OPAQUE, &r, kCollapsedMarker, static_cast<UINT>(length), nullptr);
  point.X += size.cx;
}

void TkqStyleMemo::SelectMarkerFont(HDC dc) const {
  const TSM_Style& bracket = Settings().GetStyle(cssStyleBrackets);
  SelectObject(dc, bracket.FontHandle ? reinterpret_cast<HFONT>(bracket.FontHandle) : TextFont());
}

void TkqStyleMemo::GutterClick(int32_t line) {
  TLineNode* node = Store().NodeAtLine(line - 1);
  if (!IsCollapsibleRuleLine(node)) return;
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  const int32_t lineStart = Store().LineStart(line - 1);
  SetSelection(lineStart, lineStart);
  if (TEdObjectItem* region = FoldOfRuleHead(Store(), node)) {
    const int32_t open = Scanner().FindForward(region->Start(), kRuleOpenBrace);
    ExpandRegion(region);
    const int32_t caret = open >= 0 ? open + 1 : lineStart;
    SetSelection(caret, caret);
  } else {
    CollapseNextRule();
    SetSelection(lineStart, lineStart);
  }
}

void TkqStyleMemo::GutterGlyphHover(TLineNode* node) {
  if (IsCollapsibleRuleLine(node)) SetLinkCursor(crHandPoint);
}

void TkqStyleMemo::ExecuteCommand(int command, bool extend) {
  // End on a folded rule's head row: the row ends after the fold, but the place after it is the next
  // line's start (the fold holds the line breaks after the "}"), and the place before it is the
  // selector's end. The rule opens, and the caret goes after its "{", where the row now ends.
  if (command == 3 && !Model().InVirtualSpace) {
    if (TEdObjectItem* region = FoldHidingLineEnd(Model().GetLineAtOffset(CaretOffset(), nullptr))) {
      UnfoldToBrace(region, extend);
      return;
    }
  }
  // Deleting into a folded rule (Delete before its fold, Backspace after it) unfolds the block first,
  // so that one character goes and not the whole hidden block; a character of the head's own text is
  // deleted with the block left folded.
  if (command == 15 || command == 16) {
    const int32_t p = command == 15 ? CaretOffset() : CaretOffset() - 1;
    if (p >= 0 && SelStart() == SelEnd())
      if (TEdObjectItem* region = RegionAt(p); region && region->Start() <= p && p < region->End())
        ExpandRegion(region);
  }
  TkqSourceMemoBase::ExecuteCommand(command, extend);
}

// ---- Typing, validation ---------------------------------------------------------------------------

void TkqStyleMemo::CompleteBrace() {
  const TBraceCompletion completion = BraceCompletionText(AutoCompleteBraceStr);
  Model().BeginUndoGroup(ugBraceCompletion);
  BeginUpdate();
  {
    TScopeExit end([this] {
      Model().EndUndoGroup(ugBraceCompletion);
      EndUpdate();
    });
    const int32_t c = SelStart();
    ReplaceSelection(completion.Text.c_str());
    // Offsets in the completion text counted in the document's characters (a line end is one).
    auto storedAt = [&](size_t index) {
      return c + static_cast<int32_t>(ToStoreLineEnds(completion.Text.substr(0, index)).size());
    };
    const size_t close = completion.Text.rfind(kRuleCloseBrace);
    completedBraceFromEnd_ = close == std::string::npos ? -1 : Model().TextLength() - storedAt(close);
    if (completion.CaretAt >= 0) {
      const auto at = storedAt(static_cast<size_t>(completion.CaretAt));
      SetSelection(at, at);
    }
  }
  Perform(EM_SCROLLCARET, 0, 0);
  DoNewSelector(std::string());
  DoRuleUpdated();
}

bool TkqStyleMemo::OvertypeCompletedBrace() {
  if (completedBraceFromEnd_ < 0 || ReadOnly() || SelStart() != SelEnd()) return false;
  const int32_t brace = Model().TextLength() - completedBraceFromEnd_;
  TBraceOvertype overtype;
  if (!ClosingBraceOvertype(Scanner(), CaretOffset(), brace, overtype)) return false;
  completedBraceFromEnd_ = -1;
  Model().BeginUndoGroup(ugTyping);
  BeginUpdate();
  {
    TScopeExit end([this] {
      Model().EndUndoGroup(ugTyping);
      EndUpdate();
    });
    const int32_t erased = overtype.EraseEnd - overtype.EraseStart;
    if (erased > 0) {
      SetSelection(overtype.EraseStart, overtype.EraseEnd);
      ReplaceSelection("");
    }
    SetSelection(brace - erased + 1, brace - erased + 1);
  }
  Perform(EM_SCROLLCARET, 0, 0);
  return true;
}

bool TkqStyleMemo::ValidatePropertyAtCaret() {
  if (!styleDefinition_) return false;
  std::string name;
  if (!GetPropertyAtCaret(name)) return false;
  const TAutoReplace* table = AutoReplaceEnabled ? &Settings().AutoReplace() : nullptr;
  const TValidationReport report = ValidatePropertyName(*styleDefinition_, table, name);
  if (!report.Report) return true;
  if (OnValidate) OnValidate(this, report.Property, report.Value, report.ErrorText, report.Valid);
  return report.Valid;
}

bool TkqStyleMemo::ValidateDeclarationAtCaret() {
  if (!styleDefinition_) return false;
  std::string name, value;
  int32_t start = 0, end = 0;
  if (!GetDeclarationAtCaret(name, value, true, start, end)) return false;
  const TValidationReport report = ValidateDeclarationText(*styleDefinition_, name, value);
  if (OnValidate) OnValidate(this, report.Property, report.Value, report.ErrorText, report.Valid);
  return report.Valid;
}

// ---- Links and property help ----------------------------------------------------------------------

void TkqStyleMemo::SetLinkCursor(TCursor cursor) {
  if (Cursor() != cursor) SetCursor(cursor);
}

void TkqStyleMemo::ShowPropertyHelpLink() {
  const uint8_t kind = helpWordStyle_ == ctkUnknownProperty ? kUnknownPropertyLinkKind : kPropertyLinkKind;
  int32_t nodeStart = 0;
  TLineNode* node = Model().GetLineAtOffset(helpWordStart_, &nodeStart);
  uint8_t* tokens = Model().Rescanner().MutableTokens(node);
  if (!tokens) return;
  for (int32_t i = 0; i <= helpWordLastIndex_; ++i) {
    const int32_t at = helpWordStart_ - nodeStart + i;
    if (at >= node->Length) break;
    tokens[at] = kind;
  }
  helpLinkShown_ = true;
  Invalidate();
  if (kind == kPropertyLinkKind) {
    LoadPropertyHelpCursor();
    SetLinkCursor(crPropertyHelp);
  } else {
    SetLinkCursor(crHandPoint);
  }
}

void TkqStyleMemo::HidePropertyHelpLink() {
  if (!helpLinkShown_) return;
  if (Cursor() == crPropertyHelp || Cursor() == crHandPoint) SetLinkCursor(crIBeam);
  int32_t nodeStart = 0;
  TLineNode* node = Model().GetLineAtOffset(helpWordStart_, &nodeStart);
  if (uint8_t* tokens = node ? Model().Rescanner().MutableTokens(node) : nullptr) {
    for (int32_t i = 0; i <= helpWordLastIndex_; ++i) {
      const int32_t at = helpWordStart_ - nodeStart + i;
      if (at >= node->Length || !IsLinkKind(tokens[at])) break;
      tokens[at] = helpWordStyle_;
    }
  }
  helpLinkShown_ = false;
  Invalidate();
}

void TkqStyleMemo::MakeUrlsHot() {
  // URLs answer clicks and hovering like the help links do.
  TSM_Settings& settings = Settings();
  const uint8_t style = settings.TokenStyle(ctkUrl);
  TSM_Style record = settings.GetStyle(style);
  if (record.Hot) return;
  record.Hot = 1;
  settings.SetStyle(style, record);
}

void TkqStyleMemo::TokenClick(const std::string& text, uint8_t kind) {
  std::string url;
  if (kind == ctkUrl && OnURLClick) {
    if (UrlOfToken(text, url)) OnURLClick(this, url);
  } else if (IsLinkKind(kind) && OnPropertyClick) {
    OnPropertyClick(this, PropertyOfToken(text));
  }
}

void TkqStyleMemo::TokenHover() {
  std::string text, url;
  int32_t start = -1;
  const int32_t offset = CharAtPoint(mouse_.X, mouse_.Y);
  if (offset < 0 || KindAt(offset) != ctkUrl || !Model().GetTokenAt(offset, &start, &text)) return;
  // Reported once as the mouse comes onto the URL, not on every move over it.
  const bool again = start == hoverTokenStart_;
  hoverTokenStart_ = start;
  if (!again && OnURLHover && UrlOfToken(text, url)) OnURLHover(this, url);
}

// ---- Mouse and keys -------------------------------------------------------------------------------

void TkqStyleMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  RemoveOwnedRanges();
  if (button == TMouseButton::mbLeft && x >= TextLeft()) {
    // A click on a folded rule's marker opens it with the caret after its "{", as End and a click
    // right of the marker do: the next key goes into the rule clicked, not where the caret was.
    Model().OffsetFromPoint(x, y);
    if (TEdObjectItem* region = Model().RegionUnderMouse()) {
      if (CanFocus() && !Focused()) SetFocus();
      UnfoldToBrace(region, shift & ssShift);
      overCollapsedMarker_ = false;
      return;
    }
    // Right of the marker of a fold that hides the row's end: as End there, the rule opens with the
    // caret after its "{" (after the fold is the next line, before it the selector).
    const int32_t hit = Model().OffsetFromPoint(x, y);
    const int rowTop = Model().PointFromOffset(hit).Y;
    if (TEdObjectItem* region = FoldHidingLineEnd(Model().GetLineAtOffset(hit, nullptr))) {
      if (hit >= region->Start() && hit < region->End() && y >= rowTop && y < rowTop + LineHeight()) {
        if (CanFocus() && !Focused()) SetFocus();
        UnfoldToBrace(region, shift & ssShift);
        return;
      }
    }
  }
  // A press in the gutter beside a folded rule, off its glyph, unfolds it (the glyph toggles).
  const bool onGlyph = x >= GlyphLeft() && x <= GlyphLeft() + kGlyphSize;
  if (button == TMouseButton::mbLeft && allowRuleCollapse_ && x >= 0 && x < GutterWidth() && !onGlyph) {
    const int32_t line = Model().RowAtY(y);
    if (TEdObjectItem* region = FoldOfRuleHead(Store(), Store().NodeAtLine(line))) {
      if (CanFocus() && !Focused()) SetFocus();
      ExpandRegion(region);
      return;
    }
  }
  TkqSourceMemoBase::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbRight) CheckRuleEnterExit();
}

void TkqStyleMemo::MouseMove(TShiftState shift, int x, int y) {
  mouse_ = {x, y};
  TkqSourceMemoBase::MouseMove(shift, x, y);
  // The folded-rule markers.
  if (x >= TextLeft()) {
    Model().OffsetFromPoint(x, y);
    const bool over = Model().RegionUnderMouse() != nullptr;
    if (over != overCollapsedMarker_) {
      overCollapsedMarker_ = over;
      if (!over) SetLinkCursor(crIBeam);
    }
    if (over) {
      SetLinkCursor(crHandPoint);
      return;
    }
  }
  const int32_t offset = CharAtPoint(x, y);
  if (offset < 0 || !OverHotToken() || KindAt(offset) != ctkUrl) hoverTokenStart_ = -1;
  if (offset >= 0) {
    const uint8_t kind = KindAt(offset);
    if (helpLinkShown_) {
      if (!IsLinkKind(kind)) HidePropertyHelpLink();
      else SetLinkCursor(kind == kPropertyLinkKind ? crPropertyHelp : crHandPoint);  // the memo chose its own
    } else if (kind == ctkUnknownProperty || kind == kStylePropertyKind) {
      std::string word;
      int32_t start = 0;
      BYTE keys[256] = {};
      bool letterDown = false;
      if (GetKeyboardState(keys))
        for (int k = 'A'; k <= 'Z'; ++k) letterDown = letterDown || (keys[k] & 0x80);
      if (AllowPropertyHelp && ctrlDown_ && !letterDown && Model().GetTokenAt(offset, &start, &word) &&
          HasPropertyHelp && HasPropertyHelp(Trim(word))) {
        helpWordStart_ = start;
        helpWordLastIndex_ = static_cast<int32_t>(word.size()) - 1;
        helpWordStyle_ = kind;
        ShowPropertyHelpLink();
        // The memo looks at the word again: it is a link now, and a click on it without another
        // move reports it.
        TkqSourceMemoBase::MouseMove(shift, x, y);
      }
    }
  } else if (helpLinkShown_) {
    HidePropertyHelpLink();
  }
}

void TkqStyleMemo::KeyPress(char& key) {
  const char typed = key;
  TkqSourceMemoBase::KeyPress(key);
  if (allowRuleCollapse_ && typed == '\r') Invalidate();
  RemoveOwnedRanges();
}

void TkqStyleMemo::StopHelpAndCtrl() {
  HidePropertyHelpLink();
  ctrlDown_ = false;
}

void TkqStyleMemo::AfterButtonUp() {
  HidePropertyHelpLink();
  if (ruleEditPending_) DoRuleUpdated();
  CheckRuleEnterExit();
  ClearRuleMark();
}

void TkqStyleMemo::AfterKeyDown(WORD key) {
  if (ruleMarked_) ClearRuleMark();
  if (key == VK_CONTROL) {
    ctrlDown_ = true;
  } else {
    ctrlDown_ = false;
    HidePropertyHelpLink();
  }
}

void TkqStyleMemo::AfterKeyUp(WORD key) {
  ctrlDown_ = false;
  switch (key) {
    case VK_CONTROL: HidePropertyHelpLink(); break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      // Those keys move in the completion list while it shows, not the caret.
      if (Insight() && Insight()->Showing()) break;
      HidePropertyHelpLink();
      if (ruleEditPending_) DoRuleUpdated();
      CheckRuleEnterExit();
      break;
    default: {
      const UINT c = MapVirtualKeyA(key, 2);
      if (c && IsCharAlphaNumericA(static_cast<CHAR>(c))) ruleEditPending_ = true;
      break;
    }
  }
}

void TkqStyleMemo::AfterChar(char c) {
  switch (c) {
    case ';':
      DoRuleUpdated();
      if (AutoValidate) ValidateDeclarationAtCaret();
      break;
    case ':':
      if (AutoValidate) ValidatePropertyAtCaret();
      break;
    case kRuleOpenBrace:
      if (AutoCompleteBraces && !AutoCompleteBraceStr.empty()) CompleteBrace();
      break;
    default: break;
  }
}

bool TkqStyleMemo::RangeHoldsRule(int32_t from, int32_t to) const {
  return Scanner().RangeHolds(from, to, kRuleOpenBrace) && Scanner().RangeHolds(from, to, kRuleCloseBrace);
}

bool TkqStyleMemo::ClipboardHoldsRule() {
  if (!TClipboard::HasFormat(CF_TEXT)) return false;
  const std::string text = TClipboard::ReadText(HandleAllocated() ? Handle() : nullptr);
  return text.find(kRuleOpenBrace) != std::string::npos && text.find(kRuleCloseBrace) != std::string::npos;
}

void TkqStyleMemo::WndProc(TMessage& m) {
  if (m.Msg == WM_SETTEXT) {
    // A new text: no link, no owned ranges, no folds, no mark, and no rule events meanwhile.
    TValueRestorer<bool> setting(replacingText_, true);
    ForgetTextState();
    TkqSourceMemoBase::WndProc(m);
    tracker_ = TRuleTracker();
    return;
  }
  switch (m.Msg) {
    case WM_CHAR:
      if (m.WParam == static_cast<WPARAM>(kRuleCloseBrace) && OvertypeCompletedBrace()) {
        m.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_UNDO:
    case EM_UNDO:
    case SM_REDO:
    case WM_PASTE:
    case WM_CUT:
      // The caret or the text moves elsewhere: the completed brace is left as it stands.
      completedBraceFromEnd_ = -1;
      break;
    default: break;
  }
  // A brace deleted by Delete or Backspace, alone or in a selection.
  const bool deleting = m.Msg == WM_KEYDOWN && (m.WParam == VK_DELETE || m.WParam == VK_BACK);
  bool braceGoes = false;
  const int32_t lengthBefore = Model().TextLength();
  const int32_t selStart = SelStart(), selEnd = SelEnd();
  if (deleting) {
    if (selStart != selEnd) {
      braceGoes = Scanner().RangeHolds(selStart, selEnd, kRuleOpenBrace) ||
                  Scanner().RangeHolds(selStart, selEnd, kRuleCloseBrace);
    } else {
      const char c = Scanner().At(m.WParam == VK_DELETE ? CaretOffset() : CaretOffset() - 1);
      braceGoes = c == kRuleOpenBrace || c == kRuleCloseBrace;
    }
  }
  // A cut or a paste of a whole rule changes the sheet's rules: told from the text it takes out or
  // puts in, as the text stands in the editor (a column block's, from the clipboard).
  const bool clipboardEdit = (m.Msg == WM_CUT || m.Msg == WM_PASTE) && !ColumnSelecting();
  const bool ruleCut = clipboardEdit && m.Msg == WM_CUT && RangeHoldsRule(selStart, selEnd);
  TkqSourceMemoBase::WndProc(m);
  if (deleting && braceGoes && Model().TextLength() < lengthBefore) DoRulesChanged();
  switch (m.Msg) {
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL: StopHelpAndCtrl(); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: AfterButtonUp(); break;
    case WM_KEYDOWN: AfterKeyDown(static_cast<WORD>(m.WParam)); break;
    case WM_KEYUP: AfterKeyUp(static_cast<WORD>(m.WParam)); break;
    case WM_CHAR: AfterChar(static_cast<char>(m.WParam)); break;
    case WM_CUT:
      if (clipboardEdit ? ruleCut && Model().TextLength() < lengthBefore : ClipboardHoldsRule()) DoRulesChanged();
      break;
    case WM_PASTE: {
      // What went in begins where the selection began; as long as it is, plus what the paste
      // replaced, the text grew by.
      const int32_t pasted = Model().TextLength() - lengthBefore + (selEnd - selStart);
      if (clipboardEdit ? pasted > 0 && RangeHoldsRule(selStart, selStart + pasted) : ClipboardHoldsRule())
        DoRulesChanged();
      break;
    }
    default: break;
  }
  if (m.Msg == WM_KILLFOCUS) overCollapsedMarker_ = false;
}
