// OLE drag and drop of the memo: its drop target (registered with its window), the data object
// and drop source of a drag of its selection, and the insertion of what is dropped. Data from
// other programs is outside input: every block is read within its size.
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/DroppedFileNames.h"
#include "classlib/Guards.h"
#include "classlib/ModalLoop.h"
#include "classlib/WeakRef.h"
#include "editor/MemoClipboard.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

FORMATETC FormatOf(UINT format) { return {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// What a key state and the effects the source allows make of a drop: copy with Ctrl, else move;
// an effect the source does not allow falls back to the other one, or none.
DWORD EffectFor(DWORD keyState, DWORD allowed) {
  const DWORD wanted = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (allowed & wanted) return wanted;
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}

// Reference counting shared by the three objects.
template <class Interface>
class TComObject : public Interface {
public:
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  virtual ~TComObject() = default;

private:
  LONG refs_ = 1;
};

// The selection of a memo, taken when the drag starts: the object may outlive the drag (and the
// memo) in another program's hands.
class TSrcMemoDataObject : public TComObject<IDataObject> {
public:
  TSrcMemoDataObject(std::string text, std::string serialised)
      : text_(std::move(text)), serialised_(std::move(serialised)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const std::string* bytes = BytesFor(*format);
    if (!bytes || format->dwAspect != DVASPECT_CONTENT || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size() + 1);
    char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!p) {
      if (block) GlobalFree(block);
      return E_OUTOFMEMORY;
    }
    std::memcpy(p, bytes->data(), bytes->size());
    p[bytes->size()] = '\0';
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }

  // Fills the caller's block, when it is large enough.
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (format->dwAspect != DVASPECT_CONTENT && format->dwAspect != DVASPECT_ICON) return DV_E_DVASPECT;
    if (format->lindex != -1) return DV_E_LINDEX;
    if (!(format->tymed & TYMED_HGLOBAL) || medium->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
    const std::string* bytes = BytesFor(*format);
    if (!bytes) return DV_E_FORMATETC;
    if (!medium->hGlobal || GlobalSize(medium->hGlobal) < bytes->size() + 1) return STG_E_MEDIUMFULL;
    char* p = static_cast<char*>(GlobalLock(medium->hGlobal));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, bytes->data(), bytes->size());
    p[bytes->size()] = '\0';
    GlobalUnlock(medium->hGlobal);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    return BytesFor(*format) && format->dwAspect == DVASPECT_CONTENT && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                                                    : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // Targets that list the formats find the two offered.
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC formats[] = {FormatOf(TCustomSourceMemo::CustomTextFormat()), FormatOf(CF_TEXT)};
    return SHCreateStdEnumFmtEtc(2, formats, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

private:
  const std::string* BytesFor(const FORMATETC& format) const {
    if (format.cfFormat == CF_TEXT) return &text_;
    if (format.cfFormat == TCustomSourceMemo::CustomTextFormat()) return &serialised_;
    return nullptr;
  }
  std::string text_, serialised_;
};

class TSrcMemoDragSource : public TComObject<IDropSource> {
public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keyState) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// A block of a dropped data object as text, read within its size; false when not offered.
bool ReadFormat(IDataObject* data, UINT format, std::string& text) {
  FORMATETC fe = FormatOf(format);
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&fe, &medium))) return false;
  TScopeExit release([&] { ReleaseStgMedium(&medium); });
  if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) return false;
  const SIZE_T size = GlobalSize(medium.hGlobal);
  const void* p = size ? GlobalLock(medium.hGlobal) : nullptr;
  if (!p) {
    text.clear();
    return true;
  }
  TScopeExit unlock([&] { GlobalUnlock(medium.hGlobal); });
  if (format == CF_HDROP) {
    text.clear();
    for (const std::string& name : DroppedFileNames(static_cast<HDROP>(medium.hGlobal))) text += name + "\r\n";
  } else if (format == CF_UNICODETEXT) {
    const auto* w = static_cast<const wchar_t*>(p);
    text = ToAnsi(std::wstring_view(w, wcsnlen(w, size / sizeof(wchar_t))));
  } else {
    const auto* c = static_cast<const char*>(p);
    text.assign(c, strnlen(c, size));
  }
  return true;
}

// The drop target of a memo window. It holds its memo weakly and serves it only while the memo has
// the window it was made for, so a call that comes after the memo or its window is gone does nothing.
class TSrcMemoDropTarget : public TComObject<IDropTarget> {
public:
  explicit TSrcMemoDropTarget(TCustomSourceMemo* memo) : memo_(memo), window_(memo->Handle()) {}
  ~TSrcMemoDropTarget() override { ReleaseData(); }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    ReleaseData();
    TCustomSourceMemo* memo = Memo();
    Formats = 0;
    if (data && memo) {
      data_ = data;
      data_->AddRef();
      struct {
        UINT format;
        uint16_t flag;
      } offered[] = {{CF_UNICODETEXT, cpfUnicode}, {CF_TEXT, cpfText}, {TCustomSourceMemo::HtmlFormat(), cpfHtml},
                     {TCustomSourceMemo::CustomTextFormat(), cpfPrivate}, {CF_HDROP, cpfFiles}};
      for (const auto& o : offered) {
        FORMATETC fe = FormatOf(o.format);
        if (data_->QueryGetData(&fe) != S_OK) continue;
        if (o.flag == cpfFiles && !(memo->Model().Options() & smoAcceptFiles)) continue;
        Formats |= o.flag;
      }
    }
    Accept = Formats != 0;
    if (!Accept) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    memo->SetDropPoint(ClientPoint(point));
    *effect = EffectFor(keyState, *effect);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    TCustomSourceMemo* memo = Memo();
    if (!memo || !Accept) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    const TPoint p = ClientPoint(point);
    memo->DragScroll(p);
    memo->SetDropPoint(p);
    *effect = EffectFor(keyState, *effect);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (TCustomSourceMemo* memo = Memo()) memo->SetDropPoint({-1, -1});
    ReleaseData();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override {
    if (!data || !effect) return E_FAIL;
    TCustomSourceMemo* memo = Memo();
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!memo || !Accept) {
      ReleaseData();
      return S_OK;
    }
    // The exception boundary of this COM entry: a failure is shown, never thrown into OLE.
    try {
      memo->SetDropPoint(ClientPoint(point));
      DWORD wanted = EffectFor(keyState, allowed);
      uint16_t flags = Formats | cpfHtmlAsIs | cpfDropFiles;
      if (memo->OnDropFormat) memo->OnDropFormat(memo, flags);
      if ((flags & cpfNoDrop) == 0) {
        static const struct {
          uint16_t flag;
          UINT format;
        } priority[] = {{cpfPrivate, 0}, {cpfHtml, 0}, {cpfText, CF_TEXT}, {cpfUnicode, CF_UNICODETEXT}, {cpfFiles, CF_HDROP}};
        for (const auto& p : priority) {
          if (!(flags & p.flag)) continue;
          const UINT format = p.flag == cpfPrivate ? TCustomSourceMemo::CustomTextFormat()
                              : p.flag == cpfHtml  ? TCustomSourceMemo::HtmlFormat()
                                                   : p.format;
          std::string text;
          if (!ReadFormat(data, format, text)) continue;
          const uint16_t formatBits = cpfPrivate | cpfHtml | cpfText | cpfUnicode | cpfFiles;
          *effect = memo->DropText(text, static_cast<uint16_t>((flags & ~formatBits) | p.flag), wanted);
          break;
        }
      }
    } catch (...) {
      if (Application) Application->HandleException(memo);
    }
    memo->SetDropPoint({-1, -1});
    ReleaseData();
    return S_OK;
  }

  uint16_t Formats = 0;
  bool Accept = false;

private:
  TCustomSourceMemo* Memo() const {
    TCustomSourceMemo* memo = memo_.Get();
    return memo && memo->HandleAllocated() && memo->Handle() == window_ ? memo : nullptr;
  }
  TPoint ClientPoint(POINTL p) const {
    POINT q{p.x, p.y};
    ScreenToClient(window_, &q);
    return {static_cast<int>(q.x), static_cast<int>(q.y)};
  }
  void ReleaseData() {
    if (data_) data_->Release();
    data_ = nullptr;
  }
  TWeakRef<TCustomSourceMemo> memo_;
  HWND window_;
  IDataObject* data_ = nullptr;
};

}  // namespace

void TCustomSourceMemo::RegisterDropTarget() {
  RevokeDropTarget();
  auto* target = new TSrcMemoDropTarget(this);
  if (SUCCEEDED(RegisterDragDrop(Handle(), target))) dropTarget_ = target;
  else target->Release();
}

void TCustomSourceMemo::RevokeDropTarget() {
  if (!dropTarget_) return;
  if (HandleAllocated()) RevokeDragDrop(Handle());
  dropTarget_->Release();
  dropTarget_ = nullptr;
}

IDataObject* TCustomSourceMemo::CreateDataObject() const {
  const int32_t start = SelStart(), end = SelEnd();
  return new TSrcMemoDataObject(model_.GetSelText(), GetTextWithRegions(model_.Store(), start, end));
}

void TCustomSourceMemo::SetDropPoint(TPoint p) {
  if (p.X < 0 && p.Y < 0) {
    dragOver_ = false;
    dropPosition_ = -1;
    BuildCaret();
    return;
  }
  dragOver_ = true;
  // Beside the gutter the text's first column counts.
  const int x = std::clamp(p.X, TextLeft(), std::max(TextLeft(), ClientWidth() - 1));
  const int y = std::clamp(p.Y, 0, std::max(0, ClientHeight() - 1));
  const int32_t position = OffsetFromPoint({x, y});
  if (position == dropPosition_ || !HandleAllocated()) return;
  dropPosition_ = position;
  // The drop caret is the system caret, shown whether or not the memo has the focus.
  if (caretMade_) DestroyCaret();
  CreateCaret(Handle(), nullptr, 2, lineHeight_);
  caretMade_ = true;
  caretWidth_ = 0;  // not the text's caret: made anew once the drag has gone
  const TPoint at = PointFromOffset(position);
  SetCaretPos(at.X, at.Y);
  ShowCaret(Handle());
}

bool TCustomSourceMemo::DragScroll(TPoint p) {
  if (!HandleAllocated()) return false;
  // Within two lines of the top or the bottom, two characters of the sides.
  const int rows = 2 * lineHeight_, columns = 2 * CharWidth();
  const int bottom = std::min(ClientHeight(), model_.VisibleLines() * lineHeight_);
  const int32_t oldTop = model_.TopLine(), oldLeft = model_.FirstColumn();
  int32_t top = oldTop, left = oldLeft;
  if (p.Y < rows && top > 0) top = model_.PrevVisibleLine(top);
  else if (p.Y >= bottom - rows && top + model_.VisibleLines() < model_.LineCount()) top = model_.NextVisibleLine(top);
  if (p.X < TextLeft() + columns && left > 0) --left;
  else if (p.X > TextAreaWidth() - columns && !(model_.Options() & smoWordWrap)) ++left;
  if (top == oldTop && left == oldLeft) return false;
  model_.ScrollTo(left, top);
  if (model_.TopLine() == oldTop && model_.FirstColumn() == oldLeft) return false;
  // The drop caret is placed again over the moved text.
  dropPosition_ = -1;
  UpdateStep();
  PaintNow();
  return true;
}

DWORD TCustomSourceMemo::DropText(const std::string& dropped, uint16_t flags, DWORD effect) {
  const std::string text = ExtractHtmlFragment(dropped, flags);
  int32_t position = dropPosition_;
  // Files go to the drop-files event; nothing is inserted.
  if ((flags & cpfFiles) && (flags & cpfDropFiles)) {
    if ((model_.Options() & smoAcceptFiles) && OnDropFiles) {
      std::vector<std::string> files;
      for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find("\r\n", i), text.size());
        if (end > i) files.push_back(text.substr(i, end - i));
        i = end + 2;
      }
      // A list without a name drops nothing.
      if (files.empty()) return DROPEFFECT_NONE;
      const TPoint at = position >= 0 ? PointFromOffset(position) : TPoint{-1, -1};
      OnDropFiles(this, files, at);
    }
    return DROPEFFECT_COPY;
  }
  // The selection dropped onto itself: nothing happens.
  const int32_t start = SelStart(), end = SelEnd();
  if (dragFromHere_ && start != end && position >= start && position <= end) return DROPEFFECT_NONE;
  if (model_.ReadOnly || position < 0) return DROPEFFECT_NONE;
  const bool move = effect == DROPEFFECT_MOVE;
  const bool fromHere = dragFromHere_;
  model_.BeginUndoGroup(ugDrop);
  TScopeExit closeGroup([&] { model_.EndUndoGroup(ugDrop); });
  if (move && fromHere) {
    // The text leaves its place first; a drop position after it moves up by its length.
    if (position > end) position -= end - start;
    else if (position > start) position = start;
    model_.SetSelection(start, end);
    model_.ReplaceSelection({});
  }
  model_.SetSelection(position, position);
  if (flags & cpfPrivate) {
    const int32_t inserted = InsertTextWithRegions(model_.Document(), position, position, text);
    model_.SetSelection(position, position + inserted);
  } else {
    model_.ReplaceSelection(text);
    model_.SetSelection(position, model_.Caret());
  }
  if (fromHere) {
    droppedHere_ = true;
    DropPosition = position;
  }
  changeFlags_ |= mcfTextChanged;
  AfterChange();
  return effect;
}

DWORD TCustomSourceMemo::StartOleDrag(DWORD allowedEffects) {
  if (model_.SelectionEmpty()) return DROPEFFECT_NONE;
  if (model_.ReadOnly) allowedEffects &= DROPEFFECT_COPY;
  IDataObject* data = CreateDataObject();
  auto* source = new TSrcMemoDragSource();
  TScopeExit release([&] {
    data->Release();
    source->Release();
  });
  TValueRestorer<bool> fromHere(dragFromHere_, true);
  droppedHere_ = false;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT dropped = S_OK;
  {
    // The drag runs the system's loop until the button is released: whatever reaches the program
    // meanwhile (another program's call) finds the user in the middle of it, as in a dialog's.
    TModalLoopScope dragLoop;
    dropped = DoDragDrop(data, source, allowedEffects, &effect);
  }
  if (dropped != DRAGDROP_S_DROP) return DROPEFFECT_NONE;
  oleDragDone_ = true;
  // Moved into another window: the text leaves this one.
  if (effect == DROPEFFECT_MOVE && !droppedHere_ && !model_.ReadOnly && !model_.SelectionEmpty()) {
    model_.BeginUndoGroup(ugDrop);
    model_.ReplaceSelection({});
    model_.EndUndoGroup(ugDrop);
    changeFlags_ |= mcfTextChanged;
    AfterChange();
  }
  return effect;
}
