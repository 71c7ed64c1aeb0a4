/*
 * Containers of untyped data pointers, with pluggable compare, dispose, load and store routines, a
 * tagged binary stream format, and a hash dictionary of named nodes. TCtWriter and TCtReader
 * handle tagged integers, strings and lists. The dictionary's StoreToStream and LoadFromStream
 * frame it as its class name, its node class, its bin count and a list of name/data pairs; the
 * data itself goes through the store and load routines. The dictionary keeps singly linked chains
 * in bins_, owns each node until DisposeNode frees it, and takes a recursive mutex so that
 * routines called back from inside may re-enter it on the same thread.
 */
#include "core/Containers.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <set>

#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/StringResources.h"

namespace {

constexpr int kStreamReadError = 60004, kInvalidPropertyValue = 61103;

// These built-in texts are used when the string table yields nothing; %s takes the argument of
// RaiseCtError.
const char* DefaultCtMessage(int code) {
  switch (code) {
    case ctCompareNotSet: return "Compare property must be set";
    case ctBadSize: return "Bad size parameter";
    case ctDuplicateNode: return "Attempt to add duplicate node to TCtTree";
    case ctContainerClassUnregistered: return "Container class name %s read from stream is unregistered";
    case ctNodeClassUnregistered: return "Node class name %s read from stream is unregistered";
    case ctStoreDataUnassigned: return "Container's StoreData property is unassigned";
    case ctLoadDataUnassigned: return "Container's LoadData property is unassigned";
    case ctContainerClassDiffers: return "Class name on stream differs from object's class";
    case ctNodeClassDiffers: return "Node class name on stream differs from object's node class";
    default: return "";
  }
}

// This is the default Compare, so a container that was never given a compare routine raises
// ctCompareNotSet rather than quietly comparing.
int RaiseCompareNotSet(void*, void*) { RaiseCtError(ctCompareNotSet); }

// A function-local static, so the set exists before any RegisterClassName call, even one made
// during static initialisation.
std::set<std::string>& ClassNames() {
  static std::set<std::string> names{"TCtContainer", "TCtDictionary", "TCtNode", "TCtDictNode"};
  return names;
}

// Value tags of the stream format.
enum : unsigned char { vaNull = 0, vaList = 1, vaInt32 = 4, vaString = 6, vaLString = 12 };

// n is masked to 0..31, and n == 0 is handled alone because shifting a 32-bit value by 32 is
// undefined; Rotl(0x41, 33) gives 0x82.
uint32_t Rotl(uint32_t v, unsigned n) {
  n &= 31;
  return n == 0 ? v : (v << n) | (v >> (32 - n));
}

}  // namespace

// The table text comes first, then the built-in text; the result is formatted with arg and always
// thrown.
void RaiseCtError(int code, const std::string& arg) {
  std::string text;
  try {
    text = ContainerStrings().GetString(code);
  } catch (const ECtStringResourceError&) {
    // Without the table the built-in text still says what went wrong.
  }
  if (text.empty()) text = DefaultCtMessage(code);
  throw ECtContainerError(code, Format(text, {arg}));
}

// --- stream values ---

void TCtWriter::Put(const void* p, size_t n) { stream_.WriteBuffer(p, static_cast<long long>(n)); }

// Layout: a tag byte, then 4 bytes copied from an int32_t in the machine's byte order.
void TCtWriter::WriteInteger(int value) {
  const unsigned char tag = vaInt32;
  Put(&tag, 1);
  const int32_t v = value;
  Put(&v, 4);
}

// Up to 255 bytes take a tag and a 1-byte length; longer strings take a tag and a 4-byte length,
// so 300 bytes are written as 1 + 4 + 300 bytes.
void TCtWriter::WriteString(const std::string& value) {
  if (value.size() <= 255) {
    const unsigned char head[2] = {vaString, static_cast<unsigned char>(value.size())};
    Put(head, 2);
  } else {
    const unsigned char tag = vaLString;
    Put(&tag, 1);
    const uint32_t n = static_cast<uint32_t>(value.size());
    Put(&n, 4);
  }
  Put(value.data(), value.size());
}

void TCtWriter::WriteListBegin() {
  const unsigned char tag = vaList;
  Put(&tag, 1);
}

void TCtWriter::WriteListEnd() {
  const unsigned char tag = vaNull;
  Put(&tag, 1);
}

void TCtReader::Get(void* p, size_t n) { stream_.ReadBuffer(p, static_cast<long long>(n)); }

// A one-byte lookahead: peeked_ is -1 when nothing is buffered, and Tag consumes the buffered
// byte.
unsigned char TCtReader::PeekTag() {
  if (peeked_ < 0) {
    unsigned char t;
    Get(&t, 1);
    peeked_ = t;
  }
  return static_cast<unsigned char>(peeked_);
}

unsigned char TCtReader::Tag() {
  unsigned char t = PeekTag();
  peeked_ = -1;
  return t;
}

int TCtReader::ReadInteger() {
  if (Tag() != vaInt32) throw EReadError(LoadResString(kInvalidPropertyValue));
  int32_t v;
  Get(&v, 4);
  return v;
}

std::string TCtReader::ReadString() {
  const unsigned char tag = Tag();
  uint32_t n = 0;
  if (tag == vaString) {
    unsigned char b;
    Get(&b, 1);
    n = b;
  } else if (tag == vaLString) {
    Get(&n, 4);
  } else {
    throw EReadError(LoadResString(kInvalidPropertyValue));
  }
  // A broken length must not ask for more memory than the stream can hold.
  if (n > stream_.Remaining()) throw EReadError(LoadResString(kStreamReadError));
  std::string s(n, '\0');
  if (n) Get(s.data(), n);
  return s;
}

void TCtReader::ReadListBegin() {
  if (Tag() != vaList) throw EReadError(LoadResString(kInvalidPropertyValue));
}

// The null tag is consumed only when present; any other tag stays buffered for the next read.
bool TCtReader::EndOfList() {
  if (PeekTag() != vaNull) return false;
  peeked_ = -1;
  return true;
}

void TCtReader::ReadListEnd() {
  if (Tag() != vaNull) throw EReadError(LoadResString(kInvalidPropertyValue));
}

// --- container base ---

TCtContainer::TCtContainer(const std::string& nodeClass)
    : Compare(&RaiseCompareNotSet), nodeClass_(nodeClass) {}

TCtContainer::~TCtContainer() = default;

void TCtContainer::RegisterClassName(const std::string& name) { ClassNames().insert(name); }

bool TCtContainer::IsRegisteredClassName(const std::string& name) {
  return ClassNames().count(name) != 0;
}

// The event takes precedence over the plain routine; when neither is set, all items compare equal.
int TCtContainer::DoCompare(void* d1, void* d2) {
  if (OnCompare) return OnCompare(this, d1, d2);
  if (Compare) return Compare(d1, d2);
  return 0;
}

// With neither routine set, the data is left as it is.
void TCtContainer::DoDisposeData(void* data) {
  if (OnDisposeData) OnDisposeData(this, data);
  else if (DisposeData) DisposeData(data);
}

void* TCtContainer::DoLoadData(TCtReader& reader) {
  if (OnLoadData) return OnLoadData(this, reader);
  if (LoadData) return LoadData(reader);
  RaiseCtError(ctLoadDataUnassigned);
}

void TCtContainer::DoStoreData(TCtWriter& writer, void* data) {
  if (OnStoreData) OnStoreData(this, writer, data);
  else if (StoreData) StoreData(writer, data);
  else RaiseCtError(ctStoreDataUnassigned);
}

// The node is freed here, so the caller unlinks it first, as Clear does.
void TCtContainer::DisposeNode(TCtNode* node) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The node goes even when the dispose routine fails.
  std::unique_ptr<TCtNode> owned(node);
  DoDisposeData(node->Data);
}

void TCtContainer::LoadFromFile(const std::string& name) {
  // Writers are kept out while the file is read.
  TFileStream stream(name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TCtContainer::StoreToFile(const std::string& name) {
  // The whole stream is built in memory first, so a failing store routine never touches the file.
  TMemoryStream stream;
  StoreToStream(stream);
  stream.SaveToFile(name);
}

// --- dictionary ---

TCtDictionary::TCtDictionary(int hashSize)
    : TCtContainer("TCtDictNode"), Equal(&AnsiCompareTextStr), Hash(&DefaultHash) {
  // A hashSize below 1 raises ctBadSize during construction.
  SetHashSize(hashSize);
}

TCtDictionary::~TCtDictionary() {
  ++busy_;
  try {
    // Destructors are noexcept, so a failure escaping Clear would call std::terminate.
    Clear();
  } catch (...) {
    // A dispose routine that fails must not take the program down with the dictionary.
  }
}

int TCtDictionary::AnsiCompareTextStr(const std::string& a, const std::string& b) {
  return AnsiCompareText(a, b);
}

// Each byte is rotated by its index and XORed in: "AB" gives 0x41 ^ 0x84 = 197, and with 10 bins
// that is bin 7.
unsigned TCtDictionary::HashBytes(const std::string& bytes, unsigned hashSize) {
  uint32_t h = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    h ^= Rotl(static_cast<unsigned char>(bytes[i]), static_cast<unsigned>(i));
  return hashSize ? h % hashSize : 0;
}

// Upper-casing makes "ab" and "AB" land in the same bin, matching the case-insensitive default
// Equal.
unsigned TCtDictionary::DefaultHash(const std::string& name, unsigned hashSize) {
  return HashBytes(AnsiUpperCase(name), hashSize);
}

int TCtDictionary::DoEqual(const std::string& name1, const std::string& name2) {
  if (OnEqual) return OnEqual(this, name1, name2);
  return Equal(name1, name2);
}

// The hash is reduced again modulo the bin count, so a custom Hash that returns too large a number
// still picks a valid chain. prev is the node before the match (null at the head), and bin is set
// even when nothing is found, so Add can link there.
TCtDictNode* TCtDictionary::Find(const std::string& name, TCtDictNode*& prev, unsigned& bin) {
  bin = Hash(name, static_cast<unsigned>(bins_.size())) % static_cast<unsigned>(bins_.size());
  prev = nullptr;
  for (TCtDictNode* n = bins_[bin]; n; prev = n, n = n->Next)
    if (DoEqual(n->Name, name) == 0) return n;
  return nullptr;
}

// Pushes the node at the head of its chain without checking for duplicates; it is used for nodes
// already known to be distinct.
void TCtDictionary::Link(TCtDictNode* node) {
  const unsigned bin =
      Hash(node->Name, static_cast<unsigned>(bins_.size())) % static_cast<unsigned>(bins_.size());
  node->Next = bins_[bin];
  bins_[bin] = node;
  ++count_;
}

void TCtDictionary::SetHashSize(int n) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (n < 1) RaiseCtError(ctBadSize);
  // The same size needs no rehash; any other size recomputes every node's bin with the new count.
  if (n == HashSize()) return;
  // The new empty bins are swapped in and the old chains end up in old; count_ restarts because
  // Link counts every node again.
  std::vector<TCtDictNode*> old(static_cast<size_t>(n), nullptr);
  old.swap(bins_);
  count_ = 0;
  // The nodes move to their new chains, old bin and chain order, each to the head of its chain;
  // their data is neither disposed of nor copied.
  for (TCtDictNode* head : old) {
    for (TCtDictNode* node = head; node;) {
      TCtDictNode* next = node->Next;
      Link(node);
      node = next;
    }
  }
}

// A name that DoEqual finds equal to an existing one raises ctDuplicateNode before anything is
// allocated.
void TCtDictionary::Add(const std::string& name, void* data) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  TCtDictNode* prev;
  unsigned bin;
  if (Find(name, prev, bin)) RaiseCtError(ctDuplicateNode);
  auto node = std::make_unique<TCtDictNode>(name, data);
  node->Next = bins_[bin];
  bins_[bin] = node.release();
  ++count_;
}

// data is written only when the name is found.
bool TCtDictionary::Exists(const std::string& name, void*& data) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  TCtDictNode* prev;
  unsigned bin;
  TCtDictNode* node = Find(name, prev, bin);
  if (!node) return false;
  if (prev) {
    // Move to front: names looked up often stay near the head of their chain.
    prev->Next = node->Next;
    node->Next = bins_[bin];
    bins_[bin] = node;
  }
  data = node->Data;
  return true;
}

// Visits nodes in bin order, then chain order, and returns the node at which the action returned
// false, or null after all of them.
TCtDictNode* TCtDictionary::Iterate(const TIterateAction& action, void* otherData) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (size_t b = 0; b < bins_.size(); ++b) {
    for (TCtDictNode* node = bins_[b]; node;) {
      TCtDictNode* next = node->Next;  // the action may dispose of node
      if (!action(*this, node, otherData)) return node;
      node = next;
    }
  }
  return nullptr;
}

// Every bin is emptied before any dispose routine runs, so the dictionary is already empty and
// consistent if one of them throws.
void TCtDictionary::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (count_ == 0) return;
  std::vector<TCtDictNode*> nodes;
  nodes.reserve(static_cast<size_t>(count_));
  for (TCtDictNode*& head : bins_) {
    for (TCtDictNode* node = head; node; node = node->Next) nodes.push_back(node);
    head = nullptr;
  }
  count_ = 0;
  // Every node is freed even when a dispose routine fails; the first failure is passed on.
  std::exception_ptr failure;
  for (TCtDictNode* node : nodes) {
    try {
      DisposeNode(node);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TCtDictionary::Assign(TCtDictionary& source) {
  // Without this check, Clear would dispose the very entries about to be copied.
  if (&source == this) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Clear();
  // Only names and data pointers are copied; both dictionaries then hold the same data.
  source.Iterate([this](TCtDictionary&, TCtDictNode* node, void*) {
    Add(node->Name, node->Data);
    return true;
  });
}

void TCtDictionary::Assign(const TStrings& source) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Clear();
  // A duplicate name in the list raises ctDuplicateNode partway through, keeping the entries added
  // so far.
  for (int i = 0; i < source.Count(); ++i) Add(source.Get(i), source.GetObject(i));
}

void TCtDictionary::StoreToStream(TStream& stream) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  TCtWriter w(stream);
  // Stream layout: class name, node class, bin count, then a list of name/data pairs closed by a
  // null tag.
  w.WriteString(ClassName());
  w.WriteString(NodeClass());
  w.WriteInteger(HashSize());
  w.WriteListBegin();
  Iterate([&w](TCtDictionary& d, TCtDictNode* node, void*) {
    w.WriteString(node->Name);
    d.DoStoreData(w, node->Data);
    return true;
  });
  w.WriteListEnd();
}

void TCtDictionary::LoadFromStream(TStream& stream) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  TCtReader r(stream);
  const std::string cls = r.ReadString();
  if (!IsRegisteredClassName(cls)) RaiseCtError(ctContainerClassUnregistered, cls);
  // A registered class that is not this container's own class is refused too.
  if (cls != ClassName()) RaiseCtError(ctContainerClassDiffers);
  const std::string nodeCls = r.ReadString();
  if (!IsRegisteredClassName(nodeCls)) RaiseCtError(ctNodeClassUnregistered, nodeCls);
  if (nodeCls != NodeClass()) RaiseCtError(ctNodeClassDiffers);
  // A stored count below 1 raises ctBadSize.
  SetHashSize(r.ReadInteger());
  r.ReadListBegin();
  // The dictionary is not cleared first, so loaded entries join the existing ones, and a name
  // already present raises ctDuplicateNode.
  while (!r.EndOfList()) {
    const std::string name = r.ReadString();
    void* data = DoLoadData(r);
    try {
      Add(name, data);
    } catch (...) {
      DoDisposeData(data);  // a refused entry must not leak what was loaded for it
      throw;
    }
  }
}
