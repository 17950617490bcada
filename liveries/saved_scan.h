#pragma once
// The saved liveries scan, output/LiveriesScanned.xml: written after every scan from
// scannedLiveries and read back at a start-up without a scan, keeping the list's order (which
// decides the order of the catalogue's candidates). Start-up worker only.

#include <filesystem>

#include "foundation/folders.h"

// Writes the meta block and one "liv" element per livery of scannedLiveries, in list order, and
// logs "{} liveries in {}"; nothing at all when the list is empty. A failed save is only logged.
void gf_writeLiveriesScanned(const std::filesystem::path& file = paths::liveriesScanned);
// Replaces scannedLiveries by the file's liveries (priority 0) and logs "No scan done, {}
// liveries read from {}". Throws vtm::UserErrorException 51 when the file does not load, 52
// without a top-level "liveries" element, 533 when that element holds no "liv".
void gf_readLiveriesScanned();
