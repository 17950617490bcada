#pragma once
// The simulation variables the stand-in knows, and the data blocks laid out from a definition's
// variables. Names are matched without regard to case, as the simulator does.

#include "platform/simconnect/simulator_control.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class SimVariable {
    Latitude,
    Longitude,
    Pitch,
    Bank,
    Heading,
    Altitude,
    VerticalSpeed,
    AirspeedTrue,
    AltitudeAboveGround,
    GroundVelocity,
    GroundAltitude,
    OnGround,
    ZuluTime,
    ZuluDayOfYear,
    ZuluYear,
    LightStates,
    StaticCgToGround,
    StaticPitch,
    Spoilers,
    Throttle1,
    Throttle2,
    Title,
    AtcModel,
    AtcId,
};

// One variable of a data definition, its units already resolved.
struct DataField {
    SimVariable variable;
    std::uint32_t type;   // SIMCONNECT_DATATYPE_...
    bool radians = false; // an angle asked in radians (the world keeps degrees)
};

// What variables read besides their object.
struct WorldValues {
    double groundAltitude = 0;
    std::int64_t zuluSeconds = 0; // simulator UTC, seconds since 1970-01-01 00:00
};

std::optional<SimVariable> gf_findSimVariable(std::string_view name);
// Texts go as STRING32 or STRINGV, numbers as INT64 or FLOAT64; nullopt for any other pairing.
std::optional<DataField> gf_makeDataField(SimVariable variable, std::string_view units,
                                          std::uint32_t type);
// The definition's data block for the object, 8-byte multiple or not as its fields make it.
std::vector<std::byte> gf_dataBlock(const std::vector<DataField>& fields,
                                    const SimulatedObject& object, const WorldValues& world);
// The block's size when no field is of variable length.
std::optional<std::size_t> gf_fixedBlockSize(const std::vector<DataField>& fields);
// Stores the writable variables of a block into the object (read-only ones are passed over);
// false, with the object unchanged, when the block is not laid out as the fields say.
bool gf_storeDataBlock(const std::vector<DataField>& fields, const std::byte* data,
                       std::size_t size, SimulatedObject& object);
