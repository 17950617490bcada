/*
 * Turns variable names, units and types into a list of fields, then uses that list as the layout
 * of a binary block in both directions. gf_findSimVariable and gf_makeDataField resolve one field
 * at a time; gf_dataBlock writes an object's values in field order, and gf_storeDataBlock reads a
 * block of the same layout back into an object. Both directions find an object's own numbers
 * through lf_storedNumber, so that switch decides which variables can be written. Angles are kept
 * in degrees and converted at the edge of the block when a field asks for radians. Nothing is kept
 * between calls.
 */
#include "platform/simconnect/simulation_variables.h"

#include "platform/simconnect/simconnect.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

struct VariableName {
    std::string_view name;
    SimVariable variable;
};

constexpr VariableName kVariables[] = {
    {"PLANE LATITUDE", SimVariable::Latitude},
    {"PLANE LONGITUDE", SimVariable::Longitude},
    {"PLANE PITCH DEGREES", SimVariable::Pitch},
    {"PLANE BANK DEGREES", SimVariable::Bank},
    {"PLANE HEADING DEGREES TRUE", SimVariable::Heading},
    {"PLANE ALTITUDE", SimVariable::Altitude},
    {"VERTICAL SPEED", SimVariable::VerticalSpeed},
    {"AIRSPEED TRUE", SimVariable::AirspeedTrue},
    {"PLANE ALT ABOVE GROUND", SimVariable::AltitudeAboveGround},
    {"GROUND VELOCITY", SimVariable::GroundVelocity},
    {"GROUND ALTITUDE", SimVariable::GroundAltitude},
    {"SIM ON GROUND", SimVariable::OnGround},
    {"ZULU TIME", SimVariable::ZuluTime},
    {"ZULU DAY OF YEAR", SimVariable::ZuluDayOfYear},
    {"ZULU YEAR", SimVariable::ZuluYear},
    {"LIGHT STATES", SimVariable::LightStates},
    {"STATIC CG TO GROUND", SimVariable::StaticCgToGround},
    {"STATIC PITCH", SimVariable::StaticPitch},
    {"SPOILERS HANDLE POSITION", SimVariable::Spoilers},
    {"GENERAL ENG THROTTLE LEVER POSITION:1", SimVariable::Throttle1},
    {"GENERAL ENG THROTTLE LEVER POSITION:2", SimVariable::Throttle2},
    {"TITLE", SimVariable::Title},
    {"ATC MODEL", SimVariable::AtcModel},
    {"ATC ID", SimVariable::AtcId},
};

// Counts the terminating zero, so at most 31 characters of a text fit.
constexpr std::size_t kString32 = 32;

bool lf_equalNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // The casts matter: toupper is undefined for a negative char, which a byte above 127 can
        // be.
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

bool lf_isText(SimVariable variable)
{
    return variable == SimVariable::Title || variable == SimVariable::AtcModel ||
           variable == SimVariable::AtcId;
}

bool lf_isAngle(SimVariable variable)
{
    switch (variable) {
    case SimVariable::Latitude:
    case SimVariable::Longitude:
    case SimVariable::Pitch:
    case SimVariable::Bank:
    case SimVariable::Heading:
    case SimVariable::StaticPitch:
        return true;
    default:
        return false;
    }
}

// The object's own number behind a variable, or null for one the world computes.
template <class Object>
auto lf_storedNumber(SimVariable variable, Object& object) -> decltype(&object.pose.latitude)
{
    // Object may be const or not, and the returned pointer follows it: lf_number gets a pointer to
    // read through, gf_storeDataBlock one to write through. A case added here makes its variable
    // writable as well as readable.
    switch (variable) {
    case SimVariable::Latitude: return &object.pose.latitude;
    case SimVariable::Longitude: return &object.pose.longitude;
    case SimVariable::Pitch: return &object.pose.pitch;
    case SimVariable::Bank: return &object.pose.bank;
    case SimVariable::Heading: return &object.pose.heading;
    case SimVariable::Altitude: return &object.pose.altitude;
    case SimVariable::VerticalSpeed: return &object.pose.verticalSpeed;
    case SimVariable::AirspeedTrue: return &object.pose.airspeed;
    case SimVariable::GroundVelocity: return &object.pose.groundSpeed;
    case SimVariable::StaticCgToGround: return &object.staticCgHeight;
    case SimVariable::StaticPitch: return &object.staticPitch;
    case SimVariable::Spoilers: return &object.spoilers;
    case SimVariable::Throttle1: return &object.throttle1;
    case SimVariable::Throttle2: return &object.throttle2;
    // Texts end here too, so gf_storeDataBlock passes over them like the computed numbers.
    default: return nullptr;
    }
}

double lf_zuluValue(SimVariable variable, std::int64_t zuluSeconds)
{
    using namespace std::chrono;
    const sys_seconds time{seconds(zuluSeconds)};
    // Midnight of the current day. With zuluSeconds 90061 the day is 1970-01-02 and ZuluTime is
    // 90061 - 86400 = 3661.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    switch (variable) {
    case SimVariable::ZuluTime: return static_cast<double>((time - day).count());
    case SimVariable::ZuluYear: return static_cast<int>(date.year());
    // Days since 1 January, counted from one: 1 January gives 0 + 1 = 1, 1 February gives 31 + 1 =
    // 32.
    default: return static_cast<double>((day - sys_days{date.year() / January / 1}).count() + 1);
    }
}

// Takes number variables only. A text would fall through to lf_zuluValue and come out as a day of
// the year; the pairing check in gf_makeDataField keeps such fields from being made.
double lf_number(const DataField& field, const SimulatedObject& object, const WorldValues& world)
{
    double value = 0;
    if (const double* stored = lf_storedNumber(field.variable, object))
        value = *stored;
    else if (field.variable == SimVariable::AltitudeAboveGround)
        value = object.pose.altitude - world.groundAltitude;
    else if (field.variable == SimVariable::GroundAltitude)
        value = world.groundAltitude;
    else if (field.variable == SimVariable::OnGround)
        value = object.pose.onGround ? 1 : 0;
    else if (field.variable == SimVariable::LightStates)
        value = static_cast<double>(object.lightStates);
    else
        value = lf_zuluValue(field.variable, world.zuluSeconds);
    return field.radians ? value * std::numbers::pi / 180 : value;
}

// The result refers into the object and must not outlive it. Any variable other than the title and
// the model yields the ATC id, so callers pass text variables only.
const std::string& lf_text(SimVariable variable, const SimulatedObject& object)
{
    if (variable == SimVariable::Title)
        return object.title;
    if (variable == SimVariable::AtcModel)
        return object.model;
    return object.atcId;
}

// Copies the value's bytes in the machine's own order, with no alignment gap before them. After a
// STRINGV field a number can therefore start at an odd offset.
template <class Value>
void lf_append(std::vector<std::byte>& block, const Value& value)
{
    const auto* bytes = reinterpret_cast<const std::byte*>(&value);
    block.insert(block.end(), bytes, bytes + sizeof(Value));
}

} // namespace

std::optional<SimVariable> gf_findSimVariable(std::string_view name)
{
    for (const auto& entry : kVariables)
        if (lf_equalNoCase(entry.name, name))
            return entry.variable;
    return std::nullopt;
}

std::optional<DataField> gf_makeDataField(SimVariable variable, std::string_view units,
                                          std::uint32_t type)
{
    const bool textType =
        type == SIMCONNECT_DATATYPE_STRING32 || type == SIMCONNECT_DATATYPE_STRINGV;
    const bool numberType =
        type == SIMCONNECT_DATATYPE_INT64 || type == SIMCONNECT_DATATYPE_FLOAT64;
    // A text needs a text type and a number a number type, so later code can tell from the type
    // alone which of lf_text and lf_number to call.
    if (lf_isText(variable) ? !textType : !numberType)
        return std::nullopt;
    // Other units are accepted and change nothing: the value then goes out in the unit the object
    // keeps. Radians asked for something that is not an angle are ignored as well.
    const bool radians = lf_isAngle(variable) &&
                         (lf_equalNoCase(units, "radians") || lf_equalNoCase(units, "radian"));
    return DataField{variable, type, radians};
}

std::vector<std::byte> gf_dataBlock(const std::vector<DataField>& fields,
                                    const SimulatedObject& object, const WorldValues& world)
{
    std::vector<std::byte> block;
    for (const auto& field : fields) {
        if (field.type == SIMCONNECT_DATATYPE_FLOAT64) {
            lf_append(block, lf_number(field, object, world));
        } else if (field.type == SIMCONNECT_DATATYPE_INT64) {
            const double value = lf_number(field, object, world);
            // Rounds to the nearest whole number, halves away from zero: 179.6 becomes 180, where
            // a plain cast would give 179. Conversion to radians comes first, so 90 degrees asked
            // in radians arrives as 2.
            lf_append(block, static_cast<std::int64_t>(std::llround(value)));
        } else {
            const std::string& text = lf_text(field.variable, object);
            const std::size_t length = field.type == SIMCONNECT_DATATYPE_STRING32
                                           ? std::min(text.size(), kString32 - 1)
                                           : text.size();
            const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
            block.insert(block.end(), bytes, bytes + length);
            // A STRING32 always fills 32 bytes: 5 characters get 27 zeros, and 40 characters are
            // cut to 31 and get one. A STRINGV takes its full text and a single zero, so 5
            // characters use 6 bytes.
            const std::size_t padding =
                field.type == SIMCONNECT_DATATYPE_STRING32 ? kString32 - length : 1;
            block.insert(block.end(), padding, std::byte{0});
        }
    }
    return block;
}

std::optional<std::size_t> gf_fixedBlockSize(const std::vector<DataField>& fields)
{
    std::size_t size = 0;
    for (const auto& field : fields) {
        if (field.type == SIMCONNECT_DATATYPE_STRINGV)
            return std::nullopt;
        // Both number types take 8 bytes. Two FLOAT64 fields and a STRING32 make 8 + 8 + 32 = 48.
        size += field.type == SIMCONNECT_DATATYPE_STRING32 ? kString32 : 8;
    }
    return size;
}

bool gf_storeDataBlock(const std::vector<DataField>& fields, const std::byte* data,
                       std::size_t size, SimulatedObject& object)
{
    // The first pass only measures. The object is not touched until the whole layout has been
    // accepted, which is how a refused block leaves it unchanged.
    std::vector<std::size_t> offsets;
    std::size_t offset = 0;
    for (const auto& field : fields) {
        offsets.push_back(offset);
        if (field.type == SIMCONNECT_DATATYPE_STRINGV) {
            // The search starts inside the block or at its end, because the check at the bottom of
            // the loop has already refused an offset beyond size.
            const auto* end = std::find(data + offset, data + size, std::byte{0});
            if (end == data + size)
                return false;
            offset = static_cast<std::size_t>(end - data) + 1;
        } else {
            offset += field.type == SIMCONNECT_DATATYPE_STRING32 ? kString32 : 8;
        }
        if (offset > size)
            return false;
    }
    // Left-over bytes are refused too. An empty field list thus accepts nothing but an empty
    // block.
    if (offset != size)
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const DataField& field = fields[i];
        double* stored = lf_storedNumber(field.variable, object);
        // The field's bytes were counted in the first pass, so skipping it does not shift the
        // fields after it.
        if (!stored)
            continue;
        if (field.type == SIMCONNECT_DATATYPE_FLOAT64) {
            // Copied rather than read through a double pointer, since a text of variable length
            // may leave the number unaligned.
            std::memcpy(stored, data + offsets[i], sizeof(double));
        } else {
            std::int64_t value = 0;
            std::memcpy(&value, data + offsets[i], sizeof value);
            *stored = static_cast<double>(value);
        }
        // The inverse of the conversion in lf_number: pi / 2 in the block is stored as 90 degrees.
        if (field.radians)
            *stored = *stored * 180 / std::numbers::pi;
    }
    return true;
}
