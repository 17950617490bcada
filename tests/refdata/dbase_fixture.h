#pragma once
// Database fixtures made with the database maker: a plain source of named sections, packed into
// an archive in a temporary folder, and a fetch that unpacks it as the download does.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/dbase.h"

namespace refdata_test {

// The sections of a small valid database, in plain text, in file order.
class DbaseSource {
public:
    DbaseSource();
    // Replaces the section's whole text (its element included), or appends it.
    DbaseSource& set(std::string_view section, std::string text);
    DbaseSource& remove(std::string_view section);
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> sections_;
};

// A fetch that writes every file entry of the archive to the target, as the download does.
DbaseFetch gf_archiveFetch(const std::filesystem::path& archive);

// Makes the archive from the source (followed by raw text that holds codes as they are stored)
// in the working folder and reads it with gf_readDbase.
bool gf_readDbaseFixture(const DbaseSource& source, std::string_view rawStoredText = {});

// Closes the log and gives its content.
std::string gf_closedLogText();

} // namespace refdata_test
