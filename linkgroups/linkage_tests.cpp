// Chi-square tests of linkage between simplex markers and partner markers.
#include "linkgroups/linkage_tests.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "linkgroups/score_planes.hpp"
#include "numerics/numerics.hpp"

namespace linkgroups {

namespace {

// The single-precision value of 0.001 used as the cut for listing a pair.
double significance_threshold() { return textio::single(0.001); }

// With 1 degree of freedom a chi-square of at most 10 has a significance
// above 0.0015, so such a pair is never listed and needs no distribution
// function.
constexpr double kNeverSignificantOneDf = 10.0;

// Pearson chi-square of a 2 x 2 table over the cells of positive expected
// count; 0 for an empty table.
double two_by_two_chi_square(const int counts[2][2]) {
    const double row[2] = {static_cast<double>(counts[0][0] + counts[0][1]),
                           static_cast<double>(counts[1][0] + counts[1][1])};
    const double column[2] = {static_cast<double>(counts[0][0] + counts[1][0]),
                              static_cast<double>(counts[0][1] + counts[1][1])};
    // Both margins sum to the number of individuals scored 0 or 1 in both markers.
    const double total = row[0] + row[1];
    double chi = 0.0;
    if (total > 0) {
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) {
                const double expected = row[x] * column[y] / total;
                // Cells in an all-zero row or column have zero expected count and are skipped,
                // which avoids a division by zero.
                if (expected > 0) {
                    const double d = counts[x][y] - expected;
                    chi += d * d / expected;
                }
            }
    }
    // For example, counts 10, 0, 0, 10 expect 5 in each cell. That gives chi = 4 × 25 / 5 = 20.
    return chi;
}

}  // namespace

TwoByTwoResult two_by_two_from_counts(const int counts[2][2]) {
    TwoByTwoResult result;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) result.counts[x][y] = counts[x][y];
    // The phase is 'C' only when cell (0,0) is strictly larger than cell (1,0). A tie gives 'R'.
    result.phase = counts[0][0] > counts[1][0] ? 'C' : 'R';
    result.chi_square = two_by_two_chi_square(counts);
    // The significance is one minus DCHIDF at 1 degree of freedom.
    result.significance = 1.0 - numerics::DCHIDF(result.chi_square, 1.0);
    return result;
}

TwoByTwoResult two_by_two_test(std::span<const int> simplex, std::span<const int> partner) {
    int counts[2][2] = {{0, 0}, {0, 0}};
    for (std::size_t i = 0; i < simplex.size(); ++i) {
        const int x = simplex[i], y = partner[i];
        // Only individuals scored 0 or 1 in both markers are counted. This check also keeps x and
        // y valid as array indices.
        if ((x == 0 || x == 1) && (y == 0 || y == 1)) ++counts[x][y];
    }
    return two_by_two_from_counts(counts);
}

void test_two_by_two_linkage(textio::RecordWriter& report, int kind, const SingleBandList& simplex,
                             const SingleBandList& partner) {
    static const textio::Layout kRow("A20, 2X, A20, 2X, F8.2, 2X, F10.8, 2X, A");
    const ScorePlanes simplex_planes(simplex);
    const ScorePlanes partner_planes(partner);
    report.empty();
    report.free({"Summary of significant linkages"});
    // The results are not kept: each pair is computed where the summary
    // reaches it, partner by partner.
    int counts[2][2];
    // The outer loop is over partners, so the summary comes out grouped by partner with simplex
    // markers in list order.
    for (int j = 0; j < partner.count(); ++j) {
        for (int i = 0; i < simplex.count(); ++i) {
            simplex_planes.counts(i, partner_planes, j, counts);
            // This cheap check drops most pairs before DCHIDF is called.
            if (two_by_two_chi_square(counts) <= kNeverSignificantOneDf) continue;
            const TwoByTwoResult r = two_by_two_from_counts(counts);
            // Only a significance below 0.001 is listed.
            if (!(r.significance < significance_threshold())) continue;
            // For three-to-one partners, only pairs in phase 'C' are listed.
            if (kind == kThreeToOnePartners && r.phase != 'C') continue;
            // Turns the phase character into a one-character string for the A field.
            const char phase[2] = {r.phase, '\0'};
            report.fixed(kRow, {partner.names[j], simplex.names[i], r.chi_square, r.significance, phase});
        }
    }
}

MarkerPatternList band_patterns(std::span<const std::array<int, 8>> scores) {
    MarkerPatternList list;
    // An individual keeps -1 (no pattern) unless all eight of its band scores are free of 9.
    list.pattern_of.assign(scores.size(), -1);
    for (std::size_t k = 0; k < scores.size(); ++k) {
        const auto& s = scores[k];
        if (std::find(s.begin(), s.end(), 9) != s.end()) continue;
        const auto found = std::find(list.patterns.begin(), list.patterns.end(), s);
        list.pattern_of[k] = static_cast<int>(found - list.patterns.begin());
        // Patterns are numbered by first appearance. A new pattern gets the old list size, which
        // is its index after the push. For example, rows A, B, A get 0, 1, 0.
        if (found == list.patterns.end()) list.patterns.push_back(s);
    }
    return list;
}

MarkerPatternList band_patterns(std::span<const int> band1_scores) {
    std::vector<std::array<int, 8>> scores(band1_scores.size());
    // The vector starts zeroed, so only band 1 differs between individuals. Patterns then match
    // exactly when the band-1 scores match.
    for (std::size_t k = 0; k < band1_scores.size(); ++k) scores[k][0] = band1_scores[k];
    return band_patterns(scores);
}

PatternTableResult pattern_table_test(const MarkerPatternList& simplex, const MarkerPatternList& other) {
    PatternTableResult r;
    // A wrapper that makes a fresh result for callers that do not reuse one.
    pattern_table_test(simplex, other, r);
    return r;
}

void pattern_table_test(const MarkerPatternList& simplex, const MarkerPatternList& other, PatternTableResult& r) {
    r.rows = static_cast<int>(simplex.patterns.size());
    r.columns = static_cast<int>(other.patterns.size());
    r.total = 0;
    r.counts.resize(static_cast<std::size_t>(r.rows));
    // Every row is reset to zeros, so a reused result keeps nothing from the previous pair.
    for (auto& row : r.counts) row.assign(static_cast<std::size_t>(r.columns), 0);
    for (std::size_t k = 0; k < simplex.pattern_of.size(); ++k) {
        const int u = simplex.pattern_of[k], v = other.pattern_of[k];
        // Individuals without a pattern in either marker are left out of the table.
        if (u >= 0 && v >= 0) ++r.counts[u][v];
    }
    r.row_sums.assign(static_cast<std::size_t>(r.rows), 0);
    r.column_sums.assign(static_cast<std::size_t>(r.columns), 0);
    for (int u = 0; u < r.rows; ++u)
        for (int v = 0; v < r.columns; ++v) {
            r.row_sums[u] += r.counts[u][v];
            r.column_sums[v] += r.counts[u][v];
            r.total += r.counts[u][v];
        }
    double chi = 0.0;
    if (r.total > 0) {
        for (int u = 0; u < r.rows; ++u)
            for (int v = 0; v < r.columns; ++v) {
                // Cells with a zero margin have zero expected count and are skipped.
                const double expected = static_cast<double>(r.row_sums[u]) * r.column_sums[v] / r.total;
                if (expected > 0) {
                    const double d = r.counts[u][v] - expected;
                    chi += d * d / expected;
                }
            }
    }
    r.chi_square = chi;
    // For example, 2 simplex patterns and 3 other patterns give (2 - 1)(3 - 1) = 2 degrees of
    // freedom.
    r.degrees_of_freedom = (r.rows - 1) * (r.columns - 1);
    // A table with one row or one column has 0 degrees of freedom. Its significance is set to 1,
    // so such a pair is never listed.
    r.significance = r.degrees_of_freedom >= 1 ? 1.0 - numerics::DCHIDF(chi, r.degrees_of_freedom) : 1.0;
}

void test_other_marker_linkage(textio::RecordWriter& report, textio::RecordWriter& marker_report,
                               const SingleBandList& simplex, std::span<const OtherMarker> others) {
    static const textio::Layout kPair("A, I4, 1X, A, A, I4, 1X, A");
    static const textio::Layout kStatistic("1X, A, 2X, F8.2, 2X, A, F8.5");
    static const textio::Layout kSummary("A20, 2X, A20, 2X, F8.2, 2X, F10.8");
    const int s = simplex.count();

    std::vector<MarkerPatternList> simplex_patterns;
    simplex_patterns.reserve(static_cast<std::size_t>(s));
    // Patterns are worked out once per marker rather than once per pair.
    for (int i = 0; i < s; ++i) simplex_patterns.push_back(band_patterns(simplex.scores_of(i)));
    std::vector<MarkerPatternList> other_patterns;
    other_patterns.reserve(others.size());
    for (const auto& marker : others) other_patterns.push_back(band_patterns(marker.scores));

    // Row and column-sum layouts by the number of columns, parsed once each.
    std::map<int, std::pair<textio::Layout, textio::Layout>> layouts;
    // Layouts are cached by column count. References into a std::map stay valid as later entries
    // are added.
    auto layouts_for = [&](int columns) -> const std::pair<textio::Layout, textio::Layout>& {
        auto it = layouts.find(columns);
        if (it == layouts.end()) {
            // For example, 3 columns give "3(1X, I4), 6X, I6" for rows with their row sum, and
            // "3(1X, I4)" for the column sums.
            const std::string cells = std::to_string(columns) + "(1X, I4)";
            it = layouts.emplace(columns, std::make_pair(textio::Layout(cells + ", 6X, I6"), textio::Layout(cells)))
                     .first;
        }
        return it->second;
    };

    struct Listed {
        int other, simplex;
        double chi_square, significance;
    };
    std::vector<Listed> listed;
    std::vector<textio::Item> items;
    PatternTableResult r;  // reused from pair to pair
    for (int i = 0; i < s; ++i) {
        for (std::size_t j = 0; j < others.size(); ++j) {
            // Other markers are numbered after the simplex markers, from 1. With 5 simplex
            // markers, the first other marker is 6.
            const int q = s + static_cast<int>(j) + 1;
            pattern_table_test(simplex_patterns[i], other_patterns[j], r);
            marker_report.empty();
            marker_report.fixed(kPair, {"Pair of loci ", i + 1, simplex.names[i], " and ", q, others[j].name});
            marker_report.free({"Size of matrix", r.rows, r.columns});
            marker_report.free({"Observed counts"});
            const auto& [row_layout, sum_layout] = layouts_for(r.columns);
            for (int u = 0; u < r.rows; ++u) {
                items.clear();
                for (int v = 0; v < r.columns; ++v) items.emplace_back(r.counts[u][v]);
                items.emplace_back(r.row_sums[u]);
                marker_report.fixed(row_layout, items);
            }
            items.clear();
            for (int v = 0; v < r.columns; ++v) items.emplace_back(r.column_sums[v]);
            marker_report.fixed(sum_layout, items);
            marker_report.free({"Sum of total counts", r.total});
            marker_report.fixed(kStatistic, {"Chi-squared statistic ", r.chi_square, "Significance", r.significance});
            // Significant pairs are collected while the per-pair blocks are written, and
            // summarised afterwards.
            if (r.significance < significance_threshold())
                listed.push_back({static_cast<int>(j), i, r.chi_square, r.significance});
        }
    }

    report.empty();
    report.free({"Summary of significant linkages"});
    // The sort is stable, so simplex order is kept within each other marker. The summary is
    // grouped by other marker, as in test_two_by_two_linkage.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.other < b.other; });
    for (const auto& pair : listed)
        report.fixed(kSummary, {others[pair.other].name, simplex.names[pair.simplex], pair.chi_square,
                                pair.significance});
}

}  // namespace linkgroups
