// The memo's files and streams: loading replaces the text and starts a new undo history; saving
// writes the text in its save format and never leaves a file half written.
#include <algorithm>
#include <functional>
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
constexpr int sidFileChanged = 61738;
constexpr int sidTextChanged = 61739;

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
  bytes.resize(static_cast<size_t>(stream.ReadUpTo(bytes.data(), rest)));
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

// Whether the memory the line index of so many lines needs is there, tried before the editor's text
// is replaced so that a text that does not fit is refused while everything is as it was: the index
// takes a pointer and a share of its block per line. (The store's blocks of lines and characters are
// taken by the load itself before anything changes; lexer states are kept in the lines and the
// layout without word wrap keeps nothing per line. What is tried is what the load takes, no more, so
// that the trial itself does not take the room of a big sheet twice.)
void CheckRoomForIndex(size_t lines, const std::string* fileName) {
  std::unique_ptr<char[]> held(new (std::nothrow) char[lines * (sizeof(TLineNode*) + 12) + 1]);
  if (!held) throw ENoMemoryForText(NoMemoryMessage(fileName));
}

// A text that came otherwise when read a second time (a file written meanwhile, or one that could
// not be read to its end): refused, as a file that cannot be read is.
[[noreturn]] void ThrowChanged(const std::string* fileName) {
  if (fileName) throw EFOpenError(FmtLoadStr(sidFileChanged, {*fileName}));
  throw EReadError(LoadResString(sidTextChanged));
}

// The pieces of the rest of a stream, of so many bytes each and at most total bytes in all (its size
// when the load began); the first holds at least the four bytes that tell a wide text's mark. Calls
// take(piece, first) for each; the bytes read.
template <class Take>
size_t ReadPieces(TStream& stream, std::string& buffer, size_t pieceBytes, size_t total, Take take) {
  size_t done = 0;
  for (bool first = true; done < total; first = false) {
    const size_t want = std::min(total - done, first ? std::max<size_t>(pieceBytes, 4) : pieceBytes);
    if (want > buffer.size()) buffer.resize(want);
    const size_t got = static_cast<size_t>(stream.ReadUpTo(buffer.data(), static_cast<long long>(want)));
    if (got == 0) break;
    take(std::string_view(buffer.data(), got), first);
    done += got;
    if (got < want) break;
  }
  return done;
}

// The first byte of a UTF-8 character and the bytes of that character (0: no first byte).
size_t Utf8Length(char lead) {
  const auto c = static_cast<unsigned char>(lead);
  return c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

// Whether a text given a piece at a time is well-formed UTF-8, as IsValidUtf8 of it whole: a
// character cut by the end of a piece is checked once its last bytes came.
class TUtf8Check {
public:
  void Add(std::string_view piece, bool sevenBit) {
    if (!valid_) return;
    size_t i = 0;
    if (!cut_.empty()) {
      const size_t want = Utf8Length(cut_[0]);
      while (cut_.size() < want && i < piece.size()) cut_ += piece[i++];
      if (cut_.size() < want) return;
      valid_ = IsValidUtf8(cut_);
      cut_.clear();
      if (!valid_) return;
    }
    if (sevenBit) return;
    // The last character, when its bytes go on in the next piece, waits for them.
    size_t end = piece.size();
    for (size_t k = 1; k <= 3 && k <= piece.size() - i; ++k) {
      const char c = piece[piece.size() - k];
      if (IsUtf8Continuation(c)) continue;
      if (Utf8Length(c) > k) end = piece.size() - k;
      break;
    }
    valid_ = IsValidUtf8(piece.substr(i, end - i));
    cut_.assign(piece.substr(end));
  }
  bool Valid() const { return valid_ && cut_.empty(); }

private:
  bool valid_ = true;
  std::string cut_;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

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

namespace {

// Run by every load between its two readings of the text when set: only tests set it.
std::function<void()>& BetweenReadings() {
  static std::function<void()> run;
  return run;
}

// Opened so that no other program writes the file while it is read; a file that another program
// holds open for writing cannot be opened so, and is read shared (a change made meanwhile is then
// seen when the two readings are compared).
std::unique_ptr<TFileStream> OpenForLoad(const std::string& fileName) {
  try {
    return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  } catch (const EFOpenError&) {
    return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  }
}

}  // namespace

void SetBetweenReadingsForTests(std::function<void()> run) { BetweenReadings() = std::move(run); }

void TCustomSourceMemo::LoadFromFile(const std::string& fileName) {
  if (!FileExists(fileName)) throw EFOpenError(FmtLoadStr(sidFileCannotBeRead, {fileName}));
  try {
    const std::unique_ptr<TFileStream> file = OpenForLoad(fileName);
    LoadSource(*file, &fileName);
  } catch (const std::bad_alloc&) {
    throw ENoMemoryForText(NoMemoryMessage(&fileName));
  }
  if (model_.Options() & smoRememberFileName) FileName = fileName;
}

void TCustomSourceMemo::LoadFromStream(TStream& stream) {
  try {
    LoadSource(stream, nullptr);
  } catch (const std::bad_alloc&) {
    throw ENoMemoryForText(NoMemoryMessage(nullptr));
  }
}

// The text is read a piece at a time, twice: first to learn its form (the encoding, the line ends)
// and to count its lines, then to put them into blocks of that size beside the editor's text. A
// large sheet so never has its bytes held whole besides its lines; and the editor's text is
// replaced only when the second reading gave the very bytes of the first (each piece's digest is
// compared; of a file, its size and time of last write too), so a file written meanwhile is refused
// rather than shown as a text that was never in it. Text whose characters are its bytes (7-bit, and
// UTF-8 where the program's code page is UTF-8) is read so; text that must be recoded (the ANSI code
// page, bytes kept raw) is read whole the second time and decoded as one.
void TCustomSourceMemo::LoadSource(TStream& stream, const std::string* fileName) {
  // Taken before the first reading: any write to the file after it changes the stamp.
  const TFileStamp stamp = fileName ? GetFileStamp(*fileName) : TFileStamp();
  const auto unchanged = [&] { return !fileName || GetFileStamp(*fileName) == stamp; };
  const long long start = stream.Position();
  const long long rest = std::max(0LL, stream.Remaining());
  if (rest > kMaxLoadBytes) {
    if (fileName) throw EFOpenError(FmtLoadStr(sidFileTooLarge, {*fileName, kMaxLoadMB}));
    throw ESourceMemo(FmtLoadStr(sidTextTooLarge, {kMaxLoadMB}));
  }
  const auto total = static_cast<size_t>(rest);
  const size_t pieceBytes = std::max<size_t>(LoadPieceBytes, 1);
  std::string buffer(std::min(total, std::max<size_t>(pieceBytes, 4)), '\0');
  bool sevenBit = true, marked = false;
  TUtf8Check utf8;
  TLineBreakScan breaks;
  TLoadCounter counter;
  TReadingRecord record;
  const size_t read = ReadPieces(stream, buffer, pieceBytes, total, [&](std::string_view piece, bool first) {
    if (first) {
      if (HasWideCharMark(piece)) {
        if (fileName) throw EFOpenError(FmtLoadStr(sidWideFile, {*fileName}));
        throw ESourceMemo(LoadResString(sidWideText));
      }
      marked = piece.starts_with(kUtf8Mark);
    }
    record.Add(piece);
    const bool pieceSevenBit = IsSevenBit(piece);
    sevenBit = sevenBit && pieceSevenBit;
    // The text after the mark: what a UTF-8 file with it holds.
    const std::string_view text = first && marked ? piece.substr(kUtf8Mark.size()) : piece;
    if (!sevenBit) utf8.Add(text, pieceSevenBit);
    breaks.Add(text);
    counter.Add(text);
  });
  // Fewer bytes than it had when the load began: cut short while it was read, and perhaps written
  // again since (where the times of last write are coarse, the stamp alone may not tell).
  if (read != total) ThrowChanged(fileName);
  // The form the text's bytes are read in, as DecodeFileText decides it: in the two where the text
  // is the bytes (after the mark), the pieces make the lines; the others are decoded whole.
  TFileEncoding encoding = TFileEncoding::Plain;
  if (const std::function<void()>& run = BetweenReadings()) run();
  if (!sevenBit) {
    if (!TextIsUtf8() || !utf8.Valid()) {
      stream.SetPosition(start);
      buffer = std::string();
      std::string bytes(read, '\0');
      bytes.resize(static_cast<size_t>(stream.ReadUpTo(bytes.data(), static_cast<long long>(read))));
      if (bytes.size() != read || !record.SameWhole(bytes) || !unchanged()) ThrowChanged(fileName);
      TDecodedText decoded = DecodeFileText(bytes);
      bytes = std::string();
      TLoadCounter whole;
      whole.Add(decoded.Text);
      TStoreLoad load(whole.Size());
      load.Add(decoded.Text);
      load.Complete();
      const TLineBreakForm form = DetectLineBreaks(decoded.Text);
      TakeLoad(load, decoded.Encoding, form, form.Uniform ? std::string() : std::move(decoded.Text), fileName);
      if (fileName) fileBytes_ = std::move(record);
      return;
    }
    encoding = marked ? TFileEncoding::Utf8Bom : TFileEncoding::Utf8;
  }
  const TLineBreakForm form = breaks.Form();
  const size_t skip = encoding == TFileEncoding::Utf8Bom ? kUtf8Mark.size() : 0;
  TStoreLoad load(counter.Size());
  // A text of mixed line ends is kept as it came, for a save that changed nothing.
  std::string mixed;
  if (!form.Uniform) mixed.reserve(read - skip);
  stream.SetPosition(start);
  const size_t again = ReadPieces(stream, buffer, pieceBytes, read, [&](std::string_view piece, bool first) {
    // Refused at the first piece that differs: the rest is not worth reading.
    if (!record.Same(piece)) ThrowChanged(fileName);
    if (first) piece.remove_prefix(std::min(skip, piece.size()));
    load.Add(piece);
    if (!form.Uniform) mixed.append(piece);
  });
  buffer = std::string();
  if (again != read || !record.Complete() || !load.Complete() || !unchanged()) ThrowChanged(fileName);
  TakeLoad(load, encoding, form, std::move(mixed), fileName);
  if (fileName) fileBytes_ = std::move(record);
}

void TCustomSourceMemo::TakeLoad(TStoreLoad& load, TFileEncoding encoding, const TLineBreakForm& form,
                                 std::string mixed, const std::string* fileName) {
  CheckRoomForIndex(load.Lines(), fileName);
  Encoding = encoding;
  lineBreaks_ = form;
  try {
    TValueRestorer<bool> loading(loading_, true);
    // The whole text in one step: one layout and one re-scan.
    model_.LoadText(load);
    model_.InVirtualSpace = false;
    model_.AimAtColumn(0);
  } catch (const std::bad_alloc&) {
    // Out of memory part way (the room was there when tried): what the editor holds is neither text,
    // and no save may write it over the file. The editor is emptied and forgets the file's name.
    mixed = std::string();
    mixedOriginal_ = std::string();
    model_.Clear();
    FileName.clear();
    changeFlags_ |= mcfTextChanged | mcfCaretMoved | mcfRepaintAll;
    Invalidate();
    AfterChange();
    UpdateScrollBars();
    throw ENoMemoryForText(NoMemoryMessage(fileName));
  }
  if (form.Uniform) mixedOriginal_.clear();
  else mixedOriginal_ = std::move(mixed);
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
  const std::string bytes = FileBytes();
  if (!SaveTextFile(fileName, bytes)) return false;
  TReadingRecord written;
  written.Add(bytes);
  fileBytes_ = std::move(written);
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
