#pragma once
// The user aircraft as the simulator reports it: its title for the status panel, and its ATC
// model turned into an ICAO type whose half wing span the engine keeps ground traffic clear by.

#include <atomic>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "platform/simconnect/simconnect.h"

// Titles are kept to at most this many bytes, never ending inside a UTF-8 character.
inline constexpr std::size_t userTitleMaxBytes = 48;

// A half wing span in NM with its set flag, published and read as one atomic value.
class KnownHalfSpan {
public:
    void set(double nm) { nm_ = nm; }
    void clear() { nm_ = std::numeric_limits<double>::quiet_NaN(); }
    std::optional<double> get() const;

private:
    std::atomic<double> nm_{std::numeric_limits<double>::quiet_NaN()}; // NaN: not set
};

// The title last received; the simulator thread's.
extern std::string userTitle;
// Set by the simulator thread once per traffic run, read by the engine on the main-loop thread.
extern KnownHalfSpan userHalfSpan;

// The reply to the title request (simulator thread, inside the dispatch).
void gf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA& record);

// The reply to the model request (simulator thread, inside the dispatch; after the title reply,
// whose title some models leave the type to). Sets userHalfSpan and windowState.userSpanKnown.
// Throws vtm::UserErrorException 73 when no type can be made of the model.
void gf_onUserModel(const SIMCONNECT_RECV_SIMOBJECT_DATA& record);

// A restart's reset: no title, the half span not set.
void gf_resetUserAircraft();
