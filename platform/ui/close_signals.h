#pragma once
// SIGTERM, SIGINT and SIGHUP as the window's close request. The signal handler only writes a
// byte into a pipe (nothing else is safe there); the window thread watches the pipe's read end
// and turns what arrived into the close event. A signal that arrives before the message loop
// runs waits in the pipe and closes the window once it does.

namespace ui::detail {

// Catches the close signals while it lives; the previous handlers come back when it goes.
class CloseSignalCatcher {
public:
    CloseSignalCatcher();
    ~CloseSignalCatcher();
    CloseSignalCatcher(const CloseSignalCatcher&) = delete;
    CloseSignalCatcher& operator=(const CloseSignalCatcher&) = delete;
};

// Readable when a close signal arrived; -1 when the pipe could not be made.
int gf_closeSignalFd();
// Empties the pipe; true when one or more signals had arrived.
bool gf_takeCloseSignals();

} // namespace ui::detail
