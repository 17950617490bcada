/*
 * Runs a small HTTP server on loopback with one accepting thread and one thread per connection.
 * Each connection's thread reads a request, counts its path and either follows the path's route or
 * sends a file. The mutex guards the routes, counts and client list, and also serves the condition
 * variable that ends pauses. Client sockets stay open until the destructor has joined the threads,
 * so a descriptor in the list cannot be reused by another connection.
 */
#include "tests/support/hostile_server.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

using namespace std::chrono_literals;

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a client that hung up into a false result instead of a SIGPIPE that would end the test
// process.
bool lf_sendAll(int client, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(client, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool lf_sendText(int client, const std::string& text)
{
    return lf_sendAll(client, text.data(), text.size());
}

// The path of the request line "GET /path HTTP/1.1", once the whole header has arrived.
std::string lf_requestPath(int client)
{
    std::string request;
    char buffer[4096];
    // The header may arrive in pieces, so the search runs over all text received so far. The size
    // limit ends the loop for a client that never sends the blank line.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t count = recv(client, buffer, sizeof buffer, 0);
        if (count <= 0)
            return {};
        request.append(buffer, static_cast<std::size_t>(count));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, path;
    line >> method >> path;
    return path;
}

} // namespace

HostileHttpServer::HostileHttpServer(std::filesystem::path folder)
    : folder_(std::move(folder)), listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int reuse = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
        close(listener_);
        throw std::runtime_error("the hostile server cannot listen");
    }
    // The address was bound with port 0, which lets the system choose a free port; getsockname
    // reads back the chosen one for base().
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HostileHttpServer::~HostileHttpServer()
{
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    {
        // Taking the mutex after setting stopping_ keeps a pausing thread from missing the
        // wake-up: it either sees the flag or is already waiting when notify_all runs. Shutting
        // the sockets down releases threads blocked in recv or send.
        const std::lock_guard lock(mutex_);
        for (const int client : clients_)
            shutdown(client, SHUT_RDWR);
    }
    stopped_.notify_all();
    // The acceptor is joined first because it appends to threads_ and clients_; afterwards both
    // can be walked without the lock.
    acceptor_.join();
    for (auto& thread : threads_)
        thread.join();
    for (const int client : clients_)
        close(client);
    close(listener_);
}

void HostileHttpServer::route(const std::string& path, const Route& route)
{
    const std::lock_guard lock(mutex_);
    routes_[path] = route;
}

std::string HostileHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

int HostileHttpServer::requests(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

void HostileHttpServer::acceptLoop()
{
    while (!stopping_) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const std::lock_guard lock(mutex_);
        // Checked again under the lock: a client added after the destructor walked clients_ would
        // never be shut down, and its thread could block the join.
        if (stopping_) {
            close(client);
            break;
        }
        clients_.push_back(client);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

void HostileHttpServer::serve(int client)
{
    const std::string path = lf_requestPath(client);
    std::optional<Route> route;
    {
        // The route is copied so that the lock is free during the reply; pause() takes the same
        // mutex and would deadlock otherwise.
        const std::lock_guard lock(mutex_);
        ++requests_[path];
        if (const auto found = routes_.find(path); found != routes_.end())
            route = found->second;
    }
    if (!route)
        serveFile(client, path);
    else if (route->behaviour == Behaviour::flood)
        flood(client, *route);
    else if (route->behaviour == Behaviour::trickle)
        trickle(client);
    else
        pause(std::chrono::hours(1));
    // Tells the client that the reply is over while the descriptor stays open for the destructor
    // to close.
    shutdown(client, SHUT_WR);
}

void HostileHttpServer::serveFile(int client, const std::string& path)
{
    // Drops the leading slash, since joining an absolute path would replace folder_. The min keeps
    // substr in range for an empty path.
    std::ifstream file(folder_ / path.substr(std::min<std::size_t>(1, path.size())),
                       std::ios::binary);
    if (path.empty() || path.find("..") != std::string::npos || !file) {
        lf_sendText(client,
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const std::string body((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    lf_sendText(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
}

void HostileHttpServer::flood(int client, const Route& route)
{
    std::string header = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (route.announceLength)
        header += "Content-Length: " + std::to_string(route.bytes) + "\r\n";
    if (!lf_sendText(client, header + "\r\n"))
        return;
    const std::string chunk(64 * 1024, '7');
    // For 150000 bytes the chunks are 65536, 65536 and 18928. The flag is read between chunks so
    // that a long flood ends with the server.
    for (std::uintmax_t left = route.bytes; left > 0 && !stopping_;) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
        if (!lf_sendAll(client, chunk.data(), size))
            return;
        left -= size;
    }
}

void HostileHttpServer::trickle(int client)
{
    if (!lf_sendText(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"))
        return;
    while (pause(1s)) {
        if (!lf_sendText(client, "10"))
            return;
    }
}

bool HostileHttpServer::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, so a full pause gives true and a stop gives false.
    // The mutex is released during the wait.
    return !stopped_.wait_for(lock, time, [this] { return stopping_.load(); });
}

} // namespace testing_support
