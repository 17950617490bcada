#include "foundation/file_utils.h"

#include "foundation/errors.h"
#include "foundation/log.h"

#include <exception>

namespace fs = std::filesystem;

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
            if (!fs::exists(entry.symlink_status()))
                continue;
            if (!fs::remove(entry.path()))
                gf_log(folder.string() + " could not be removed");
        }
    } catch (const std::exception& error) {
        throw vtm::UserErrorException(5, error.what());
    }
}
