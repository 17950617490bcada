/*
 * Counts, removes and names files through std::filesystem. Counting and single removal let a
 * filesystem error through to the caller, while clearing a folder turns it into a user error.
 * Temporary names join a random tag drawn once per process with an atomic counter, so threads
 * asking for the same name still get different paths.
 */
#include "foundation/file_utils.h"

#include "foundation/errors.h"
#include "foundation/log.h"

#include <atomic>
#include <exception>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// Distinguishes the temporary files of this process from those of another one.
uint64_t lf_processTag()
{
    static const uint64_t tag = [] {
        std::random_device device;
        // Two 32-bit draws fill the upper and the lower half of the tag.
        return (uint64_t{device()} << 32) | device();
    }();
    return tag;
}

} // namespace

uint32_t gf_countFiles(const fs::path& folder)
{
    if (!fs::exists(folder))
        return 0;
    uint32_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file())
            ++count;
    }
    return count;
}

bool gf_removeIfExists(const fs::path& path)
{
    if (!fs::exists(path))
        return true;
    return fs::remove(path);
}

void gf_removeFilesInFolder(const fs::path& folder)
{
    try {
        if (!fs::is_directory(folder))
            return;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            // Looks at the entry itself, not a link's target, so a dangling link is still removed
            // and an entry already gone is skipped.
            if (!fs::exists(entry.symlink_status()))
                continue;
            // A sub-folder with content makes this throw, which ends the walk.
            if (!fs::remove(entry.path()))
                gf_log(folder.string() + " could not be removed");
        }
    } catch (const std::exception& error) {
        throw vtm::UserErrorException(5, error.what());
    }
}

TemporaryFile::TemporaryFile(std::string_view name)
{
    static std::atomic<uint64_t> count{0};
    path_ = fs::temp_directory_path() /
            fmt::format("morvane-{:016x}-{}-{}", lf_processTag(), ++count, name);
}

TemporaryFile::~TemporaryFile()
{
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    fs::remove(path_, ignored);
}
