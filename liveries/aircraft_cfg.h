#pragma once
// The vocabulary of reading an AI aircraft's aircraft.cfg, line by line: the key lines the
// liveries scan reads and the value each gives, the [fltsim.N] header lines and their numbers,
// the check that a file numbers its sections 0, 1, 2 ... and the report lines for airline and
// aircraft codes the scan does not know.
//
// Threads: scan workers, several at a time. The readers work on their arguments only (their
// patterns are compiled once and shared read-only); the report operations take the mutex of
// their report list for one append.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A key line gives the text after its equals sign without the blanks around it; most readers
// then take its quoted text (the text between the first two double quotes, the whole value when
// it holds none).

// False when the line is no title line; a title line sets the title only when its quoted text
// is not empty.
bool gf_readTitle(const std::string& line, std::string& title);
// True (and the texture set) for a texture line with a non-empty quoted text.
bool gf_readTexture(const std::string& line, std::string& texture);
// The type of the simulator's default aircraft that a base_container line names (its quoted
// text without the three characters of the relative-path prefix), upper-cased; empty for any
// other line or container. A quoted text shorter than three characters raises std::out_of_range.
std::string gf_readBaseContainer(const std::string& line);
// The quoted text of an icao_type_designator line, cut to four characters and upper-cased;
// empty for any other line.
std::string gf_readTypeDesignator(const std::string& line);
// True (and the registration set) for an atc_id line whose quoted text has five characters or
// more.
bool gf_readAtcId(const std::string& line, std::string& atcId);
// True for an icao_airline line: the codes upper-cased, "ZZZ" for an empty quoted text or
// "ZZZZ" (compared before upper-casing).
bool gf_readAirlineCodes(const std::string& line, std::string& codes);
// True (and the types set) for an atc_parking_types line with a non-empty quoted text.
bool gf_readParkingTypes(const std::string& line, std::string& types);
// Whether the key occurs anywhere in the line (case counts): a second key of a section, also
// in a comment.
bool gf_hasAtcIdKey(std::string_view line);
bool gf_hasParkingTypesKey(std::string_view line);

// The number of a [fltsim.N] header line as text; "10000" for a line holding "[fltsim." or
// "[FLTSIM." that is no well-formed header; empty for a comment or any other line.
std::string gf_fltsimNumber(const std::string& line);
// True when the file's headers number its sections exactly 0, 1, 2 ... in any order (and when
// it has none, which is listed in AircraftCfgWithNoFltsimSection). A header without a usable
// number or a gap is listed in InvalidAircraftCfgFiles; a number beyond 32 bits is a warning.
bool gf_checkFltsimNumbering(const std::vector<std::string>& lines,
                             const std::filesystem::path& aircraftCfg);

// Report lines of unknown codes: the code padded to 12 (16) characters, " in " and the path,
// for an airline followed by a blank and the section's header line.
void gf_addInvalidAirlineLine(std::string_view code, const std::filesystem::path& aircraftCfg,
                              std::string_view header);
void gf_addInvalidModelLine(std::string_view code, const std::filesystem::path& aircraftCfg);

