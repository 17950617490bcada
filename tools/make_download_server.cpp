// Writes the stand-in of the download server (the program's update files, AIG-regcodes.zip, the
// 2024 add-on airport pack and the archived airport files) into <server folder>/downloads/, from
// readable sources:
//   make_download_server <sources folder> <server folder>
// The release is the program's own version, so a program run against it finds no update.
// The pack's entries are link files naming archived files of the maker's own airports.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/version.h"
#include "startup/sha256.h"
#include "startup/version_check.h"
#include "startup/zip_archive.h"

namespace fs = std::filesystem;

namespace {

std::string lf_readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void lf_writeFile(const fs::path& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void lf_writeZip(const fs::path& archive, const std::vector<ZipSourceEntry>& entries)
{
    if (!gf_writeZipArchive(archive, entries))
        throw std::runtime_error("cannot write " + archive.string());
}

void lf_writeRelease(const fs::path& downloads)
{
    const fs::path release = downloads / "release";
    fs::create_directories(release);
    const fs::path archive = release / gf_installerArchiveName(programVersion);
    lf_writeZip(archive, {{"install_new_version.exe",
                           fmt::format("Stand-in installer of Morvane {}\n", programVersion.toString())}});
    const auto digest = gf_fileSha256Hex(archive);
    if (!digest)
        throw std::runtime_error("cannot read " + archive.string());
    const nlohmann::json version{{"major", programVersion.major},
                                 {"minor", programVersion.minor},
                                 {"patch", programVersion.patch},
                                 {"sha256", *digest}};
    lf_writeFile(release / "version.json", version.dump() + "\n");
}

void lf_writeRegcodes(const fs::path& sources, const fs::path& downloads)
{
    lf_writeZip(downloads / "AIG-regcodes.zip",
                {{"AIG-regcodes.xml", lf_readFile(sources / "AIG-regcodes.xml")}});
}

// The pack holds every file of the airports folder of its sources, by name.
void lf_writePack(const fs::path& sources, const fs::path& downloads)
{
    const fs::path packSources = sources / "mysimaddon24";
    const fs::path pack = downloads / "mysimaddon24";
    fs::create_directories(pack);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(packSources / "airports")) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<ZipSourceEntry> entries;
    for (const auto& file : files)
        entries.push_back({file.filename().string(), lf_readFile(file)});
    lf_writeZip(pack / "my_simaddon2024.zip", entries);
    fs::copy_file(packSources / "version.json", pack / "version.json",
                  fs::copy_options::overwrite_existing);
}

// The archive tree of the sources under the 2020 folder, where the maker's own airports lie for
// either simulator. The files the 2024 pack links to (simaddon) are the stock files.
void lf_writeArchive(const fs::path& sources, const fs::path& downloads)
{
    const fs::path archive = downloads / "MSFS" / "archive";
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::create_directories(archive / "simaddon");
    fs::copy(sources / "archive", archive, options);
    fs::copy(sources / "archive" / "stock", archive / "simaddon", options);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <sources folder> <server folder>\n", argv[0]);
        return 2;
    }
    try {
        const fs::path sources = argv[1];
        const fs::path downloads = fs::path(argv[2]) / "downloads";
        fs::create_directories(downloads);
        lf_writeRelease(downloads);
        lf_writeRegcodes(sources, downloads);
        lf_writePack(sources, downloads);
        lf_writeArchive(sources, downloads);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_download_server: %s\n", failure.what());
        return 1;
    }
    return 0;
}
