#pragma once
// SHA-256 digests as 64 lower-case hexadecimal digits, to check a downloaded file against the
// digest its server publishes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest of everything added; the object is spent afterwards.
    std::string finishHex();

private:
    void compressBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

std::string gf_sha256Hex(std::string_view bytes);
// The digest of the file's bytes, read in chunks; nothing when it cannot be read whole.
std::optional<std::string> gf_fileSha256Hex(const std::filesystem::path& file);
