#pragma once
// Small text operations shared across the program: trimming and splitting of the comma- and
// semicolon-separated lists of the reference and configuration files, comparisons for file
// extensions and starred callsigns, and the number, position and banner texts of the log and
// the window. Texts are UTF-8; every comparison is by bytes.

#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string gf_trim(std::string_view text);

// The fields between the separators, each trimmed. An empty text gives no field; a separator at
// the very end adds no empty field; two separators in a row give an empty field between them.
std::vector<std::string> gf_splitSemicolon(std::string_view text);
std::vector<std::string> gf_splitComma(std::string_view text);
// gf_splitComma's fields in a list.
std::list<std::string> gf_splitCommaList(std::string_view text);
// The comma fields, trimmed, sorted ascending by bytes, each kept once.
std::list<std::string> gf_splitCommaUnique(std::string_view text);

// Removes the blanks around the items of a comma list, and a trailing comma; a text without any
// blank, tab, line feed or carriage return is left unchanged.
void gf_normalizeCommaList(std::string& text);

// (before the first ':', after it). Without ':' the second part is empty; it is empty too when a
// further ':' follows.
std::pair<std::string, std::string> gf_splitAtColon(std::string_view text);

// The text between the first two double quotes; the whole text when it holds none; empty when it
// holds only one or its first double quote ends it.
std::string gf_quotedText(std::string_view text);

// The text with its letters a to z upper-cased.
std::string gf_upperAscii(std::string text);
// True when the text with its ASCII letters upper-cased equals the (upper-case) reference.
bool gf_equalsUpper(std::string_view reference, std::string_view text);
// True when the text equals the base followed by "*".
bool gf_equalsStarred(std::string_view base, std::string_view text);

// A whole number without decimals, any other value with one decimal.
std::string gf_numberText(float value);
// Latitude and longitude with six decimals each, joined by ",".
std::string gf_positionText(double latitude, double longitude);

// A line of '*' (width + extra, made even) with the text and a blank either side in the middle;
// a text too long for the line is given alone, without the line end before.
std::string gf_banner(int width, int extra, bool lineEndBefore, bool lineEndAfter,
                      std::string_view text);
