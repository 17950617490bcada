/*
 * Builds an archive of all-zero entries and then rewrites the sizes its headers declare. Each
 * entry is a libzip callback source that makes its zeros on demand, so the expanded data is never
 * held in memory as a whole. The bytes are pulled only when the archive is closed, so the patching
 * step has to follow a successful close. It then works on the finished file as plain bytes,
 * walking the central directory in step with the list of entries.
 */
#include "tests/support/zip_bomb.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <zip.h>

namespace testing_support {

namespace {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// A source of so many zeros, read by libzip when the archive is written.
struct Zeros {
    // The offset never passes the size, so the subtraction in the read command cannot wrap around.
    std::uint64_t size;
    std::uint64_t offset = 0;
};

zip_int64_t lf_zeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& zeros = *static_cast<Zeros*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        zeros.offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The last block is cut to what is left: with size 10000 and blocks of 8192 the reads
        // return 8192, 1808 and then 0, which libzip takes as the end of the data.
        const auto count = std::min<std::uint64_t>(length, zeros.size - zeros.offset);
        std::memset(data, 0, count);
        zeros.offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zeros.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE:
        // The state is allocated with new for each entry, and this command is where it is
        // released.
        delete &zeros;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// Zip fields are little-endian. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended, and at() throws when an offset lies outside the file.
std::uint32_t lf_read16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes.at(at)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
}

std::uint32_t lf_read32(const std::string& bytes, std::size_t at)
{
    return lf_read16(bytes, at) | lf_read16(bytes, at + 2) << 16;
}

void lf_write32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Puts the declared sizes into the central directory (uncompressed size at 24 of an entry) and
// the local headers it points to (at 22). The archive ends with the 22 bytes of the end record.
void lf_declareSizes(const std::filesystem::path& path, const std::vector<BombEntry>& entries)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 22)
        throw std::runtime_error("the bomb has no end record");
    // The end record holds the offset of the central directory at its byte 16. Counting back 22
    // bytes from the end finds that record only while the archive has no comment.
    std::size_t at = lf_read32(bytes, bytes.size() - 22 + 16);
    for (const BombEntry& entry : entries) {
        if (entry.declaredBytes != 0) {
            const auto declared = static_cast<std::uint32_t>(entry.declaredBytes);
            lf_write32(bytes, at + 24, declared);
            lf_write32(bytes, lf_read32(bytes, at + 42) + 22, declared);
        }
        // The fixed part, then the name, the extra field and the comment.
        at += 46 + lf_read16(bytes, at + 28) + lf_read16(bytes, at + 30) +
              lf_read16(bytes, at + 32);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace

void gf_writeZipBomb(const std::filesystem::path& path, const std::vector<BombEntry>& entries)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        throw std::runtime_error("cannot create the bomb");
    for (const BombEntry& entry : entries) {
        zip_source_t* source = zip_source_function(archive.get(), lf_zeros, new Zeros{entry.bytes});
        // With no overwrite flag, a name that is already in the archive makes the add fail.
        if (!source || zip_file_add(archive.get(), entry.name.c_str(), source, 0) < 0) {
            // The archive owns a source only after a successful add, so a failed one is freed
            // here.
            zip_source_free(source);
            throw std::runtime_error("cannot add to the bomb");
        }
    }
    if (zip_close(archive.get()) != 0)
        throw std::runtime_error("cannot write the bomb");
    // A successful zip_close has already freed the archive, so the pointer must let go of it.
    // After a failed close it is still valid and the deleter discards it.
    archive.release();
    lf_declareSizes(path, entries);
}

} // namespace testing_support
