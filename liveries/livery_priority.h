#pragma once
// The folder priority of a manual scan: of the liveries of one airline and type, only those of
// the lowest-numbered livery folder that has that pair are kept. Scan driver's thread, after
// every scan worker has ended.

#include <cstddef>

// Removes from scannedLiveries every livery of a pair found in a lower-numbered folder too,
// each listed in LiveriesSkippedOnPriority in list order; gives the number removed.
std::size_t gf_prioritizeLiveries();
