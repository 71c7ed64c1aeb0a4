// Edit masks: any mask string, any value formatted into it and read back, and any script of keys,
// deletions and pastes on the masked text. The text always keeps the mask's length and the caret
// and selection stay within it. An empty mask masks nothing: the text is the value as it is, and the
// in-place editor edits it as plain text without this engine.
#include "FuzzSupport.h"
#include "grids/MaskEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string mask = in.Until('\0');
  const std::string value = in.Until('\0');
  const std::string script = in.Rest();

  const TEditMask m(mask);
  if (m.Empty()) {
    FUZZ_CHECK(m.MaxChars() == 0);
    FUZZ_CHECK(m.Format(value) == value);
    FUZZ_CHECK(m.Value(value) == value && m.Unmasked(value) == value);
    return 0;
  }
  const int places = m.MaxChars();
  FUZZ_CHECK(places >= 0);
  const std::string text = m.Format(value);
  FUZZ_CHECK(static_cast<int>(text.size()) == places);
  m.Value(text);
  m.Unmasked(text);
  m.StripLiterals(text);
  const int invalid = m.Validate(text);
  FUZZ_CHECK(invalid >= -1 && invalid < places);
  for (int p = 0; p <= places && p < 64; ++p) {
    FUZZ_CHECK(m.NextInputPlace(p) >= p && m.NextInputPlace(p) <= places);
    m.PrevInputPlace(p);
    m.NextLiteralPlace(p);
    m.Accept(p, static_cast<char>(p * 7));
  }

  TMaskEditor e(m);
  e.Text = text;
  e.SetCursor(0);
  for (size_t i = 0; i < script.size(); ++i) {
    const unsigned char op = static_cast<unsigned char>(script[i]);
    switch (op % 10) {
      case 0: e.TypeChar(static_cast<char>(op >> 1 | 0x20), (op & 0x10) != 0); break;
      case 1: e.DeleteKey(true); break;
      case 2: e.Backspace(true); break;
      case 3: e.Left(op & 0x10); break;
      case 4: e.Right(op & 0x10); break;
      case 5: e.Home(); break;
      case 6: e.End(); break;
      case 7: e.Paste(script.substr(i + 1, op >> 4)); break;
      case 8: e.SetCursor(op >> 3); break;
      default: e.TypeChar(static_cast<char>(op), true); break;
    }
    FUZZ_CHECK(static_cast<int>(e.Text.size()) == places);
    FUZZ_CHECK(e.SelStart >= 0 && e.SelStart <= e.SelEnd && e.SelEnd <= places);
  }
  m.Value(e.Text);
  return 0;
}
