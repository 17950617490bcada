#pragma once
// Reading the comma-separated fields of a traffic line in place, without copying.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Cuts the text at every comma into fields (two commas in a row give an empty field); the rest
// after the last comma is a last field only when it is not empty. The views point into text.
void gf_splitTrafficFields(std::string_view text, std::vector<std::string_view>& fields);

// A decimal number from the field's first character: an optional minus sign, digits with an
// optional fraction and exponent; characters after it are ignored. None for an empty field, one
// that begins with a plus sign, a blank or no number, a value outside the double range, and
// infinity or not-a-number (no field of a traffic line can mean them).
std::optional<double> gf_readNumberField(std::string_view field);

// Unsigned decimal digits from the field's first character up to the first other character; at
// least one digit and at most 4294967295.
std::optional<uint32_t> gf_readHexIdField(std::string_view field);
