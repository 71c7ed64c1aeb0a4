// The text rules of the length and percentage dialogs, kept apart from their windows: how a value
// splits into number and unit, what the edits accept and how the arrows step a number.
#pragma once
#include <string>

namespace valuedlg {

// "12em" -> "12", "em"; " -1.5 px " -> "-1.5", "px". False (nothing changed) for an empty text or one
// that does not begin with "+", "-", "." or a digit ("auto").
bool SplitLength(const std::string& text, std::string& number, std::string& unit);
// The trimmed number followed by the trimmed unit; empty when the number is empty.
std::string JoinLength(const std::string& number, const std::string& unit);

// The text a percentage dialog shows for a value: trimmed, "%" appended when missing, when every
// character is "%", "+", "-", "." or a digit; empty otherwise.
std::string PercentageForEdit(const std::string& value);
// The value of the percentage edit: trimmed, "%" appended when not empty and not ending in "%".
std::string PercentageValue(const std::string& edit);

// Keys the edits accept: "+", "-", ".", digits and backspace; the percentage edit also "%".
bool LengthKeyAllowed(char key);
bool PercentageKeyAllowed(char key);

// One step of the arrows: the text read as a whole number (0 when it is none, so "1.5" steps from 0),
// plus delta, kept within -10000..10000. The percentage form takes one trailing "%" off first and puts it back.
std::string StepNumber(const std::string& text, int delta);
std::string StepPercentage(const std::string& text, int delta);

}  // namespace valuedlg
