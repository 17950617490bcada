#pragma once
// One installed AI livery as the liveries scan finds it or the saved scan gives it back, the list
// of them that one scan (or the reading of the saved scan) fills, and the set of titles already
// taken in a scan.
//
// Threads: scannedLiveries belongs to the start-up worker (the thread that walks the folders or
// reads the saved scan). Scan workers build records at the same time; the only thing they share
// is usedTitles, under its own mutex held for one insertion. dontUseTitles is filled before the
// workers start and only read while they run.

#include <cstdint>
#include <list>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct Livery {
    Livery() = default;
    // With checkUnique the title is first registered in usedTitles; a title registered before
    // gives an empty record (all texts empty, priority 0, not cargo), which is never listed.
    Livery(int32_t priority, std::string airline, std::string type, bool cargo, std::string title,
           std::string atcId, bool checkUnique);

    // Title, airline, type, registration and cargo equal; the folder number does not count, so
    // the same livery found in two folders is equal.
    bool operator==(const Livery& other) const;
    // By airline, then type, then registration, then title, as byte strings; the order the scan
    // sorts by before it drops equal neighbours.
    bool operator<(const Livery& other) const;

    std::string airline; // ICAO code; "PVT" private, "ZZZ" generic; empty in an empty record
    std::string type;    // ICAO type designator
    std::string title;   // the title under which the simulator knows the livery
    std::string atcId;   // the one registration of the livery, else empty
    int32_t priority = 0; // the livery folder it was found in, 1..10; 0 when read from the file
    bool cargo = false;
};

// The titles taken in the current scan.
struct UsedTitles {
    // True when the title was not taken yet (and is now).
    bool insert(const std::string& title);

    std::mutex guard;
    std::set<std::string> titles;
};

// The liveries of the scan, or of the saved scan, until the catalogue is built from them.
extern std::list<Livery> scannedLiveries;
extern UsedTitles usedTitles;
// Titles that the scan skips: liveries the registration-code files list without a registration.
extern std::vector<std::string> dontUseTitles;

// The key pattern of an aircraft.cfg reader ("\s*(title)\s*=\s*(.*\S)\s*" with its own key),
// compiled case-insensitive in the ECMAScript grammar.
std::regex gf_keyPattern(std::string_view pattern);
// The second capture group when the whole line matches the pattern (empty when that group did
// not take part); empty when it does not match.
std::string gf_keyValue(const std::string& line, const std::regex& pattern);

