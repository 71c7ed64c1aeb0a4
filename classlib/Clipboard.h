// The system clipboard. An open clipboard is held only while one of these lives; a clipboard that
// another program holds open is tried again for a short while, then reported by EClipboardError,
// never waited for without end. Blocks from other programs are outside input: every read stops at
// the block's real size.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "classlib/Exception.h"

MV_DECLARE_EXCEPTION(EClipboardError, Exception);

class TClipboard {
public:
  // Opens the clipboard for the window (none: for this task). Raises EClipboardError "Cannot open
  // clipboard..." when another program still holds it after the retries.
  explicit TClipboard(HWND owner = nullptr);
  ~TClipboard();
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // Empties the clipboard and takes its ownership.
  void Clear();
  // Puts the bytes on the clipboard in the format (a terminating zero added when asked); raises
  // EClipboardError when the system takes no block.
  void SetData(UINT format, std::string_view bytes, bool terminate);
  // The bytes of the format's block, at most the block's size; false when the format is absent.
  bool GetData(UINT format, std::string& bytes) const;
  // The text as CF_TEXT and as CF_UNICODETEXT: other programs read it in their own code page with no
  // character lost.
  void SetText(std::string_view text);
  // CF_UNICODETEXT when the clipboard has it (no character lost), else CF_TEXT; up to the first
  // zero; false when it holds neither.
  bool GetTextData(std::string& text) const;
  // CF_TEXT up to its first zero, within the block.
  std::string GetText() const;
  // The clipboard's text for a paste: empty when it holds none or another program keeps it open.
  static std::string ReadText(HWND owner) noexcept;

  static bool HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != 0; }
  static UINT RegisterFormat(const char* name) { return RegisterClipboardFormatA(name); }

  // How many times, and how far apart, a held clipboard is tried.
  static int Attempts;
  static DWORD RetryDelayMs;
};
