// A host's UTF-16 text as the program's 8-bit text and back. Hosts hand over whatever their strings
// hold, unpaired surrogates too (a half character cut off by the host, or a script's "\uD800"). Where
// the program's text is UTF-8 such a unit is kept as the three bytes its code would take in UTF-8
// (ED A0 80 to ED BF BF), bytes that form no character, so the editor keeps them as they are and the
// host gets the very unit back. No window here.
#pragma once
#include <string>
#include <string_view>

// UTF-16 code units as UTF-8, unpaired surrogates as their three bytes.
std::string HostUtf16ToUtf8(std::u16string_view units);
// UTF-8 back to UTF-16: a surrogate's three bytes give the unit again; every other byte that forms no
// character gives U+FFFD.
std::u16string HostUtf8ToUtf16(std::string_view bytes);
