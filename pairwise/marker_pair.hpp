// Analysis of one marker pair under one parental configuration of each
// marker: the distinct phases of both parents, the observed two-locus band
// patterns, and for every phase combination its expected classes, whether
// every offspring fits them, and the recombination fraction estimate; then a
// summary in order of likelihood and the choice of the most likely phase with
// r at most 0.5.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pairwise/pair_classes.hpp"
#include "pairwise/recombination.hpp"
#include "textio/textio.hpp"

namespace pairwise {

// One parent's half of a pair configuration: band index per locus (0 the
// first marker, 1 the second) and homologue (0..3).
using ParentHalf = std::array<std::array<int, 4>, 2>;

struct PairConfiguration {
    ParentHalf parent1{};
    ParentHalf parent2{};
};

// Offspring scored at both markers: bands 1..8 of the first marker, then
// bands 1..8 of the second, as stored (0, 1, 9 or whatever the file held).
using PairScores = std::array<int, 2 * kBands>;
using PairScoreTable = std::vector<PairScores>;

using ParentPhases = std::vector<Phase>;

// 0 when B with its homologues reordered by one of the 24 orderings equals A,
// else 1: tries the orderings in table order.
int phases_differ(const Phase& a, const Phase& b, const PermutationTable& table);

// The distinct phases of a parent: candidate q places on homologue h the
// locus-1 allele of h and the locus-2 allele of homologue table[q][h];
// distinct candidates in order of first occurrence (the configuration as it
// stands is always the first).
ParentPhases parent_phases(const ParentHalf& half, const PermutationTable& table);
std::array<ParentPhases, 2> enumerate_parent_phases(const PairConfiguration& configuration,
                                                    const PermutationTable& table);

// Distinct observed patterns in order of first occurrence, with counts.
struct PairPattern {
    PairScores scores{};
    int count = 0;
};
using PairPatternTable = std::vector<PairPattern>;
PairPatternTable tally_pair_patterns(const PairScoreTable& scores);

// Observed count of every class; compatible when every offspring's pattern
// is one of the classes (a pattern holding anything but 0 and 1 matches none).
struct ClassMatch {
    std::vector<int> counts;
    bool compatible = false;
};
ClassMatch match_pair_classes(int n, const PairClassTable& classes, const PairPatternTable& patterns);

// One compatible phase combination (entry numbers count these from 1).
struct SummaryEntry {
    int phase1 = 0;  // 0-based phase of parent 1
    int phase2 = 0;
    RecombinationEstimate estimate;
};
using ConfigurationSummary = std::vector<SummaryEntry>;

// The entries by L1, largest first (entries of equal L1 in entry order), as
// 0-based entry indices.
std::vector<int> summary_order(const ConfigurationSummary& summary);
// The first entry in that order whose r is at most 0.5, or -1.
int choose_summary_entry(const ConfigurationSummary& summary, const std::vector<int>& order);

enum class PairStatus {
    Estimated,          // r and lod hold the chosen phase's values
    NoOffspring,        // no offspring scored at both markers
    NoCompatiblePhase,  // no phase combination fits every offspring
    NoPhaseAtMostHalf,  // every compatible combination has r above 0.5
};

struct PairResult {
    PairStatus status = PairStatus::Estimated;
    double r = 0.0;
    double lod = 0.0;
};

// The text written in place of r and LOD when a pair is not estimated.
std::string_view pair_status_text(PairStatus status);

// Analyses one pair configuration and writes its block to `report`.
// `name1` and `name2` are the two marker names at their full 20 characters.
PairResult analyse_marker_pair(const PairConfiguration& configuration, std::string_view name1,
                               std::string_view name2, const PairScoreTable& scores,
                               textio::RecordWriter& report);

// The same with the expected classes of every phase combination taken from
// `classes_of(p1, p2)` (0-based phase numbers); analyse_marker_pair derives
// them from the phases. Kept apart so that the bookkeeping of combinations,
// summary and choice can be exercised on chosen class tables.
using ClassSource = std::function<const PairClassTable&(int phase1, int phase2)>;
PairResult analyse_phase_combinations(const std::array<ParentPhases, 2>& phases, std::string_view name1,
                                      std::string_view name2, const PairScoreTable& scores,
                                      const ClassSource& classes_of, textio::RecordWriter& report);

}  // namespace pairwise
