/*
 * Reads numbered message texts from a binary table. The table starts with an 8-byte header holding
 * the "STR0" tag and an entry count, followed by 12-byte entries of id, offset and length sorted
 * by id, then the UTF-16LE texts. On Windows the table is an RCDATA resource from the given module
 * or the program; elsewhere it comes from a compiled-in list of named blobs. Open or OpenData
 * checks the header once, and GetString binary-searches the entries and converts the found text to
 * ANSI. StrResMessage falls back to built-in English when the table or the text is unavailable.
 */
#include "core/StringResources.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/ResStrings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kEntrySize = 12;

// memcpy reads the four bytes without requiring the table to be aligned.
uint32_t ReadU32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the tables are little-endian, like every machine this runs on
}

// Ids other than 1 to 4, including 5 which the table checks raise, get the generic text.
const char* DefaultMessage(int id) {
  switch (id) {
    case 1: return "String not found: %d";
    case 2: return "Cannot lock resource";
    case 3: return "String resource not found: %s";
    case 4: return "Unable to open string resource: %s";
    default: return "Invalid string resource";
  }
}

#ifndef _WIN32
struct StrResBlob {
  const char* name;
  const unsigned char* data;
  size_t size;
};
#include "strres_data.inc"
#endif

// Finds the resource of that name; false when the module has none.
bool FindTable(void* instance, const std::string& name, const unsigned char*& data, size_t& size) {
#ifdef _WIN32
  // A null instance means the running program's own module.
  HMODULE module = instance ? static_cast<HMODULE>(instance) : GetModuleHandleA(nullptr);
  HRSRC res = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!res && module != GetModuleHandleA(nullptr)) {
    // Not in the given module: the program itself may hold it.
    module = GetModuleHandleA(nullptr);
    res = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));
  }
  if (!res) return false;
  HGLOBAL handle = LoadResource(module, res);
  // A resource that is found but cannot be loaded or locked throws instead of returning false, so
  // only a missing resource reaches the caller's not-found message.
  if (!handle) throw ECtStringResourceError(Format(StrResMessage(4), {name}));
  data = static_cast<const unsigned char*>(LockResource(handle));
  size = SizeofResource(module, res);
  if (!data) throw ECtStringResourceError(StrResMessage(2));
  return true;
#else
  (void)instance;
  // The blob list ends at an entry whose name is null.
  for (const StrResBlob* b = kStrResBlobs; b->name; ++b)
    if (name == b->name) {
      data = b->data;
      size = b->size;
      return true;
    }
  return false;
#endif
}

}  // namespace

TCtStringResource::TCtStringResource(void* instance, const std::string& resourceName) {
  if (!resourceName.empty()) Open(instance, resourceName);
}

TCtStringResource::~TCtStringResource() { Close(); }

void TCtStringResource::Open(void* instance, const std::string& resourceName) {
  // Closing first means a throw below leaves the object closed rather than still on an older
  // table.
  Close();
  // Names longer than 255 characters are cut before the lookup.
  const std::string name = resourceName.substr(0, 255);
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindTable(instance, name, data, size))
    throw ECtStringResourceError(Format(StrResMessage(3), {name}));
  OpenData(data, size);
}

void TCtStringResource::OpenData(const void* data, size_t size) {
  Close();
  const auto* p = static_cast<const unsigned char*>(data);
  if (!p || size < kHeaderSize || std::memcmp(p, "STR0", 4) != 0)
    throw ECtStringResourceError(StrResMessage(5));
  const uint32_t count = ReadU32(p + 4);
  // The declared entries must fit after the header: a 32-byte table holds at most (32 - 8) / 12 =
  // 2 entries. The data is kept by pointer, not copied.
  if (count > (size - kHeaderSize) / kEntrySize) throw ECtStringResourceError(StrResMessage(5));
  data_ = p;
  size_ = size;
}

std::string TCtStringResource::GetString(int id) const {
  if (!data_) throw ECtStringResourceError(StrResMessage(2));
  const uint32_t count = ReadU32(data_ + 4);
  // The binary search needs entries sorted by ascending id; the count was already checked against
  // the size when the table was opened.
  long low = 0, high = static_cast<long>(count) - 1;
  while (low <= high) {
    const long mid = low + (high - low) / 2;
    const unsigned char* e = data_ + kHeaderSize + kEntrySize * static_cast<size_t>(mid);
    const int32_t entryId = static_cast<int32_t>(ReadU32(e));
    if (entryId == id) {
      const size_t offset = ReadU32(e + 4);
      const size_t length = ReadU32(e + 8);
      // An entry pointing outside the table is a broken table, never a read past its end.
      if (offset > size_ || length > (size_ - offset) / 2) throw ECtStringResourceError(StrResMessage(5));
      std::vector<wchar_t> w(length);
      for (size_t i = 0; i < length; ++i) {
        const unsigned char* c = data_ + offset + 2 * i;
        // Each UTF-16LE unit is put together from its low byte and then its high byte.
        w[i] = static_cast<wchar_t>(c[0] | (c[1] << 8));
      }
      return ToAnsi(std::wstring_view(w.data(), w.size()));
    }
    if (entryId < id) low = mid + 1;
    else high = mid - 1;
  }
  // With ReportError clear, a missing id returns an empty string.
  if (ReportError) throw ECtStringResourceError(Format(StrResMessage(1), {id}));
  return {};
}

void TCtStringResource::Close() {
  // Only the pointer is dropped, because the table memory belongs to the resource or to the
  // caller.
  data_ = nullptr;
  size_ = 0;
}

TCtStringResource& StrResStrings() {
  static TCtStringResource table(nullptr, "");
  // Tried once: its own failure is reported with the built-in texts.
  static bool tried = false;
  if (!tried) {
    // tried is set before Open. If Open fails, building its error message calls StrResMessage,
    // which comes back here, finds tried set and the table closed, and takes the built-in text
    // instead of recursing.
    tried = true;
    try {
      table.Open(nullptr, "STRRES_STRINGS");
    } catch (const ECtStringResourceError&) {
      // StrResMessage falls back to its own texts.
    }
  }
  return table;
}

TCtStringResource& ContainerStrings() {
  static TCtStringResource table(nullptr, "");
  // Unlike StrResStrings, a failed open is retried on every call and its exception reaches the
  // caller.
  if (!table.IsOpen()) table.Open(nullptr, "CONTAINER_STRINGS_ENGLISH");
  return table;
}

std::string StrResMessage(int id) {
  TCtStringResource& t = StrResStrings();
  std::string s = t.IsOpen() ? t.GetString(id) : std::string();
  // An empty text, whether the id is absent or stored empty, falls back to the built-in one.
  return s.empty() ? DefaultMessage(id) : s;
}
