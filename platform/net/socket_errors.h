#pragma once
// Socket error numbers as the program's messages show them: the Winsock numbers, which are
// 10000 plus the BSD error number (EADDRINUSE, 48 on BSD, is 10048).

namespace net {

// The Winsock number of a POSIX errno value; a value without a Winsock counterpart is given
// back unchanged, so the message still carries the system's own number.
int gf_wsaErrorCode(int errnoValue);

// The Winsock number of the calling thread's errno.
int gf_lastWsaError();

} // namespace net
