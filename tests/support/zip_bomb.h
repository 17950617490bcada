#pragma once
// Zip archives that expand far beyond their size on disk: entries of zeros, which deflate packs
// about a thousand to one, made at test time so that nothing large is stored. An entry may also
// declare a size smaller than it really expands to, as a crafted archive does.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct BombEntry {
    std::string name;
    std::uint64_t bytes;              // zeros it expands to
    std::uint64_t declaredBytes = 0;  // the size its headers claim when not 0
};

// Writes the archive (replacing the file); throws std::runtime_error on failure.
void gf_writeZipBomb(const std::filesystem::path& path, const std::vector<BombEntry>& entries);

} // namespace testing_support
