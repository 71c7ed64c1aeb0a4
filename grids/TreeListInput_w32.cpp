// Tree list window: keys and mouse, focus moves, column and band sizing, the clipboard and middle-button
// panning.
#include "grids/TreeList.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/WeakRef.h"
#include "classlib/WinGuards.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

// ---- Keyboard and mouse ----

void TCustomgxTreeList::WMGetDlgCode(TMessage& m) {
  // The arrow keys are always asked for. Tab is asked for only with aoTabs, while editing, and
  // with Ctrl up (the high bit of GetKeyState is set while the key is down), so Ctrl+Tab still
  // goes to the dialog. Characters are asked for only while an editor is open.
  m.Result = DLGC_WANTARROWS;
  if ((Options() & aoTabs) && IsEditing() && !(GetKeyState(VK_CONTROL) & 0x8000)) m.Result |= DLGC_WANTTAB;
  if (IsEditing()) m.Result |= DLGC_WANTCHARS;
}

// Focuses a display row, clamped into range. With 10 rows, Row -5 gives row 0 and Row 12 gives row
// 9. With Range, the rows from the anchor to the target are selected. Shift is not used.
void TCustomgxTreeList::FocusRow(int Row, TShiftState Shift, bool Range) {
  (void)Shift;
  int rows = DisplayRowCount();
  // An empty list returns here. Otherwise the clamp below would get a range of 0 to -1.
  if (rows == 0) return;
  TgxTreeListNode* target = NodeAtDisplayPos(std::clamp(Row, 0, rows - 1));
  if (Range) {
    // The anchor is set before focus moves, so a missing anchor becomes the node focused before
    // this call.
    if (!SelectionAnchor()) SetSelectionAnchor(FocusedNode());
    SelectRange(SelectionAnchor(), target);
  }
  SetFocusedNode(target, FocusedColumn(), true);
}

// Brings the multi-select state up to date for Shift and extending_, then moves focus by Delta
// display rows, clamped at both ends. While extending_ stays set, the node the focus lands on is
// added to the selection.
void TCustomgxTreeList::MoveFocusRow(int Delta, TShiftState Shift) {
  TgxTreeListNode* focused = FocusedNode();
  if (!focused) return;
  if (IsMultiSelect()) {
    // A lone selected node at the end the move leaves from stays selected.
    bool keep = GetSelectedCount() == 1 &&
                ((Delta < 0 && IsFirstNode(focused)) || (Delta > 0 && IsLastNode(focused)));
    // A move without Shift drops the selection (unless keep holds), forgets the anchor and ends
    // extension, so the next Shift move starts a new range.
    if (!(Shift & ssShift)) {
      if (!keep) ClearSelection();
      SetSelectionAnchor(nullptr);
      extending_ = false;
    } else if (!extending_) {
      if (!keep) ClearSelection();
      if (!SelectionAnchor()) SetSelectionAnchor(focused);
      SelectRange(SelectionAnchor(), focused);
      extending_ = true;
    } else if (focused != SelectionAnchor()) {
      // Further Shift moves back towards the anchor deselect the row being left. Anchor at 3,
      // focus at 6, Delta -1: towards is -3, and both signs are negative, so row 6 is deselected
      // and row 5 stays selected. With Delta +1 the signs differ, row 6 stays and row 7 is added
      // below.
      int towards = DisplayPosOf(SelectionAnchor()) - DisplayPosOf(focused);
      if ((towards < 0) == (Delta < 0)) focused->SetSelected(false);
    }
  }
  int rows = DisplayRowCount();
  // Delta is clamped, so Up on row 0 or Down on the last row keeps focus on the same node.
  int next = std::clamp(DisplayPosOf(focused) + Delta, 0, rows - 1);
  SetFocusedNode(NodeAtDisplayPos(next), FocusedColumn(), true);
  // Adding the newly focused node grows the range by one row per move.
  if (extending_ && FocusedNode()) SelectNode(FocusedNode(), true);
}

// Moves focus one page. If focus sits strictly inside the visible rows, it jumps to the page's
// first or last row. Otherwise it moves by one page less one row. Example: TopIndex 10 and
// LastFullRow 9 give shown 10 and last 19. Focus 14 going down goes to 19. Focus 19 going down
// goes to 19+9=28, then clamped to the row count.
void TCustomgxTreeList::PageMove(bool Down) {
  int rows = DisplayRowCount();
  if (rows < 2 || !FocusedNode()) return;
  TgxTreeListLayout L = Layout();
  int first = TopIndex();
  // LastFullRow+1 is the count of fully visible rows, kept at least 1 so the step below is never
  // zero.
  int shown = std::max(1, L.LastFullRow + 1);
  int last = first + shown - 1;
  int f = FocusedAbsoluteIndex();
  int target;
  if (f > first && f < last)
    target = Down ? last : first;
  else
    target = f + (Down ? 1 : -1) * std::max(1, shown - 1);
  SetFocusedNode(NodeAtDisplayPos(std::clamp(target, 0, rows - 1)), FocusedColumn(), true);
}

// True when the cell under the point shows an edit button. MouseDown then opens the editor at once
// instead of waiting for the click-edit timer.
bool TCustomgxTreeList::CanDirectEdit(int X, int Y) {
  const TgxTreeListHitInfo hit = HitTest({X, Y});
  return IsShowEditButton(hit.Node, hit.Column);
}

// Runs inside one selection update. The catch ends the update before rethrowing, so Begin and End
// stay paired on every path. The base class sees the key first. Then open-editor keys are handled,
// then keys during sizing or dragging are eaten, then Key goes to navigation.
void TCustomgxTreeList::KeyDown(WORD& Key, TShiftState Shift) {
  BeginSelectionUpdate();
  try {
    TCustomgxContainer::KeyDown(Key, Shift);
    if (state_ == TgxTreeListState::Editing) {
      // The editor hands over Enter, Escape and the moving keys.
      if (Key == VK_RETURN) {
        // Enter in the new-item row adds its node; elsewhere it goes on to the next cell when the
        // options say so (below).
        const bool newItem = editNewItem_;
        // editNewItem_ is read before EndEditing, so the check does not depend on what ending the
        // edit leaves in that field.
        EndEditing(true);
        if (newItem) PostNewItemRow(true);
        // Setting Key to 0 ends handling here. When Enter-through and Enter-show-editor are both
        // on outside the new-item row, Key stays VK_RETURN. The VK_RETURN case below then moves to
        // the next cell and opens its editor.
        if (newItem || !(IsEnterThrough(true) && IsEnterShowEditor())) Key = 0;
      } else if (Key == VK_ESCAPE) {
        CancelEditing();
        Key = 0;
      } else if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_TAB) {
        // The edit is posted but Key is kept, so the moving key still navigates below.
        EndEditing(true);
      }
    }
    if (IsSizing(state_) || state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging ||
        state_ == TgxTreeListState::HeaderPressed || state_ == TgxTreeListState::BandPressed ||
        state_ == TgxTreeListState::HeaderButtonPressed || state_ == TgxTreeListState::BandButtonPressed) {
      // While sizing or dragging, Escape cancels and every other key waits.
      if (Key == VK_ESCAPE) CancelMode();
      // With Key at 0 the navigation chain below takes its "nothing to move" branch.
      Key = 0;
    }
    TgxTreeListNode* focused = FocusedNode();
    const bool range = IsMultiSelect() && (Shift & ssShift);
    // Ctrl held together with Shift on a moving key is not treated as Ctrl, so Ctrl+Shift+Home and
    // the like take the plain path with a range selection.
    const bool ctrl = (Shift & ssCtrl) && !((Shift & ssShift) &&
                                            (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END ||
                                             Key == VK_HOME || Key == VK_UP || Key == VK_DOWN));
    // In column mode, Left, Right, Home, End and Tab move between cells. This needs cell focus (no
    // row select) and at least one visible column position.
    const bool columnMode = !IsRowSelect() && GetVisibleColumnPositions() > 0;
    // atFirst is set on display row 0 while the new-item row is shown. Up, Ctrl+Up and PageUp then
    // step into that row.
    const bool atFirst = focused && FocusedAbsoluteIndex() == 0 && IsNewItemRowShown();
    // CanKeyNavigate is checked before the new-item row, so a refusal stops every key, including
    // those meant for that row.
    if (Key != 0 && !CanKeyNavigate()) {
      // The tree keeps its focus where it is.
    } else if (Key != 0 && IsNewItemRowFocused() && IsNewItemRowShown()) {
      NewItemRowKey(Key, Shift, columnMode);
    } else if (Key == 0 || Count() == 0 || !focused) {
      // nothing to move
    } else if (ctrl && Key == VK_UP && atFirst) {
      SetNewItemRowFocused(true);
    } else if (ctrl) {
      switch (Key) {
        case VK_SPACE:
          // In a cell that may be edited the space belongs to the editor.
          if (IsRowSelect() || !IsEditing()) {
            // Toggles the focused node and makes it the anchor for the next Shift range.
            focused->SetSelected(!focused->Selected());
            SetSelectionAnchor(focused);
          }
          break;
        case VK_PRIOR: PageMove(false); break;
        case VK_NEXT: PageMove(true); break;
        case VK_HOME: SetFocusedAbsoluteIndex(0); break;
        case VK_END: SetFocusedAbsoluteIndex(DisplayRowCount() - 1); break;
        case VK_UP: SetFocusedAbsoluteIndex(FocusedAbsoluteIndex() - 1); break;
        case VK_DOWN: SetFocusedAbsoluteIndex(FocusedAbsoluteIndex() + 1); break;
        case VK_INSERT: CopyToClipboard(); break;
        case VK_LEFT:
          if (columnMode) FocusColumnAt(0);
          break;
        case VK_RIGHT:
          if (columnMode) FocusColumnAt(GetVisibleColumnPositions() - 1);
          break;
        default: break;
      }
    } else {
      // A key without Shift ends extension, so a later Shift+arrow starts a fresh range.
      if (!(Shift & ssShift)) extending_ = false;
      switch (Key) {
        case VK_HOME:
        case VK_END:
          // In column mode, Home and End without Shift move to the first or last column. With
          // Shift they fall through and move rows instead.
          if (columnMode && !(Shift & ssShift)) {
            FocusColumnAt(Key == VK_HOME ? 0 : GetVisibleColumnPositions() - 1);
            break;
          }
          [[fallthrough]];
        case VK_PRIOR:
        case VK_NEXT: {
          if (IsMultiSelect()) {
            // For a range, the focused node becomes the anchor if none is set, before the
            // selection is cleared. Without a range, the anchor is dropped.
            if (range && !SelectionAnchor()) SetSelectionAnchor(focused);
            ClearSelection();
            if (!range) SetSelectionAnchor(nullptr);
          }
          if (Key == VK_HOME || Key == VK_END) {
            FocusRow(Key == VK_HOME ? 0 : DisplayRowCount() - 1, Shift, range);
          } else if (Key == VK_PRIOR && atFirst) {
            SetNewItemRowFocused(true);
          } else {
            PageMove(Key == VK_NEXT);
            // After a Shift page move, the rows from the anchor to the new focus are selected.
            if (range) SelectRange(SelectionAnchor(), FocusedNode());
          }
          break;
        }
        case VK_UP:
          // In column mode, Up first tries to move within the band rows of the same node. Only
          // when MoveFocusBandRow declines does focus go to the new-item row or the row above.
          if (columnMode && MoveFocusBandRow(true))
            break;
          else if (atFirst)
            SetNewItemRowFocused(true);
          else
            MoveFocusRow(-1, Shift);
          break;
        case VK_DOWN:
          if (!(columnMode && MoveFocusBandRow(false))) MoveFocusRow(1, Shift);
          break;
        case VK_F2: ShowEditor(); break;
        case VK_RETURN:
          // Enter outside an editor moves to the next tab-stop cell, through to the next row when
          // needed, and opens its editor there.
          if (IsEnterThrough(true) && IsEnterShowEditor() && !IsRowSelect()) {
            MoveFocusColumn(1, true);
            ShowEditor();
          }
          break;
        case VK_LEFT:
        case VK_RIGHT: {
          const bool leftKey = Key == VK_LEFT;
          if (columnMode) {
            // Example with 4 positions: Left at position 0 gives -1, which is out of range. With
            // horizontal-through, focus then wraps to the previous row's last tab-stop cell.
            const int next = GetPositionOfColumn(FocusedColumn()) + (leftKey ? -1 : 1);
            if (next >= 0 && next < GetVisibleColumnPositions()) {
              FocusColumnAt(next);
            } else if (IsHorzThrough()) {
              if (IsMultiSelect()) ClearSelection();
              MoveFocusColumn(leftKey ? -1 : 1, true);
            }
          } else if (leftKey) {
            // Without column mode, Left has three steps. It collapses an expanded node. On a first
            // child, it goes to the parent. Otherwise it goes to the row above. The node is made
            // visible first.
            focused->MakeVisible();
            if (focused->Expanded()) {
              focused->SetExpanded(false);
            } else if (focused->Parent() && focused->Index() == 0) {
              if (IsMultiSelect()) ClearSelection();
              SetFocusedNode(focused->Parent(), FocusedColumn(), true);
              if (IsMultiSelect()) focused->Parent()->SetSelected(true);
            } else {
              if (IsMultiSelect()) ClearSelection();
              // Shift 0 makes MoveFocusRow clear rather than extend. The new focused node is then
              // selected by hand so multi-select keeps one row.
              MoveFocusRow(-1, 0);
              if (IsMultiSelect() && FocusedNode()) FocusedNode()->SetSelected(true);
            }
          } else if (!focused->HasChildren()) {
            MoveFocusRow(1, 0);
          } else if (!focused->Expanded()) {
            focused->SetExpanded(true);
          } else if (focused->Count() > 0) {
            if (IsMultiSelect()) ClearSelection();
            SetFocusedNode(focused->Items(0), FocusedColumn(), true);
            if (IsMultiSelect()) focused->Items(0)->SetSelected(true);
          }
          break;
        }
        case VK_TAB:
          // Alt+Tab is left alone.
          if (Shift & ssAlt) break;
          if (columnMode) {
            // The next tab-stop column; past the last, with aoTabThrough, the next row's first.
            const int delta = (Shift & ssShift) ? -1 : 1;
            const int at = GetPositionOfColumn(FocusedColumn());
            // TabColumnPosition skips columns that are not tab stops. It gives -1 past the last
            // (or first) one.
            const int next = TabColumnPosition(at, delta);
            if (next >= 0)
              FocusColumnAt(next);
            else if (IsTabThrough())
              MoveFocusColumn(delta, true);
            break;
          }
          // Outside column mode, Tab and Shift+Tab move a row down or up.
          if (IsMultiSelect()) ClearSelection();
          MoveFocusRow((Shift & ssShift) ? -1 : 1, 0);
          break;
        case VK_ESCAPE:
          if (IsMultiSelect()) ClearSelection();
          break;
        default: break;
      }
      // After any plain key in multi-select, an empty selection gets the focused node added, so a
      // focused row there is never left unselected.
      if (IsMultiSelect() && GetSelectedCount() == 0 && FocusedNode()) FocusedNode()->SetSelected(true);
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

// focusColumn ignores a negative column or the column already focused. With a focused node, it
// refocuses that node in the new column. Without one, it only stores the column. It then scrolls
// the column into view and repaints the new-item row.
void TCustomgxTreeList::NewItemRowKey(WORD Key, TShiftState Shift, bool ColumnMode) {
  // The row moves only down, to the top row; in column mode the keys move through its cells.
  const int n = GetVisibleColumnPositions();
  const int at = GetPositionOfColumn(FocusedColumn());
  auto focusColumn = [&](int position) {
    const int column = GetColumnAtPosition(position);
    if (column < 0 || column == FocusedColumn()) return;
    if (FocusedNode())
      SetFocusedNode(FocusedNode(), column, true);
    else
      SetFocusedColumnField(column);
    MakeColumnVisible(column);
    InvalidateTreeRect(Layout().NewItemRow);
  };
  switch (Key) {
    case VK_DOWN:
    // Only Down and PageDown leave the row. Up and PageUp are not handled, so the row is never
    // left upwards.
    case VK_NEXT: LeaveNewItemRow(Shift); break;
    case VK_HOME:
    case VK_END:
      if (ColumnMode && !(Shift & ssShift)) focusColumn(Key == VK_HOME ? 0 : n - 1);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // Ctrl+Left and Ctrl+Right jump to the first or last position. Plain Left and Right step one
      // position.
      if (ColumnMode) focusColumn(Shift & ssCtrl ? (Key == VK_LEFT ? 0 : n - 1) : at + (Key == VK_LEFT ? -1 : 1));
      break;
    case VK_TAB: {
      if (!ColumnMode || (Shift & ssAlt)) break;
      const int delta = (Shift & ssShift) ? -1 : 1;
      const int next = TabColumnPosition(at, delta);
      if (next >= 0)
        focusColumn(next);
      else if (delta > 0 && IsTabThrough())
        LeaveNewItemRow(0, TabColumnPosition(-1, 1));
      break;
    }
    case VK_F2: ShowEditor(); break;
    case VK_RETURN: {
      // Enter goes to the next tab-stop cell and opens its editor when the options allow and one
      // exists. Otherwise the row is posted as a new node.
      const int next = TabColumnPosition(at, 1);
      if (IsEnterThrough(true) && IsEnterShowEditor() && ColumnMode && next >= 0) {
        focusColumn(next);
        ShowEditor();
      } else {
        PostNewItemRow(true);
      }
      break;
    }
    case VK_ESCAPE: CancelNewItemRow(); break;
    default: break;
  }
}

// Moves focus between the band rows of one cell layout. It returns true when the key was taken,
// even if nothing moved (an empty target band row, or the first or last node). It returns false
// for no vertical-through, row select, no focus, group rows, or bands with one row, and the caller
// then moves whole rows. Example: a band with 2 rows, focus in row 1, Down gives target 2 >= rows,
// so band row 0 of the next display row.
bool TCustomgxTreeList::MoveFocusBandRow(bool Up) {
  const int column = FocusedColumn();
  TgxTreeListNode* node = FocusedNode();
  if (!IsVertThrough() || IsRowSelect() || column < 0 || !node || IsGroupRow(node)) return false;
  const int band = GetColumnBandIndex(column), rows = GetBandRowCount(band);
  if (rows < 2) return false;
  int target = GetColumnRowIndex(column) + (Up ? -1 : 1), rowStep = 0;
  // Past the top band row: the bottom one of the row above; past the bottom: the top one below.
  if (target < 0) {
    target = rows - 1;
    rowStep = -1;
  } else if (target >= rows) {
    target = 0;
    rowStep = 1;
  }
  const int count = GetColumnsInBandRow(band, target);
  if (count <= 0) return true;
  if (rowStep != 0) {
    const int index = FocusedAbsoluteIndex() + rowStep;
    if (index < 0 || index >= DisplayRowCount()) return true;  // the first or last node: nothing moves
    node = NodeAtDisplayPos(index);
  }
  // The column index is clamped to the target band row's size. Index 3 into a band row of 2
  // columns lands on index 1, its last column.
  const int next = GetColumnAtPos(band, target, std::min(GetColumnColIndex(column), count - 1));
  // The selection is cleared only when focus crosses into another display row.
  if (IsMultiSelect() && rowStep != 0) ClearSelection();
  SetFocusedNode(node, next, true);
  return true;
}

// With Enter-show-editor and no open edit, Enter opens the editor, and the listed characters open
// it with the character passed on. Key is cleared only if an editor really opened. Otherwise the
// character reaches the base class and the shortcuts below.
void TCustomgxTreeList::KeyPress(char& Key) {
  if (IsEnterShowEditor() && state_ != TgxTreeListState::Editing) {
    // Typing opens the editor of the focused cell, and the character goes to it.
    const unsigned char ch = static_cast<unsigned char>(Key);
    if (ch == VK_RETURN) {
      ShowEditor();
      Key = 0;
      return;
    }
    // Codes from 32 upward are the printable characters.
    if (ch == VK_BACK || ch == 22 || ch == 24 || ch >= 32) {
      ShowEditorChar(Key);
      if (editor_ && state_ == TgxTreeListState::Editing) {
        Key = 0;
        return;
      }
    }
  }
  TCustomgxContainer::KeyPress(Key);
  // The shortcuts work only with no open edit and a focused node.
  if (state_ == TgxTreeListState::Editing || !FocusedNode()) return;
  TgxTreeListNode* focused = FocusedNode();
  switch (Key) {
    case 3:  // Ctrl+C
      CopyToClipboard();
      break;
    case '+':
      focused->MakeVisible();
      focused->SetExpanded(true);
      break;
    case '-':
      focused->MakeVisible();
      focused->SetExpanded(false);
      break;
    case '*':
      // Expand(true) is called only on nodes with children.
      if (focused->HasChildren()) focused->Expand(true);
      break;
    default: break;
  }
}

void TCustomgxTreeList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // These flags carry one press through to MouseUp, so each press starts with them cleared.
  deselectOnUp_ = false;
  newItemRowClick_ = false;
  pressedClickPending_ = false;
  const bool wasEditing = state_ == TgxTreeListState::Editing;
  // A press anywhere on the tree posts an open edit.
  if (state_ == TgxTreeListState::Editing) EndEditing(false);
  // Taken before SetFocus, so the click-edit timer starts only for clicks on a tree that already
  // had focus.
  hadFocusOnDown_ = IsTreeFocused();
  if (CanFocus() && !Focused()) {
    SetFocus();
    // The focus went elsewhere (a handler of leaving the other control or of entering this one
    // sent it on): the press is not the tree's.
    if (!IsTreeFocused()) {
      TCustomgxContainer::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  TgxTreeListHitInfo hit = HitTest({X, Y});
  const bool left = Button == TMouseButton::mbLeft;
  const bool dbl = (Shift & ssDouble) != 0;
  TgxTreeListNode* const nodeBefore = FocusedNode();
  const int columnBefore = FocusedColumn();
  downColumn_ = hit.Column;
  // A double click stops a pending click-edit timer, so the first click's edit does not open as
  // well.
  if (dbl) StopClickEditTimer();
  // A right button cancels what the left one started.
  if (Button == TMouseButton::mbRight && state_ != TgxTreeListState::Idle && state_ != TgxTreeListState::Editing)
    CancelMode();
  // Row sizing is checked before every other hit kind. sizingVertical_ false makes DrawSizingLine
  // draw a horizontal line at Y.
  if (state_ == TgxTreeListState::Idle && left && hit.Kind == htRowEdge && hit.Node) {
    // The bottom edge of a row: drag it to size the rows.
    state_ = TgxTreeListState::RowSizing;
    sizingNode_ = hit.Node;
    sizingVertical_ = false;
    sizingPos_ = Y;
    DrawSizingLine();
    TCustomgxContainer::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::Idle && left) {
    downPoint_ = {X, Y};
    // handled starts true. Header and band buttons with clicking off, and every kind not listed,
    // set it false so the press goes on to the row handling below.
    bool handled = true;
    switch (hit.Kind) {
      case htBandEdge:
        // A double click on a band or column edge best-fits it instead of starting a sizing.
        if (dbl)
          ApplyBandBestFit(hit.Band);
        else
          StartSizing(TgxTreeListState::BandSizing, hit, X, Y);
        break;
      case htColumnEdge:
        if (dbl)
          ApplyColumnBestFit(hit.Column);
        else
          StartSizing(TgxTreeListState::ColumnSizing, hit, X, Y);
        break;
      case htBandPanelEdge: StartSizing(TgxTreeListState::BandPanelSizing, hit, X, Y); break;
      case htHeaderPanelEdge: StartSizing(TgxTreeListState::HeaderPanelSizing, hit, X, Y); break;
      case htBandButton:
      case htHeaderButton: {
        const bool band = hit.Kind == htBandButton;
        if (!(band ? IsBandButtonClicking() : IsHeaderButtonClicking())) {
          handled = false;
          break;
        }
        // pressedShown_ records whether the pointer is still over the button. MouseUp fires the
        // click only while it is set.
        state_ = band ? TgxTreeListState::BandButtonPressed : TgxTreeListState::HeaderButtonPressed;
        pressedShown_ = true;
        TgxTreeListLayout L = Layout();
        InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
        break;
      }
      case htBand:
        // A negative band leaves the state Idle, but handled stays true, so the press is taken
        // with no effect.
        if (hit.Band < 0) break;
        state_ = TgxTreeListState::BandPressed;
        pressedBand_ = hit.Band;
        pressedShown_ = true;
        InvalidateTreeRect(Layout().BandPanel);
        break;
      case htColumn:
        if (hit.Column < 0) break;
        state_ = TgxTreeListState::HeaderPressed;
        pressedColumn_ = hit.Column;
        pressedShown_ = true;
        InvalidateTreeRect(Layout().HeaderPanel);
        break;
      default: handled = false; break;
    }
    if (handled) {
      TCustomgxContainer::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  if (state_ == TgxTreeListState::Idle && left && hit.Kind == htNewItemRow) {
    if (!nodeBefore) DoNewItemRowClickWithoutNode();
    const bool wasNewItemRow = IsNewItemRowFocused();
    if (hit.Column >= 0 && hit.Column != FocusedColumn()) {
      if (FocusedNode()) {
        SetFocusedNode(FocusedNode(), hit.Column, true);
      } else {
        SetFocusedColumnField(hit.Column);
        MakeColumnVisible(hit.Column);
      }
    }
    SetNewItemRowFocused(true);
    InvalidateTreeRect(Layout().NewItemRow);
    newItemRowClick_ = true;
    // A second click on the focused cell of the row edits it after the double-click time.
    if (!dbl && !IsRowSelect() && hit.Column >= 0 && wasNewItemRow && FocusedColumn() == columnBefore &&
        hadFocusOnDown_ && !wasEditing && !IsImmediateEditor())
      StartClickEditTimer();
  } else if (state_ == TgxTreeListState::Idle && (left || Button == TMouseButton::mbRight) && hit.Node) {
    switch (hit.Kind) {
      case htButton:
        StopClickEditTimer();
        // The expand button toggles expansion and returns at once, without the focus and selection
        // steps.
        hit.Node->SetExpanded(!hit.Node->Expanded());
        if (dbl && left && CanDblClick()) TCustomgxContainer::DblClick();
        return;
      case htIndent:
      case htRight:
        // The indent and the empty part right of the cells belong to no cell: a press there moves
        // nothing; a double click is the control's.
        if (dbl && left && CanDblClick()) TCustomgxContainer::DblClick();
        break;
      case htIcon:
      case htStateIcon:
      case htLabel:
      case htRowFooter:
      case htPreview:
      case htIndicator:
        // A double click on a node part other than the indicator toggles expansion and then raises
        // the double click.
        if (dbl && left && hit.Kind != htIndicator) {
          hit.Node->SetExpanded(!hit.Node->Expanded());
          if (CanDblClick()) TCustomgxContainer::DblClick();
          break;
        }
        // A press on the indicator focuses and selects but never enters NodePressed, so it cannot
        // start a node drag.
        if (left && hit.Kind != htIndicator) {
          state_ = TgxTreeListState::NodePressed;
          SetPressedNode(hit.Node);
        }
        SetNewItemRowFocused(false);
        BeginSelectionUpdate();
        try {
          // The previous focus is saved before moving, so a Shift-click with no anchor ranges from
          // it.
          SetPrevFocusedNode(FocusedNode());
          SetFocusedNode(hit.Node, hit.Column >= 0 ? hit.Column : FocusedColumn(), true);
          if (IsMultiSelect()) {
            TgxTreeListNode* f = FocusedNode();
            // Each click kind does something different. Ctrl-click toggles the node and anchors
            // it. Shift-click selects from the anchor, and Ctrl+Shift adds to the selection
            // instead of replacing it. A plain click on an unselected node selects it alone. A
            // plain left click on a selected node waits for MouseUp (deselectOnUp_), so dragging a
            // multi-selection keeps it.
            if ((Shift & ssCtrl) && !(Shift & ssShift)) {
              f->SetSelected(!f->Selected());
              SetSelectionAnchor(f);
            } else if (Shift & ssShift) {
              if (!SelectionAnchor()) SetSelectionAnchor(PrevFocusedNode());
              if (!(Shift & ssCtrl)) ClearSelection();
              if (SelectionAnchor())
                SelectRange(SelectionAnchor(), f);
              else
                f->SetSelected(!f->Selected());
            } else if (!f->Selected()) {
              ClearSelection();
              f->SetSelected(true);
              SetSelectionAnchor(f);
            } else if (left) {
              deselectOnUp_ = true;
            }
          }
        } catch (...) {
          EndSelectionUpdate();
          throw;
        }
        EndSelectionUpdate();
        // A click on the focused cell of a focused tree opens the editor after the double-click
        // time, unless a double click comes first; with direct editing at once, the click passed on.
        if (left && hit.Kind == htLabel && !IsRowSelect() && hit.Column >= 0 && CanDirectEdit(X, Y)) {
          // NodePressed drops to Idle before the editor opens, so a later move starts no drag and
          // MouseUp does not treat this as a node click.
          if (state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
          ShowEditorMouse(X, Y);
        } else if (left && hit.Kind == htLabel && !IsRowSelect() && FocusedNode() == nodeBefore &&
                   FocusedColumn() == columnBefore && hadFocusOnDown_ && !IsImmediateEditor()) {
          StartClickEditTimer();
        }
        break;
      default: break;
    }
  } else if (dbl && left && CanDblClick() && (hit.Kind == htNowhere || hit.Kind == htOutside)) {
    TCustomgxContainer::DblClick();
  }
  // The middle button posts CM_TREELISTPAN to the tree's own window, so it is handled from the
  // queue after this press returns. Nothing is posted while panning_ is set or another mode is
  // active.
  if (Button == TMouseButton::mbMiddle && state_ == TgxTreeListState::Idle && !panning_)
    PostMessageA(Handle(), CM_TREELISTPAN, 0, 0);
  TCustomgxContainer::MouseDown(Button, Shift, X, Y);
}

void TCustomgxTreeList::DrawSizingLine() {
  // A negative sizingPos_ means there is no line to draw.
  if (!HandleAllocated() || sizingPos_ < 0) return;
  // Inverting, so that drawing it twice erases it.
  TWindowDC dc(Handle());
  // DSTINVERT flips the pixels, so callers erase the old line by drawing it again at the same
  // position before drawing the new one. A vertical line runs from the band top to the bottom. A
  // horizontal one spans the client width.
  if (sizingVertical_) {
    TgxTreeListLayout L = Layout();
    PatBlt(dc, sizingPos_, L.BandTop, 1, ClientHeight() - L.BandTop, DSTINVERT);
  } else {
    PatBlt(dc, 0, sizingPos_, ClientWidth(), 1, DSTINVERT);
  }
}

// Enters a sizing state and sets the limits sizingMin_ and sizingMax_ and the first line position.
// It then draws the line that MoveSizing, EndSizing and CancelMode later erase.
void TCustomgxTreeList::StartSizing(TgxTreeListState State, const TgxTreeListHitInfo& Hit, int X, int Y) {
  TgxTreeListLayout L = Layout();
  state_ = State;
  sizingOffset_ = 0;
  sizingColumn_ = Hit.Column;
  sizingBand_ = Hit.Band;
  sizingVertical_ = State == TgxTreeListState::ColumnSizing || State == TgxTreeListState::BandSizing;
  const int indent = GetBandIndent();
  if (State == TgxTreeListState::ColumnSizing) {
    int h = L.HeaderOf(Hit.Column);
    const TgxLayoutHeader* e = h >= 0 ? &L.Headers[static_cast<size_t>(h)] : nullptr;
    int left = e ? e->Rect.Left : X;
    // The minimum is the header's left plus the column's minimum width, plus the tree indent for
    // the first header of all. Example: left 0, minimum 20, indent 18 give 38.
    sizingMin_ = left + GetColumnSizingMinWidth(Hit.Column) + (e && e->FirstOfAll ? indent : 0);
    // The line stands on the edge, however far from it the press was.
    if (e) sizingOffset_ = e->Rect.Right - X;
    if (!IsAutoWidth() && IsFullSizing())
      sizingMax_ = 100000;
    else if (IsBandSizingAllowed((OptionsEx() & aoBandSizing) != 0))
      sizingMax_ = ClientWidth() - 1;
    else
      sizingMax_ = e ? L.Bands[static_cast<size_t>(e->BandEntry)].Rect.Right : ClientWidth() - 1;
  } else if (State == TgxTreeListState::BandSizing) {
    int left = X;
    // If the band has no layout entry, left stays at X and the offset stays 0.
    for (const TgxLayoutBand& b : L.Bands)
      if (b.Band == Hit.Band) {
        left = b.Rect.Left;
        sizingOffset_ = b.Rect.Right - X;
      }
    sizingMin_ = left + GetBandMinimumWidth(Hit.Band) + (Hit.Band == 0 ? indent : 0);
    sizingMax_ = IsFullSizing() ? 100000 : ClientWidth() - 2;
  } else {
    // Panel bottoms: at least one row.
    const bool band = State == TgxTreeListState::BandPanelSizing;
    const int top = band ? L.BandTop : L.HeaderTop;
    // The band panel row height is the panel height over its row count, at least 1 row. Example:
    // 60/3 = 20.
    const int rowH = band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight;
    const int rows = band ? GetBandMaxRowCount() : GetHeaderPanelMaxRowCount();
    sizingMin_ = top + rowH;
    // Panels range from one row to their maximum row count. Example: top 40, rowH 20, 3 rows give
    // 60 to 100.
    sizingMax_ = top + rowH * std::max(1, rows);
  }
  // The upper bound is raised to at least sizingMin_ because std::clamp requires lo <= hi.
  sizingPos_ = std::clamp(sizingVertical_ ? X + sizingOffset_ : Y, sizingMin_, std::max(sizingMin_, sizingMax_));
  DrawSizingLine();
}

void TCustomgxTreeList::MoveSizing(int X, int Y) {
  int pos = std::clamp(sizingVertical_ ? X + sizingOffset_ : Y, sizingMin_, std::max(sizingMin_, sizingMax_));
  if (state_ == TgxTreeListState::BandPanelSizing || state_ == TgxTreeListState::HeaderPanelSizing) {
    // Snapped to whole rows.
    TgxTreeListLayout L = Layout();
    const bool band = state_ == TgxTreeListState::BandPanelSizing;
    const int top = band ? L.BandTop : L.HeaderTop;
    const int rowH = std::max(1, band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight);
    // Panel sizes snap to the nearest whole row, at least one. Example: top 0, rowH 20, pos 49
    // gives (49+10)/20 = 2, so 40. pos 5 gives 15/20 = 0, raised to 1, so 20.
    pos = top + std::max(1, (pos - top + rowH / 2) / rowH) * rowH;
  }
  // An unchanged position is not redrawn. Otherwise the old line is erased by inverting it again,
  // and the new one is drawn.
  if (pos == sizingPos_) return;
  DrawSizingLine();
  sizingPos_ = pos;
  DrawSizingLine();
}

void TCustomgxTreeList::EndSizing(bool Apply) {
  // The line is erased while sizingPos_ still holds its position. The state and position are then
  // saved and reset, so Apply false leaves nothing behind.
  DrawSizingLine();
  const TgxTreeListState state = state_;
  const int pos = sizingPos_;
  sizingPos_ = -1;
  state_ = TgxTreeListState::Idle;
  TgxTreeListNode* node = sizingNode_;
  sizingNode_ = nullptr;
  if (!Apply) return;
  const int area = ViewWidth();
  switch (state) {
    case TgxTreeListState::ColumnSizing: {
      TgxTreeListLayout L = Layout();
      int h = L.HeaderOf(sizingColumn_);
      if (h < 0) break;
      const TgxLayoutHeader& e = L.Headers[static_cast<size_t>(h)];
      // The new width runs from the header's left edge to the line.
      const int width = pos - e.Rect.Left;
      if (IsAutoWidth())
        SizeColumnAuto(sizingColumn_, width, area);
      else if (IsDefaultLayout() && GetBandRowCount(e.Band) == 1)
        // The band follows its one header row.
        SetColumnWidth(sizingColumn_, width - (e.FirstOfAll ? GetBandIndent() : 0));
      else
        SizeColumnInBand(sizingColumn_, width, area);
      DoChangedColumnsWidth();
      break;
    }
    case TgxTreeListState::BandSizing: {
      TgxTreeListLayout L = Layout();
      for (const TgxLayoutBand& b : L.Bands)
        if (b.Band == sizingBand_) {
          const int width = pos - b.Rect.Left;
          if (IsAutoWidth())
            SizeBandAuto(sizingBand_, width, area);
          else
            SetBandWidth(sizingBand_, width - (sizingBand_ == 0 ? GetBandIndent() : 0));
        }
      DoChangedColumnsWidth();
      break;
    }
    case TgxTreeListState::BandPanelSizing:
    case TgxTreeListState::HeaderPanelSizing: {
      TgxTreeListLayout L = Layout();
      const bool band = state == TgxTreeListState::BandPanelSizing;
      const int top = band ? L.BandTop : L.HeaderTop;
      const int rowH = std::max(1, band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight);
      // The row count is rounded to the nearest whole row, as in MoveSizing.
      const int rows = std::max(1, (pos - top + rowH / 2) / rowH);
      if (band)
        SetBandPanelRows(rows);
      else
        SetHeaderPanelRows(rows);
      break;
    }
    case TgxTreeListState::RowSizing: {
      TRect row = node ? GetNodeRowRect(node) : TRect{-1, -1, -1, -1};
      // The row ends at the line: the grid line under it is added to the row height.
      const int separator = RowSeparatorHeight() - (ShowGrid() && ShowPreviewGrid() ? 1 : 0);
      // A Left of -1 marks a node with no row rectangle, as in the null-node case above, and
      // nothing is applied then.
      if (node && row.Left != -1 && pos > row.Top)
        SetRowHeight(std::max(minRowHeight_, pos - row.Top - separator));
      break;
    }
    default: break;
  }
  sizingColumn_ = sizingBand_ = -1;
}

// Undoes whatever press mode is active, then clears the shared press and sizing fields. An open
// edit keeps its state. Mouse capture is kept while panning_ is set.
void TCustomgxTreeList::CancelMode() {
  if (IsSizing(state_)) {
    EndSizing(false);
  } else if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(state_ == TgxTreeListState::BandPressed ? L.BandPanel : L.HeaderPanel);
    state_ = TgxTreeListState::Idle;
  } else if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(state_ == TgxTreeListState::BandButtonPressed ? L.BandButton : L.HeaderButton);
    state_ = TgxTreeListState::Idle;
  } else if (state_ == TgxTreeListState::HeaderDragging) {
    EndDragHeader(false);
  } else if (state_ == TgxTreeListState::BandDragging) {
    EndDragBand(false);
  }
  pressedBand_ = pressedColumn_ = -1;
  sizingPos_ = -1;
  sizingNode_ = nullptr;
  if (state_ != TgxTreeListState::Editing) state_ = TgxTreeListState::Idle;
  if (HandleAllocated() && GetCapture() == Handle() && !panning_) ReleaseCapture();
}

void TCustomgxTreeList::MouseMove(TShiftState Shift, int X, int Y) {
  // Row sizing is excluded here and handled at the end, because it clamps against the row and the
  // rows area, not against sizingMin_ and sizingMax_.
  if (IsSizing(state_) && state_ != TgxTreeListState::RowSizing) {
    MoveSizing(X, Y);
  } else if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    MoveDrag(X, Y);
  } else if (state_ == TgxTreeListState::NodePressed && DragMode == TDragMode::dmAutomatic && !Dragging()) {
    // A drag starts once the pointer is more than 5 pixels from the press on either axis.
    if (std::abs(X - downPoint_.X) > 5 || std::abs(Y - downPoint_.Y) > 5) {
      // A pressed row pulled away: the drag takes it (and the selection it belongs to).
      TgxTreeListNode* node = PressedNode() ? PressedNode() : GetNodeAt(downPoint_.X, downPoint_.Y);
      if (node) {
        // Dragging an unselected node replaces the selection. Dragging a selected one keeps the
        // multi-selection. The pending MouseUp actions are cleared so the drop does not change the
        // selection.
        if (IsMultiSelect() && !node->Selected()) ClearSelection();
        SetFocusedNode(node, FocusedColumn(), false);
        if (IsMultiSelect()) node->SetSelected(true);
      }
      deselectOnUp_ = false;
      newItemRowClick_ = false;
      BeginDrag(true, 0);
    }
  } else if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    const bool band = state_ == TgxTreeListState::BandPressed;
    // A pressed header or band becomes a drag past the 5-pixel threshold when dragging is allowed.
    // Otherwise only its pressed look follows the pointer.
    if ((std::abs(X - downPoint_.X) > 5 || std::abs(Y - downPoint_.Y) > 5) &&
        (band ? CanBandDrag(pressedBand_) : CanHeaderDrag(pressedColumn_))) {
      if (band)
        StartDragBand(pressedBand_);
      else
        StartDragHeader(pressedColumn_);
      MoveDrag(X, Y);
    } else {
      // Shown pressed only while the mouse is over it.
      TgxTreeListHitInfo h = HitTest({X, Y});
      bool over = band ? (h.Kind == htBand && h.Band == pressedBand_) : (h.Kind == htColumn && h.Column == pressedColumn_);
      // The panel is repainted only when the over state changes.
      if (over != pressedShown_) {
        pressedShown_ = over;
        TgxTreeListLayout L = Layout();
        InvalidateTreeRect(band ? L.BandPanel : L.HeaderPanel);
      }
    }
  } else if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    const bool band = state_ == TgxTreeListState::BandButtonPressed;
    const bool over = HitTest({X, Y}).Kind == (band ? htBandButton : htHeaderButton);
    if (over != pressedShown_) {
      pressedShown_ = over;
      TgxTreeListLayout L = Layout();
      InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
    }
  }
  if (state_ == TgxTreeListState::RowSizing && sizingNode_) {
    TRect row = GetNodeRowRect(sizingNode_);
    TRect rows;
    GetRowsRect(rows);
    int top = row.Left != -1 ? row.Top : rows.Top;
    // The line stays between the row top plus minRowHeight_ and the bottom of the rows area. The
    // bound is guarded so lo <= hi.
    int pos = std::clamp(Y, top + minRowHeight_, std::max(top + minRowHeight_, rows.Bottom));
    if (pos != sizingPos_) {
      DrawSizingLine();
      sizingPos_ = pos;
      DrawSizingLine();
    }
  }
  TCustomgxContainer::MouseMove(Shift, X, Y);
}

void TCustomgxTreeList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The states are checked in order, and each press mode ends here and returns. Only a plain node
  // or new-item-row press reaches the selection step below.
  if (IsSizing(state_)) {
    EndSizing(true);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    if (state_ == TgxTreeListState::HeaderDragging)
      EndDragHeader(true);
    else
      EndDragBand(true);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    const bool band = state_ == TgxTreeListState::BandButtonPressed;
    // The click fires only if the button was released while shown pressed, that is, with the
    // pointer over it.
    const bool click = pressedShown_;
    state_ = TgxTreeListState::Idle;
    pressedShown_ = false;
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
    if (click) {
      if (band)
        DoBandButtonClick();
      else
        DoHeaderButtonClick();
    }
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    const bool band = state_ == TgxTreeListState::BandPressed;
    const int pressed = band ? pressedBand_ : pressedColumn_;
    state_ = TgxTreeListState::Idle;
    pressedBand_ = pressedColumn_ = -1;
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(band ? L.BandPanel : L.HeaderPanel);
    TgxTreeListHitInfo h = HitTest({X, Y});
    // A band or column click fires only when released over the same band or column it was pressed
    // on. Shift is passed on with the column click.
    if (band && h.Kind == htBand && h.Band == pressed) DoBandClick(pressed);
    if (!band && h.Kind == htColumn && h.Column == pressed) DoColumnClick(pressed, (Shift & ssShift) != 0);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  BeginSelectionUpdate();
  // This is the plain click on an already selected node, held back from MouseDown. With no drag in
  // between, it now leaves that node selected alone and anchored.
  if (deselectOnUp_ && FocusedNode()) {
    ClearSelection();
    FocusedNode()->SetSelected(true);
    SetSelectionAnchor(FocusedNode());
  }
  deselectOnUp_ = false;
  if (state_ == TgxTreeListState::NodePressed || newItemRowClick_ || pressedClickPending_) {
    if (state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
    newItemRowClick_ = false;
    pressedClickPending_ = false;
    // An immediate editor opens on a left release over the column that was pressed, with neither
    // Shift nor Ctrl held.
    if (IsImmediateEditor() && !IsRowSelect() && Button == TMouseButton::mbLeft && downColumn_ >= 0 &&
        HitTest({X, Y}).Column == downColumn_ && !(Shift & (ssShift | ssCtrl))) {
      ShowEditorSelect();
      // A press on the new editor within the double-click time of this click's press makes a
      // double click.
      if (Editing()) editor_->ClickTime = leftDownTime_;
    }
  }
  EndSelectionUpdate();
  TCustomgxContainer::MouseUp(Button, Shift, X, Y);
}

// Scans from From+Delta in steps of Delta and returns the first tab-stop position, or -1 when the
// scan leaves 0 to n-1. Callers pass -1 or n as From to find the first or last tab stop. Delta is
// 1 or -1 at every call here.
int TCustomgxTreeList::TabColumnPosition(int From, int Delta) {
  const int n = GetVisibleColumnPositions();
  for (int p = From + Delta; p >= 0 && p < n; p += Delta)
    if (GetColumnTabStop(GetColumnAtPosition(p))) return p;
  return -1;
}

void TCustomgxTreeList::FocusColumnAt(int Position) {
  int column = GetColumnAtPosition(Position);
  // Nothing happens for a negative column or with no focused node.
  if (column >= 0 && FocusedNode()) SetFocusedNode(FocusedNode(), column, true);
}

void TCustomgxTreeList::MoveFocusColumn(int Delta, bool Through) {
  const int n = GetVisibleColumnPositions();
  if (n == 0 || !FocusedNode()) return;
  const int at = GetPositionOfColumn(FocusedColumn());
  // Example with 4 positions: at 3, Delta 1 and Through find no later tab stop. The focus goes to
  // display row +1 at its first tab-stop column, found by scanning from -1.
  int next = Through ? TabColumnPosition(at, Delta) : at + Delta;
  if (next >= 0 && next < n) {
    FocusColumnAt(next);
    return;
  }
  // Past the end of the row: on to the neighbouring row when allowed.
  if (!Through) return;
  const int row = FocusedAbsoluteIndex() + Delta;
  if (row < 0 || row >= DisplayRowCount()) return;
  // Starting at n for a backward move makes the scan begin at n-1, the last position.
  int first = TabColumnPosition(Delta > 0 ? -1 : n, Delta);
  if (first < 0) return;
  if (IsMultiSelect()) ClearSelection();
  SetFocusedNode(NodeAtDisplayPos(row), GetColumnAtPosition(first), true);
}

void TCustomgxTreeList::CopyToClipboard() {
  // The text is built before the clipboard is opened.
  const std::string text = GetCopyText();
  // With no window handle the clipboard is opened with no owner. A failed open returns without
  // CloseClipboard.
  if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
  EmptyClipboard();
  // The size includes the terminating zero, which is copied too, as CF_TEXT needs.
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(mem);
      // After SetClipboardData succeeds, the system owns the memory. Only a failed call frees it
      // here.
      if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

// ---- Panning ----

void TCustomgxTreeList::Pan() {
  // A second call while panning, or a call before the window exists, returns at once.
  if (panning_ || !HandleAllocated()) return;
  const HWND wnd = Handle();
  const LONG style = GetWindowLongA(wnd, GWL_STYLE);
  const bool canHorz = (style & WS_HSCROLL) != 0, canVert = (style & WS_VSCROLL) != 0;
  POINT start{};
  GetCursorPos(&start);
  // The picture matches the scroll bars the window has: both, horizontal only, or vertical only.
  const char* name = canHorz && canVert ? "GXGRID_FULLSCROLLBITMAP"
                     : canHorz          ? "GXGRID_HORSCROLLBITMAP"
                                        : "GXGRID_VERSCROLLBITMAP";
  TBitmap picture;
  picture.LoadFromResourceName(GetModuleHandleA(nullptr), name);
  const int W = picture.Width(), H = picture.Height();
  // A borderless tool popup of the picture's size is centred on the cursor. The elliptic region
  // makes it round.
  HWND circle = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, start.x - W / 2, start.y - H / 2, W, H, wnd,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  if (circle) {
    // After SetWindowRgn the region belongs to the window, so it is not freed here. The frame
    // region below is freed by its guard.
    SetWindowRgn(circle, CreateEllipticRgn(0, 0, W + 1, H + 1), FALSE);
    SetWindowPos(circle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    TWindowDC dc(circle);
    BitBlt(dc, 0, 0, W, H, picture.Canvas().Handle(), 0, 0, SRCCOPY);
    TGdiObject<HRGN> frame(CreateEllipticRgn(0, 0, W + 1, H + 1));
    FrameRgn(dc, frame.Get(), GetSysColorBrush(COLOR_WINDOWFRAME), 1, 1);
  }
  auto cursorFor = [&](int direction) {
    // The resting cursor is crGxTlPanFull, minus 1 for horizontal only or minus 2 for vertical
    // only. Directions 1 to 4 are looked up in byDirection, whose slot 0 is not used.
    if (direction == 0) return crGxTlPanFull - (canHorz && canVert ? 0 : canHorz ? 1 : 2);
    static const TCursor byDirection[] = {0, crGxTlPanFull - 6, crGxTlPanFull - 3, crGxTlPanFull - 4,
                                          crGxTlPanFull - 5};
    return byDirection[direction];
  };
  int direction = 0, speed = 0;
  bool leftDeadZone = false;
  unsigned ticks = 0;
  ::SetCursor(Screen->Cursors(cursorFor(0)));
  // A thread timer with no window, every 20 ms. Its WM_TIMER arrives with a null hwnd and this id
  // as wParam.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  POINT last = start;
  const TSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The tree may be freed inside the loop: only handles and locals after it then.
  TWeakRef<TCustomgxTreeList> self(this);
  TCaptureLoop loop;
  loop.EndButton = 0;
  loop.StillThere = [&self] { return self.Alive(); };
  loop.OnMove = [&](const MSG&) {
    POINT p{};
    GetCursorPos(&p);
    // Messages that leave the cursor on the same screen point change nothing.
    if (p.x == last.x && p.y == last.y) return;
    last = p;
    // PanDirection updates direction, speed and leftDeadZone through their references.
    PanDirection({start.x, start.y}, {p.x, p.y}, W, H, canHorz, canVert, screen, direction, speed, leftDeadZone);
    ::SetCursor(Screen->Cursors(cursorFor(direction)));
  };
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
      // Other keys do nothing while panning.
      return msg.wParam == VK_ESCAPE ? TCaptureStep::csEnd : TCaptureStep::csSwallow;
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
      ++ticks;
      // Scrolls one line every 13-speed ticks of 20 ms. Speed 12 scrolls every tick. Speed 10
      // scrolls every 3 ticks, or 60 ms.
      if (direction != 0 && ticks % static_cast<unsigned>(12 - speed + 1) == 0) {
        // Directions 1 and 3 scroll horizontally, 2 and 4 vertically. Directions 1 and 2 scroll up
        // or left, 3 and 4 down or right. The message is sent straight to the tree.
        UINT m = direction == 1 || direction == 3 ? WM_HSCROLL : WM_VSCROLL;
        WPARAM code = direction <= 2 ? SB_LINEUP : SB_LINEDOWN;
        SendMessageA(wnd, m, code, 0);
      }
      return TCaptureStep::csSwallow;
    }
    if (msg.message == WM_MOUSEMOVE) return TCaptureStep::csDefault;
    // A middle click without moving leaves panning on until the next button.
    if (msg.message == WM_MBUTTONUP) return leftDeadZone ? TCaptureStep::csEnd : TCaptureStep::csSwallow;
    // The round window was painted once on creation. Its WM_PAINT is validated and swallowed so it
    // does not come back.
    if (msg.message == WM_PAINT && msg.hwnd == circle) {
      ValidateRect(circle, nullptr);
      return TCaptureStep::csSwallow;
    }
    // Any other mouse message ends panning and is swallowed.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSEWHEEL) return TCaptureStep::csEnd;
    return TCaptureStep::csDispatch;
  };
  // panning_ is set before the loop, so CancelMode keeps the capture and MouseDown posts no second
  // pan.
  panning_ = true;
  loop.Run(wnd);
  // The timer and the round window are cleaned up by handle whether or not the tree still exists.
  KillTimer(nullptr, timer);
  if (circle && IsWindow(circle)) DestroyWindow(circle);
  // Members are touched only if the tree outlived the loop.
  if (self) {
    panning_ = false;
    ::SetCursor(Screen->Cursors(crArrow));
  }
}
