#include "platform/system/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Links are followed at most this often, as the system does.
constexpr int mostLinkHops = 40;

// The file that writing through the path reaches: the path itself unless it is a symbolic link.
fs::path lf_followLinks(fs::path path)
{
    for (int hop = 0; hop < mostLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// A name of its own for each replacement, so that two replacements next to each other never
// share one.
fs::path lf_temporaryPath(const fs::path& target)
{
    static std::atomic<uint64_t> count{0};
    auto name = target.filename();
    name += "." + std::to_string(getpid()) + "-" + std::to_string(++count) + ".tmp";
    return target.parent_path() / name;
}

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reports a failure (a delayed write error).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool lf_writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The temporary file with the content, flushed and closed.
bool lf_writeDurably(const fs::path& temporary, const fs::path& target, std::string_view content)
{
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return false;
    struct stat existing{};
    if (::stat(target.c_str(), &existing) == 0)
        ::fchmod(file.get(), existing.st_mode & 07777);
    return lf_writeAll(file.get(), content) && ::fsync(file.get()) == 0 && file.close();
}

// The rename itself lives in the folder: flushing the folder makes it last.
void lf_flushFolder(const fs::path& folder)
{
    const Descriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

} // namespace

bool gf_platformReplaceFile(const fs::path& path, std::string_view content)
{
    const fs::path target = lf_followLinks(path);
    const fs::path temporary = lf_temporaryPath(target);
    if (lf_writeDurably(temporary, target, content) &&
        ::rename(temporary.c_str(), target.c_str()) == 0) {
        lf_flushFolder(target.parent_path());
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}
