/*
 * Turns components into a tagged byte form and back, and renders that form as text. TFiler
 * collects each object's named properties as pairs of read and write closures. The component fills
 * it through PublishProperties and DefineProperties, the same way on both sides. TWriter writes
 * the signature and then each object recursively: class, name, stored properties, children.
 * TReader checks every property value by skipping over it before its closure reads it. It creates
 * unknown components by class name and keeps those it made in a watched list so that a failure
 * frees them. It delays Loaded until the whole form is read. StoredFormToText walks the same bytes
 * without creating anything.
 */
#include "classlib/Filer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

// The stored form, byte by byte (integers little-endian):
//   form       = "MVF1" object
//   object     = tObject short(class) short(name) property* tEnd object* tEnd
//   property   = tProperty short(name) value
//   value      = tInt32 i32 | tInt64 i64 | tString u32(length) bytes | tFalse | tTrue
//              | tIdent short(identifier) | tList value* tEnd | tBinary u32(length) bytes
//              | tCollection (tItem property* tEnd)* tEnd
//   short      = u8(length) bytes
// Class, property and identifier names are never empty; a component name may be.

namespace {

// Message resource ids; each is formatted by FmtLoadStr with the arguments given where it is
// raised, such as a tag and a stream position, or a property and its owner.
constexpr int kBadFormat = 61640, kTruncated = 61641, kBadTag = 61642, kBadValue = 61643, kNoProperty = 61644,
              kLengthPastEnd = 61645, kTooDeep = 61646, kClassMismatch = 61647, kNotRegistered = 61648,
              kNameTooLong = 61649, kEmptyName = 61650;

// Written first by WriteRootComponent and compared before anything else by ReadRootComponent and
// StoredFormToText.
constexpr char kSignature[4] = {'M', 'V', 'F', '1'};
// Objects, lists and collections inside one another: deeper than any form of ours, shallow enough
// that the recursion of the reader stays small.
constexpr int kMaxDepth = 48;

// Tag bytes as they appear in stored forms; changing a value would make forms already written read
// as other tags.
enum : uint8_t {
  tEnd = 0,
  tObject = 1,
  tProperty = 2,
  tInt32 = 3,
  tInt64 = 4,
  tString = 5,
  tFalse = 6,
  tTrue = 7,
  tIdent = 8,
  tList = 9,
  tBinary = 10,
  tCollection = 11,
  tItem = 12,
};

// Marked noreturn so that readers such as ReadInt64 and ReadBoolean may end in InvalidValue
// without a return statement.
[[noreturn]] void ReadFail(int id, std::initializer_list<FmtArg> args) { throw EReadError(FmtLoadStr(id, args)); }

// Linear and case-insensitive; the first matching entry wins.
const TIdentEntry* IdentByName(const TIdentTable& table, const std::string& name) {
  for (const TIdentEntry& e : table)
    if (SameText(e.Name, name)) return &e;
  return nullptr;
}

// With two entries of one value, the earlier name is the one written.
const TIdentEntry* IdentByValue(const TIdentTable& table, int value) {
  for (const TIdentEntry& e : table)
    if (e.Value == value) return &e;
  return nullptr;
}

}  // namespace

// --- TFiler --------------------------------------------------------------------------------------

void TFiler::DefineProperty(const std::string& Name, TReaderProc Read, TWriterProc Write, bool HasData) {
  properties_.push_back({Name, std::move(Read), std::move(Write), HasData});
}

void TFiler::DefineBinaryProperty(const std::string& Name, TStreamProc Read, TStreamProc Write, bool HasData) {
  // Reading copies the block into a fresh memory stream rewound to 0; an empty block gives an
  // empty stream. Writing stores every byte the Write procedure put into its stream, whatever its
  // final position.
  DefineProperty(
      Name,
      [Read](TReader& r) {
        const std::vector<uint8_t> bytes = r.ReadBinary();
        TMemoryStream m;
        if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<long long>(bytes.size()));
        m.SetPosition(0);
        Read(m);
      },
      [Write](TWriter& w) {
        TMemoryStream m;
        Write(m);
        w.WriteBinary(m.Memory(), m.Bytes().size());
      },
      HasData);
}

void TFiler::Integer(const std::string& Name, std::function<int()> Get, std::function<void(int)> Set, bool Stored) {
  DefineProperty(
      Name, [Set](TReader& r) { Set(r.ReadInteger()); }, [Get](TWriter& w) { w.WriteInteger(Get()); }, Stored);
}

void TFiler::String(const std::string& Name, std::function<std::string()> Get,
                    std::function<void(const std::string&)> Set, bool Stored) {
  DefineProperty(
      Name, [Set](TReader& r) { Set(r.ReadString()); }, [Get](TWriter& w) { w.WriteString(Get()); }, Stored);
}

void TFiler::Bytes(const std::string& Name, std::function<std::string()> Get,
                   std::function<void(const std::string&)> Set, bool Stored) {
  DefineProperty(
      Name,
      [Set](TReader& r) {
        const std::vector<uint8_t> bytes = r.ReadBinary();
        Set(std::string(bytes.begin(), bytes.end()));
      },
      [Get](TWriter& w) {
        const std::string bytes = Get();
        w.WriteBinary(bytes.data(), bytes.size());
      },
      Stored);
}

void TFiler::Boolean(const std::string& Name, std::function<bool()> Get, std::function<void(bool)> Set, bool Stored) {
  DefineProperty(
      Name, [Set](TReader& r) { Set(r.ReadBoolean()); }, [Get](TWriter& w) { w.WriteBoolean(Get()); }, Stored);
}

void TFiler::Ident(const std::string& Name, const TIdentTable& Table, std::function<int()> Get,
                   std::function<void(int)> Set, bool Stored) {
  // An unknown identifier is a bad value of the stream and names the property being read. A value
  // missing from the table on writing is an error of the program, not of the data.
  DefineProperty(
      Name,
      [Table, Set](TReader& r) {
        const TIdentEntry* e = IdentByName(Table, r.ReadIdent());
        if (!e) r.InvalidValue();
        Set(e->Value);
      },
      [Table, Get](TWriter& w) {
        const int v = Get();
        const TIdentEntry* e = IdentByValue(Table, v);
        if (!e) throw EProgrammingError("No identifier for value " + std::to_string(v));
        w.WriteIdent(e->Name);
      },
      Stored);
}

void TFiler::SetOf(const std::string& Name, const TIdentTable& Table, std::function<unsigned()> Get,
                   std::function<void(unsigned)> Set, bool Stored) {
  // Only table values 0..31 can be bits: others are skipped on writing and rejected on reading.
  // Identifiers are written in table order; for example, mask 5 with entries 0 "a", 1 "b", 2 "c"
  // writes (a c). A repeated identifier on reading just sets its bit again.
  DefineProperty(
      Name,
      [Table, Set](TReader& r) {
        unsigned mask = 0;
        r.ReadListBegin();
        while (!r.EndOfList()) {
          const TIdentEntry* e = IdentByName(Table, r.ReadIdent());
          if (!e || e->Value < 0 || e->Value >= 32) r.InvalidValue();
          mask |= 1u << e->Value;
        }
        r.ReadListEnd();
        Set(mask);
      },
      [Table, Get](TWriter& w) {
        const unsigned mask = Get();
        w.WriteListBegin();
        for (const TIdentEntry& e : Table)
          if (e.Value >= 0 && e.Value < 32 && (mask & (1u << e.Value))) w.WriteIdent(e.Name);
        w.WriteListEnd();
      },
      Stored);
}

void TFiler::Collection(const std::string& Name, int Count, std::function<void(int Index, TFiler& Item)> PublishItem,
                        std::function<void()> Clear, std::function<void(TFiler& Item)> AddItem, bool Stored) {
  // Count is captured now, so the writer writes as many items as there were when the filer was
  // filled.
  DefineProperty(
      Name, [Clear, AddItem](TReader& r) { r.ReadCollection(Clear, AddItem); },
      [Count, PublishItem](TWriter& w) { w.WriteCollection(Count, PublishItem); }, Stored);
}

const TFiler::TProperty* TFiler::Find(const std::string& Name) const {
  // Searched from the back so that, on reading, a later definition of the same name
  // (DefineProperties runs after PublishProperties) wins.
  for (auto it = properties_.rbegin(); it != properties_.rend(); ++it)
    if (SameText(it->Name, Name)) return &*it;
  return nullptr;
}

// --- TWriter -------------------------------------------------------------------------------------

void TWriter::WriteByte(uint8_t Value) { stream_.WriteBuffer(&Value, 1); }

void TWriter::WriteU32(uint32_t Value) {
  // Little-endian: 0x01020304 is written as 04 03 02 01.
  const uint8_t b[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value >> 16),
                        static_cast<uint8_t>(Value >> 24)};
  stream_.WriteBuffer(b, 4);
}

void TWriter::WriteShortString(const std::string& Value) {
  // Empty names pass here, since component names may be empty. The reader rejects empty class,
  // property and identifier names.
  if (Value.size() > 255) throw EWriteError(FmtLoadStr(kNameTooLong, {Value}));
  WriteByte(static_cast<uint8_t>(Value.size()));
  stream_.WriteBuffer(Value.data(), static_cast<long long>(Value.size()));
}

void TWriter::WriteInteger(long long Value) {
  // Values in the int32 range take 5 bytes, others 9. For example, -1 is written as FF FF FF FF
  // and read back sign-extended, while 5000000000 needs tInt64.
  if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteByte(tInt32);
    WriteU32(static_cast<uint32_t>(Value));
  } else {
    WriteByte(tInt64);
    const auto u = static_cast<unsigned long long>(Value);
    WriteU32(static_cast<uint32_t>(u));
    WriteU32(static_cast<uint32_t>(u >> 32));
  }
}

void TWriter::WriteString(const std::string& Value) {
  if (Value.size() > UINT32_MAX) throw EWriteError(LoadResString(60005));
  WriteByte(tString);
  WriteU32(static_cast<uint32_t>(Value.size()));
  stream_.WriteBuffer(Value.data(), static_cast<long long>(Value.size()));
}

void TWriter::WriteBoolean(bool Value) { WriteByte(Value ? tTrue : tFalse); }

void TWriter::WriteIdent(const std::string& Value) {
  WriteByte(tIdent);
  WriteShortString(Value);
}

void TWriter::WriteListBegin() {
  ++listDepth_;
  WriteByte(tList);
}

void TWriter::WriteListEnd() {
  --listDepth_;
  WriteByte(tEnd);
}

void TWriter::WriteBinary(const void* Data, size_t Size) {
  if (Size > UINT32_MAX) throw EWriteError(LoadResString(60005));
  WriteByte(tBinary);
  WriteU32(static_cast<uint32_t>(Size));
  stream_.WriteBuffer(Data, static_cast<long long>(Size));
}

void TWriter::WriteCollection(int Count, const std::function<void(int Index, TFiler& Item)>& PublishItem) {
  WriteByte(tCollection);
  // Each item gets a fresh TFiler, filled by PublishItem for index i, written as tItem,
  // properties, tEnd.
  for (int i = 0; i < Count; ++i) {
    WriteByte(tItem);
    TFiler item;
    PublishItem(i, item);
    WriteProperties(item);
    WriteByte(tEnd);
  }
  WriteByte(tEnd);
}

void TWriter::WriteProperties(const TFiler& Filer) {
  // Each Write procedure must emit exactly one value; the reader rejects a property whose
  // procedure reads other than the whole value.
  for (const TFiler::TProperty& p : Filer.Properties()) {
    if (!p.Stored) continue;
    WriteByte(tProperty);
    WriteShortString(p.Name);
    p.Write(*this);
  }
}

void TWriter::WriteRootComponent(TComponent& Instance) {
  // With no Root given, GetChildren is asked for the children relative to the component being
  // written.
  if (!root_) root_ = &Instance;
  stream_.WriteBuffer(kSignature, sizeof kSignature);
  WriteComponent(Instance, 0);
}

void TWriter::WriteComponent(TComponent& Component, int Depth) {
  // A child list that leads back to an ancestor would never end.
  if (Depth >= kMaxDepth) throw EWriteError(FmtLoadStr(kTooDeep, {stream_.Position()}));
  const std::string className = RegisteredClassName(Component);
  // An empty registered name means the reader could not create this class again, so writing stops
  // here.
  if (className.empty()) throw EWriteError(FmtLoadStr(kNotRegistered, {Component.Name()}));
  WriteByte(tObject);
  WriteShortString(className);
  WriteShortString(Component.Name());
  TFiler filer;
  // Published before defined; this order is the order written.
  Component.PublishProperties(filer);
  Component.DefineProperties(filer);
  WriteProperties(filer);
  WriteByte(tEnd);
  // Each child is a whole object after the property end marker; the second tEnd closes the child
  // list.
  Component.GetChildren([&](TComponent* child) { WriteComponent(*child, Depth + 1); }, root_);
  WriteByte(tEnd);
}

// --- TReader -------------------------------------------------------------------------------------

// The components a read has created and that still live: a failed read frees them again. Each is
// watched with a removal notification, so one that another frees meanwhile is forgotten in time.
class TReader::TCreatedList : public TComponent {
public:
  // Made without an owner; the reader deletes it in its destructor.
  TCreatedList() : TComponent(nullptr) {}
  // Stops watching before it goes, so the components it watched no longer notify it.
  ~TCreatedList() override { Forget(); }
  void Add(TComponent* c) {
    items_.push_back(c);
    FreeNotification(c);
  }
  bool Alive(const TComponent* c) const { return std::find(items_.begin(), items_.end(), c) != items_.end(); }
  // Frees the living ones, the last made first (a child before its parent).
  void FreeAll() {
    // Each component is taken off the list and unwatched before its delete. The list then holds
    // only living components, even when a delete frees others that the notification then removes.
    while (!items_.empty()) {
      TComponent* c = items_.back();
      items_.pop_back();
      RemoveFreeNotification(c);
      delete c;
    }
  }
  void Forget() {
    for (TComponent* c : items_) RemoveFreeNotification(c);
    items_.clear();
  }

protected:
  void Notification(TComponent* component, TOperation operation) override {
    // Drops a component that was freed elsewhere during the read, so FreeAll and Alive never see a
    // freed pointer.
    if (operation == TOperation::opRemove) std::erase(items_, component);
    TComponent::Notification(component, operation);
  }

private:
  std::vector<TComponent*> items_;
};

TReader::TReader(TStream& Stream, TComponent* Owner) : stream_(Stream), owner_(Owner), created_(new TCreatedList) {}

TReader::~TReader() { delete created_; }

uint8_t TReader::ReadByte() {
  uint8_t b = 0;
  // A short stream fails with the position where the byte was missing.
  if (stream_.Read(&b, 1) != 1) ReadFail(kTruncated, {stream_.Position()});
  return b;
}

uint8_t TReader::PeekByte() {
  // At the end of the stream this fails like ReadByte. Loops that peek for an end marker therefore
  // stop with a truncation error instead of running on.
  const uint8_t b = ReadByte();
  stream_.Seek(-1, TSeekOrigin::soCurrent);
  return b;
}

uint32_t TReader::ReadU32() {
  uint8_t b[4];
  if (stream_.Read(b, 4) != 4) ReadFail(kTruncated, {stream_.Position()});
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

std::string TReader::ReadBytes(long long Count) {
  // The length is checked against what is left before anything is allocated for it.
  if (Count < 0 || Count > stream_.Remaining()) ReadFail(kLengthPastEnd, {Count, stream_.Position()});
  std::string out(static_cast<size_t>(Count), '\0');
  if (Count) stream_.ReadBuffer(out.data(), Count);
  return out;
}

std::string TReader::ReadShortString() {
  const long long at = stream_.Position();
  const uint8_t n = ReadByte();
  // The position reported is that of the length byte.
  if (n == 0) ReadFail(kEmptyName, {at});
  return ReadBytes(n);
}

void TReader::Expect(uint8_t Tag) {
  const long long at = stream_.Position();
  const uint8_t b = ReadByte();
  // Reports the byte found and where it stood.
  if (b != Tag) ReadFail(kBadTag, {b, at});
}

void TReader::EnterNesting() {
  // Objects, lists and collections each add one level; LeaveNesting takes it off again. A failed
  // read leaves the count raised, but the reader is used for one read only.
  if (++depth_ > kMaxDepth) ReadFail(kTooDeep, {stream_.Position()});
}

void TReader::InvalidValue() { ReadFail(kBadValue, {propName_, stream_.Position()}); }

long long TReader::ReadInt64() {
  const uint8_t tag = ReadByte();
  if (tag == tInt32) return static_cast<int32_t>(ReadU32());
  if (tag == tInt64) {
    const uint64_t lo = ReadU32();
    const uint64_t hi = ReadU32();
    return static_cast<long long>(lo | (hi << 32));
  }
  // Rewinds to the tag, so the error reports where the wrong value starts; the other typed readers
  // do the same.
  stream_.Seek(-1, TSeekOrigin::soCurrent);
  InvalidValue();
}

int TReader::ReadInteger() {
  const long long v = ReadInt64();
  // For example, 5000000000 written through WriteInteger reads here as a bad value.
  if (v < INT_MIN || v > INT_MAX) InvalidValue();
  return static_cast<int>(v);
}

std::string TReader::ReadString() {
  if (ReadByte() != tString) {
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    InvalidValue();
  }
  return ReadBytes(ReadU32());
}

bool TReader::ReadBoolean() {
  const uint8_t tag = ReadByte();
  if (tag == tTrue) return true;
  if (tag == tFalse) return false;
  stream_.Seek(-1, TSeekOrigin::soCurrent);
  InvalidValue();
}

std::string TReader::ReadIdent() {
  if (ReadByte() != tIdent) {
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    InvalidValue();
  }
  return ReadShortString();
}

void TReader::ReadListBegin() {
  if (ReadByte() != tList) {
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    InvalidValue();
  }
  EnterNesting();
}

bool TReader::EndOfList() { return PeekByte() == tEnd; }

void TReader::ReadListEnd() {
  Expect(tEnd);
  LeaveNesting();
}

std::vector<uint8_t> TReader::ReadBinary() {
  if (ReadByte() != tBinary) {
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    InvalidValue();
  }
  const std::string bytes = ReadBytes(ReadU32());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TReader::ReadCollection(const std::function<void()>& Clear, const std::function<void(TFiler& Item)>& AddItem) {
  if (ReadByte() != tCollection) {
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    InvalidValue();
  }
  EnterNesting();
  // Reading an item overwrites propName_ with the item's own property names. It is restored after
  // each item so that later errors name the collection property, which is also the owner named for
  // an unknown item property.
  const std::string name = propName_;
  // Clearing first makes the read replace the items instead of adding to them.
  if (Clear) Clear();
  while (PeekByte() == tItem) {
    ReadByte();
    TFiler item;
    AddItem(item);
    ReadPropertyList(item, name);
    propName_ = name;
  }
  Expect(tEnd);
  LeaveNesting();
}

// Walks one value without calling any property reader, checking tags and lengths. Depth starts at
// the reader's nesting level and grows by one for a list element and by two for a value inside an
// item, which bounds the recursion on its own.
void TReader::SkipValue(int Depth) {
  if (Depth > kMaxDepth) ReadFail(kTooDeep, {stream_.Position()});
  const long long at = stream_.Position();
  const uint8_t tag = ReadByte();
  switch (tag) {
    case tInt32: ReadU32(); break;
    case tInt64: ReadU32(); ReadU32(); break;
    case tString:
    case tBinary: {
      const long long n = ReadU32();
      if (n > stream_.Remaining()) ReadFail(kLengthPastEnd, {n, stream_.Position()});
      stream_.Seek(n, TSeekOrigin::soCurrent);
      break;
    }
    case tFalse:
    case tTrue: break;
    case tIdent: {
      const long long n = ReadByte();
      // at + 1 is the position of the identifier's length byte.
      if (n == 0) ReadFail(kEmptyName, {at + 1});
      if (n > stream_.Remaining()) ReadFail(kLengthPastEnd, {n, stream_.Position()});
      stream_.Seek(n, TSeekOrigin::soCurrent);
      break;
    }
    case tList:
      while (PeekByte() != tEnd) SkipValue(Depth + 1);
      ReadByte();
      break;
    case tCollection:
      while (PeekByte() == tItem) {
        ReadByte();
        // An item is tProperty, name, value, repeated, then tEnd; property names are checked
        // non-empty but not looked up.
        while (PeekByte() == tProperty) {
          ReadByte();
          ReadShortString();
          SkipValue(Depth + 2);
        }
        Expect(tEnd);
      }
      Expect(tEnd);
      break;
    default: ReadFail(kBadTag, {tag, at});
  }
}

void TReader::ReadPropertyList(const TFiler& Filer, const std::string& Owner) {
  // Every stored property must exist in the filer; an unknown one fails and names the owner given.
  while (PeekByte() == tProperty) {
    ReadByte();
    propName_ = ReadShortString();
    const TFiler::TProperty* p = Filer.Find(propName_);
    if (!p) ReadFail(kNoProperty, {propName_, Owner});
    // The value is checked whole first; its reader must then take exactly it.
    const long long start = stream_.Position();
    SkipValue(depth_);
    const long long end = stream_.Position();
    stream_.SetPosition(start);
    p->Read(*this);
    // For example, a defined property that reads only the first of two list values leaves the
    // stream before end. The position is reset to the value's start and reported as a bad value of
    // that property.
    if (stream_.Position() != end) {
      stream_.SetPosition(start);
      InvalidValue();
    }
  }
  Expect(tEnd);
}

void TReader::ReadProperties(TComponent& Component) {
  // The filer is filled the same way the writer's was, so stored names find their closures.
  TFiler filer;
  Component.PublishProperties(filer);
  Component.DefineProperties(filer);
  std::string who = Component.Name();
  const std::string cls = RegisteredClassName(Component);
  // The owner shown in messages is "Name: Class", or whichever of the two is non-empty.
  if (!cls.empty()) who = who.empty() ? cls : who + ": " + cls;
  ReadPropertyList(filer, who);
}

void TReader::ReadChildren() {
  while (PeekByte() == tObject) ReadComponent(nullptr);
  Expect(tEnd);
}

TComponent* TReader::ReadComponent(TComponent* Instance) {
  EnterNesting();
  Expect(tObject);
  const std::string className = ReadShortString();
  const std::string name = ReadBytes(ReadByte());
  TComponent* c = Instance;
  if (c) {
    const std::string own = RegisteredClassName(*c);
    // Class names are compared ignoring case; "?" stands in when Instance's class is not
    // registered.
    if (!SameText(own, className)) ReadFail(kClassMismatch, {className, own.empty() ? std::string("?") : own});
  } else {
    const TComponentClass make = GetComponentClass(className);
    // Added to the created list at once, so a failure later in this read frees it.
    c = make(owner_);
    created_->Add(c);
  }
  // Without an owner the top component owns what is read under it.
  if (!owner_) owner_ = c;
  c->BeginLoading();
  // Pushed before ReadState reads its children, so loaded_ holds each parent before its children.
  loaded_.push_back(c);
  // A given Instance keeps its own name when the stored name is empty.
  if (!Instance || !name.empty()) c->SetName(name);
  // Only new components get the current parent; a given Instance keeps its own.
  if (!Instance && parent_) c->SetParentComponent(parent_);
  {
    // Restores parent_ once ReadState returns, whatever ReadState set inside, so the next sibling
    // gets the same parent.
    TParentScope keep(*this, parent_);
    c->ReadState(*this);
  }
  LeaveNesting();
  return c;
}

TComponent* TReader::ReadRootComponent(TComponent* Instance) {
  try {
    char sig[sizeof kSignature];
    if (stream_.Read(sig, sizeof sig) != static_cast<long long>(sizeof sig) ||
        std::memcmp(sig, kSignature, sizeof sig) != 0)
      ReadFail(kBadFormat, {});
    TComponent* result = ReadComponent(Instance);
    // Everything is read: no component is loading any more, then each finishes its loading in the
    // order read (a parent's Loaded may set values on its children as on any live component).
    std::erase_if(loaded_, [&](TComponent* c) { return c != Instance && !created_->Alive(c); });
    for (TComponent* c : loaded_) c->loading_ = false;
    for (size_t i = 0; i < loaded_.size(); ++i)
      if (loaded_[i] == Instance || created_->Alive(loaded_[i])) loaded_[i]->Loaded();
    loaded_.clear();
    // On success the created components stay with their owners and are no longer freed by the
    // reader.
    created_->Forget();
    return result;
  } catch (...) {
    created_->FreeAll();
    // Only the given root Instance is reset here; the components the read created are already
    // gone.
    if (Instance) Instance->loading_ = false;
    loaded_.clear();
    throw;
  }
}

// --- Shorthands ----------------------------------------------------------------------------------

void WriteComponent(TStream& Stream, TComponent& Instance, TComponent* Root) {
  TWriter writer(Stream, Root);
  writer.WriteRootComponent(Instance);
}

std::string WriteComponentToString(TComponent& Instance, TComponent* Root) {
  TMemoryStream m;
  WriteComponent(m, Instance, Root);
  return m.DataString();
}

TComponent* ReadComponent(TStream& Stream, TComponent* Instance, TComponent* Owner) {
  TReader reader(Stream, Owner);
  return reader.ReadRootComponent(Instance);
}

TComponent* ReadComponentFromString(const std::string& Bytes, TComponent* Instance, TComponent* Owner) {
  TMemoryStream m;
  // An empty string gives an empty stream, which fails the signature check as a bad format.
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<long long>(Bytes.size()));
  m.SetPosition(0);
  return ReadComponent(m, Instance, Owner);
}

// --- Text form -----------------------------------------------------------------------------------

namespace {
std::string FilerQuoted(const std::string& s) {
  // Quotes are doubled, and control characters become #n segments outside the quotes. For example,
  // "a<TAB>b" gives 'a'#9'b'.
  std::string out = "'";
  for (char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '\'') out += "''";
    else if (u < 32 || u == 127) out += "'#" + std::to_string(u) + "'";
    else out += ch;
  }
  return out + "'";
}

std::string Hex(const std::string& bytes) {
  // Two uppercase digits per byte, high nibble first.
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto u = static_cast<unsigned char>(ch);
    out += digits[u >> 4];
    out += digits[u & 15];
  }
  return out;
}
}  // namespace

void TReader::DumpValue(std::string& Out, int Indent) {
  const long long at = stream_.Position();
  const uint8_t tag = ReadByte();
  switch (tag) {
    case tInt32:
    case tInt64:
      // Steps back so that ReadInt64 reads the tag itself and picks the width.
      stream_.Seek(-1, TSeekOrigin::soCurrent);
      Out += std::to_string(ReadInt64());
      break;
    case tString: Out += FilerQuoted(ReadBytes(ReadU32())); break;
    case tBinary: Out.append("{").append(Hex(ReadBytes(ReadU32()))).append("}"); break;
    case tFalse: Out += "False"; break;
    case tTrue: Out += "True"; break;
    case tIdent: Out += ReadShortString(); break;
    case tList: {
      EnterNesting();
      Out += "(";
      bool first = true;
      while (PeekByte() != tEnd) {
        if (!first) Out += " ";
        first = false;
        DumpValue(Out, Indent);
      }
      ReadByte();
      Out += ")";
      LeaveNesting();
      break;
    }
    case tCollection: {
      EnterNesting();
      Out += "<";
      // Each item gets "item" on its own line at Indent + 2, its properties at Indent + 4, then
      // "end".
      while (PeekByte() == tItem) {
        ReadByte();
        Out.append("\n").append(static_cast<size_t>(Indent + 2), ' ').append("item\n");
        DumpProperties(Out, Indent + 4);
        Out += std::string(static_cast<size_t>(Indent + 2), ' ') + "end";
      }
      Expect(tEnd);
      Out += ">";
      LeaveNesting();
      break;
    }
    default: ReadFail(kBadTag, {tag, at});
  }
}

void TReader::DumpProperties(std::string& Out, int Indent) {
  while (PeekByte() == tProperty) {
    ReadByte();
    Out += std::string(static_cast<size_t>(Indent), ' ') + ReadShortString() + " = ";
    DumpValue(Out, Indent);
    Out += "\n";
  }
  Expect(tEnd);
}

void TReader::DumpObject(std::string& Out, int Indent) {
  EnterNesting();
  Expect(tObject);
  const std::string className = ReadShortString();
  const std::string name = ReadBytes(ReadByte());
  const std::string pad(static_cast<size_t>(Indent), ' ');
  // The header is "object Name: Class", or "object Class" when the stored name is empty.
  Out += pad + "object " + (name.empty() ? className : name + ": " + className) + "\n";
  DumpProperties(Out, Indent + 2);
  while (PeekByte() == tObject) DumpObject(Out, Indent + 2);
  Expect(tEnd);
  Out += pad + "end\n";
  LeaveNesting();
}

std::string StoredFormToText(const std::string& Bytes) {
  TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<long long>(Bytes.size()));
  m.SetPosition(0);
  // A reader without an owner that only parses: DumpObject creates no components.
  TReader reader(m, nullptr);
  char sig[sizeof kSignature];
  // Checked on the stream directly; the dump then starts at the first object.
  if (m.Read(sig, sizeof sig) != static_cast<long long>(sizeof sig) || std::memcmp(sig, kSignature, sizeof sig) != 0)
    ReadFail(kBadFormat, {});
  std::string out;
  reader.DumpObject(out, 0);
  return out;
}
