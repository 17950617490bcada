#pragma once
// Counting and removing the entries of a folder. Any thread; nothing shared.

#include <cstdint>
#include <filesystem>
#include <string_view>

// The regular files (following symbolic links) directly in the folder; 0 when it does not exist.
// A failure of the walk raises std::filesystem::filesystem_error.
uint32_t gf_countFiles(const std::filesystem::path& folder);
// Removes the file when it exists; true when it is gone. A failure raises filesystem_error.
bool gf_removeIfExists(const std::filesystem::path& path);
// Removes every entry directly in the folder (files and empty sub-folders); nothing when it is
// not a folder. Any failure raises vtm::UserErrorException 5 with the failure's text; entries
// removed before it stay removed.
void gf_removeFilesInFolder(const std::filesystem::path& folder);

// A file name of its own in the system's temporary folder, ending in the given name; the file,
// when one was made there, is removed when the object goes (a failure to remove is ignored).
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view name);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
