// OLE drag and drop of the memo under Wine: its data object, its drop target fed with the data of
// another memo and of other programs (through the clipboard's data object), and a real drag
// between two memo windows and within one.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Clipboard.h"
#include "classlib/Forms.h"
#include "editor/MemoClipboard.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"

namespace {

// Builds the ordinary request for a format: content aspect, index -1 (the whole data) and a global
// memory block. Tests change one field at a time to check the specific rejection for that field.
FORMATETC Fmt(UINT format, DWORD aspect = DVASPECT_CONTENT, LONG index = -1, DWORD tymed = TYMED_HGLOBAL) {
  return {static_cast<CLIPFORMAT>(format), nullptr, aspect, index, tymed};
}

// Two memos sit side by side on one form: a on the left, b starting at x 320. A drag from a to b
// therefore crosses windows. SetUp shows the form and pumps messages so both windows have handles
// and screen positions before ScreenPointOf or any drag uses them.
class MemoDrop : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 640, 360);
    a = new TCustomSourceMemo(form.get());
    a->SetParent(form.get());
    a->SetBounds(4, 4, 300, 300);
    b = new TCustomSourceMemo(form.get());
    b->SetParent(form.get());
    b->SetBounds(320, 4, 300, 300);
    form->Show();
    gui::PumpUntilIdle();
  }
  static void SetText(TCustomSourceMemo* memo, const char* text) {
    // Goes through the memo's own WM_SETTEXT handling. In the stored text each CR LF becomes a
    // single character, so offsets in these tests count a line end as one.
    memo->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  // The screen point of a character of a memo (a little inside its cell).
  static POINTL ScreenPointOf(TCustomSourceMemo* memo, int32_t offset) {
    // The point is one pixel in from the cell's left edge and half a line down. This keeps it
    // inside the character's cell rather than on the border with the previous one. It is then
    // converted to screen coordinates, because IDropTarget receives screen points.
    const TPoint p = memo->PointFromOffset(offset);
    POINT q{p.X + 1, p.Y + memo->LineHeight() / 2};
    ClientToScreen(memo->Handle(), &q);
    return {q.x, q.y};
  }
  // Enter, move over and drop at a character of the memo, as OLE would; the effect of the drop.
  static DWORD DropAt(TCustomSourceMemo* memo, IDataObject* data, int32_t offset, DWORD keys, DWORD allowed) {
    // The effect is reset to the allowed set before each call, because each call overwrites it
    // with the target's choice. No DragLeave follows, because Drop itself ends the drag.
    IDropTarget* target = memo->DropTarget();
    const POINTL p = ScreenPointOf(memo, offset);
    DWORD effect = allowed;
    target->DragEnter(data, keys, p, &effect);
    effect = allowed;
    target->DragOver(keys, p, &effect);
    effect = allowed;
    target->Drop(data, keys, p, &effect);
    return effect;
  }
  static std::string Get(IDataObject* data, UINT format) {
    FORMATETC fe = Fmt(format);
    STGMEDIUM m{};
    if (FAILED(data->GetData(&fe, &m))) return "<none>";
    std::string s(static_cast<const char*>(GlobalLock(m.hGlobal)));
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    return s;
  }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* a = nullptr;
  TCustomSourceMemo* b = nullptr;
};

// Another program's data object: the blocks it was given, in the formats given, nothing more.
class TOfferedData : public IDataObject {
public:
  // The count starts at 1, so the creator holds the first reference. The ComPtr wrapping each new
  // object gives it back.
  explicit TOfferedData(std::vector<std::pair<UINT, std::string>> blocks) : blocks_(std::move(blocks)) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Reaching zero deletes the object. Its destructor is private, so Release is the only way it
  // ends.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Only IUnknown and IDataObject are handed out, each with a reference added for the caller.
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The lookup goes by format alone, ignoring aspect, index and medium. The bytes are copied
  // exactly as given, with no zero appended, so a test can offer text that lacks its terminator. A
  // null pUnkForRelease leaves the block to the receiver's ReleaseStgMedium.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* fe, STGMEDIUM* m) override {
    const std::string* bytes = Find(fe->cfFormat);
    if (!bytes) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->pUnkForRelease = nullptr;
    m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    std::memcpy(GlobalLock(m->hGlobal), bytes->data(), bytes->size());
    GlobalUnlock(m->hGlobal);
    return S_OK;
  }
  // Every other method refuses. The memo can read this object only through QueryGetData and
  // GetData, and it cannot list its formats.
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* fe) override { return Find(fe->cfFormat) ? S_OK : DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
  virtual ~TOfferedData() = default;
  // Returns the first block with the format, so a later duplicate is never seen.
  const std::string* Find(UINT format) const {
    for (const auto& [f, bytes] : blocks_)
      if (f == format) return &bytes;
    return nullptr;
  }
  std::vector<std::pair<UINT, std::string>> blocks_;
  ULONG refs_ = 1;
};

// A deleter that calls Release instead of delete, so a ComPtr gives up one COM reference when it
// goes away. Null is skipped.
struct ComRelease {
  void operator()(IUnknown* p) const {
    if (p) p->Release();
  }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

}  // namespace

TEST_F(MemoDrop, TheDataObjectOffersTheSelectionAndFillsTheCallersBlock) {
  SetText(a, "a {\r\n  color: red;\r\n}");
  // 0 to 19 covers the whole text: "a {" is 3 characters, its line end 1, "  color: red;" 13, the
  // second line end 1, and "}" 1, totalling 19.
  a->SetSelection(0, 19);
  ComPtr<IDataObject> data(a->CreateDataObject());
  const UINT custom = TCustomSourceMemo::CustomTextFormat();
  EXPECT_EQ(Get(data.get(), CF_TEXT), "a {\r\n  color: red;\r\n}");
  EXPECT_EQ(Get(data.get(), custom), GetTextWithRegions(a->Store(), 0, 19));
  // The text is offered narrow and in the custom format only; wide text is not offered.
  EXPECT_EQ(Get(data.get(), CF_UNICODETEXT), "<none>");
  struct Case {
    FORMATETC format;
    HRESULT query;
  } queries[] = {
      {Fmt(CF_TEXT), S_OK},
      {Fmt(custom), S_OK},
      {Fmt(CF_UNICODETEXT), DV_E_FORMATETC},
      {Fmt(CF_TEXT, DVASPECT_THUMBNAIL), DV_E_FORMATETC},
      {Fmt(CF_TEXT, DVASPECT_CONTENT, -1, TYMED_ISTREAM), DV_E_FORMATETC},
  };
  // Only CF_TEXT and the custom format pass, and only with content aspect and a global block. A
  // thumbnail aspect or a stream medium fails the whole query with DV_E_FORMATETC.
  for (Case& c : queries) EXPECT_EQ(data->QueryGetData(&c.format), c.query) << c.format.cfFormat;

  // GetDataHere writes into the caller's block, never into one of its own.
  auto here = [&](FORMATETC fe, SIZE_T size, std::string* out) {
    // The caller's block is filled with 'x' first, so a failed call shows up as untouched bytes.
    // Comparing the handle afterwards catches an object that swapped in a block of its own.
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memset(GlobalLock(m.hGlobal), 'x', size);
    GlobalUnlock(m.hGlobal);
    const HGLOBAL mine = m.hGlobal;
    const HRESULT hr = data->GetDataHere(&fe, &m);
    EXPECT_EQ(m.hGlobal, mine);
    *out = std::string(static_cast<const char*>(GlobalLock(m.hGlobal)), size);
    GlobalUnlock(m.hGlobal);
    GlobalFree(m.hGlobal);
    return hr;
  };
  std::string out;
  EXPECT_EQ(here(Fmt(CF_TEXT), 64, &out), S_OK);
  // 64 bytes is enough for the 21 bytes of text (CR LF restored) plus the zero. c_str cuts the
  // read-back at that zero.
  EXPECT_EQ(std::string(out.c_str()), "a {\r\n  color: red;\r\n}");
  // Five bytes cannot hold the text. The call fails with STG_E_MEDIUMFULL without writing a
  // partial copy.
  EXPECT_EQ(here(Fmt(CF_TEXT), 5, &out), STG_E_MEDIUMFULL);
  EXPECT_EQ(out, "xxxxx");
  // Unlike QueryGetData, each wrong field has its own error: the aspect, an index of 0, and the
  // stream medium.
  EXPECT_EQ(here(Fmt(CF_TEXT, DVASPECT_THUMBNAIL), 64, &out), DV_E_DVASPECT);
  EXPECT_EQ(here(Fmt(CF_TEXT, DVASPECT_CONTENT, 0), 64, &out), DV_E_LINDEX);
  EXPECT_EQ(here(Fmt(CF_TEXT, DVASPECT_CONTENT, -1, TYMED_ISTREAM), 64, &out), DV_E_TYMED);

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // Four slots are requested but only two are filled: CF_TEXT and the custom format.
  FORMATETC listed[4];
  ULONG count = 0;
  formats->Next(4, listed, &count);
  formats->Release();
  EXPECT_EQ(count, 2u);
}

TEST_F(MemoDrop, DroppedTextGoesToTheDropPositionAsOneUndoStep) {
  SetText(a, "a {\r\n  color: red;\r\n}");
  // Offsets 4 to 18 run from the first line end through the end of "  color: red;". The drop must
  // carry this region over to b through the custom format.
  ASSERT_NE(CollapseRegion(a->Document(), 4, 18, 7), nullptr);
  a->SetSelection(0, 19);
  ComPtr<IDataObject> data(a->CreateDataObject());
  SetText(b, "x\r\ny");
  // Offset 2 of "x\r\ny" is the start of "y", so the text lands between the line end and "y".
  // Without Ctrl, and with both effects allowed, a move is chosen.
  EXPECT_EQ(DropAt(b, data.get(), 2, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_MOVE);
  EXPECT_EQ(b->GetText(), "x\r\na {\r\n  color: red;\r\n}y");
  EXPECT_NE(b->Store().Regions(), nullptr);
  EXPECT_EQ(b->Store().Regions()->Items.Count(), 1u);
  EXPECT_EQ(b->SelStart(), 2);  // the dropped text is selected
  // Selection end 21 is the drop point 2 plus the 19 dropped characters. A single EM_UNDO below
  // then removes the whole insertion, region included.
  EXPECT_EQ(b->SelEnd(), 2 + 19);
  EXPECT_FALSE(b->DragOverState());
  b->Perform(EM_UNDO);
  EXPECT_EQ(b->GetText(), "x\r\ny");
  // The other memo keeps its text: the move's deletion is the drag source's business.
  EXPECT_EQ(a->GetText(), "a {\r\n  color: red;\r\n}");

  // A read-only memo takes nothing.
  b->SetReadOnly(true);
  // A read-only memo refuses the drop: the effect is none and its text is left as it was.
  EXPECT_EQ(DropAt(b, data.get(), 0, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_NONE);
  EXPECT_EQ(b->GetText(), "x\r\ny");
}

TEST_F(MemoDrop, TheEffectIsMaskedByWhatTheSourceAllows) {
  SetText(a, "abc");
  a->SetSelection(0, 1);
  ComPtr<IDataObject> data(a->CreateDataObject());
  SetText(b, "xyz");
  IDropTarget* target = b->DropTarget();
  ASSERT_NE(target, nullptr);
  struct Case {
    DWORD keys, allowed, effect;
  } cases[] = {
      {MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE},
      {MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {MK_LBUTTON, DROPEFFECT_COPY, DROPEFFECT_COPY},
      {MK_LBUTTON | MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
      {MK_LBUTTON, DROPEFFECT_LINK, DROPEFFECT_NONE},
      {MK_LBUTTON, DROPEFFECT_NONE, DROPEFFECT_NONE},
  };
  // No key prefers a move and Ctrl prefers a copy. When the source allows only one of the two,
  // that one wins whatever the keys. Link alone, or nothing, gives none. DragEnter and DragOver
  // must agree, and DragLeave must clear the drag-over state.
  const POINTL p = ScreenPointOf(b, 1);
  for (const Case& c : cases) {
    DWORD effect = c.allowed;
    target->DragEnter(data.get(), c.keys, p, &effect);
    EXPECT_EQ(effect, c.effect) << c.keys << " " << c.allowed;
    effect = c.allowed;
    target->DragOver(c.keys, p, &effect);
    EXPECT_EQ(effect, c.effect) << c.keys << " " << c.allowed;
    EXPECT_TRUE(b->DragOverState());
    EXPECT_EQ(b->DropCaretPosition(), 1);
    target->DragLeave();
    EXPECT_FALSE(b->DragOverState());
  }
  EXPECT_EQ(b->GetText(), "xyz");

  // The drop caret while text is dragged over the memo.
  DWORD effect = DROPEFFECT_COPY;
  // DragEnter alone is enough to show the drop caret for the capture. DragLeave afterwards removes
  // it.
  target->DragEnter(data.get(), MK_LBUTTON, ScreenPointOf(b, 2), &effect);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*b, "memo-drop-caret");
  target->DragLeave();
}

TEST_F(MemoDrop, DataFromOtherProgramsTakesTheRichestFormatAndFilesNeedTheOption) {
  const std::wstring wide = L"wide";
  // Ten bytes are the four UTF-16 characters of "wide" plus their two-byte zero. substr(0, 8)
  // below drops that zero.
  const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), 10);
  struct Case {
    const char* name;
    std::vector<std::pair<UINT, std::string>> blocks;
    std::string inserted;
  } cases[] = {
      {"text before wide text", {{CF_UNICODETEXT, wideBytes}, {CF_TEXT, std::string("narrow\0", 7)}}, "narrow"},
      {"wide text alone", {{CF_UNICODETEXT, wideBytes}}, "wide"},
      {"wide text without its zero", {{CF_UNICODETEXT, wideBytes.substr(0, 8)}}, "wide"},
      {"text without its zero", {{CF_TEXT, "abc"}}, "abc"},
      {"text cut at its zero", {{CF_TEXT, std::string("ab\0cd", 5)}}, "ab"},
      {"private before text", {{CF_TEXT, "plain"}, {TCustomSourceMemo::CustomTextFormat(), "00000003;abc"}}, "abc"},
      {"a malformed private block", {{TCustomSourceMemo::CustomTextFormat(), "FFFFFFFF;abc"}}, ""},
  };
  // The table shows narrow text taken over wide text, and the private format over both. A text
  // without its zero is read to its block's end, and one with an inner zero is cut there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDataObject> data(new TOfferedData(c.blocks));
    SetText(b, "[]");
    DropAt(b, data.get(), 1, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY);
    // For the malformed block only a bound is checked: at most the two brackets plus the block's
    // 12 bytes.
    if (c.inserted.empty()) EXPECT_LE(b->GetText().size(), 2u + 12u);
    else EXPECT_EQ(b->GetText(), "[" + c.inserted + "]");
  }

  // Files alone: refused at the entry while the memo does not take dropped files.
  const std::string name = "C:\\sheets\\site.css";
  // The header is zeroed, so names are narrow. pFiles points just past the header. One name
  // follows, ended by the double zero that closes the list.
  std::string drop(sizeof(DROPFILES), '\0');
  reinterpret_cast<DROPFILES*>(drop.data())->pFiles = sizeof(DROPFILES);
  drop += name + std::string(2, '\0');
  ComPtr<IDataObject> files(new TOfferedData({{CF_HDROP, drop}}));
  SetText(b, "[]");
  // Options are changed read-modify-write through SM_OPTIONS, so only the file flag changes.
  // Without it, the entry already refuses the files.
  b->Perform(SM_OPTIONS, smfSet, b->Perform(SM_OPTIONS) & ~smoAcceptFiles);
  DWORD effect = DROPEFFECT_COPY;
  b->DropTarget()->DragEnter(files.get(), MK_LBUTTON, ScreenPointOf(b, 0), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  b->DropTarget()->DragLeave();
  // With the option and a handler: the names go to the event, nothing is inserted.
  std::vector<std::string> got;
  b->OnDropFiles = [&](TObject*, const std::vector<std::string>& names, TPoint) { got = names; };
  b->Perform(SM_OPTIONS, smfSet, b->Perform(SM_OPTIONS) | smoAcceptFiles);
  EXPECT_EQ(DropAt(b, files.get(), 0, MK_LBUTTON, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(got, std::vector<std::string>{name});
  EXPECT_EQ(b->GetText(), "[]");
}

// A file list from the shell (WM_DROPFILES) or another program (CF_HDROP) that holds no name, or
// only an empty one, reaches nobody: the system would read it as one empty name.
TEST_F(MemoDrop, AFileListWithoutANameDropsNothing) {
  // Same header as above. The list passed in, with its closing zeros, follows it.
  auto listBlock = [](const std::string& list) {
    std::string bytes(sizeof(DROPFILES), '\0');
    reinterpret_cast<DROPFILES*>(bytes.data())->pFiles = sizeof(DROPFILES);
    return bytes + list;
  };
  std::vector<std::vector<std::string>> events;
  b->OnDropFiles = [&](TObject*, const std::vector<std::string>& names, TPoint) { events.push_back(names); };
  b->Perform(SM_OPTIONS, smfSet, b->Perform(SM_OPTIONS) | smoAcceptFiles);
  const struct {
    const char* what;
    std::string list;
    std::vector<std::string> names;  // none: no event
  } cases[] = {
      {"no names", std::string("\0\0", 2), {}},
      {"an empty name before a real one", std::string("\0b.css\0\0", 8), {"b.css"}},
      {"two names", std::string("a.css\0b.css\0\0", 13), {"a.css", "b.css"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string block = listBlock(c.list);
    // From the shell: the memo owns the handle and releases it.
    events.clear();
    SetText(b, "[]");
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(drop), block.data(), block.size());
    GlobalUnlock(drop);
    // The handle goes as wParam, as the shell sends it. An empty name is skipped, and a list with
    // no names at all raises no event.
    b->Perform(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    if (c.names.empty()) EXPECT_TRUE(events.empty());
    else EXPECT_EQ(events, std::vector<std::vector<std::string>>{c.names});
    EXPECT_EQ(b->GetText(), "[]");
    // From another program's data object: no names, no effect.
    events.clear();
    ComPtr<IDataObject> files(new TOfferedData({{CF_HDROP, block}}));
    const DWORD effect = DropAt(b, files.get(), 1, MK_LBUTTON, DROPEFFECT_COPY);
    // A data object that offers CF_HDROP is still refused when its list yields no names.
    EXPECT_EQ(effect, static_cast<DWORD>(c.names.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY));
    if (c.names.empty()) EXPECT_TRUE(events.empty());
    else EXPECT_EQ(events, std::vector<std::vector<std::string>>{c.names});
    EXPECT_EQ(b->GetText(), "[]");
  }
}

TEST_F(MemoDrop, ARealDragBetweenTwoMemoWindowsAndWithinOne) {
  SetText(a, "move me|stay");
  SetText(b, "[]");
  a->SetSelection(0, 7);
  // The button is up and the pointer over the other memo: OLE drops there at once.
  const POINTL over = ScreenPointOf(b, 1);
  SetCursorPos(over.x, over.y);
  gui::PumpUntilIdle();
  // The source itself deletes the moved text once the drop reports a move: offsets 0 to 7 hold
  // "move me", leaving "|stay". Undo in a restores them, while b keeps its copy.
  EXPECT_EQ(a->StartOleDrag(DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(b->GetText(), "[move me]");
  EXPECT_EQ(a->GetText(), "|stay");
  a->Perform(EM_UNDO);
  EXPECT_EQ(a->GetText(), "move me|stay");

  // Within one memo: the text moves to the drop point, in one undo step; onto itself nothing.
  a->SetSelection(0, 4);  // "move"
  // Offset 12 is the end of the 12-character text. Moving "move" there gives " me|staymove", and
  // one undo restores the original.
  const POINTL end = ScreenPointOf(a, 12);
  SetCursorPos(end.x, end.y);
  gui::PumpUntilIdle();
  a->StartOleDrag(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(a->GetText(), " me|staymove");
  a->Perform(EM_UNDO);
  EXPECT_EQ(a->GetText(), "move me|stay");
  a->SetSelection(0, 4);
  const POINTL inside = ScreenPointOf(a, 2);
  SetCursorPos(inside.x, inside.y);
  gui::PumpUntilIdle();
  // A drop point inside the dragged selection (offset 2 of 0 to 4) gives no effect and leaves the
  // text unchanged.
  EXPECT_EQ(a->StartOleDrag(DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(a->GetText(), "move me|stay");
}

namespace {

// A person's drag through the system's input: the button pressed at one screen point, the pointer
// moved to another in steps, the button released (with Ctrl held when asked). The input comes from
// another thread while this one handles it, the drag's own loop included.
void MouseDrag(POINTL from, POINTL to, bool ctrl) {
  // The main thread must keep pumping messages while the other thread produces the input, because
  // the drag's loop runs on the main thread. The flag ends the pumping.
  std::atomic<bool> done{false};
  std::thread person([&] {
    auto send = [](DWORD mouse, WORD key = 0, bool up = false) {
      INPUT in{};
      if (key) {
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      } else {
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = mouse;
      }
      SendInput(1, &in, sizeof in);
    };
    SetCursorPos(from.x, from.y);
    Sleep(150);
    send(MOUSEEVENTF_LEFTDOWN);
    Sleep(150);
    for (int i = 1; i <= 6; ++i) {
      // Six even steps with integer division: a drag from x 100 to x 400 passes 150, 200 and so on
      // up to 400.
      SetCursorPos(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
      Sleep(80);
    }
    // Ctrl goes down before the final move to the drop point, so at least one move is handled with
    // Ctrl held before the button is released.
    if (ctrl) send(0, VK_CONTROL);
    Sleep(300);
    SetCursorPos(to.x, to.y);
    Sleep(150);
    send(MOUSEEVENTF_LEFTUP);
    Sleep(100);
    if (ctrl) send(0, VK_CONTROL, true);
    done = true;
  });
  // Pumping stops when the input thread is done or the 15000 limit runs out. join must come before
  // returning, because the thread captures the local flag by reference.
  gui::PumpUntil([&] { return done.load(); }, 15000);
  person.join();
  gui::PumpUntilIdle();
}

}  // namespace

TEST_F(MemoDrop, AUserDragsTheSelectionWithTheMouse) {
  // The form is brought to the foreground so the injected input reaches its windows.
  SetForegroundWindow(form->Handle());
  struct Case {
    const char* name;
    TCustomSourceMemo* target;
    int32_t pressAt, dropAt;
    bool ctrl;
    const char* a;
    const char* b;
    // Pressing at offset 2 lands inside the selected "move", which starts a drag. For a move
    // within a, the 4 removed characters shift drop point 12 to 8, so the text lands at 8 to 12. A
    // copy keeps it at 12 to 16.
    int32_t selStart, selEnd;  // of the memo dropped into
  } cases[] = {
      {"moved within the memo", a, 2, 12, false, " me|staymove", "[]", 8, 12},
      {"copied within the memo with Ctrl", a, 2, 12, true, "move me|staymove", "[]", 12, 16},
      {"moved into the other memo", b, 2, 1, false, " me|stay", "[move]", 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(a, "move me|stay");
    SetText(b, "[]");
    a->SetSelection(0, 4);  // "move"
    MouseDrag(ScreenPointOf(a, c.pressAt), ScreenPointOf(c.target, c.dropAt), c.ctrl);
    EXPECT_EQ(a->GetText(), c.a);
    EXPECT_EQ(b->GetText(), c.b);
    EXPECT_EQ(c.target->SelStart(), c.selStart) << "the dropped text is selected";
    EXPECT_EQ(c.target->SelEnd(), c.selEnd);
    EXPECT_FALSE(a->Dragging());
    EXPECT_FALSE(c.target->DragOverState()) << "the drop caret is gone";
    // One undo step puts the text back where it was.
    a->Perform(EM_UNDO);
    // Each memo has its own undo. A move into b needs one undo in a for the deletion and one in b
    // for the insertion.
    if (c.target == b) b->Perform(EM_UNDO);
    EXPECT_EQ(a->GetText(), "move me|stay");
    EXPECT_EQ(b->GetText(), "[]");
  }
  // Dropped onto itself: nothing changes.
  SetText(a, "move me|stay");
  a->SetSelection(0, 4);
  // Press and release both fall inside the selection (0 to 4), so the drop is onto itself and the
  // memo stays unmodified.
  MouseDrag(ScreenPointOf(a, 1), ScreenPointOf(a, 3), false);
  EXPECT_EQ(a->GetText(), "move me|stay");
  EXPECT_FALSE(a->Modified());
}

TEST_F(MemoDrop, TheViewScrollsWhileTextIsDraggedNearItsEdges) {
  std::string text;
  // Each line is wider than b, so the view can scroll sideways as well as down.
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + " " + std::string(60, 'x') + "\r\n";
  SetText(b, text.c_str());
  SetText(a, "abc");
  a->SetSelection(0, 1);
  ComPtr<IDataObject> data(a->CreateDataObject());
  IDropTarget* target = b->DropTarget();
  const int rows = b->Model().VisibleLines();
  ASSERT_GT(rows, 6);
  RECT client;
  GetClientRect(b->Handle(), &client);
  auto screen = [&](int x, int y) {
    POINT q{x, y};
    ClientToScreen(b->Handle(), &q);
    return POINTL{q.x, q.y};
  };
  // middleY is half the visible rows' height. nearBottom is half a line above the bottom of the
  // last full row, which is inside the scrolling band.
  const int middleX = client.right / 2, middleY = rows * b->LineHeight() / 2;
  const int nearBottom = rows * b->LineHeight() - b->LineHeight() / 2;
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data.get(), MK_LBUTTON, screen(middleX, middleY), &effect);
  struct Step {
    const char* name;
    int x, y;
    int32_t top, left;
  } steps[] = {
      {"in the middle nothing moves", middleX, middleY, 0, 0},
      {"near the bottom one line down", middleX, nearBottom, 1, 0},
      {"and one more each time", middleX, nearBottom, 2, 0},
      {"near the right edge one column right", client.right - 2, middleY, 2, 1},
      {"near the top one line up", middleX, 2, 1, 1},
      {"near the left edge one column left", b->TextLeft() + 1, middleY, 1, 0},
      {"in the top left corner up to the first line", b->TextLeft() + 1, 2, 0, 0},
      {"and no further", b->TextLeft() + 1, 2, 0, 0},
  };
  // Each DragOver near an edge scrolls one step: the top line goes 0, 1, 2, back to 1 and 0, and
  // the left column 0, 1, 0. At the first line and column the view stays put.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, screen(s.x, s.y), &effect);
    EXPECT_EQ(b->TopLine(), s.top);
    EXPECT_EQ(b->LeftColumn(), s.left);
    // The drop caret stands at the character under the point in the moved view.
    const int x = std::max<int>(s.x, b->TextLeft());
    // The expected offset is computed after the view moved, so it checks that the caret follows
    // the scrolled view.
    EXPECT_EQ(b->DropCaretPosition(), b->OffsetFromPoint({x, s.y}));
  }
  target->DragLeave();
  EXPECT_EQ(b->GetText(), text);
}

TEST_F(MemoDrop, ATargetHeldPastItsMemoDoesNothing) {
  // OLE may hold the target after the memo went (a drag under way when its window closed): every
  // call then answers "no drop" and touches nothing.
  SetText(b, "x");
  const POINTL p = ScreenPointOf(b, 0);
  // The test takes its own reference, which keeps the target past the memo. The ComPtr gives it
  // back at the end.
  ComPtr<IDropTarget> target(b->DropTarget());
  target->AddRef();
  ComPtr<IDataObject> data(new TOfferedData({{CF_TEXT, std::string("dropped", 8)}}));
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.get(), MK_LBUTTON, p, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << "taken while the memo lives";
  // From here on every call still returns S_OK, but with the effect set to none.
  delete b;
  b = nullptr;
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(MK_LBUTTON, p, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(data.get(), MK_LBUTTON, p, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(data.get(), MK_LBUTTON, p, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(target->DragLeave(), S_OK);
  // a's text stays empty, showing the drop reached neither memo.
  EXPECT_EQ(a->GetText(), "") << "nothing went to the other memo";
}
