#pragma once
// The quality factor of an airport's stands: how well occupancy entries cover them, one number
// 0..100 for the REAL entries and one for the SOFT entries, kept together as a quality pair: the
// real factor in the low 32 bits, the soft factor in the high 32 bits, each -1 when absent. The
// halves are put together as unsigned words, so a -1 in one half never spills into the other;
// the whole pair is -1 when both are absent.
//
// Threads: main-loop thread (the stands are the loaded park airport's); nothing shared.

#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/park_pos.h"

int64_t gf_qualityPair(int32_t real, int32_t soft);
int32_t gf_realQuality(int64_t pair);
int32_t gf_softQuality(int64_t pair);

// The pair computed over the stands; -1 when there is no stand or no stand has any entry (an
// entry out of use counts here, so stands whose only entries are out of use give 0).
int64_t gf_QualityFactor(const std::vector<ParkPos>& stands);

// Two blanks when both halves are negative; "real/soft" (each right-aligned in two places) when
// the real factor is below 45; otherwise the real factor alone.
std::string gf_qualityText(int64_t pair);
