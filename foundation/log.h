#pragma once
// The program's log, Log.txt in the working folder, with two older generations kept beside it.
// Every write is one whole line under the log mutex, the innermost lock of the program.

#include <filesystem>
#include <string_view>

// Keeps two older generations of the file: name0 and name00 inserted before its extension.
void gf_rotateBackups(const std::filesystem::path& file);

// Keeps the generations, opens Log.txt anew and writes the first line.
// Throws vtm::SysErrorException 40 when the file cannot be opened.
void gf_openLog();

// Writes the final line (the UTC time of now) and closes the log; later lines are dropped.
void gf_closeLog();

void gf_log(std::string_view text);
void gf_logString(std::string_view text);
void gf_logWarning(std::string_view text);
void gf_logIndented(std::string_view text);
