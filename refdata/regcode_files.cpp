/*
 * Reads livery titles with their registrations from two kinds of source into one list of records.
 * Text files go line by line through lf_parseRegcodeLine, which reports a bad line, sets the
 * shared error flag and lets reading go on; the XML reader restores scrambled codes instead. On
 * both ways the registrations pass through lf_sortedUnique, so they end up ordered and free of
 * repeats. Records are appended, and those already added stay when a later step fails.
 */
#include "refdata/regcode_files.h"

#include "foundation/log.h"
#include "foundation/text_files.h"
#include "foundation/text_utils.h"
#include "refdata/code_scrambling.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t maxRegcodeLength = 12;
constexpr std::size_t reservedLines = 512;

// Sorted ascending by bytes, each kept once.
std::vector<std::string> lf_sortedUnique(std::vector<std::string> registrations)
{
    std::sort(registrations.begin(), registrations.end());
    // std::unique drops only neighbouring repeats, which is why the sort has to come first.
    registrations.erase(std::unique(registrations.begin(), registrations.end()),
                        registrations.end());
    return registrations;
}

// The comma fields of the text, trimmed, sorted and without repeats.
std::vector<std::string> lf_splitRegistrations(std::string_view text)
{
    return lf_sortedUnique(gf_splitComma(text));
}

void lf_reportLength(std::string_view text, const fs::path& file, bool& error)
{
    gf_logWarning(fmt::format("wrong regcode length \"{}\" in {}", text, file.string()));
    error = true;
}

// The registrations of 1 to 12 characters, each followed by ','; the others reported.
std::string lf_validateRegcodes(const std::vector<std::string>& registrations,
                                const fs::path& file, bool& error)
{
    std::string joined;
    for (const std::string& reg : registrations) {
        if (reg.empty() || reg.size() > maxRegcodeLength) {
            lf_reportLength(reg, file, error);
            continue;
        }
        joined += reg;
        joined += ',';
    }
    return joined;
}

// "Blue;DAIPB,DAIPA,DAIPA" gives the title "Blue" with DAIPA and DAIPB, not special; "Blue;DAIPA"
// gives one registration and is special without a "#"; "Blue" alone gives a record without
// registrations.
void lf_parseRegcodeLine(const std::string& line, const fs::path& file,
                         std::vector<RegcodeRecord>& records, bool& error)
{
    if (line.empty())
        return;
    const std::vector<std::string> fields = gf_splitSemicolon(line);
    if (fields.size() == 1) {
        if (!fields[0].empty())
            records.push_back({fields[0], {}, false});
        return;
    }
    if (fields.size() != 2 && fields.size() != 3) {
        gf_logWarning(fmt::format("{}: wrong format \"{}\"", file.string(), line));
        error = true;
        return;
    }
    const std::vector<std::string> registrations = lf_splitRegistrations(fields[1]);
    if (registrations.empty())
        return;
    if (registrations.size() == 1) {
        if (fields[1].size() > maxRegcodeLength)
            lf_reportLength(fields[1], file, error);
        else
            records.push_back({fields[0], registrations, true});
        return;
    }
    const bool special = fields.size() == 3 && fields[2] == "#";
    // Registrations of a wrong length are dropped and set the error flag, while the rest of the
    // line is still used.
    std::string joined = lf_validateRegcodes(registrations, file, error);
    if (joined.empty()) {
        gf_logWarning(fmt::format("{} ; regs empty? ", file.string()));
        return;
    }
    // Removes the comma after the last registration: "DAIPA,DAIPB," becomes "DAIPA,DAIPB". The
    // check above guarantees that there is a character to remove.
    joined.pop_back();
    records.push_back({fields[0], lf_splitRegistrations(joined), special});
}

bool lf_isTextFile(const fs::directory_entry& entry)
{
    if (!entry.is_regular_file())
        return false;
    std::string extension = entry.path().extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".TXT";
}

void lf_logRecordCount(std::size_t count)
{
    gf_log(fmt::format("{} liverie{} read", count, count == 1 ? "" : "s"));
}

bool lf_flag(const pugi::xml_attribute& attribute)
{
    // A missing attribute has the empty string as its value, so the first character is the
    // terminating zero and the flag is false. Only the first character counts: "true", "Yes" and
    // "1" all give true.
    const char first = attribute.value()[0];
    return first == '1' || first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

} // namespace

bool gf_readRegcodeFiles(const fs::path& folder, std::vector<RegcodeRecord>& records)
{
    bool error = false;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (!lf_isTextFile(entry))
                continue;
            gf_log(fmt::format("Processing regcodes file \"{}\"", entry.path().string()));
            TextFileLines file{entry.path(), {}};
            if (const auto* lines = file.readLines(reservedLines))
                for (const std::string& line : *lines)
                    lf_parseRegcodeLine(line, entry.path(), records, error);
        }
    } catch (const std::exception& failure) {
        // A folder that does not exist ends here, for instance. The records read so far stay in
        // the caller's list.
        gf_logWarning(fmt::format("Error in reading regcode file {}, what: {}", folder.string(),
                                  failure.what()));
        return false;
    }
    lf_logRecordCount(records.size());
    return !error;
}

bool gf_readAigRegcodes(const fs::path& file, std::vector<RegcodeRecord>& records)
{
    gf_log(fmt::format("Reading {}", file.string()));
    pugi::xml_document document;
    if (!document.load_file(file.c_str())) {
        gf_logWarning(fmt::format("Failed to load {}", file.string()));
        return false;
    }
    for (const pugi::xml_node& livery : document.child("AIG-regcodes").children("livery")) {
        const std::string title = livery.attribute("title").value();
        if (title.empty())
            continue;
        // Sorted once restored, so that the list is in the byte order of the plain registrations.
        std::vector<std::string> registrations;
        for (const std::string& stored : gf_splitComma(livery.attribute("reg").value()))
            registrations.push_back(gf_decryptRegcode(stored));
        records.push_back({title, lf_sortedUnique(std::move(registrations)),
                           lf_flag(livery.attribute("special"))});
    }
    // Comes after all registrations were restored: an exception from gf_decryptRegcode leaves the
    // backups unrotated.
    gf_rotateBackups(file);
    lf_logRecordCount(records.size());
    return true;
}
