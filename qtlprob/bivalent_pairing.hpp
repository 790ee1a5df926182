// The bivalent pairing test and the probability of one configuration.
//
// HomologueIndicators of a configuration: per locus the presence (0/1) of the
// mapped parent's homologues 1..4 in the gamete carried there.
// The three pairings and the gametes each cannot produce:
//   "1+2,3+4" excludes 12 and 34, "1+3,2+4" excludes 13 and 24,
//   "1+4,2+3" excludes 14 and 23.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace qtlprob {

using IndicatorRow = std::array<std::uint8_t, 4>;
using HomologueIndicators = std::vector<IndicatorRow>;

// The row of a gamete made of homologues a and b (1..4).
IndicatorRow gamete_indicators(const std::array<int, 2>& pair);

struct PairingTest {
    int flag = 0;              // 0 fits a pairing, 99 fits none
    std::string label;         // "1+2,3+4", "1+3,2+4", "1+4,2+3" or "Unknown"
};

// Traces the presences at every locus (4I2) and the six pair counts c12, c13,
// c14, c23, c24, c34 (6I4). A configuration fits no pairing when it carries a
// gamete from each of {12, 34}, {13, 24} and {14, 23}. Otherwise the label is
// set by three tests, each later one that holds replacing it: no 14 or 23
// gives "1+4,2+3", no 13 or 24 gives "1+3,2+4", no 12 or 34 gives "1+2,3+4".
PairingTest classify_bivalent_pairing(const HomologueIndicators& indicators, textio::RecordWriter& trace);

// Product over homologues k = 1..4 and intervals m of r(m) when homologue k
// changes between locus m and m + 1, else 1 - r(m); the square root of that.
// `recombination` is the map's RecombinationFractions (entry m + 1 for the
// interval after locus m). Not normalised.
double configuration_probability(const HomologueIndicators& indicators, std::span<const double> recombination);

}  // namespace qtlprob
