#pragma once
// The liveries the simulator refused to create: their titles, which the livery matching never
// chooses again, and for each refused creation the aircraft's type and airline for the matching
// summary. Both last for the process, across restarts, so the titles are kept as texts of their
// own rather than as views into a catalogue that a restart may build anew.
//
// Threads: the main-loop thread adds and reads; the final exit's summary reads after the main
// loop has stopped.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class FailedTitles {
public:
    void add(std::string_view title);
    bool contains(std::string_view title) const;
    std::size_t size() const { return titles_.size(); }
    bool empty() const { return titles_.empty(); }

private:
    std::unordered_set<std::string> titles_;
};

extern FailedTitles g_failedTitles;
// "{type} {airline}" of each refused creation, the newest first.
extern std::list<std::string> g_failedTypeAirlines;

// Refused titles from which the user is told that too many liveries could not be created.
inline constexpr std::size_t tooManyFailedTitles = 20;

// Two blanks and each text of g_failedTypeAirlines, after the list itself has been sorted and
// its repeats dropped.
std::vector<std::string> gf_failedLiveries();

// Logs error 81 and raises it as a user error: too many liveries could not be created.
[[noreturn]] void gf_raiseTooManyFailedLiveries();
