#pragma once
// Zip archives read through libzip: an archive opened read-only lists its entries, and an entry
// is copied in chunks into an output stream. The writer makes the archives of the download
// server's stand-in and of the tests.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct zip;

class ZipArchive;

// One entry of an open archive; valid while its archive stays open.
class ZipEntry {
public:
    // Results of readContent besides 0 (success).
    static constexpr int cannotOpenEntry = 1;
    static constexpr int readFailed = 2; // also a damaged entry (wrong length or checksum)
    static constexpr int writeFailed = 3;
    static constexpr int archiveClosed = 4;
    static constexpr int tooLarge = 5; // declared or found larger than the caller allows

    const std::string& getName() const { return name_; }
    // An entry whose name ends with "/" is a folder.
    bool isDirectory() const;
    bool isFile() const { return !isDirectory(); }
    // The size the archive declares for the entry once unpacked.
    std::uint64_t getSize() const { return size_; }
    const std::filesystem::path& getArchivePath() const;

    // Copies the whole entry into the stream, chunkSize bytes at a time; 0 when every byte was
    // read and written, one of the codes above otherwise. An entry that turns out to hold more
    // than largestBytes stops with tooLarge once that many are written, whatever it declares.
    int readContent(std::ostream& out, std::size_t chunkSize,
                    std::uint64_t largestBytes = UINT64_MAX) const;

private:
    friend class ZipArchive;
    ZipEntry(const ZipArchive& archive, std::uint64_t index, std::string name, std::uint64_t size);

    const ZipArchive* archive_;
    std::uint64_t index_;
    std::string name_;
    std::uint64_t size_;
};

class ZipArchive {
public:
    explicit ZipArchive(std::filesystem::path path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the file read-only (an open archive is closed first); false when it is missing or
    // not a zip archive.
    bool open();
    bool isOpen() const { return handle_ != nullptr; }
    // The entries in archive order; none when the archive is not open.
    std::vector<ZipEntry> getEntries() const;
    // The entries that are not folders, in archive order.
    std::vector<ZipEntry> getFileEntries() const;
    void close();

    const std::filesystem::path& getPath() const { return path_; }

private:
    friend class ZipEntry;

    std::filesystem::path path_;
    zip* handle_ = nullptr;
};

// An entry to write: a name ending with "/" makes a folder entry (content ignored).
struct ZipSourceEntry {
    std::string name;
    std::string content;
};

// Writes a new archive (replacing the file) with the entries in order; false on any failure.
bool gf_writeZipArchive(const std::filesystem::path& path, const std::vector<ZipSourceEntry>& entries);

// What the entries of one archive may write when they are unpacked: each entry at most
// largestEntry bytes, all of them together at most largestContent.
class ExtractionBudget {
public:
    ExtractionBudget(std::uint64_t largestEntry, std::uint64_t largestContent);
    // The bytes the next entry may write.
    std::uint64_t entryLimit() const;
    void spend(std::uint64_t bytes);

private:
    std::uint64_t largestEntry_;
    std::uint64_t contentLeft_;
};

// Copies a file entry into the target through a temporary file beside it, which replaces the
// target only when the whole entry was written: a failure leaves the target as it was and
// removes the temporary file. An entry that declares or writes more than the budget allows is
// refused with ZipEntry::tooLarge and the warning "{entry} of {archive} is larger than {n}
// bytes, not unpacked"; what an entry wrote is taken from the budget. The result is that of
// readContent, or ZipEntry::writeFailed when the file cannot be made.
int gf_extractZipEntry(const ZipEntry& entry, const std::filesystem::path& target,
                       std::size_t chunkSize, ExtractionBudget& budget);
