// A cursor over a document's characters for the searches: it keeps the line node and the offset it
// stands on, so reading and stepping cost a compare or two; a move walks to a neighbouring node
// (searches move locally) or looks the node up through the line index.
#pragma once
#include <algorithm>
#include <cstdint>

#include "editor/TextStore.h"

class TStoreCursor {
public:
  using Pos = int32_t;
  TStoreCursor(const TTextStore& store, int32_t position) : store_(store), total_(store.TextLength()) {
    Seek(position);
  }
  // The character under the cursor; 0 at the end of the text.
  unsigned char Current() const { return offset_ < length_ ? static_cast<unsigned char>(text_[offset_]) : 0; }
  bool AtEnd() const { return nodeStart_ + offset_ >= total_; }
  void Next() {
    if (++offset_ >= length_) StepToNextNode();
  }
  Pos Position() const { return nodeStart_ + offset_; }
  void SetPosition(Pos p) {
    if (p >= nodeStart_ && p < nodeStart_ + length_)
      offset_ = p - nodeStart_;
    else
      Seek(p);
  }

private:
  void Load(const TLineNode* node, int32_t start) {
    node_ = node;
    nodeStart_ = start;
    text_ = node && node->Text ? node->Text.get() : "";
    length_ = node ? node->Length : 0;
  }
  void StepToNextNode() {
    if (node_ && node_->Next()) {
      Load(node_->Next(), nodeStart_ + length_);
      offset_ = 0;
    } else {
      offset_ = length_;  // the end of the text
    }
  }
  void Seek(Pos p) {
    p = std::clamp(p, 0, total_);
    if (node_) {
      const int32_t end = nodeStart_ + length_;
      if (p == end && !node_->Next()) {
        offset_ = length_;
        return;
      }
      if (node_->Next() && p >= end && p < end + node_->Next()->Length) {
        Load(node_->Next(), end);
        offset_ = p - end;
        return;
      }
      if (node_->Prev() && p < nodeStart_ && p >= nodeStart_ - node_->Prev()->Length) {
        Load(node_->Prev(), nodeStart_ - node_->Prev()->Length);
        offset_ = p - nodeStart_;
        return;
      }
    }
    int32_t start = 0;
    const TLineNode* node = store_.FindNode(p, &start);
    Load(node, start);
    offset_ = p - start;
  }

  const TTextStore& store_;
  const TLineNode* node_ = nullptr;
  const char* text_ = "";
  int32_t length_ = 0, nodeStart_ = 0, offset_ = 0;
  int32_t total_;
};
