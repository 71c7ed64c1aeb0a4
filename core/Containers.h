// Thread-safe data containers: TCtContainer (node counting, a re-entrant lock and the user's
// compare/dispose/load/store routines) and TCtDictionary, a hash table of named nodes with chaining,
// case-insensitive by default, with move-to-front on lookup, explicit resizing, iteration and
// stream storage. The colour-name tables and the CSS help index derive from it.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/Object.h"

class TStream;
class TStrings;

MV_DECLARE_EXCEPTION(ECtException, Exception);

// An error of a container: its code and the message of that number from the container strings.
class ECtContainerError : public ECtException {
public:
  ECtContainerError(int code, const std::string& message) : ECtException(message), Code(code) {}
  int Code;
};

// Error codes.
enum : int {
  ctCompareNotSet = 51,
  ctBadSize = 53,
  ctDuplicateNode = 54,
  ctContainerClassUnregistered = 57,
  ctNodeClassUnregistered = 58,
  ctStoreDataUnassigned = 59,
  ctLoadDataUnassigned = 60,
  ctContainerClassDiffers = 61,
  ctNodeClassDiffers = 62,
};

// Raises ECtContainerError with the message of code, formatted with arg where it has a placeholder.
[[noreturn]] void RaiseCtError(int code, const std::string& arg = {});

// Reads and writes the values of a stored container: tagged integers, strings and list brackets.
class TCtWriter {
public:
  explicit TCtWriter(TStream& stream) : stream_(stream) {}
  void WriteInteger(int value);
  void WriteString(const std::string& value);
  void WriteListBegin();
  void WriteListEnd();

private:
  void Put(const void* p, size_t n);
  TStream& stream_;
};

class TCtReader {
public:
  explicit TCtReader(TStream& stream) : stream_(stream) {}
  int ReadInteger();
  std::string ReadString();
  void ReadListBegin();
  bool EndOfList();  // true (and consumed) at the end of a list
  void ReadListEnd();

private:
  unsigned char Tag();
  unsigned char PeekTag();
  void Get(void* p, size_t n);
  TStream& stream_;
  int peeked_ = -1;
};

class TCtNode : public TObject {
public:
  explicit TCtNode(void* data) : Data(data) {}
  void* Data;
};

class TCtDictNode : public TCtNode {
public:
  TCtDictNode(const std::string& name, void* data) : TCtNode(data), Name(name) {}
  std::string Name;
  TCtDictNode* Next = nullptr;  // next node of the same chain
};

class TCtContainer : public TObject {
public:
  using TCompareProc = int (*)(void* data1, void* data2);
  using TDisposeProc = void (*)(void* data);
  using TLoadProc = void* (*)(TCtReader& reader);
  using TStoreProc = void (*)(TCtWriter& writer, void* data);

  explicit TCtContainer(const std::string& nodeClass);
  ~TCtContainer() override;

  // The class names that stored containers and nodes may carry; descendants register their own.
  static void RegisterClassName(const std::string& name);
  static bool IsRegisteredClassName(const std::string& name);
  virtual std::string ClassName() const { return "TCtContainer"; }

  void SetDisposeProc(TDisposeProc proc) { DisposeData = proc; }
  int DoCompare(void* d1, void* d2);
  void DoDisposeData(void* data);
  void* DoLoadData(TCtReader& reader);
  void DoStoreData(TCtWriter& writer, void* data);

  virtual void Clear() {}
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void StoreToStream(TStream& stream) = 0;
  void LoadFromFile(const std::string& name);
  void StoreToFile(const std::string& name);

  int Count() const { return count_; }
  const std::string& NodeClass() const { return nodeClass_; }

  TCompareProc Compare;
  TDisposeProc DisposeData = nullptr;
  TLoadProc LoadData = nullptr;
  TStoreProc StoreData = nullptr;
  std::function<int(TObject* sender, void* d1, void* d2)> OnCompare;
  std::function<void(TObject* sender, void* data)> OnDisposeData;
  std::function<void*(TObject* sender, TCtReader& reader)> OnLoadData;
  std::function<void(TObject* sender, TCtWriter& writer, void* data)> OnStoreData;

protected:
  // Frees the node after handing its data to the dispose routine.
  void DisposeNode(TCtNode* node);

  std::recursive_mutex lock_;
  int busy_ = 0;  // set by a descendant's destructor that has cleared the nodes itself
  int count_ = 0;

private:
  std::string nodeClass_;
};

class TCtDictionary : public TCtContainer {
public:
  using TEqualFunc = int (*)(const std::string& name1, const std::string& name2);
  using THashFunc = unsigned (*)(const std::string& name, unsigned hashSize);
  // Returns false to stop the walk at that node.
  using TIterateAction = std::function<bool(TCtDictionary& dict, TCtDictNode* node, void* otherData)>;

  explicit TCtDictionary(int hashSize);
  ~TCtDictionary() override;
  std::string ClassName() const override { return "TCtDictionary"; }

  void SetHashSize(int n);
  int HashSize() const { return static_cast<int>(bins_.size()); }
  // Adds a node; a name already present raises error 54 and leaves the dictionary unchanged.
  void Add(const std::string& name, void* data);
  // Looks name up; a node found is moved to the front of its chain.
  bool Exists(const std::string& name, void*& data);
  // Walks the bins in order and each chain from its head; the node at which action returned false,
  // or nullptr. The action may dispose of the node it is given.
  TCtDictNode* Iterate(const TIterateAction& action, void* otherData = nullptr);
  void Clear() override;
  void Assign(TCtDictionary& source);
  void Assign(const TStrings& source);
  int DoEqual(const std::string& name1, const std::string& name2);

  void LoadFromStream(TStream& stream) override;
  void StoreToStream(TStream& stream) override;

  // The default hash: the name upper-cased by the locale, each byte rotated left by its index and
  // combined by xor, modulo hashSize.
  static unsigned DefaultHash(const std::string& name, unsigned hashSize);
  static unsigned HashBytes(const std::string& bytes, unsigned hashSize);
  // The default Equal: AnsiCompareText.
  static int AnsiCompareTextStr(const std::string& name1, const std::string& name2);

  TEqualFunc Equal;
  THashFunc Hash;
  std::function<int(TObject* sender, const std::string& n1, const std::string& n2)> OnEqual;

private:
  TCtDictNode* Find(const std::string& name, TCtDictNode*& prev, unsigned& bin);
  void Link(TCtDictNode* node);

  std::vector<TCtDictNode*> bins_;
};
