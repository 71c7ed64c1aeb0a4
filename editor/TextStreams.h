// Read-only character streams: TEdStream walks the line nodes of a document without copying them,
// TFastMemoryStream reads a caller's zero-terminated text in place.
#pragma once
#include <cstdint>

#include "classlib/Streams.h"
#include "editor/TextStore.h"

// The character operations that the lexer, the search and the style-sheet editor use.
class TCustomEdStream : public TStream {
public:
  virtual char Peek() = 0;
  virtual int32_t GetPosition() = 0;
  virtual void SetPosition(int32_t position) = 0;
  virtual bool Eof() = 0;
  virtual void Next() = 0;
  virtual void Prev() = 0;
};

// Final, with the stepping operations inline, so that the lexer's many calls cost no dispatch.
class TEdStream final : public TCustomEdStream {
public:
  // Reads the given document; its length is taken now, so a changed document needs a new range.
  explicit TEdStream(const TTextStore* store);
  // Reads the document from a character of one of its nodes, which starts at nodeStart: no search
  // for the node and nothing on the heap, for the lexer's line by line runs.
  TEdStream(const TTextStore& store, const TLineNode* node, int32_t offsetInNode, int32_t nodeStart)
      : TEdStream(&store) {
    if (node) SetRange(const_cast<TLineNode*>(node), offsetInNode, nodeStart);
  }

  void SetRange(TLineNode* node, int32_t offsetInNode, int32_t nodeStart);
  // Moves to a character of the given node, which must be a node of this stream's document with the
  // offset inside it and the position where that character is: the lexer's step back within a line
  // without a walk and without taking the document's length again.
  void MoveInNode(TLineNode* node, int32_t offsetInNode, int32_t position) {
    FNode = node;
    FNodeOffset = offsetInNode;
    FPosition = position;
  }

  char Peek() override { return FNode ? FNode->Text[FNodeOffset] : 0; }
  int32_t GetPosition() override { return FPosition; }
  void SetPosition(int32_t position) override;
  bool Eof() override { return FPosition > FLastIndex || FSize == 0; }
  void Next() override {
    if (!FNode) return;
    if (FNodeOffset + 1 < FNode->Length) {
      ++FNodeOffset;
      ++FPosition;
    } else {
      StepToNextNode();
    }
  }
  void Prev() override;

  long long Read(void* buffer, long long count) override;
  long long Write(const void* buffer, long long count) override;
  long long Seek(long long offset, TSeekOrigin origin) override;
  void SetSize(long long size) override;

  const TTextStore* Store() const { return store_; }
  TLineNode* Node() const { return FNode; }
  int32_t NodeOffset() const { return FNodeOffset; }
  int32_t StreamSize() const { return FSize; }
  // The furthest position the stream has been at since its range was set, kept where it moves into
  // another node (moves within a node leave it): the lexer's reach, which its attempts at a token may
  // take past the token's end. A re-scan asks it which rows a line's lexing read into.
  int32_t Furthest() const { return FFurthest; }

private:
  void StepToNextNode();
  const TTextStore* store_;
  int32_t FLastIndex = 0;
  int32_t FSize = 0;
  TLineNode* FNode = nullptr;
  int32_t FPosition = 0;
  int32_t FNodeOffset = 0;
  int32_t FFurthest = 0;
};

// A stream positioned at a character of the document: -1 is the given caret position, negative
// positions become 0 and positions past the end the text length.
std::unique_ptr<TEdStream> CreateStreamAt(const TTextStore& store, int32_t position, int32_t caret = 0);

// Reads a zero-terminated text in place; writing is refused.
class TFastMemoryStream : public TStream {
public:
  explicit TFastMemoryStream(const char* text);
  long long Read(void* buffer, long long count) override;
  long long Write(const void* buffer, long long count) override;
  long long Seek(long long offset, TSeekOrigin origin) override;
  void SetSize(long long size) override;
  const char* Memory() const { return FMemory; }

private:
  const char* FMemory;
  long long FSize;
  long long FPos = 0;
};
