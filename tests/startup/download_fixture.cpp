/*
 * Starts the HTTP servers that the download tests talk to and points the program at one of them
 * through MORVANE_DOWNLOAD_BASE. The kernel picks the ports: python3 gets one found by a
 * short-lived probe socket, while the silent server keeps the socket it bound. The fixture's
 * constructor makes the folders, opens the log, starts the server and then publishes its address;
 * the destructor takes the process-wide settings back. In between, a test puts files under the
 * served folder and reads Log.txt to see what the program reported.
 */
#include "tests/startup/download_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "startup/downloads.h"

namespace fs = std::filesystem;

namespace download_testing {

namespace {

sockaddr_in lf_loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A bind to port 0 leaves the choice to the kernel, so the number has to be read back from the
// socket; it comes in network byte order.
int lf_boundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A port of 127.0.0.1 that was free a moment ago.
int lf_freePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    auto address = lf_loopback(0);
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(probe);
        throw std::runtime_error("no free port");
    }
    const int port = lf_boundPort(probe);
    // The probe has to let go of the port before python3 can bind it.
    close(probe);
    return port;
}

// Asks by connecting: as long as nothing listens on the port, the connection is refused.
bool lf_accepting(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const auto address = lf_loopback(port);
    const bool connected =
        connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

} // namespace

LocalHttpServer::LocalHttpServer(const fs::path& folder) : port_(lf_freePort())
{
    process_ = std::make_unique<testing_support::ChildProcess>(
        testing_support::findOnPath("python3"), folder,
        std::vector<std::string>{"-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1"});
    // python3 takes a while to start and bind, so the constructor returns once a connection
    // succeeds; a request sent earlier would be refused.
    if (!testing_support::waitFor([this] { return lf_accepting(port_); }))
        throw std::runtime_error("the local HTTP server did not start");
}

std::string LocalHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

SilentServer::SilentServer() : socket_(socket(AF_INET, SOCK_STREAM, 0))
{
    auto address = lf_loopback(0);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket_, 8) != 0)
        throw std::runtime_error("the silent server cannot listen");
    port_ = lf_boundPort(socket_);
}

SilentServer::~SilentServer() { close(socket_); }

std::string SilentServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

DownloadFixture::DownloadFixture()
{
    // Also makes served/, the folder the server is started on further down.
    fs::create_directories(downloads());
    fs::create_directories(paths::input);
    fs::create_directories(paths::appDataFolder());
    gf_openLog();
    server_ = std::make_unique<LocalHttpServer>(folders_.root() / "served");
    setenv("MORVANE_DOWNLOAD_BASE", server_->base().c_str(), 1);
}

// The bounds and timeouts a test shortened go back to the program's own.
DownloadFixture::~DownloadFixture()
{
    // This body runs before the members are destroyed, so the log is closed while folders_ still
    // exists. server_ is declared after folders_ and therefore stops before the folders go.
    gf_closeLog();
    unsetenv("MORVANE_DOWNLOAD_BASE");
    gf_setDownloadTimeouts(defaultDownloadTimeouts);
    // The index doubles as the Transfer value, so each kind gets its own row of the table back.
    for (std::size_t kind = 0; kind < std::size(transferBoundsTable); ++kind)
        gf_setTransferBounds(static_cast<Transfer>(kind), transferBoundsTable[kind]);
}

fs::path DownloadFixture::downloads() const { return folders_.root() / "served" / "downloads"; }

void DownloadFixture::serveFile(const std::string& relativePath, const std::string& content) const
{
    const fs::path file = downloads() / relativePath;
    fs::create_directories(file.parent_path());
    testing_support::writeFile(file, content);
}

void DownloadFixture::serveZip(const std::string& relativePath,
                               const std::vector<ZipSourceEntry>& entries) const
{
    const fs::path file = downloads() / relativePath;
    fs::create_directories(file.parent_path());
    // A failed ASSERT_TRUE leaves this function alone; the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(gf_writeZipArchive(file, entries)) << file;
}

std::vector<std::string> DownloadFixture::logLines() { return testing_support::readLines("Log.txt"); }

// Compares whole lines, while loggedContaining accepts a part of one.
bool DownloadFixture::logged(const std::string& line)
{
    const auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool DownloadFixture::loggedContaining(const std::string& part)
{
    const auto lines = logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

} // namespace download_testing
