#pragma once
// A local download server for the download tests: a program folder with an open log, a served
// folder holding downloads/, and python3's HTTP server on a free port of 127.0.0.1 serving it,
// named by MORVANE_DOWNLOAD_BASE; the server is stopped when the fixture goes. Also a server
// that accepts connections and never answers.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/zip_archive.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace download_testing {

// python3 -m http.server on a free port of 127.0.0.1, serving the folder, until the object goes.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::filesystem::path& folder);
    // "http://127.0.0.1:<port>"
    std::string base() const;

private:
    int port_ = 0;
    std::unique_ptr<testing_support::ChildProcess> process_;
};

// A socket listening on 127.0.0.1 that never accepts: the system completes every connection
// and nothing ever answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string base() const;

private:
    int socket_ = -1;
    int port_ = 0;
};

class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture();
    ~DownloadFixture() override;

    // The served downloads/ folder.
    std::filesystem::path downloads() const;
    void serveFile(const std::string& relativePath, const std::string& content) const;
    void serveZip(const std::string& relativePath, const std::vector<ZipSourceEntry>& entries) const;

    static std::vector<std::string> logLines();
    static bool logged(const std::string& line);
    static bool loggedContaining(const std::string& part);

    testing_support::ProgramFolders folders_;

private:
    std::unique_ptr<LocalHttpServer> server_;
};

} // namespace download_testing
