#pragma once
// The registration-code files: which installed livery title is painted with which real
// aircraft's registrations. The user's own text files in input/my_regcodes and the downloaded
// input/AIG-regcodes.xml, whose registrations are stored scrambled. The readers append to the
// caller's list and keep no state; bad content is a warning in the log, never an exception.

#include <filesystem>
#include <string>
#include <vector>

struct RegcodeRecord {
    std::string title;                      // the livery title as written
    std::vector<std::string> registrations; // ascending by bytes, without repeats; may be empty
    bool special = false;                   // the livery is marked special for them
    friend bool operator==(const RegcodeRecord&, const RegcodeRecord&) = default;
};

// Reads every regular file directly in the folder whose upper-cased extension is ".TXT", one
// record a line: "title", "title;reg" (special), "title;reg1,reg2" or "title;reg1,reg2;#"
// (special). True when the folder was read and no line had an error.
bool gf_readRegcodeFiles(const std::filesystem::path& folder, std::vector<RegcodeRecord>& records);

// Reads the "livery" elements of the file's "AIG-regcodes" element, restores their
// registrations and backs the file up (name0, name00). False when the file does not load. A
// stored registration the scheme cannot restore raises std::out_of_range.
bool gf_readAigRegcodes(const std::filesystem::path& file, std::vector<RegcodeRecord>& records);
