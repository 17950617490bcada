#pragma once
// Where the airport file of an ICAO code lies, in this order: a link file or an airport file in
// airports/my_thirdparty, then the same in airports/my_simaddon, then the server's stock archive;
// and the download of a file of the server's archive.
//
// A file reference names the file found: the path text of a local file, which begins with
// "airports"; a path inside the server's archive, archive/stock/EGLL.xml, archive/simaddon/
// EGLL.xml or archive/thirdparty/Some%20Publisher/EGLL.xml (blanks of a publisher written %20);
// or "" for no file. A link file (ICAO.txt) names an archive path in its first line. Only archive
// paths of these forms, with a publisher that is a plain folder name and a four-character code,
// are followed: a link file that names anything else names no file, so nothing read from a file
// can lead a path out of the airport folders or change an address beyond its last parts.
//
// Threads: the main-loop thread (park airport choice and load) and the start-up worker (the
// add-on airport scan); nothing shared. Without a local file each lookup downloads the stock
// file into a temporary file, which is removed at once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// True for a code of 3 or 4 ASCII letters and digits: the only codes that become file names.
bool gf_isAirportCode(std::string_view code);
// True for a name that can stand as one folder inside another: not empty, not only dots, no
// control character and none of / \ : * ? " < > |.
bool gf_isSafeFolderName(std::string_view name);
// The name made one folder inside another: every character gf_isSafeFolderName refuses becomes
// "_", and a name of dots only becomes "_" (so "C:\x" gives "C__x", "../a" gives ".._a" and
// ".." gives "_"). "" stays "".
std::string gf_safeFolderName(std::string_view name);

// A path inside the server's archive, taken apart.
struct ArchiveReference {
    std::string kind;      // "stock", "simaddon" or "thirdparty"
    std::string publisher; // thirdparty only: the folder name with its blanks restored
    std::string icao;
};
// The parts of a reference of one of the three archive forms; none for any other text.
std::optional<ArchiveReference> gf_parseArchiveReference(std::string_view reference);

// The reference of the airport's file by the lookup order; "" when there is none (also for a
// code that gf_isAirportCode refuses). A failed look at a path (other than "not found") raises
// std::filesystem::filesystem_error "exists".
std::string gf_findAirportFile(const std::string& icao);
// True when one of the four local files exists (their content is not read), else whether the
// stock archive holds a file for the airport.
bool gf_airportFileExists(const std::string& icao);

// Downloads the stock archive's file of the airport (a code gf_isAirportCode accepts) into the
// target; true on success. After a failure the target is as it was.
bool gf_downloadStockFile(const std::string& icao, const std::filesystem::path& target);

// Downloads the archive file of the reference into the target: from the 2020 folder for stock
// and simaddon files, from the folder of the simulator family in use for third-party files.
// "" on success; otherwise the logged text "failed to download: \"{url}\"" (or, for a reference
// of no archive form, "refused archive reference: \"{}\""). After a failure the target is as
// it was.
std::string gf_downloadArchiveFile(const std::string& reference,
                                   const std::filesystem::path& target);
