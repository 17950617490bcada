/*
 * Looks up simulator object ids in g_liveAircraft and presents them in two ways: as an answer text
 * for one callsign and as sorted lines for a file. The id on show is kept in g_shownObjectId, and
 * its text goes through one helper that stores it under the mutex and asks for a repaint. Only
 * aircraft in state IN_SIM are considered.
 */
#include "engine/object_id_display.h"

#include "engine/traffic_engine.h"
#include "foundation/folders.h"
#include "foundation/status_line.h"
#include "foundation/text_files.h"
#include "foundation/window_state.h"
#include "parking/stand_lookup.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

uint32_t g_shownObjectId = 0;

namespace {

void lf_showAnswer(std::string answer)
{
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.objectIdAnswer = std::move(answer);
    }
    // The inner block has released statusMutex by now, so the repaint is not requested under the
    // lock.
    ui::gf_invalidate(window_bands::settingsArea);
}

std::string lf_callsignFileLine(const LiveAircraft& aircraft)
{
    const std::string parked = aircraft.phase == MovementPhase::PARKED
                                   ? fmt::format("Parked at {}", gf_standIdText(aircraft.standId))
                                   : std::string{};
    // For an aircraft that is not parked the last field is empty, and the line ends in a space.
    return fmt::format("{} {:9} {} {}: {} {}", aircraft.onGround ? "Gnd" : "Air",
                       aircraft.callsign, aircraft.airline, aircraft.type, aircraft.objectId,
                       parked);
}

} // namespace

bool gf_forgetShownObjectId(uint32_t objectId)
{
    // Without the test for 0, an objectId of 0 would match the state where none is shown.
    if (g_shownObjectId == 0 || g_shownObjectId != objectId)
        return false;
    g_shownObjectId = 0;
    lf_showAnswer({});
    return true;
}

void gf_showObjectIdOfCallsign()
{
    const std::string callsign = CALLSIGN_2_OBJECTID.get();
    const auto found = std::ranges::find_if(g_liveAircraft, [&callsign](const LiveAircraft& a) {
        return a.callsign == callsign && a.simState == SimObjectState::IN_SIM;
    });
    if (found == g_liveAircraft.end()) {
        lf_showAnswer({});
        gf_showStatus(fmt::format("callsign \"{}\" is unknown", callsign), true);
        return;
    }
    g_shownObjectId = found->objectId;
    lf_showAnswer(fmt::format("= {}", found->objectId));
}

std::vector<std::string> gf_callsign2ObjectIdLines()
{
    std::vector<std::string> lines;
    for (const LiveAircraft& aircraft : g_liveAircraft)
        if (aircraft.simState == SimObjectState::IN_SIM)
            lines.push_back(lf_callsignFileLine(aircraft));
    // Text order puts the Air lines before the Gnd lines, each group by callsign.
    std::ranges::sort(lines);
    return lines;
}

void gf_writeCallsign2ObjectId()
{
    const std::vector<std::string> lines = gf_callsign2ObjectIdLines();
    TextFileWriter writer;
    if (!writer.open(paths::callsign2ObjectId))
        return;
    for (const std::string& line : lines)
        writer.writeLine(line);
}
