#include "simlink/user_aircraft.h"

#include "foundation/log.h"
#include "platform/ui/window.h"
#include "shell/window_state.h"
#include "simlink/sim_client.h"

#include <cstring>
#include <mutex>
#include <string_view>

std::string userTitle;

namespace {

bool lf_isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most maxBytes, backed off to the start of a character so none is split.
std::string_view lf_cutAtCharacter(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && lf_isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

} // namespace

void gf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    const auto* text = reinterpret_cast<const char*>(record.data());
    const std::string_view received(text, strnlen(text, record.dataSize()));
    if (received.empty()) {
        gf_log("! title of your ac is empty?");
        return;
    }
    const std::string title(lf_cutAtCharacter(received, userTitleMaxBytes));
    if (title == userTitle)
        return;
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.userAircraftText = title;
    }
    ui::gf_invalidate(window_bands::statusPanel);
    userTitle = title;
    gf_logIndented("SimConnect: User aircraft title: " + title);
}
