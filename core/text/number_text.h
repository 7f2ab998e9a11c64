// Numbers read and written with the C locale's rules, whatever the language.
#ifndef QUENTA_CORE_TEXT_NUMBER_TEXT_H
#define QUENTA_CORE_TEXT_NUMBER_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// Reads a decimal floating-point number at the start of `text` (leading
// blanks and a sign allowed, '.' as the decimal point, an exponent allowed;
// trailing characters ignored). False when no finite number starts there.
bool TryParseDecimal(std::string_view text, double& value);

// As TryParseDecimal; no number reads as 0.
double ParseDecimal(std::string_view text);

// Reads a whole unsigned number in `base` (10 or 16) with nothing else but
// surrounding blanks; false when empty, not a number or above 0xFFFFFFFF.
bool TryParseU32(std::string_view text, std::uint32_t& value, int base = 10);

// `value` with `decimals` digits after a '.' (0 to 17); "-0" never appears.
std::string FormatDecimal(double value, int decimals);

#endif
