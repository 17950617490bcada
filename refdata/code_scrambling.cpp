#include "refdata/code_scrambling.h"

#include <array>
#include <cstddef>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/log.h"

namespace {

// The constants of the stored form, in one place. They only keep public data (registrations,
// airline and type codes) from being read as plain text in the downloaded files; they are no
// secret. The tools that make the server's files use the same table through this file.
// Every offset is smaller than the range's width, so one fold brings a shifted code back into it.
struct ScramblingScheme {
    // Character codes '-' to 'z': every character of a registration, airline or type code, and
    // neither ',' (the list separator) nor '+' (kept as it is in registrations) nor a blank.
    int lower;
    int upper;
    std::array<int, 24> regcodeKeys;
    // Output character k of an airline code comes from stored position airlinePositions[k].
    std::array<std::size_t, 3> airlinePositions;
    std::array<int, 3> airlineOffsets;
    // Per type code length 2, 3 and 4 (index length - 2): output character k comes from stored
    // position typePositions[..][k] (only the first `length` entries are used).
    std::array<std::array<std::size_t, 4>, 3> typePositions;
    std::array<std::array<int, 4>, 3> typeOffsets;
};

constexpr ScramblingScheme scheme{
    '-',
    'z',
    {17,  -23, 41, 5,   -36, 29, 12,  -8, 53, -19, 31,  7,
     -44, 22,  3,  -27, 38,  11, -15, 46, -6, 25,  -33, 19},
    {4, 1, 3},
    {13, -21, 34},
    {{{1, 0, 0, 0}, {2, 0, 1, 0}, {3, 1, 0, 2}}},
    {{{9, -14, 0, 0}, {-17, 26, 5, 0}, {21, -11, 30, -7}}},
};

constexpr int rangeWidth = scheme.upper - scheme.lower + 1;

// The character shifted by the offset and folded once into the range.
char lf_shift(char character, int offset)
{
    int code = static_cast<unsigned char>(character) + offset;
    if (code < scheme.lower)
        code += rangeWidth;
    else if (code > scheme.upper)
        code -= rangeWidth;
    return static_cast<char>(code);
}

bool lf_inRange(char character)
{
    const int code = static_cast<unsigned char>(character);
    return code >= scheme.lower && code <= scheme.upper;
}

void lf_requireInRange(std::string_view plain)
{
    for (const char character : plain)
        if (!lf_inRange(character))
            throw std::invalid_argument(
                fmt::format("\"{}\" holds a character that cannot be stored", plain));
}

// The type code length's row of the tables; a length outside 2..4 uses the row of 2.
std::size_t lf_typeRow(std::size_t length) { return length == 3 || length == 4 ? length - 2 : 0; }

} // namespace

std::string gf_decryptRegcode(std::string_view stored)
{
    std::string plain(stored);
    for (std::size_t position = 0; position < plain.size(); ++position) {
        if (plain[position] == '+')
            continue;
        if (position >= scheme.regcodeKeys.size())
            throw std::out_of_range(
                fmt::format("stored registration \"{}\" is longer than 24 characters", stored));
        plain[position] = lf_shift(plain[position], -scheme.regcodeKeys[position]);
    }
    return plain;
}

std::string gf_decryptAirline(std::string_view stored)
{
    if (stored.empty())
        return {};
    if (stored.size() == 3) {
        gf_logWarning(fmt::format("Unencrypted airline {} in decrypt airl?", stored));
        return std::string(stored);
    }
    if (stored.size() != 6)
        throw std::runtime_error(fmt::format("decrypt airl \"{}\" error", stored));
    std::string plain(3, ' ');
    for (std::size_t k = 0; k < plain.size(); ++k)
        plain[k] = lf_shift(stored[scheme.airlinePositions[k]], -scheme.airlineOffsets[k]);
    return plain;
}

std::string gf_decryptType(std::string_view stored)
{
    if (stored.empty())
        return {};
    // The two-character rule reads two stored positions: one character is a broken entry.
    if (stored.size() == 1)
        throw std::runtime_error(fmt::format("stored type code \"{}\" has one character", stored));
    const std::size_t length = stored.size() == 3 || stored.size() == 4 ? stored.size() : 2;
    const std::size_t row = lf_typeRow(length);
    std::string plain(length, ' ');
    for (std::size_t k = 0; k < length; ++k)
        plain[k] = lf_shift(stored[scheme.typePositions[row][k]], -scheme.typeOffsets[row][k]);
    return plain;
}

std::string gf_scrambleRegcode(std::string_view plain)
{
    std::string stored(plain);
    for (std::size_t position = 0; position < stored.size(); ++position) {
        if (stored[position] == '+')
            continue;
        if (position >= scheme.regcodeKeys.size() || !lf_inRange(stored[position]))
            throw std::invalid_argument(fmt::format("registration \"{}\" cannot be stored", plain));
        stored[position] = lf_shift(stored[position], scheme.regcodeKeys[position]);
    }
    return stored;
}

std::string gf_scrambleAirline(std::string_view plain)
{
    if (plain.empty())
        return {};
    if (plain.size() != 3)
        throw std::invalid_argument(fmt::format("airline code \"{}\" is not 3 characters", plain));
    lf_requireInRange(plain);
    // The positions that carry nothing get characters of the range derived from the code, so
    // one code always has one stored form.
    std::string stored(6, ' ');
    int filler = plain[0] + 3 * plain[1] + 7 * plain[2];
    for (char& character : stored) {
        filler = (filler * 31 + 17) % rangeWidth;
        character = static_cast<char>(scheme.lower + filler);
    }
    for (std::size_t k = 0; k < plain.size(); ++k)
        stored[scheme.airlinePositions[k]] = lf_shift(plain[k], scheme.airlineOffsets[k]);
    return stored;
}

std::string gf_scrambleType(std::string_view plain)
{
    if (plain.empty())
        return {};
    if (plain.size() < 2 || plain.size() > 4)
        throw std::invalid_argument(
            fmt::format("type code \"{}\" is not 2 to 4 characters", plain));
    lf_requireInRange(plain);
    const std::size_t row = lf_typeRow(plain.size());
    std::string stored(plain.size(), ' ');
    for (std::size_t k = 0; k < plain.size(); ++k)
        stored[scheme.typePositions[row][k]] = lf_shift(plain[k], scheme.typeOffsets[row][k]);
    return stored;
}
