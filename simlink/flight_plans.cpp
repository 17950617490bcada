/*
 * Creates the folder for the flight-plan files, names and writes one XML plan per object, and
 * removes the folder again. gf_createFlightPlanFolder has to run first, since it sets the path
 * that gf_removeFlightPlanFolder deletes. Creation raises its errors, while removal only logs
 * them.
 */
#include "simlink/flight_plans.h"

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_files.h"

#include <system_error>

#include <fmt/format.h>

std::filesystem::path flightPlanFolder;

namespace {

// Creates the folder when it does not exist; a failing test or creation raises its error.
void lf_createFolder(const std::filesystem::path& folder)
{
    // A missing folder gives false without an error, so an error here means that the test itself
    // failed.
    std::error_code error;
    const bool exists = std::filesystem::exists(folder, error);
    if (error)
        throw std::filesystem::filesystem_error("exists", folder, error);
    if (exists)
        return;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::filesystem::filesystem_error("create_directory", folder, error);
}

// Chooses the FPType of the plan: these three categories fly IFR, all others VFR.
bool lf_isIfr(AircraftCategory category)
{
    return category == AircraftCategory::BUZJETS || category == AircraftCategory::LARGE ||
           category == AircraftCategory::HEAVY;
}

std::string lf_xmlText(std::string_view text)
{
    // One pass over the source text, so the ampersand of an inserted entity is not escaped again:
    // A&B grows from 3 to 7 characters.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

bool gf_createFlightPlanFolder()
{
    const std::filesystem::path& dataFolder = paths::appDataFolder();
    flightPlanFolder = dataFolder / "orig_dest";
    // The data folder goes first, so a failure there is raised with its own path and not with that
    // of orig_dest.
    lf_createFolder(dataFolder);
    lf_createFolder(flightPlanFolder);
    std::error_code error;
    return std::filesystem::exists(flightPlanFolder, error);
}

std::string gf_flightPlanFileName(uint32_t objectId) { return fmt::format("{}.pln", objectId); }

bool gf_writeFlightPlanFile(const std::filesystem::path& path, AircraftCategory category,
                            std::string_view origin, std::string_view destination)
{
    TextFileWriter writer;
    if (!writer.open(path))
        return false;
    writer.writeLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    writer.writeLine("<SimBase.Document Type=\"AceXML\" version=\"4,3\">");
    writer.writeLine("<FlightPlan.FlightPlan>");
    writer.writeLine(fmt::format("<FPType>{}</FPType>", lf_isIfr(category) ? "IFR" : "VFR"));
    writer.writeLine(fmt::format("<DepartureID>{}</DepartureID>", lf_xmlText(origin)));
    writer.writeLine(fmt::format("<DestinationID>{}</DestinationID>", lf_xmlText(destination)));
    writer.writeLine("</FlightPlan.FlightPlan>");
    writer.writeLine("</SimBase.Document>");
    return true;
}

bool gf_removeFlightPlanFolder()
{
    std::error_code error;
    if (std::filesystem::exists(flightPlanFolder, error))
        std::filesystem::remove_all(flightPlanFolder, error);
    // Covers both the test and the removal; a folder that is already gone sets no error and logs
    // nothing.
    if (error)
        gf_log(fmt::format("gf_removeFlightPlanFolder: {}", error.message()));
    return !std::filesystem::exists(flightPlanFolder, error);
}
