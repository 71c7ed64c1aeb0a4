// Ordered lists of strings with an optional object per entry.
//
// TStrings is the interface (and the shared text, comma-text and name=value logic); TStringList keeps
// its entries itself and can be sorted. Other classes (the editor's lines) implement TStrings over
// their own storage.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "classlib/Object.h"

// windows.h turns GetObject into GetObjectA when it comes first; the lists' member keeps its name
// (the system function is called as GetObjectA or GetObjectW where it is wanted).
#ifdef GetObject
#undef GetObject
#endif

class TStream;

class TStrings : public TObject {
public:
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string& s);
  virtual void Exchange(int index1, int index2);
  // Case-insensitive by the locale, unless a descendant says otherwise.
  virtual int IndexOf(const std::string& s) const;

  int AddObject(const std::string& s, TObject* object);
  void InsertObject(int index, const std::string& s, TObject* object);
  virtual void Move(int curIndex, int newIndex);
  void AddStrings(const TStrings& other);
  void AddStrings(const std::vector<std::string>& items);
  void Assign(const TStrings& other);
  bool Equals(const TStrings& other) const;
  int IndexOfName(const std::string& name) const;
  int IndexOfObject(const TObject* object) const;
  bool Contains(const std::string& s) const { return IndexOf(s) >= 0; }
  std::string operator[](int index) const { return Get(index); }
  std::vector<std::string> ToVector() const;

  // name=value entries. Values(name) is empty when the name is absent; SetValue with an empty value
  // removes the entry.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);
  char NameValueSeparator = '=';

  // Every entry followed by CR LF; setting the text splits at CR LF, LF or CR.
  virtual std::string Text() const;
  virtual void SetText(const std::string& text);
  // Entries separated by commas; an entry with blanks, commas, quotes or control characters is
  // quoted with '"' (quotes doubled). Reading also separates at blanks outside quotes.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  // Entries separated by Delimiter, quoted only when they hold the delimiter or a quote.
  std::string DelimitedText(char delimiter) const;
  void SetDelimitedText(const std::string& text, char delimiter);

  void LoadFromFile(const std::string& fileName);
  // Written through SaveBytesToFile: a failed save raises and leaves the old file as it was.
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  // Brackets bulk changes; events of a list fire once at the end.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

protected:
  virtual void SetUpdateState(bool /*updating*/) {}
  void CheckIndex(int index, int count) const;

private:
  int updateCount_ = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
  TStringList() = default;
  explicit TStringList(std::initializer_list<std::string> items);
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string& s) override;
  void Exchange(int index1, int index2) override;
  // Moves the entry with its object in place, so an owned object is never freed on the way.
  void Move(int curIndex, int newIndex) override;
  int IndexOf(const std::string& s) const override;

  // Binary search of a sorted list: true and the index when found, else false and the place where
  // the text would go. A sorted list holds each entry's locale key, so that a search asks the locale
  // once and not once for each entry it passes.
  bool Find(const std::string& s, int& index) const;
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  // When set, the list deletes the objects of entries it deletes and at its end.
  bool OwnsObjects = false;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void SetUpdateState(bool updating) override;
  int CompareStrings(const std::string& a, const std::string& b) const;

private:
  struct Item {
    std::string Text;
    TObject* Object = nullptr;
    // The text's locale key (see AnsiSortKey), kept while the list is sorted; Keyed is false for
    // a text without one, which is compared the slow way.
    std::string Key;
    bool Keyed = false;
  };
  // What CompareStrings says of the entry's text and s, whose key (when keyed) is given.
  int CompareItem(const Item& item, const std::string& s, const std::string& key, bool keyed) const;
  bool FindKeyed(const std::string& s, const std::string& key, bool keyed, int& index) const;
  void Changing();
  void Changed();
  void InsertItem(int index, const std::string& s, TObject* object);
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};
