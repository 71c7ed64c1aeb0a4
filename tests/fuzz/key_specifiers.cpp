// Key and range specifiers as text: short-cut texts ("Ctrl+Shift+Z"), key names, trigger texts with
// "\{Return}" specifiers and character range specifiers such as "[^a-zA-Z0-9_]". Input: the mode
// byte, then the text.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "editor/CharGroups.h"
#include "editor/CodeTemplates.h"
#include "editor/KeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const std::string text = in.Rest();
  switch (mode % 4) {
    case 0: {
      const uint16_t shortCut = SMTextToShortCut(text);
      if (shortCut) {
        // A short cut read from a text is written as a text that reads back as itself.
        const std::string written = SMShortCutToText(shortCut);
        FUZZ_CHECK(!written.empty());
        FUZZ_CHECK(SMTextToShortCut(written) == shortCut);
      }
      break;
    }
    case 1: {
      const int code = KeyCodeOfName(text);
      FUZZ_CHECK(code >= -1 && code < 65536);
      for (char c : text) SMCharKeyCode(c);
      break;
    }
    case 2: {
      TAutoReplace replace;
      try {
        replace.SetTriggerText(text);
        FUZZ_CHECK(replace.TriggerText() == text);
      } catch (const ESourceMemo&) {
      }
      break;
    }
    default: {
      TSM_CharGroup group;
      try {
        ParseRangeSpecifier(group, text);
      } catch (const Exception&) {
        break;
      }
      TMemoryStream s;
      group.SaveToStream(s);
      s.SetPosition(0);
      TSM_CharGroup back;
      back.LoadFromStream(s);
      FUZZ_CHECK(back == group);
      break;
    }
  }
  return 0;
}
