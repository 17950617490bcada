#pragma once
// The stored form of registrations, airline codes and aircraft type codes in the downloaded
// reference data. The program only restores the plain text (the gf_decrypt... routines); the
// gf_scramble... routines are the inverse steps, used by the tools that make the server's files.
// Every routine returns an empty text for an empty text.

#include <string>
#include <string_view>

// The plain registration. A '+' stays as it is; a registration with any other character beyond
// the 24th position raises std::out_of_range.
std::string gf_decryptRegcode(std::string_view stored);
// The plain three-letter code of a six-character stored code. A plain three-letter code is
// returned as it is, with a warning in the log; any other length raises std::runtime_error
// "decrypt airl \"{}\" error".
std::string gf_decryptAirline(std::string_view stored);
// The plain type designator: as many characters as a stored code of 3 or 4 characters, else 2.
// A stored code of one character raises std::runtime_error "stored type code \"{}\" has one
// character".
std::string gf_decryptType(std::string_view stored);

// The stored forms. They raise std::invalid_argument for a text the restoring routine would not
// give back: a character outside the scheme's range (other than '+' in a registration), a
// registration with such a character beyond the 24th position, an airline code of other than 3
// characters, a type code of other than 2 to 4 characters.
std::string gf_scrambleRegcode(std::string_view plain);
std::string gf_scrambleAirline(std::string_view plain);
std::string gf_scrambleType(std::string_view plain);
