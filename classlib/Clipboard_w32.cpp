/*
 * The constructor opens the system clipboard, retrying while another program holds it, and the
 * destructor closes it, so every read and write happens inside one object's life. Writes copy
 * bytes into a movable global block that is handed to SetClipboardData. Reads lock the block and
 * never go past GlobalSize. Text goes out both as CF_TEXT and as CF_UNICODETEXT, and comes back
 * preferring the wide form.
 */
#include "classlib/Clipboard.h"

#include <cstring>
#include <cwchar>

#include "classlib/AnsiText.h"
#include "classlib/ResStrings.h"

namespace {
constexpr int kCannotOpen = 61740;
constexpr int kCannotSet = 61741;
}  // namespace

int TClipboard::Attempts = 10;
DWORD TClipboard::RetryDelayMs = 20;

TClipboard::TClipboard(HWND owner) {
  // With Attempts at 10 and RetryDelayMs at 20, the clipboard is opened up to 10 times with 9
  // sleeps of 20 ms between tries. An Attempts of 0 or less still tries once.
  for (int attempt = 0;; ++attempt) {
    if (OpenClipboard(owner)) return;
    if (attempt + 1 >= Attempts) break;
    Sleep(RetryDelayMs);
  }
  throw EClipboardError(LoadResString(kCannotOpen));
}

TClipboard::~TClipboard() { CloseClipboard(); }

void TClipboard::Clear() { EmptyClipboard(); }

void TClipboard::SetData(UINT format, std::string_view bytes, bool terminate) {
  const size_t size = bytes.size() + (terminate ? 1 : 0);
  // Empty bytes without a terminator still ask for a one-byte block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    throw EClipboardError(LoadResString(kCannotSet));
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  if (terminate) static_cast<char*>(p)[bytes.size()] = '\0';
  GlobalUnlock(block);
  // The clipboard owns the block once it took it.
  if (!SetClipboardData(format, block)) {
    GlobalFree(block);
    throw EClipboardError(LoadResString(kCannotSet));
  }
}

bool TClipboard::GetData(UINT format, std::string& bytes) const {
  bytes.clear();
  HANDLE block = GetClipboardData(format);
  if (!block) return false;
  const SIZE_T size = GlobalSize(block);
  const void* p = size ? GlobalLock(block) : nullptr;
  if (!p) return true;  // an empty block: nothing to paste
  bytes.assign(static_cast<const char*>(p), size);
  GlobalUnlock(block);
  return true;
}

void TClipboard::SetText(std::string_view text) {
  SetData(CF_TEXT, text, true);
  const std::wstring wide = FromAnsi(text);
  // The view already covers the wide terminator, so terminate is false. For example, "ab" gives 3
  // bytes of CF_TEXT and 6 bytes of CF_UNICODETEXT with a 2-byte wchar_t.
  SetData(CF_UNICODETEXT, std::string_view(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t)),
          false);
}

bool TClipboard::GetTextData(std::string& text) const {
  if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
      // Converted where the block lies: a copy of a large text first would be twice its size more.
      const SIZE_T size = GlobalSize(block);
      const auto* w = static_cast<const wchar_t*>(size ? GlobalLock(block) : nullptr);
      text = w ? ToAnsi(std::wstring_view(w, wcsnlen(w, size / sizeof(wchar_t)))) : std::string();
      if (w) GlobalUnlock(block);
      return true;
    }
  if (!GetData(CF_TEXT, text)) return false;
  text.resize(strnlen(text.c_str(), text.size()));
  return true;
}

std::string TClipboard::GetText() const {
  std::string text;
  GetTextData(text);
  return text;
}

std::string TClipboard::ReadText(HWND owner) noexcept {
  try {
    return TClipboard(owner).GetText();
  } catch (...) {
    return {};
  }
}
