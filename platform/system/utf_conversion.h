#pragma once
// Strict conversion between UTF-8 and UTF-16, in place of the platform's code-page conversion
// with CP_UTF8 and the flags that reject invalid input instead of replacing it.
//
// Each call converts the whole input. With an empty output it only counts the units of the
// result. On failure it gives a length of 0 and the platform's error code:
//   ERROR_NO_UNICODE_TRANSLATION  the input is not valid UTF-8 or UTF-16 (overlong forms,
//                                 surrogates encoded in UTF-8, code points above 0x10FFFF,
//                                 truncated sequences, unpaired UTF-16 surrogates)
//   ERROR_INSUFFICIENT_BUFFER     the output is too small for the result
//   ERROR_INVALID_PARAMETER       the input is empty or longer than a signed 32-bit length

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;

struct UtfConversionResult {
    int32_t length = 0;      // units of the result (UTF-16 units or UTF-8 bytes), 0 on failure
    uint32_t errorCode = 0;  // set when length is 0
};

UtfConversionResult gf_platformUtf8ToUtf16(std::string_view input, std::span<char16_t> output);
UtfConversionResult gf_platformUtf16ToUtf8(std::u16string_view input, std::span<char> output);
