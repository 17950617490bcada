#include "liveries/livery_model.h"

#include "liveries/aircraft_cfg.h"
#include "liveries/livery.h"
#include "liveries/scan_state.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

#include <optional>
#include <regex>
#include <string_view>

#include <fmt/format.h>

namespace {

// An IVAO model's aircraft folder, directly below Airplanes, is IVAO_ and the type (with a
// suffix at times). Either separator, so the test is the same on every platform.
const std::regex ivaoMtlPath(
    R"(.+[\\/]IVAO_MTL[\\/]SimObjects[\\/]Airplanes[\\/]IVAO_(\w+)[\\/]aircraft\.cfg$)",
    std::regex::ECMAScript | std::regex::icase);
const std::regex ivaoCslPath(
    R"(.+[\\/]ivao_x-csl[\\/]SimObjects[\\/]Airplanes[\\/]IVAO_(\w+)[\\/]aircraft\.cfg$)",
    std::regex::ECMAScript | std::regex::icase);

constexpr std::size_t typeDesignatorLength = 4;

// The type when the database lists it, else its fix (listed in Fixes), else empty (listed in
// InvalidAircraftCodes).
std::string lf_validatedModel(const std::string& type, const std::filesystem::path& aircraftCfg)
{
    if (gf_isValidModel(type))
        return type;
    if (const auto fix = dbase.fixes.find(type); fix != dbase.fixes.end()) {
        gf_addFixLine(fmt::format("Model fix: {} found in {} changed into {}", type,
                                  aircraftCfg.string(), fix->second));
        return fix->second;
    }
    gf_addInvalidModelLine(type, aircraftCfg);
    return {};
}

// Two add-on airliners whose aircraft.cfg has no model line on purpose.
bool lf_isModelWithoutModelLine(const std::string& path)
{
    return path.find("pmdg-aircraft-7") != path.npos || path.find("fnx-aircraft-3") != path.npos;
}

std::string lf_conversionLine(const Livery& livery, std::string_view field,
                              std::string_view before, std::string_view after)
{
    return fmt::format("{:80} {} {} {} => {}", livery.title, livery.atcId, field, before, after);
}

} // namespace

std::string gf_modelOfFile(const std::filesystem::path& aircraftCfg,
                           const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (std::string type = gf_readTypeDesignator(line); !type.empty())
            return lf_validatedModel(type, aircraftCfg);
    }
    return gf_modelFromBaseContainer(aircraftCfg, lines);
}

std::string gf_modelFromBaseContainer(const std::filesystem::path& aircraftCfg,
                                      const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (std::string type = gf_readBaseContainer(line); !type.empty())
            return lf_validatedModel(type, aircraftCfg);
    }
    const std::string path = aircraftCfg.string();
    if (!lf_isModelWithoutModelLine(path))
        gf_addInvalidCfgFileLine(
            "Line icao_type_designator= is missing in [General] section of " + path);
    return {};
}

std::string gf_ivaoModel(const std::filesystem::path& aircraftCfg)
{
    const std::string path = aircraftCfg.string();
    std::smatch match;
    if (!std::regex_match(path, match, ivaoMtlPath) &&
        !std::regex_match(path, match, ivaoCslPath)) {
        gf_addInvalidModelLine("  ", aircraftCfg);
        return {};
    }
    return lf_validatedModel(match[1].str().substr(0, typeDesignatorLength), aircraftCfg);
}

// A record whose type or whose operator and airline are empty changes nothing of that field:
// an empty airline would make the livery an empty (refused) record, an empty type one that no
// aircraft matches.
void gf_applyDbaseToLivery(Livery& livery)
{
    if (livery.atcId.empty())
        return;
    std::optional<DbaseRecord> record;
    for (const std::string& variant : gf_registrationVariants(livery.atcId)) {
        if (gf_findDbaseRecord(record, variant))
            break;
    }
    if (!record)
        return;
    std::vector<std::string>& lines = scanReports.AirlineModelConversions;
    if (record->cargo != livery.cargo) {
        lines.push_back(lf_conversionLine(livery, "cargo", fmt::format("{}", livery.cargo),
                                          fmt::format("{}", record->cargo)));
        livery.cargo = record->cargo;
    }
    const std::string& airline =
        record->operatorCode.empty() ? record->airline : record->operatorCode;
    if (!airline.empty() && airline != livery.airline) {
        lines.push_back(lf_conversionLine(livery, "airl", livery.airline, airline));
        livery.airline = airline;
    }
    if (!record->type.empty() && record->type != livery.type) {
        lines.push_back(lf_conversionLine(livery, "model", livery.type, record->type));
        livery.type = record->type;
    }
}
