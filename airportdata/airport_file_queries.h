#pragma once
// Questions asked of an airport file without loading it as the park airport: how far a position
// is from the nearest stand of an airport's file (the airport directory's choice between two
// neighbouring airports), and what publisher a generated file names and whether a file of
// publisher "unknown" says enough about its maker (the add-on airport scan).
//
// Threads: the closest stand runs where the airport directory's choice runs (the main-loop
// thread), the publisher readers on the start-up worker during the add-on airport scan; nothing
// shared. A downloaded archive file goes to a temporary file, which is always removed.

#include <filesystem>
#include <string>

#include "foundation/geometry.h"
#include "refdata/airport_directory.h"

// The distance in NM from the position to the nearest stand of the airport's file (found by the
// lookup order), whose id goes into standId; 100 when there is no file, it cannot be read or no
// stand is nearer than 100 NM (standId then unchanged). Of two stands at the same distance the
// first in the file wins. Fits ClosestStandQuery of the airport directory.
double gf_readDestApfForClosestStand(const Airport& airport, const GeoPosition& position,
                                     std::string& standId);

// The file's publisher parameter; "" when it is missing or the file does not load.
std::string gf_readFilePublisher(const std::filesystem::path& path);

// For a file of publisher "unknown" whose manufacturer and creator both have fewer than 4
// characters (or are missing): "manufacturer={}, creator={}". "\"{path}\" not found" when the
// file does not load; "" otherwise.
std::string gf_unknownPublisherNote(const std::filesystem::path& path);
