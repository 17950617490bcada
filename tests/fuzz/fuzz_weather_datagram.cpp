// A weather datagram through the weather reader's handler, as the receive loop hands it on: at
// most 16383 bytes, cut at its first NUL. Whatever it holds, the QNH stays a valid value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "feed/qnh_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::size_t length = std::min(size, UdpReader::bufferSize - 1);
    const std::string datagram(reinterpret_cast<const char*>(data), length);
    qnhReader.currentDatagram = std::string_view(datagram.c_str(), std::strlen(datagram.c_str()));
    qnhReader.onDatagram();
    const int32_t qnh = currentQnh.load();
    if (qnh < 930 || qnh > 1080)
        __builtin_trap();
    return 0;
}
