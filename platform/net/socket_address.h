#pragma once
// IPv4 socket addresses for the sockets of this folder (POSIX; not for use above platform/).

#include <netinet/in.h>

#include <cstdint>

namespace net {

inline sockaddr_in gf_socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

} // namespace net
