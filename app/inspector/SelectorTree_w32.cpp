/*
 * Shows a style sheet's selectors as a tree with three roots (element, class, ID), each holding
 * the selectors of its kind. Rebuild reads the editor's text through cache_, which says whether
 * the list changed. Only on a change are the nodes made again. A node shows the selector with
 * white space collapsed, and selectorOf_ keeps the raw text only for nodes where it differs.
 * GoToSelector focuses a node without moving the editor (navigating_), while a focus change by the
 * user sends the editor to that selector's rule (DoChangeNode).
 */
#include "app/inspector/SelectorTree.h"

#include "classlib/Forms.h"
#include "classlib/ImgList.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
// String resource ids for the three root captions and the column caption, read with LoadResString.
constexpr int kElements = 61905, kClasses = 61906, kIDs = 61907, kSelectorColumn = 61908;
}  // namespace

TkqSelectorTree::TkqSelectorTree(TComponent* owner) : TgxTreeList(owner) {
  // Drops the raw text of a node as it goes, so selectorOf_ never keeps a pointer to a deleted
  // node.
  OnDeletion = [this](TObject*, TgxTreeListNode* node) { selectorOf_.erase(node); };
  OnCustomDrawCell = [this](TObject*, TCanvas&, const TRect&, TgxTreeListNode* node, TgxTreeListColumn*, bool selected,
                            bool, bool, std::string&, TColor&, TFont& font, TAlignment&, bool&) {
    DrawRootCell(node, selected, font);
  };
}

void TkqSelectorTree::DrawRootCell(TgxTreeListNode* node, bool selected, TFont& font) {
  // The roots stand out; an empty one is greyed.
  if (!node || node->Level() != 0) return;
  font.SetStyle(font.Style() | fsBold);
  if (!selected) font.SetColor(node->Count() > 0 ? clWindowText : clGrayText);
}

TkqSelectorTree::~TkqSelectorTree() {
  // The handler is dropped first; RemoveAll clears selectorOf_ itself.
  OnDeletion = nullptr;
  RemoveAll();
  SetImages(nullptr);
}

void TkqSelectorTree::CreateWnd() {
  TgxTreeList::CreateWnd();
  Initialize();
}

void TkqSelectorTree::Initialize() {
  // CreateWnd may run more than once; the flag keeps the images and column from being made again.
  if (initialized_ || Destroying()) return;
  initialized_ = true;
  HandleNeeded();
  images_ = std::make_unique<TImageList>(nullptr, 16, 16);
  // The order gives image indexes 0 to 3, matching selkind, so a kind is also its image index.
  for (const char* name : {"IDB_SELECTOR_TAG", "IDB_SELECTOR_CLASS", "IDB_SELECTOR_ID", "IDB_SELECTOR_GROUP"}) {
    TBitmap bitmap;
    try {
      bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
    } catch (const Exception&) {
      // The fill is the mask colour added below, so the slot draws as transparent.
      bitmap.SetSize(16, 16);  // a missing picture leaves its place empty
      bitmap.Canvas().Brush().SetColor(static_cast<TColor>(0xC0C0C0));
      bitmap.Canvas().FillRect({0, 0, 16, 16});
    }
    images_->AddMasked(bitmap, static_cast<TColor>(0xC0C0C0));
  }
  SetImages(images_.get());
  SetDefaultLayout(true);
  SetShowHeader(false);
  if (ColumnCount() == 0) {
    TgxTreeListColumn* column = CreateColumn();
    column->SetCaption(LoadResString(kSelectorColumn));
    column->SetWidth(130);
  }
  SetOptions(aoColumnSizing | aoRowSelect | aoDrawEndEllipsis | aoAutoWidth | aoCaseInsensitive);
}

void TkqSelectorTree::RemoveAll() {
  ClearNodes();
  selectorOf_.clear();
  roots_[0] = roots_[1] = roots_[2] = nullptr;
}

void TkqSelectorTree::Clear() {
  // Before Initialize there are no nodes or cache to clear.
  if (!initialized_) return;
  RemoveAll();
  cache_.Clear();
}

std::string TkqSelectorTree::SelectorOf(TgxTreeListNode* node) const {
  // A selector shown as it is written is its node's text; the others are kept aside.
  if (!node || node->Level() < 1) return std::string();
  const auto it = selectorOf_.find(node);
  return it == selectorOf_.end() ? node->Strings(0) : it->second;
}

void TkqSelectorTree::Refresh(const std::string& selector, bool force) {
  std::string focus = selector;
  // With no selector given, the focused node's selector is focused again after the rebuild.
  if (focus.empty()) focus = SelectorOf(FocusedNode());
  const bool wasForced = force_;
  force_ = force;
  // On a throw, force_ and refreshing_ are restored before the exception goes on.
  try {
    Rebuild(focus);
  } catch (...) {
    force_ = wasForced;
    refreshing_ = false;
    throw;
  }
  force_ = wasForced;
}

void TkqSelectorTree::Rebuild(const std::string& selector) {
  refreshing_ = true;
  switch (cache_.Update(editor_ ? editor_->GetText() : std::string(), force_)) {
    case TkqSelectorChange::NoSelectors:
      Clear();
      refreshing_ = false;
      return;
    case TkqSelectorChange::Unchanged:
      break;
    case TkqSelectorChange::Changed: {
      ++rebuildCount_;
      BeginUpdate();
      RemoveAll();
      const std::string captions[3] = {LoadResString(kElements), LoadResString(kClasses), LoadResString(kIDs)};
      // Roots are made in kind order, so roots_[SelectorKind(...)] finds the right one.
      roots_[0] = AddFirst();
      roots_[1] = Add();
      roots_[2] = Add();
      for (int k = 0; k < 3; ++k) {
        roots_[k]->SetStrings(0, captions[k]);
        roots_[k]->SetImageIndex(k);
        roots_[k]->SetSelectedIndex(k);
      }
      const TStringList& selectors = cache_.Selectors();
      for (int i = 0; i < selectors.Count(); ++i) {
        std::string raw = selectors.Get(i);
        const std::string shown = SelectorDisplayText(raw);
        // A selector that is only white space gets no node.
        if (shown.empty()) continue;
        const int kind = SelectorKind(raw);
        TgxTreeListNode* node = roots_[kind]->AddChild();
        node->SetStrings(0, shown);
        node->SetImageIndex(kind);
        node->SetSelectedIndex(kind);
        // For example, "a\n  b" shows as "a b", and its raw text is kept here for SelectorOf.
        if (shown != raw) selectorOf_.emplace(node, std::move(raw));
      }
      // The nodes now hold the texts; only the cache's print stays for the next compare.
      cache_.ReleaseSelectors();
      EndUpdate();
      break;
    }
  }
  // Reached on Unchanged too, so expansion and focus are restored without rebuilding nodes.
  for (TgxTreeListNode* root : roots_)
    if (root && root->Count() > 0) root->Expand(false);
  if (!selector.empty()) GoToSelector(selector);
  refreshing_ = false;
}

void TkqSelectorTree::GoToSelector(const std::string& text) {
  if (Count() == 0) return;
  if (text.empty()) {
    if (TgxTreeListNode* node = FocusedNode()) {
      node->SetSelected(false);
      node->SetFocused(false);
    }
    return;
  }
  // Only the root of the text's kind is searched, and the match ignores case.
  TgxTreeListNode* root = roots_[SelectorKind(text)];
  if (!root) return;
  for (int i = 0; i < root->Count(); ++i) {
    TgxTreeListNode* node = root->Items(i);
    if (!AnsiSameText(SelectorOf(node), text)) continue;
    navigating_ = true;
    try {
      node->SetFocused(true);
      node->SetSelected(true);
      node->MakeVisible();
    } catch (...) {
      navigating_ = false;
      throw;
    }
    navigating_ = false;
    return;
  }
}

void TkqSelectorTree::DoChangeNode(TgxTreeListNode* OldNode, TgxTreeListNode* Node) {
  TgxTreeList::DoChangeNode(OldNode, Node);
  // Roots (level 0), the focus moves made by GoToSelector, and a missing editor leave the editor
  // alone.
  if (navigating_ || !Node || Node->Level() < 1 || !editor_) return;
  editor_->GotoSelectorRule(SelectorOf(Node), false);
}
