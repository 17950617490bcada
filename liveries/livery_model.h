#pragma once
// The aircraft model (ICAO type designator) of the liveries of one aircraft.cfg: from its
// icao_type_designator key, else from the default aircraft its base_container names, and for
// IVAO models from the aircraft's folder name. A model the database does not list is corrected
// through its model fixes or reported. After the walk, a livery with a registration takes
// airline, type and cargo flag from the database's record of that registration.
//
// Threads: the model operations run on scan workers, several at a time, and write only through
// the report lists' own mutexes; gf_applyDbaseToLivery runs on the scan driver's thread after
// every worker has ended.

#include <filesystem>
#include <string>
#include <vector>

struct Livery;

// The validated model of the file; empty when it has none (the file then gives no livery).
std::string gf_modelOfFile(const std::filesystem::path& aircraftCfg,
                           const std::vector<std::string>& lines);
// The validated model of the first base_container line naming a default aircraft; empty when
// none does (reported as a missing model line, except for two add-on models).
std::string gf_modelFromBaseContainer(const std::filesystem::path& aircraftCfg,
                                      const std::vector<std::string>& lines);
// The validated model named by the IVAO_ folder directly below Airplanes in an IVAO_MTL or
// ivao_x-csl package; empty (and reported) for any other path.
std::string gf_ivaoModel(const std::filesystem::path& aircraftCfg);

// Corrects cargo flag, airline (the operator when there is one) and type of a livery with a
// registration from the database's record, each change listed in AirlineModelConversions.
void gf_applyDbaseToLivery(Livery& livery);
