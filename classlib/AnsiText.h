// Text from the system's UTF-16 into this program's 8-bit strings.
#pragma once
#include <string>
#include <string_view>

// UTF-16 code units to the ANSI code page; characters it lacks become its replacement character.
// The host build stands in Latin-1 for the code page.
std::string ToAnsi(std::wstring_view w);
