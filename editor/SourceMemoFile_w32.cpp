// The memo's files and streams: loading replaces the text and starts a new undo history; saving
// writes the text in its save format and never leaves a file half written.
#include <algorithm>
#include <memory>
#include <new>

#include "classlib/Exception.h"
#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "core/FileUtils.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

constexpr int sidFileCannotBeRead = 4400;
constexpr int sidBadStream = 61730;
constexpr int sidCouldNotSave = 61731;
constexpr int sidWideFile = 61732;
constexpr int sidWideText = 61733;
constexpr int sidFileTooLarge = 61734;
constexpr int sidTextTooLarge = 61735;
constexpr int sidNoMemoryForFile = 61736;
constexpr int sidNoMemoryForText = 61737;

// Far beyond any style sheet, and well inside what the store's offsets and a 32-bit address space
// take (the store keeps several bytes per character).
constexpr long long kMaxLoadMB = 256;
constexpr long long kMaxLoadBytes = kMaxLoadMB << 20;

// The rest of the stream. A file (named) or a stream too large, or written in UTF-16, is refused
// before anything changes.
std::string ReadRest(TStream& stream, const std::string* fileName) {
  const long long rest = std::max(0LL, stream.Remaining());
  if (rest > kMaxLoadBytes) {
    if (fileName) throw EFOpenError(FmtLoadStr(sidFileTooLarge, {*fileName, kMaxLoadMB}));
    throw ESourceMemo(FmtLoadStr(sidTextTooLarge, {kMaxLoadMB}));
  }
  std::string bytes(static_cast<size_t>(rest), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const long long n = stream.Read(bytes.data() + done, static_cast<long long>(bytes.size() - done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  if (HasWideCharMark(bytes)) {
    if (fileName) throw EFOpenError(FmtLoadStr(sidWideFile, {*fileName}));
    throw ESourceMemo(LoadResString(sidWideText));
  }
  return bytes;
}

// The message of a text that does not fit in the memory left: the file's name when there is one.
std::string NoMemoryMessage(const std::string* fileName) {
  return fileName ? FmtLoadStr(sidNoMemoryForFile, {*fileName}) : LoadResString(sidNoMemoryForText);
}

// Whether the memory a text of these bytes needs is there, tried before the editor's text is replaced so
// that a text that does not fit is refused while everything is as it was. The store takes one block for
// the characters (with a line end, a zero and an even start for each line) and one for the lines; the
// line index a pointer and a share of its block per line. Lexer states are kept in the lines and the
// layout without word wrap keeps nothing per line. (Blocks this large are what run out first in a
// 32-bit address space: what is tried is what the load takes, no more, so that the trial itself does
// not take the room of a big sheet twice.)
void CheckRoomForText(const std::string& bytes, const std::string* fileName) {
  const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  const size_t need[] = {bytes.size() + 2 * lines, lines * sizeof(TLineNode), lines * (sizeof(TLineNode*) + 12)};
  std::unique_ptr<char[]> held[std::size(need)];
  for (size_t i = 0; i < std::size(need); ++i) {
    held[i].reset(new (std::nothrow) char[need[i]]);
    if (!held[i]) throw ENoMemoryForText(NoMemoryMessage(fileName));
  }
}

// Writes everything, going on after a short write; false when the stream takes no more.
bool WriteAll(TStream& stream, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long long n = stream.Write(bytes.data() + done, static_cast<long long>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TSourceMemoStrings& TCustomSourceMemo::Lines() {
  if (!lines_) lines_ = std::make_unique<TSourceMemoStrings>(this);
  return *lines_;
}

void TCustomSourceMemo::Clear() {
  model_.Clear();
  mixedOriginal_.clear();
  Encoding = TFileEncoding::Plain;
  changeFlags_ |= mcfTextChanged;
  changeFlags_ |= mcfRepaintAll;
  Invalidate();
  AfterChange();
  // A new text is no typing: its bars are right at once.
  UpdateScrollBars();
}

// ---- Loading. ----

void TCustomSourceMemo::LoadFromFile(const std::string& fileName) {
  if (!FileExists(fileName)) throw EFOpenError(FmtLoadStr(sidFileCannotBeRead, {fileName}));
  std::string bytes;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    bytes = ReadRest(file, &fileName);
  } catch (const std::bad_alloc&) {
    throw ENoMemoryForText(NoMemoryMessage(&fileName));
  }
  LoadBytes(std::move(bytes), &fileName);
  if (model_.Options() & smoRememberFileName) FileName = fileName;
}

void TCustomSourceMemo::LoadFromStream(TStream& stream) {
  std::string bytes;
  try {
    bytes = ReadRest(stream, nullptr);
  } catch (const std::bad_alloc&) {
    throw ENoMemoryForText(NoMemoryMessage(nullptr));
  }
  LoadBytes(std::move(bytes), nullptr);
}

void TCustomSourceMemo::LoadBytes(std::string fileBytes, const std::string* fileName) {
  // The characters in the program's code page; the form they came in is what a save writes again.
  std::string bytes;
  try {
    TFileEncoding encoding = TFileEncoding::Plain;
    if (IsSevenBit(fileBytes)) {
      // Seven-bit bytes (nearly every sheet) read the same in every form: they are the text as they
      // are, not copied.
      bytes = std::move(fileBytes);
    } else {
      TDecodedText decoded = DecodeFileText(fileBytes);
      fileBytes = std::string();
      bytes = std::move(decoded.Text);
      encoding = decoded.Encoding;
    }
    CheckRoomForText(bytes, fileName);
    Encoding = encoding;
  } catch (const std::bad_alloc&) {
    throw ENoMemoryForText(NoMemoryMessage(fileName));
  }
  lineBreaks_ = DetectLineBreaks(bytes);
  try {
    TValueRestorer<bool> loading(loading_, true);
    // The whole text in one step: one layout and one re-scan, and no line end split between blocks.
    model_.SetText(bytes);
    model_.InVirtualSpace = false;
    model_.DesiredColumn = 0;
  } catch (const std::bad_alloc&) {
    // Out of memory part way (the room was there when tried): what the editor holds is neither text,
    // and no save may write it over the file. The editor is emptied and forgets the file's name.
    bytes = std::string();
    mixedOriginal_ = std::string();
    model_.Clear();
    FileName.clear();
    changeFlags_ |= mcfTextChanged | mcfCaretMoved | mcfRepaintAll;
    Invalidate();
    AfterChange();
    UpdateScrollBars();
    throw ENoMemoryForText(NoMemoryMessage(fileName));
  }
  if (lineBreaks_.Uniform) mixedOriginal_.clear();
  else mixedOriginal_ = std::move(bytes);
  changeFlags_ |= mcfTextChanged | mcfCaretMoved;
  changeFlags_ |= mcfRepaintAll;
  Invalidate();
  AfterChange();
  UpdateScrollBars();
}

// ---- Saving. ----

std::string TCustomSourceMemo::SaveBytes() {
  const TTextStore& store = model_.Store();
  const int32_t length = store.TextLength();
  std::string out;
  switch (SaveFormat) {
    case msfRtf:
    case msfHtml: {
      // The export works on the selection: everything is selected for it, quietly, and the
      // selection and the update lock come back however the export ends.
      const TSelectionPair saved{model_.Anchor(), model_.Caret()};
      const bool lock = updateLock_;
      updateLock_ = true;
      TScopeExit restore([&] {
        model_.SetSelection(saved.Anchor, saved.Caret);
        updateLock_ = lock;
      });
      model_.SetSelection(0, length);
      TMemoryStream stream;
      ExportSelection(stream, SaveFormat == msfHtml);
      out = stream.DataString();
      break;
    }
    case msfSelectionCrLf:
      AppendExternal(out, store, 0, length, "\r\n");
      break;
    default:
      if (store.RawText()) {
        AppendExternal(out, store, 0, length, "\r");
      } else if (!mixedOriginal_.empty() && ToStoreLineEnds(mixedOriginal_) == StoredRange(store, 0, length)) {
        // A file of mixed line ends that was not changed goes back as it came.
        out = mixedOriginal_;
      } else {
        out.reserve(static_cast<size_t>(length) + static_cast<size_t>(store.NodeCount()));
        AppendExternal(out, store, 0, length, lineBreaks_.Sequence);
      }
      break;
  }
  return out;
}

std::string TCustomSourceMemo::FileBytes() {
  std::string text = SaveBytes();
  if (SaveFormat == msfRtf || SaveFormat == msfHtml) return text;
  return EncodeFileText(text, Encoding);
}

void TCustomSourceMemo::AfterSave() {
  TUndoStack& log = model_.Document().UndoLog();
  if (KeepUndoOnSave) log.MarkSaved();
  else log.LogTransaction(uoClear, 0, 0, {model_.Anchor(), model_.Caret()});
  UpdateStep();
}

void TCustomSourceMemo::SaveToStream(TStream* stream) {
  if (!stream) throw EFileSaveError(LoadResString(sidBadStream));
  const std::string bytes = FileBytes();
  const long long start = stream->Position();
  // A stream that falls short is written again from the same place, never after the partial copy.
  bool complete = false;
  for (int attempt = 0; attempt < 4 && !complete; ++attempt) {
    if (attempt > 0) stream->SetPosition(start);
    complete = WriteAll(*stream, bytes) && stream->Position() - start == static_cast<long long>(bytes.size());
  }
  if (!complete) throw EFileSaveError(LoadResString(sidCouldNotSave));
  AfterSave();
}

bool TCustomSourceMemo::SaveToFile(const std::string& fileName) {
  // The text is made whole first: a writer that fails leaves the file alone. SaveTextFile writes a
  // new file beside the old one and replaces it only when every byte arrived.
  if (!SaveTextFile(fileName, FileBytes())) return false;
  AfterSave();
  if (model_.Options() & smoRememberFileName) FileName = fileName;
  return true;
}

void TCustomSourceMemo::ExportSelection(TStream& stream, bool html) {
  if (html) ExportHtml(stream);
  else ExportRtf(stream);
}

// ---- Stream messages. ----

void TCustomSourceMemo::SMInsertStream(TMessage& m) {
  auto* stream = reinterpret_cast<TStream*>(m.LParam);
  if (!stream || PointerFromOutside(m)) return;
  const std::string text = ReadRest(*stream, nullptr);
  // An empty stream still deletes the selection.
  m.Result = model_.ReplaceSelection(text);
  model_.SetSelection(model_.Caret(), model_.Caret());
  changeFlags_ |= mcfCaretMoved | mcfTextChanged;
  if (m.WParam & smfNoRedraw) return;
  AfterChange();
}

std::string TCustomSourceMemo::SelectionBytes(WPARAM flags) {
  const TTextStore& store = model_.Store();
  const int32_t start = SelStart(), count = SelEnd() - SelStart();
  std::string out;
  if (flags & (swfRtf | swfHtml)) {
    TMemoryStream stream;
    ExportSelection(stream, !(flags & swfRtf));
    out = stream.DataString();
  } else if (flags & swfCrLf) {
    AppendExternal(out, store, start, count, "\r\n");
  } else if (flags & swfRegions) {
    out = GetTextWithRegions(store, start, start + count);
  } else {
    AppendExternal(out, store, start, count, (flags & swfLineFeeds) ? "\r\n" : "\r");
  }
  return out;
}

void TCustomSourceMemo::SMWriteSel(TMessage& m) {
  auto* stream = reinterpret_cast<TStream*>(m.LParam);
  if (!stream || PointerFromOutside(m)) return;
  const std::string bytes = SelectionBytes(m.WParam);
  const long long start = stream->Position();
  WriteAll(*stream, bytes);
  m.Result = static_cast<LRESULT>(stream->Position() - start);
}
