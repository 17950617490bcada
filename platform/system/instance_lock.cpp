#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The lock lives where the platform keeps per-user runtime files, so two users never meet.
std::filesystem::path lf_lockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    return std::filesystem::temp_directory_path();
}

std::string lf_lockFileName(std::string_view name)
{
    std::string file;
    for (const char c : name)
        file += (c == '\\' || c == '/' || c == '$') ? '_' : c;
    return file + "-" + std::to_string(getuid()) + ".lock";
}

} // namespace

bool gf_acquireInstanceLock(std::string_view name)
{
    const auto path = lf_lockFolder() / lf_lockFileName(name);
    // The descriptor is deliberately kept open until the process ends: it holds the lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    close(fd);
    return false;
}
