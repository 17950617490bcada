#pragma once
// Strict conversion between the program's UTF-8 texts and the UTF-16 texts of the platform.
// An empty input gives an empty result. An input longer than 2147483647 units raises
// std::overflow_error; invalid input raises win32::Utf8ConversionException with the platform's
// error code and the direction (win32::UTF8_TO_UTF16 or win32::UTF16_TO_UTF8).

#include <string>
#include <string_view>

std::u16string gf_utf8ToWide(std::string_view utf8);
std::string gf_wideToUtf8(std::u16string_view wide);
