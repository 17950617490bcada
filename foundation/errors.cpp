/*
 * Builds the what() texts of the program's user and system exceptions.
 */
#include "foundation/errors.h"

#include <fmt/format.h>

namespace {

std::string lf_userErrorText(int32_t code, std::string_view message)
{
    if (code == 99)
        return std::string(message);
    return fmt::format("{}: {}", code, message);
}

} // namespace

namespace vtm {

UserErrorException::UserErrorException(int32_t code, std::string_view message)
    : std::runtime_error(lf_userErrorText(code, message))
{
}

// Code 31 from UdpReader::open reads "sys error 31: failed to create the socket...", which run
// passes on as the reader error.
SysErrorException::SysErrorException(int32_t code, std::string_view message)
    : std::runtime_error(fmt::format("sys error {}: {}", code, message))
{
}

} // namespace vtm
