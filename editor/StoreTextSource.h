// The editor's text as a source read a piece at a time: the characters TTextStore::GetText gives,
// taken from the store's lines as they are asked for, so that a reader of a huge text (the sheet
// preview) never needs a copy of it whole.
#pragma once
#include <cstddef>
#include <string>

#include "core/TextSource.h"

class TTextStore;
struct TLineNode;

class TStoreTextSource final : public TTextSource {
public:
  // The store must not change while the source is read.
  explicit TStoreTextSource(const TTextStore& store);
  size_t Size() const override { return size_; }
  void AppendRange(std::string& out, size_t from, size_t count) const override;

private:
  // The characters of a line as GetText gives them.
  size_t LengthOf(const TLineNode& node) const;
  const TTextStore& store_;
  size_t size_ = 0;
  // The line the last copy ended in and where it begins in the text: reading on from there does
  // not walk the lines again from the first.
  mutable const TLineNode* node_ = nullptr;
  mutable size_t nodeStart_ = 0;
};
