#pragma once
// A private X server (Xvfb) on a free display number for the tests of the real window; it is
// stopped when the object goes.

#include <optional>
#include <string>

namespace window_testing {

class XvfbServer {
public:
    // Starts the server and waits until it accepts connections; check running() afterwards.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool installed();
    bool running() const { return pid_ > 0; }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

private:
    bool start(int number);
    void stop();

    int pid_ = -1;
    std::string display_;
};

} // namespace window_testing
