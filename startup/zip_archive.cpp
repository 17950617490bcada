/*
 * Reads and writes zip archives through libzip. A ZipArchive owns the libzip handle, and its
 * entries hold only a pointer to it and an index, so they can be read only while that archive
 * exists and is open. Extraction asks the budget for a limit, streams the entry into a temporary
 * file, charges the bytes written and then renames the file. Writing works the other way round:
 * entries are queued on a handle, and the file appears when that handle is closed.
 */
#include "startup/zip_archive.h"

#include "foundation/log.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <zip.h>

namespace {

// unique_ptr skips its deleter for a null pointer, so zip_fclose is not called after a failed
// open.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Discards an archive being written unless it was closed, which writes it.
struct ZipWriteDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipWriteHandle = std::unique_ptr<zip_t, ZipWriteDiscarder>;

bool lf_addEntry(zip_t* archive, const ZipSourceEntry& entry)
{
    if (!entry.name.empty() && entry.name.back() == '/')
        return zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
    // The content stays owned by the caller until the archive is closed.
    zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    if (!source)
        return false;
    // libzip takes over the source only when the add succeeds. It has to be freed here after a
    // failure, and must not be freed after a success.
    if (zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// libzip writes no file for an archive without entries, so its one record is written here: the
// end of the central directory, with every count, size and offset 0.
bool lf_writeEmptyArchive(const std::filesystem::path& path)
{
    // The 18 bytes after the four listed ones are zero-initialised.
    static constexpr char endRecord[22] = {'P', 'K', 5, 6};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(endRecord, sizeof endRecord);
    // Closed before the result is read, because buffered bytes may fail to reach the disk only at
    // this point.
    out.close();
    return static_cast<bool>(out);
}

// Writes the entry into the file, at most largestBytes of it; the bytes written go to written.
int lf_writeEntryFile(const ZipEntry& entry, const std::filesystem::path& file,
                      std::size_t chunkSize, std::uint64_t largestBytes, std::uint64_t& written)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return ZipEntry::writeFailed;
    const int code = entry.readContent(out, chunkSize, largestBytes);
    // Measured before close, since tellp gives -1 on a closed file. It also gives -1 on a failed
    // stream, which is counted as 0 bytes.
    written = static_cast<std::uint64_t>(std::max<std::streamoff>(out.tellp(), 0));
    out.close();
    if (code != 0)
        return code;
    return out ? 0 : ZipEntry::writeFailed;
}

void lf_logTooLarge(const ZipEntry& entry, const std::filesystem::path& archive,
                    std::uint64_t largestBytes)
{
    gf_logWarning(fmt::format("{} of {} is larger than {} bytes, not unpacked", entry.getName(),
                              archive.string(), largestBytes));
}

} // namespace

ZipEntry::ZipEntry(const ZipArchive& archive, std::uint64_t index, std::string name,
                   std::uint64_t size)
    : archive_(&archive), index_(index), name_(std::move(name)), size_(size)
{
}

const std::filesystem::path& ZipEntry::getArchivePath() const { return archive_->getPath(); }

bool ZipEntry::isDirectory() const { return !name_.empty() && name_.back() == '/'; }

int ZipEntry::readContent(std::ostream& out, std::size_t chunkSize,
                          std::uint64_t largestBytes) const
{
    if (!archive_->isOpen())
        return archiveClosed;
    const ZipFileHandle file(zip_fopen_index(archive_->handle_, index_, 0));
    if (!file)
        return cannotOpenEntry;
    // A buffer of 0 bytes would make the first read return 0, which looks like the end of the
    // entry, so at least one byte is used.
    std::string chunk(chunkSize == 0 ? 1 : chunkSize, '\0');
    std::uint64_t left = largestBytes;
    for (;;) {
        const zip_int64_t count = zip_fread(file.get(), chunk.data(), chunk.size());
        if (count < 0)
            return readFailed;
        // The stream is tested here as well, because an empty entry never reaches the write below.
        if (count == 0)
            return out ? 0 : writeFailed;
        const auto bytes = static_cast<std::uint64_t>(count);
        // With a limit of 10 and chunks of 8, the first read leaves 2; a second read of 8 writes 2
        // bytes and stops as tooLarge. An entry of exactly 10 bytes reads 2, leaves 0 and ends
        // normally at the next read.
        if (bytes > left) {
            out.write(chunk.data(), static_cast<std::streamsize>(left));
            return tooLarge;
        }
        left -= bytes;
        if (!out.write(chunk.data(), static_cast<std::streamsize>(count)))
            return writeFailed;
    }
}

ZipArchive::ZipArchive(std::filesystem::path path) : path_(std::move(path)) {}

ZipArchive::~ZipArchive() { close(); }

bool ZipArchive::open()
{
    close();
    int error = 0;
    handle_ = zip_open(path_.c_str(), ZIP_RDONLY, &error);
    return handle_ != nullptr;
}

std::vector<ZipEntry> ZipArchive::getEntries() const
{
    std::vector<ZipEntry> entries;
    if (!handle_)
        return entries;
    const zip_int64_t count = zip_get_num_entries(handle_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The archive's own index is kept, so an entry skipped below does not shift the ones after
        // it.
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(handle_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        // A missing size counts as 0 and so passes the early check in gf_extractZipEntry; the byte
        // count in readContent still enforces the limit.
        const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entries.push_back(ZipEntry(*this, index, stat.name, size));
    }
    return entries;
}

std::vector<ZipEntry> ZipArchive::getFileEntries() const
{
    std::vector<ZipEntry> files;
    for (ZipEntry& entry : getEntries()) {
        if (entry.isFile())
            files.push_back(std::move(entry));
    }
    return files;
}

void ZipArchive::close()
{
    if (!handle_)
        return;
    // Nothing was changed, so there is nothing to write back.
    zip_discard(handle_);
    // Makes a second close harmless and lets readContent answer archiveClosed for entries that are
    // still held.
    handle_ = nullptr;
}

bool gf_writeZipArchive(const std::filesystem::path& path, const std::vector<ZipSourceEntry>& entries)
{
    if (entries.empty())
        return lf_writeEmptyArchive(path);
    int error = 0;
    ZipWriteHandle archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        return false;
    for (const auto& entry : entries) {
        if (!lf_addEntry(archive.get(), entry))
            return false;
    }
    // A failed zip_close leaves the handle allocated, so ZipWriteHandle still discards it. A
    // successful one frees it, hence the release below, without which it would be freed twice.
    if (zip_close(archive.get()) != 0)
        return false;
    archive.release();
    return true;
}

ExtractionBudget::ExtractionBudget(std::uint64_t largestEntry, std::uint64_t largestContent)
    : largestEntry_(largestEntry), contentLeft_(largestContent)
{
}

std::uint64_t ExtractionBudget::entryLimit() const { return std::min(largestEntry_, contentLeft_); }

// Capped at what is left, since the unsigned count would otherwise wrap round to a huge allowance.
void ExtractionBudget::spend(std::uint64_t bytes) { contentLeft_ -= std::min(bytes, contentLeft_); }

int gf_extractZipEntry(const ZipEntry& entry, const std::filesystem::path& target,
                       std::size_t chunkSize, ExtractionBudget& budget)
{
    // Taken once, before spend changes it, so that both checks and the warning use the same
    // number.
    const std::uint64_t limit = budget.entryLimit();
    const auto& archive = entry.getArchivePath();
    if (entry.getSize() > limit) {
        lf_logTooLarge(entry, archive, limit);
        return ZipEntry::tooLarge;
    }
    // The suffix is appended to the full file name, giving "name.exe.part" in the same folder, so
    // the rename stays within one file system.
    std::filesystem::path partial = target;
    partial += ".part";
    std::uint64_t written = 0;
    int code = lf_writeEntryFile(entry, partial, chunkSize, limit, written);
    // Charged after a failure too, so entries that fail partway still use up the archive's total.
    budget.spend(written);
    std::error_code error;
    if (code == 0) {
        std::filesystem::rename(partial, target, error);
        if (!error)
            return 0;
        code = ZipEntry::writeFailed;
    }
    // Only an entry that outgrew the limit while being read gets here with this code; one that
    // declared too much was logged above.
    if (code == ZipEntry::tooLarge)
        lf_logTooLarge(entry, archive, limit);
    std::filesystem::remove(partial, error);
    return code;
}
