/*
 * Implements the two read-only streams. TEdStream walks a document's chain of line nodes, keeping
 * the current node, the offset inside it and the absolute position in step, so positions run on
 * across node boundaries. Until SetRange gives it a node, every move does nothing and Peek gives
 * 0. TFastMemoryStream reads a zero-terminated buffer in place. Both throw on Write and SetSize.
 */
#include "editor/TextStreams.h"

#include <algorithm>
#include <cstring>

#include "classlib/Exception.h"

namespace {
const char* const kReadOnly = "Cannot write to a read-only stream";
}

TEdStream::TEdStream(const TTextStore* store) : store_(store), FSize(store ? store->TextLength() : 0) {}

void TEdStream::SetRange(TLineNode* node, int32_t offsetInNode, int32_t nodeStart) {
  FNode = node;
  FNodeOffset = offsetInNode;
  // The position of the character is the node's start plus the offset, and the reach starts again
  // from here.
  FPosition = nodeStart + offsetInNode;
  FFurthest = FPosition;
  FSize = store_ ? store_->TextLength() : 0;
  // With an empty document this is 0 too, so Eof also checks FSize.
  FLastIndex = FSize > 0 ? FSize - 1 : 0;
}

void TEdStream::StepToNextNode() {
  // The next node is found through the line index: once a step, not once to test and again to move.
  if (TLineNode* next = FNode->Next()) {
    FNode = next;
    FNodeOffset = 0;
    ++FPosition;
    FFurthest = std::max(FFurthest, FPosition);
  } else if (FNodeOffset < FNode->Length) {
    // Past the last character: the position counts the step once, then stays.
    if (FNodeOffset == FNode->Length - 1) ++FPosition;
    FNodeOffset = FNode->Length;
    FFurthest = std::max(FFurthest, FPosition);
  }
}

void TEdStream::Prev() {
  if (!FNode) return;
  if (FNodeOffset == 0) {
    // At the start of the first node, the stream stays at position 0.
    if (!FNode->Prev()) return;
    FNode = FNode->Prev();
    FNodeOffset = FNode->Length;
  }
  --FNodeOffset;
  --FPosition;
}

void TEdStream::SetPosition(int32_t p) {
  if (!FNode) return;
  // Outside the text the walk would stop at an end while the position went on; the next move would
  // then start from the wrong place.
  p = std::clamp(p, 0, FSize);
  int32_t d = p - FPosition;
  if (d > 0) {
    // A move that reaches the node's end goes on to the next node's offset 0. For example, with
    // length 5, offset 2 and d 3, d becomes 0 at the next node's start.
    while (d >= FNode->Length - FNodeOffset) {
      if (!FNode->Next()) {
        // At the last node the offset stops one past its last character, which matches the clamp
        // to FSize.
        FNodeOffset = FNode->Length;
        d = 0;
        break;
      }
      d -= FNode->Length - FNodeOffset;
      FNode = FNode->Next();
      FNodeOffset = 0;
    }
    FNodeOffset += d;
  } else if (d < 0) {
    int32_t back = -d;
    while (back > FNodeOffset) {
      if (!FNode->Prev()) {
        // At the first node the walk stops at offset 0.
        back = FNodeOffset;
        break;
      }
      // The step to the previous node's last character costs one position on top of the current
      // offset.
      back -= FNodeOffset + 1;
      FNode = FNode->Prev();
      FNodeOffset = FNode->Length - 1;
    }
    FNodeOffset -= back;
  }
  FPosition = p;
  FFurthest = std::max(FFurthest, FPosition);
}

long long TEdStream::Read(void* buffer, long long count) {
  char* out = static_cast<char*>(buffer);
  long long done = 0;
  while (done < count && FNode && FPosition < FSize) {
    int32_t avail = FNode->Length - FNodeOffset;
    if (avail <= 0) {
      TLineNode* next = FNode->Next();
      if (!next) break;
      FNode = next;
      FNodeOffset = 0;
      continue;
    }
    // The number read is capped by what is asked for, what is left in the node, and what is left
    // in the document.
    long long n = std::min<long long>({count - done, avail, static_cast<long long>(FSize - FPosition)});
    std::memcpy(out + done, FNode->Text.get() + FNodeOffset, static_cast<size_t>(n));
    done += n;
    FNodeOffset += static_cast<int32_t>(n);
    FPosition += static_cast<int32_t>(n);
    // A used-up node is left at once, so the next Peek sees the next node's first character. The
    // last node keeps offset Length.
    if (TLineNode* next = FNodeOffset >= FNode->Length ? FNode->Next() : nullptr) {
      FNode = next;
      FNodeOffset = 0;
    }
  }
  FFurthest = std::max(FFurthest, FPosition);
  return done;
}

long long TEdStream::Write(const void*, long long) { throw EStreamError(kReadOnly); }

long long TEdStream::Seek(long long offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      SetPosition(static_cast<int32_t>(offset));
      break;
    case TSeekOrigin::soCurrent:
      // A zero move leaves the stream and its reach untouched.
      if (offset != 0) SetPosition(static_cast<int32_t>(FPosition + offset));
      break;
    case TSeekOrigin::soEnd:
      // The offset counts back from the end: Seek(2, soEnd) on 10 characters goes to 8.
      if (store_) SetPosition(static_cast<int32_t>(FSize - offset));
      break;
  }
  return FPosition;
}

void TEdStream::SetSize(long long) { throw EStreamError(kReadOnly); }

std::unique_ptr<TEdStream> CreateStreamAt(const TTextStore& store, int32_t position, int32_t caret) {
  if (position == -1) position = caret;
  position = std::clamp(position, 0, store.TextLength());
  auto stream = std::make_unique<TEdStream>(&store);
  int32_t start = 0;
  TLineNode* node = store.FindNode(position, &start);
  // If no node holds the position, the stream is returned without a range.
  if (node) stream->SetRange(node, position - start, start);
  return stream;
}

TFastMemoryStream::TFastMemoryStream(const char* text)
    : FMemory(text ? text : ""), FSize(static_cast<long long>(std::strlen(FMemory))) {}

long long TFastMemoryStream::Read(void* buffer, long long count) {
  if (count <= 0 || FPos >= FSize) return 0;
  long long n = std::min(count, FSize - FPos);
  std::memcpy(buffer, FMemory + FPos, static_cast<size_t>(n));
  FPos += n;
  return n;
}

long long TFastMemoryStream::Write(const void*, long long) { throw EStreamError(kReadOnly); }

long long TFastMemoryStream::Seek(long long offset, TSeekOrigin origin) {
  long long base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPos : FSize;
  // Negative results become 0. Positions past the end are kept, and Read gives 0 there.
  FPos = std::max(0LL, base + offset);
  return FPos;
}

void TFastMemoryStream::SetSize(long long) { throw EStreamError(kReadOnly); }
