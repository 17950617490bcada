#pragma once
// One [fltsim.N] section of an aircraft.cfg turned into liveries: its title, airline codes,
// parking types and registration read, the sections the program does not use dropped, the
// airline code rules applied and faulty sections reported. A section gives one livery per
// usable airline code; a section of an IVAO model finds its one airline code in its title.
//
// Threads: scan workers, several sections of different files at a time. They write only through
// the report lists and the Livery constructor (each under its own mutex) and read
// dontUseTitles, the settings and the database, which do not change during the walk.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "liveries/livery.h"

// The liveries of a section whose lines start with its header line; the trailing empty and
// comment lines are removed from `lines`. A standard exception is logged with the path and
// thrown on.
std::list<Livery> gf_procesFltSimSection(int32_t folderNumber, std::vector<std::string>& lines,
                                         const std::string& model,
                                         const std::filesystem::path& aircraftCfg,
                                         const std::filesystem::path& folder);
// The one livery of an IVAO model's section; an empty record when it gives none.
Livery gf_procesIvaoFltSimSection(int32_t folderNumber, std::vector<std::string>& lines,
                                  const std::string& model,
                                  const std::filesystem::path& aircraftCfg,
                                  const std::filesystem::path& folder);
