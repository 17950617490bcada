#pragma once
// A download server on 127.0.0.1 as a hostile network makes it: for the paths a test names it
// floods, trickles or stays silent; every other path is served from a folder. It runs on threads
// of the test process until the object goes, so a whole-program test can point the program's
// MORVANE_DOWNLOAD_BASE at it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HostileHttpServer {
public:
    enum class Behaviour {
        flood,   // a 200 reply of `bytes` bytes as fast as the client takes them
        trickle, // a 200 reply that sends 2 bytes a second and never ends
        silent,  // reads the request and never answers
    };
    struct Route {
        Behaviour behaviour;
        std::uintmax_t bytes = 0;
        bool announceLength = false; // a Content-Length header with the flood
    };

    // Serves the files under folder for every path without a route (404 when missing).
    explicit HostileHttpServer(std::filesystem::path folder);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // The path as the request names it, from its first "/".
    void route(const std::string& path, const Route& route);
    // "http://127.0.0.1:<port>"
    std::string base() const;
    // Requests answered or being answered so far, by path.
    int requests(const std::string& path) const;

private:
    void acceptLoop();
    void serve(int client);
    void serveFile(int client, const std::string& path);
    void flood(int client, const Route& route);
    void trickle(int client);
    // Sleeps until the time passed or the server stops; false when it stops.
    bool pause(std::chrono::milliseconds time);

    std::filesystem::path folder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> requests_;
    std::vector<int> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace testing_support
