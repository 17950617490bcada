/*
 * Translates errno values into Winsock numbers through one switch from errno to BSD number, to
 * which the Winsock base is added. A value outside the switch comes back as 0 from the lookup,
 * which makes the conversion hand the errno through untouched.
 */
#include "platform/net/socket_errors.h"

#include <cerrno>

namespace net {

namespace {

constexpr int wsaBase = 10000;

// The BSD number of each errno the socket calls can give; Linux numbers them differently.
int lf_bsdNumber(int errnoValue)
{
    switch (errnoValue) {
    case EINTR: return 4;
    case EBADF: return 9;
    case EACCES: return 13;
    case EFAULT: return 14;
    case EINVAL: return 22;
    case EMFILE: return 24;
    // Linux gives EWOULDBLOCK the same value as EAGAIN, so this case covers both; a second label
    // would not compile. It yields 10035.
    case EAGAIN: return 35;
    case EINPROGRESS: return 36;
    case EALREADY: return 37;
    case ENOTSOCK: return 38;
    case EDESTADDRREQ: return 39;
    case EMSGSIZE: return 40;
    case EPROTOTYPE: return 41;
    case ENOPROTOOPT: return 42;
    case EPROTONOSUPPORT: return 43;
    case ESOCKTNOSUPPORT: return 44;
    case EOPNOTSUPP: return 45;
    case EPFNOSUPPORT: return 46;
    case EAFNOSUPPORT: return 47;
    case EADDRINUSE: return 48;
    case EADDRNOTAVAIL: return 49;
    case ENETDOWN: return 50;
    case ENETUNREACH: return 51;
    case ENETRESET: return 52;
    case ECONNABORTED: return 53;
    case ECONNRESET: return 54;
    // Sending on a connection the peer has closed: Winsock reports the reset.
    case EPIPE: return 54;
    case ENOBUFS: return 55;
    case EISCONN: return 56;
    case ENOTCONN: return 57;
    case ESHUTDOWN: return 58;
    case ETOOMANYREFS: return 59;
    case ETIMEDOUT: return 60;
    case ECONNREFUSED: return 61;
    case ELOOP: return 62;
    case ENAMETOOLONG: return 63;
    case EHOSTDOWN: return 64;
    case EHOSTUNREACH: return 65;
    case ENOTEMPTY: return 66;
    case EUSERS: return 68;
    case EDQUOT: return 69;
    case ESTALE: return 70;
    case EREMOTE: return 71;
    default: return 0;
    }
}

} // namespace

int gf_wsaErrorCode(int errnoValue)
{
    const int bsd = lf_bsdNumber(errnoValue);
    // ECONNREFUSED gives 61 and so 10061, while EPERM, which has no case, stays 1.
    return bsd == 0 ? errnoValue : wsaBase + bsd;
}

// Call it straight after the failing call, since any library call in between may overwrite errno.
int gf_lastWsaError() { return gf_wsaErrorCode(errno); }

} // namespace net
