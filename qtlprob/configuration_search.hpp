// The minimum-crossover configuration search of one offspring.
//
// A path names, for every locus, the gamete of the mapped parent that the
// offspring carries there; it must use compatible gametes only. Its crossover
// count is the sum, over adjacent loci, of 2 minus the homologues the two
// gametes share. The search keeps the paths with the fewest crossovers that
// fit a bivalent pairing, with their pairing label and probability; when none
// of those fits, it admits one more crossover at a time (tolerance 1, 2, ...)
// until some path fits or every path has been seen.
//
// Gametes are numbered by their position in the offspring's compatibility
// order (most compatible first); traces show those positions 1-based. Every
// step is traced to the search trace file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qtl_regression/configuration_store.hpp"
#include "qtlprob/locus_tables.hpp"
#include "textio/textio.hpp"

namespace qtlprob {

// Paths held at once during one pass, and configurations kept per offspring.
inline constexpr int kMaxStoredPaths = 5000;
inline constexpr int kMaxKeptConfigurations = 500;

// Entry (a, b): crossovers between gamete a at one locus and b at the next.
using CrossoverCountTable = std::array<std::array<int, 6>, 6>;

// The mapped parent's gametes in one offspring's compatibility order.
struct GameteOrder {
    std::array<int, 6> initial{};                 // position g holds gamete initial[g] (0-based, 12..34)
    std::array<std::array<int, 2>, 6> pairs{};    // homologue numbers (1..4) of the gamete at g
    std::array<int, 6> counts{};                  // loci at which it is compatible
    CrossoverCountTable crossovers{};             // in the same order along rows and columns
};

// Counts the compatible loci of each gamete, traces them (2I2, 6X, nI2, 6X, I5
// per gamete), sorts the gametes by decreasing count (a gamete compatible
// nowhere last; equal counts keep their initial order), reorders `flags`
// (per locus, the six flags) into that order, and traces a blank record, the
// locus numbers (10X, nI2) and the gametes again in the new order.
GameteOrder order_gametes_by_compatibility(GameteCompatibility& flags, textio::RecordWriter& trace);

// The loci (0-based) at which no gamete is compatible.
std::vector<int> loci_without_compatible_gamete(const GameteCompatibility& flags);

enum SearchStatus : int {
    kSearchDone = 0,
    kTooManyIntermediateConfigurations = 1,  // more than kMaxStoredPaths paths in a pass
    kTooManyCompatibleConfigurations = 2,    // more than kMaxKeptConfigurations fit a pairing
};

struct SearchOutcome {
    int status = kSearchDone;
    int min_crossovers = 0;  // fewest crossovers of any compatible path (optimal pass)
    std::vector<qtl_regression::Configuration> kept;  // empty unless status is 0
};

// The optimal pass, falling back to the non-optimal passes when no path with
// the fewest crossovers fits a pairing. `flags` and `order` as left by
// order_gametes_by_compatibility; `recombination` is the map's
// RecombinationFractions. Every locus must have a compatible gamete
// (see loci_without_compatible_gamete); otherwise nothing is kept.
SearchOutcome find_optimal_configurations(const GameteOrder& order, const GameteCompatibility& flags,
                                          std::span<const double> recombination, textio::RecordWriter& trace);

}  // namespace qtlprob
