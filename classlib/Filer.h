// Stored forms: components written into a byte stream with their properties and children, and read
// back from it.
//
// A stored form is a small tagged format of our own (see Filer.cpp for the grammar): for each object
// its registered class name, its component name, its properties by name as typed values (integer,
// string, boolean, identifier, list, binary, collection of items), then its children, each list closed
// by an end marker.
//
// A component says what it stores through two hooks: PublishProperties (its published properties, in
// the order they are written) and DefineProperties (extra named properties with their own reading and
// writing). Both fill a TFiler. GetChildren hands the writer the children; the reader creates them by
// class name (ClassRegistry.h), owned by the root, and gives them their parent through
// SetParentComponent while the parent is being read (a parent's ReadState names itself the reader's
// parent). Every component read is Loading until the whole form is read; then none is, and Loaded
// runs for each in the order read (a parent before its children).
//
// The stream is outside input: a short or damaged stream, an unknown class or property, a length past
// the end or a value of the wrong kind raises EReadError (EClassNotFound for a class) with a clear
// text, and the components that the failed read had created are freed again.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "classlib/ClassRegistry.h"
#include "classlib/Component.h"
#include "classlib/Streams.h"

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

// One identifier of an enumeration and its value.
struct TIdentEntry {
  int Value;
  const char* Name;
};
using TIdentTable = std::vector<TIdentEntry>;

// The properties of one object (or one collection item), as the writer and the reader see them.
class TFiler {
public:
  struct TProperty {
    std::string Name;
    TReaderProc Read;
    TWriterProc Write;
    bool Stored;
  };

  // A property with its own reading and writing of exactly one value; written only when HasData.
  void DefineProperty(const std::string& Name, TReaderProc Read, TWriterProc Write, bool HasData);
  // A property held as a block of bytes: Read gets a stream of just those bytes at position 0.
  void DefineBinaryProperty(const std::string& Name, TStreamProc Read, TStreamProc Write, bool HasData);

  // Published properties of the common kinds; Stored says whether the value is written.
  void Integer(const std::string& Name, std::function<int()> Get, std::function<void(int)> Set, bool Stored = true);
  void String(const std::string& Name, std::function<std::string()> Get, std::function<void(const std::string&)> Set,
              bool Stored = true);
  // Bytes held in a string (a glyph, a node stream), written as a block of bytes.
  void Bytes(const std::string& Name, std::function<std::string()> Get, std::function<void(const std::string&)> Set,
             bool Stored = true);
  void Boolean(const std::string& Name, std::function<bool()> Get, std::function<void(bool)> Set, bool Stored = true);
  // An enumeration written as the identifier of its value; an identifier not in the table is an error.
  void Ident(const std::string& Name, const TIdentTable& Table, std::function<int()> Get, std::function<void(int)> Set,
             bool Stored = true);
  // A set of enumeration values (bit i for value i) written as a list of identifiers.
  void SetOf(const std::string& Name, const TIdentTable& Table, std::function<unsigned()> Get,
             std::function<void(unsigned)> Set, bool Stored = true);
  // A collection: Count items, each publishing its properties through PublishItem; reading calls
  // Clear first, then AddItem for every stored item, which publishes the new item's properties.
  void Collection(const std::string& Name, int Count, std::function<void(int Index, TFiler& Item)> PublishItem,
                  std::function<void()> Clear, std::function<void(TFiler& Item)> AddItem, bool Stored = true);

  const std::vector<TProperty>& Properties() const { return properties_; }
  // The last property of that name (names ignore case); none when absent.
  const TProperty* Find(const std::string& Name) const;

private:
  std::vector<TProperty> properties_;
};

// Writes a stored form.
class TWriter {
public:
  // Children are the components that GetChildren hands over for Root.
  TWriter(TStream& Stream, TComponent* Root) : stream_(Stream), root_(Root) {}
  TComponent* Root() const { return root_; }

  // The signature, then Instance with its properties and children. Raises EWriteError when a
  // component's class is not registered.
  void WriteRootComponent(TComponent& Instance);

  // Values, for the write procedures of defined properties.
  void WriteInteger(long long Value);
  void WriteString(const std::string& Value);
  void WriteBoolean(bool Value);
  void WriteIdent(const std::string& Value);
  void WriteListBegin();
  void WriteListEnd();
  void WriteBinary(const void* Data, size_t Size);
  void WriteCollection(int Count, const std::function<void(int Index, TFiler& Item)>& PublishItem);

private:
  void WriteComponent(TComponent& Component, int Depth);
  void WriteProperties(const TFiler& Filer);
  void WriteByte(uint8_t Value);
  void WriteShortString(const std::string& Value);
  void WriteU32(uint32_t Value);
  TStream& stream_;
  TComponent* root_;
  int listDepth_ = 0;
};

// Reads a stored form. The reader must outlive nothing: it is made for one read.
class TReader {
public:
  // New components are created owned by Owner (the form being read into).
  TReader(TStream& Stream, TComponent* Owner);
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // Reads the stored form into Instance (its stored class must be Instance's registered class), or,
  // when Instance is null, into a new component of the stored class owned by Owner. Returns the
  // component read. On an error the components made by this read are freed and the error passes on;
  // a given Instance keeps what it had read and is no longer Loading.
  TComponent* ReadRootComponent(TComponent* Instance);

  TComponent* Owner() const { return owner_; }
  // The component that children read now get as their parent; a component's ReadState names itself
  // while its children are read (see TParentScope).
  TComponent* Parent() const { return parent_; }
  void SetParent(TComponent* Value) { parent_ = Value; }

  // For ReadState: the component's properties up to their end marker, then its children.
  void ReadProperties(TComponent& Component);
  void ReadChildren();

  // Values, for the read procedures of defined properties; a value of another kind is an error.
  long long ReadInt64();
  int ReadInteger();
  std::string ReadString();
  bool ReadBoolean();
  std::string ReadIdent();
  void ReadListBegin();
  // True at the end marker of the list being read (which ReadListEnd then takes).
  bool EndOfList();
  void ReadListEnd();
  std::vector<uint8_t> ReadBinary();
  void ReadCollection(const std::function<void()>& Clear, const std::function<void(TFiler& Item)>& AddItem);

  // The property being read, for messages.
  const std::string& PropertyName() const { return propName_; }
  [[noreturn]] void InvalidValue();

private:
  class TCreatedList;
  friend std::string StoredFormToText(const std::string& Bytes);
  void DumpObject(std::string& Out, int Indent);
  void DumpProperties(std::string& Out, int Indent);
  void DumpValue(std::string& Out, int Indent);
  TComponent* ReadComponent(TComponent* Instance);
  void ReadPropertyList(const TFiler& Filer, const std::string& Owner);
  void SkipValue(int Depth);
  uint8_t ReadByte();
  uint8_t PeekByte();
  uint32_t ReadU32();
  std::string ReadShortString();
  std::string ReadBytes(long long Count);
  void Expect(uint8_t Tag);
  void EnterNesting();
  void LeaveNesting() { --depth_; }
  TStream& stream_;
  TComponent* owner_;
  TComponent* parent_ = nullptr;
  std::string propName_;
  int depth_ = 0;
  std::vector<TComponent*> loaded_;
  TCreatedList* created_;
};

// Names a component the reader's parent for its lifetime (a ReadState override uses it around the
// inherited ReadState), restoring the one before.
class TParentScope {
public:
  TParentScope(TReader& Reader, TComponent* Parent) : reader_(Reader), old_(Reader.Parent()) { Reader.SetParent(Parent); }
  ~TParentScope() { reader_.SetParent(old_); }
  TParentScope(const TParentScope&) = delete;
  TParentScope& operator=(const TParentScope&) = delete;

private:
  TReader& reader_;
  TComponent* old_;
};

// Shorthands: the form of Instance with the children GetChildren hands over for Root (Instance
// itself when Root is null), and its reading back (see TReader::ReadRootComponent).
void WriteComponent(TStream& Stream, TComponent& Instance, TComponent* Root = nullptr);
std::string WriteComponentToString(TComponent& Instance, TComponent* Root = nullptr);
TComponent* ReadComponent(TStream& Stream, TComponent* Instance, TComponent* Owner);
TComponent* ReadComponentFromString(const std::string& Bytes, TComponent* Instance, TComponent* Owner);

// The readable text of a stored form (for debugging and golden files):
//   object Name: TClass
//     Width = 100
//     Caption = 'text'
//     Items = (1 2 'three' four)
//     Glyph = {0A0B0C}
//     Bands = <item Width = 5 end>
//     object Child: TChildClass
//     end
//   end
// A damaged stream raises EReadError like the reader.
std::string StoredFormToText(const std::string& Bytes);
