// Linkage tests of simplex markers against partner markers: 2 x 2 tables of
// band presence against duplex and three-to-one markers, and r x c tables of
// band patterns against the configured other markers.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "linkgroups/marker_lists.hpp"
#include "textio/textio.hpp"

namespace linkgroups {

// Kind codes of the partner list of the 2 x 2 tests.
inline constexpr int kDuplexPartners = 5;
inline constexpr int kThreeToOnePartners = 3;

// One 2 x 2 test. counts[x][y]: individuals scored x (0/1) for the simplex
// marker and y for the partner; a 9 (or any other value) in either marker
// puts the individual in no cell. Pearson chi-square with 1 degree of
// freedom over the cells of positive expected count, its significance
// (1 minus the distribution function) and the phase letter: 'C' when more
// individuals lack both bands than show the simplex band alone, else 'R'.
struct TwoByTwoResult {
    int counts[2][2] = {{0, 0}, {0, 0}};
    double chi_square = 0.0;
    double significance = 1.0;
    char phase = 'R';
};
TwoByTwoResult two_by_two_from_counts(const int counts[2][2]);
TwoByTwoResult two_by_two_test(std::span<const int> simplex, std::span<const int> partner);

// Tests every simplex marker against every partner marker and writes the
// summary of the pairs with significance below 0.001 (single precision),
// partner by partner: "Summary of significant linkages", then per pair the
// partner's name, the simplex marker's name, chi-square, significance and
// phase. With kind code 3 (three-to-one partners) only phase "C" is listed.
void test_two_by_two_linkage(textio::RecordWriter& report, int kind, const SingleBandList& simplex,
                             const SingleBandList& partner);

// The distinct band patterns (8 scores) of a marker, in the order in which
// individuals first show them, and each individual's pattern number
// (0-based; -1 for an individual with a 9 in any band, which takes no part).
struct MarkerPatternList {
    std::vector<std::array<int, 8>> patterns;
    std::vector<int> pattern_of;
};
MarkerPatternList band_patterns(std::span<const std::array<int, 8>> scores);
// The patterns of a one-band marker (band 1 the score, bands 2 to 8 zero).
MarkerPatternList band_patterns(std::span<const int> band1_scores);

// One r x c test: counts[u][v] over the individuals taking part in both
// markers, Pearson chi-square over the cells of positive expected count and
// (r - 1)(c - 1) degrees of freedom from the two pattern counts, whether or
// not a row or column of the table is empty. With no degree of freedom (a
// marker with fewer than two patterns) the distribution is not defined: the
// significance is then 1 and the pair is never listed.
struct PatternTableResult {
    int rows = 0;
    int columns = 0;
    std::vector<std::vector<int>> counts;
    std::vector<int> row_sums;
    std::vector<int> column_sums;
    int total = 0;
    double chi_square = 0.0;
    int degrees_of_freedom = 0;
    double significance = 1.0;
};
PatternTableResult pattern_table_test(const MarkerPatternList& simplex, const MarkerPatternList& other);
// The same into `result`, whose tables keep their storage from call to call.
void pattern_table_test(const MarkerPatternList& simplex, const MarkerPatternList& other, PatternTableResult& result);

// Tests every simplex marker against every configured other marker: writes
// the table and statistic of every pair to `marker_report` (markers numbered
// 1..S for the simplex markers and S+1..S+O for the others) and then the
// summary of the pairs with significance below 0.001 to `report`, other
// marker by other marker.
void test_other_marker_linkage(textio::RecordWriter& report, textio::RecordWriter& marker_report,
                               const SingleBandList& simplex, std::span<const OtherMarker> others);

}  // namespace linkgroups
