#pragma once
// The program's failure types. The code of a user or system error lives only in its text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vtm {

// A failure the user can act on. Code 99 (a new version to install) is shown without its code.
class UserErrorException : public std::runtime_error {
public:
    UserErrorException(int32_t code, std::string_view message);
};

// A system or data failure.
class SysErrorException : public std::runtime_error {
public:
    SysErrorException(int32_t code, std::string_view message);
};

} // namespace vtm

namespace win32 {

enum : int32_t { UTF8_TO_UTF16 = 0, UTF16_TO_UTF8 = 1 };

// A strict UTF-8/UTF-16 conversion that failed, with the platform's error code.
class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, uint32_t errorCode, int32_t direction)
        : std::runtime_error(message), errorCode(errorCode), direction(direction) {}

    uint32_t errorCode;
    int32_t direction;
};

} // namespace win32
