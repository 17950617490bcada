#pragma once
// The questions other parts ask of the database tables: category, validity and half wing span
// of a type, the stored forms and the record of a registration, the types that may stand in for
// a type without a livery, and the publisher of an add-on. They read tables complete before the
// simulator thread and the main loop start, without locks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/aircraft_category.h"
#include "refdata/dbase.h"

// The first of large, heavy, buzjet, rotorcraft, high_performance that holds the type; LIGHT
// for any other text (also one that is no valid model).
AircraftCategory gf_aircraftCategory(std::string_view type);
bool gf_isValidModel(std::string_view type);
bool gf_isKnownAirline(std::string_view airline);
// The type's own half wing span (NM), else the average of its category.
double gf_halfWingspanNm(std::string_view type);

// The forms under which a registration may be stored, in lookup order: for 5 or more characters
// without '-' and not beginning with 'N' "DA-IPA", "D-AIPA", "DAIPA"; else the registration.
std::vector<std::string> gf_registrationVariants(const std::string& registration);
// Exact lookup; on success the record replaces what `record` held.
bool gf_findDbaseRecord(std::optional<DbaseRecord>& record, const std::string& registration);
// The field of the record of the first variant found (even when empty); empty when none is.
std::string gf_operatorOfRegistration(const std::string& registration);
std::string gf_airlineOfRegistration(const std::string& registration);
std::string gf_typeOfRegistration(const std::string& registration);

// Types to try instead of a type without a livery: its similar types with liveries, else for a
// LIGHT, BUZJETS or ROTORCRAFT type one type of its category that has a livery; possibly empty.
// The stored lists are shuffled in place when RANDOM is on. Main-loop thread only; the list is
// valid until the next call.
const std::vector<std::string>& gf_substituteModels(const std::string& type);
// The similar types of the type that the airline has liveries of; possibly empty. Shuffled and
// valid as above.
const std::vector<std::string>& gf_airlineSubstituteModels(const std::string& airline,
                                                           const std::string& type);

// True when the regular expression pattern (ECMAScript, case ignored) occurs in the text; false
// also when the pattern is no valid expression or the match fails.
bool gf_containsNoCase(const std::string& text, const std::string& pattern);
// The first name of the first publisher group one of whose names occurs in the text, literally
// (first as it stands, then ignoring case); "unknown" when none does. Empty names match nothing.
std::string gf_findPublisher(const std::string& text);
