// The 2 x 2 tests against duplex and three-to-one markers and the r x c tests
// against configured other markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "linkgroups/linkage_tests.hpp"
#include "record_lines.hpp"
#include "support/test_support.hpp"

namespace linkgroups {
namespace {

using test_support::crlf;
using testing_support::Capture;
using testing_support::name20;

// n individuals with scores (x, y) for the simplex and the partner marker.
struct Pairs {
    std::vector<int> simplex, partner;
    void add(int n, int x, int y) {
        for (int k = 0; k < n; ++k) {
            simplex.push_back(x);
            partner.push_back(y);
        }
    }
};

SingleBandList one_marker(const std::string& name, const std::vector<int>& scores) {
    SingleBandList list(static_cast<int>(scores.size()));
    list.append(name20(name), scores);
    return list;
}

const std::string kSummaryHeading[] = {"", " Summary of significant linkages"};

// 20 individuals with both bands and 20 with neither: every expected count
// is 10, chi-square 4 x 10 = 40, significance about 2.5e-10, phase "C".
TEST(TwoByTwo, PerfectAgreementInFortyIndividuals) {
    Pairs p;
    p.add(20, 1, 1);
    p.add(20, 0, 0);
    const TwoByTwoResult r = two_by_two_test(p.simplex, p.partner);
    EXPECT_EQ(r.counts[1][1], 20);
    EXPECT_EQ(r.counts[0][0], 20);
    EXPECT_DOUBLE_EQ(r.chi_square, 40.0);
    EXPECT_LT(r.significance, 1e-9);
    EXPECT_EQ(r.phase, 'C');

    for (int kind : {kDuplexPartners, kThreeToOnePartners}) {
        Capture out;
        test_two_by_two_linkage(out.writer, kind, one_marker("s1", p.simplex), one_marker("d1", p.partner));
        EXPECT_EQ(out.text(), crlf({kSummaryHeading[0], kSummaryHeading[1],
                                    name20("d1") + "  " + name20("s1") + "     40.00  0.00000000  C"}));
    }
}

// Repulsion: the simplex band only without the partner's band. Phase "R":
// listed against duplex markers, not against three-to-one markers.
TEST(TwoByTwo, PhaseRListedOnlyForDuplexPartners) {
    Pairs p;
    p.add(20, 1, 0);
    p.add(20, 0, 1);
    const SingleBandList simplex = one_marker("s1", p.simplex);
    const SingleBandList partner = one_marker("t1", p.partner);
    EXPECT_EQ(two_by_two_test(p.simplex, p.partner).phase, 'R');

    Capture duplex, three_to_one;
    test_two_by_two_linkage(duplex.writer, kDuplexPartners, simplex, partner);
    test_two_by_two_linkage(three_to_one.writer, kThreeToOnePartners, simplex, partner);
    EXPECT_EQ(duplex.text(), crlf({kSummaryHeading[0], kSummaryHeading[1],
                                   name20("t1") + "  " + name20("s1") + "     40.00  0.00000000  R"}));
    EXPECT_EQ(three_to_one.text(), crlf({kSummaryHeading[0], kSummaryHeading[1]}));
}

TEST(TwoByTwo, TiesGivePhaseR) {
    Pairs p;
    p.add(3, 0, 0);
    p.add(3, 1, 0);
    p.add(5, 1, 1);
    EXPECT_EQ(two_by_two_test(p.simplex, p.partner).phase, 'R');
}

// Twelve individuals in perfect agreement: chi-square 12, significance
// erfc(sqrt(6)) = 0.000532, below 0.001 and listed.
TEST(TwoByTwo, TwelveIndividualsJustSignificant) {
    Pairs p;
    p.add(6, 1, 1);
    p.add(6, 0, 0);
    Capture out;
    test_two_by_two_linkage(out.writer, kThreeToOnePartners, one_marker("s1", p.simplex), one_marker("t1", p.partner));
    EXPECT_EQ(out.text(), crlf({kSummaryHeading[0], kSummaryHeading[1],
                                name20("t1") + "  " + name20("s1") + "     12.00  0.00053201  C"}));
}

// A 9 in either marker leaves the individual out of that pair only; other
// values go in no cell either.
TEST(TwoByTwo, MissingScoresLeaveOnlyThatPair) {
    const std::vector<int> simplex = {1, 1, 0, 0, 9, 2};
    const std::vector<int> partner1 = {1, 9, 0, 0, 1, 1};
    const std::vector<int> partner2 = {1, 1, 0, 1, 0, 0};
    const TwoByTwoResult r1 = two_by_two_test(simplex, partner1);
    EXPECT_EQ(r1.counts[1][1], 1);
    EXPECT_EQ(r1.counts[0][0], 2);
    EXPECT_EQ(r1.counts[0][1] + r1.counts[1][0], 0);
    const TwoByTwoResult r2 = two_by_two_test(simplex, partner2);
    EXPECT_EQ(r2.counts[1][1], 2);
    EXPECT_EQ(r2.counts[0][0], 1);
    EXPECT_EQ(r2.counts[0][1], 1);

    // The bit-plane counts of the listing agree with the direct counts.
    SingleBandList s(6), d(6);
    s.append(name20("s"), simplex);
    d.append(name20("d"), partner1);
    d.append(name20("e"), partner2);
    Capture out;
    test_two_by_two_linkage(out.writer, kDuplexPartners, s, d);
    EXPECT_EQ(out.text(), crlf({kSummaryHeading[0], kSummaryHeading[1]}));
}

TEST(TwoByTwo, UninformativePairsGiveZeroAndOne) {
    // Nobody scored for both markers.
    TwoByTwoResult r = two_by_two_test(std::vector<int>{9, 1, 9}, std::vector<int>{0, 9, 1});
    EXPECT_EQ(r.chi_square, 0.0);
    EXPECT_EQ(r.significance, 1.0);
    EXPECT_EQ(r.phase, 'R');
    // All individuals show the simplex band: a row sum of 0.
    r = two_by_two_test(std::vector<int>{1, 1, 1, 1}, std::vector<int>{0, 1, 0, 1});
    EXPECT_EQ(r.chi_square, 0.0);
    EXPECT_EQ(r.significance, 1.0);
}

TEST(TwoByTwo, EmptyListsGiveOnlyTheHeading) {
    SingleBandList empty(3);
    const SingleBandList one = one_marker("s", {1, 0, 1});
    Capture a, b;
    test_two_by_two_linkage(a.writer, kDuplexPartners, empty, one);
    test_two_by_two_linkage(b.writer, kThreeToOnePartners, one, empty);
    EXPECT_EQ(a.text(), crlf({kSummaryHeading[0], kSummaryHeading[1]}));
    EXPECT_EQ(b.text(), crlf({kSummaryHeading[0], kSummaryHeading[1]}));
}

TEST(BandPatterns, FirstOccurrenceOrderAndMissingLeftOut) {
    const MarkerPatternList simplex = band_patterns(std::vector<int>{0, 1, 9, 0, 1});
    ASSERT_EQ(simplex.patterns.size(), 2u);
    EXPECT_EQ(simplex.patterns[0], (std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(simplex.pattern_of, (std::vector<int>{0, 1, -1, 0, 1}));

    const std::vector<std::array<int, 8>> scores = {
        {1, 0, 1}, {0, 1, 0}, {1, 9, 1}, {1, 0, 1}, {0, 0, 0}};
    const MarkerPatternList other = band_patterns(scores);
    EXPECT_EQ(other.patterns.size(), 3u);
    EXPECT_EQ(other.pattern_of, (std::vector<int>{0, 1, -1, 0, 2}));
}

OtherMarker other_marker(const std::string& name, const std::vector<std::array<int, 8>>& scores) {
    OtherMarker m;
    m.name = name20(name);
    m.band_count = 2;
    m.chi_square = 1.0;
    m.scores = scores;
    return m;
}

// Seven individuals. The simplex marker shows 0 first, so the absent pattern
// is row 1. The other marker has three patterns, (1,0), (1,1), (0,1);
// individual 5 (simplex 9) and individual 7 (a 9 in band 1) take no part.
// Counts: row 1 = 1 0 1, row 2 = 0 2 1; columns 1 2 2; total 5.
// Chi-square: 0.9 + 0.8 + 0.05 + 0.6 + 0.5333 + 0.0333 = 2.9167 with
// (2 - 1)(3 - 1) = 2 degrees of freedom: significance exp(-2.9167 / 2) = 0.23262.
TEST(OtherMarkerLinkage, PairBlockAndNumbering) {
    const SingleBandList simplex = one_marker("s1", {0, 1, 1, 0, 9, 1, 0});
    const std::vector<OtherMarker> others = {
        other_marker("o1", {{1, 0}, {1, 1}, {1, 1}, {0, 1}, {1, 0}, {0, 1}, {9, 1}})};
    Capture summary, marker_report;
    test_other_marker_linkage(summary.writer, marker_report.writer, simplex, others);
    EXPECT_EQ(marker_report.text(),
              crlf({"",
                    "Pair of loci    1 " + name20("s1") + " and    2 " + name20("o1"),
                    " Size of matrix           2           3",
                    " Observed counts",
                    "    1    0    1           2",
                    "    0    2    1           3",
                    "    1    2    2",
                    " Sum of total counts           5",
                    " Chi-squared statistic       2.92  Significance 0.23262"}));
    EXPECT_EQ(summary.text(), crlf({kSummaryHeading[0], kSummaryHeading[1]}));
}

// The only individual showing the other marker's third pattern is missing
// for the simplex marker: the third column is empty, the degrees of freedom
// stay (2 - 1)(3 - 1) = 2.
TEST(OtherMarkerLinkage, DegreesOfFreedomFromPatternCountsWithEmptyColumn) {
    const MarkerPatternList simplex = band_patterns(std::vector<int>{1, 0, 1, 0, 9});
    const std::vector<std::array<int, 8>> scores = {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}};
    const PatternTableResult r = pattern_table_test(simplex, band_patterns(scores));
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.column_sums, (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(r.degrees_of_freedom, 2);
    EXPECT_DOUBLE_EQ(r.chi_square, 4.0);
    EXPECT_NEAR(r.significance, std::exp(-2.0), 1e-12);
}

// A marker with a single pattern leaves no degree of freedom: chi-square 0,
// significance 1, reported and never listed; so does a marker without any
// pattern (every individual missing).
TEST(OtherMarkerLinkage, NoDegreeOfFreedom) {
    const MarkerPatternList simplex = band_patterns(std::vector<int>{1, 0, 1, 0});
    const std::vector<std::array<int, 8>> single = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    PatternTableResult r = pattern_table_test(simplex, band_patterns(single));
    EXPECT_EQ(r.degrees_of_freedom, 0);
    EXPECT_EQ(r.chi_square, 0.0);
    EXPECT_EQ(r.significance, 1.0);

    const std::vector<std::array<int, 8>> missing = {{9, 1}, {9, 1}, {1, 9}, {9, 9}};
    r = pattern_table_test(simplex, band_patterns(missing));
    EXPECT_EQ(r.columns, 0);
    EXPECT_EQ(r.degrees_of_freedom, -1);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.significance, 1.0);

    const SingleBandList list = one_marker("s1", {1, 0, 1, 0});
    Capture summary, marker_report;
    test_other_marker_linkage(summary.writer, marker_report.writer, list,
                              std::vector<OtherMarker>{other_marker("o1", missing)});
    EXPECT_EQ(marker_report.text(),
              crlf({"",
                    "Pair of loci    1 " + name20("s1") + " and    2 " + name20("o1"),
                    " Size of matrix           2           0",
                    " Observed counts",
                    "           0",
                    "           0",
                    "",
                    " Sum of total counts           0",
                    " Chi-squared statistic       0.00  Significance 1.00000"}));
}

// Forty individuals with forty distinct patterns of six bands: the table
// has 40 columns and 39 degrees of freedom.
TEST(OtherMarkerLinkage, MoreThanThirtySixPatterns) {
    std::vector<int> simplex;
    std::vector<std::array<int, 8>> bands;
    for (int k = 0; k < 40; ++k) {
        simplex.push_back(k % 2);
        std::array<int, 8> b{};
        for (int bit = 0; bit < 6; ++bit) b[bit] = (k >> bit) & 1;
        bands.push_back(b);
    }
    const PatternTableResult r = pattern_table_test(band_patterns(simplex), band_patterns(bands));
    EXPECT_EQ(r.columns, 40);
    EXPECT_EQ(r.degrees_of_freedom, 39);
    EXPECT_EQ(r.total, 40);
    // Each column holds one individual: chi-square 40 (every cell (T - 0.5)^2 / 0.5 = 0.5).
    EXPECT_DOUBLE_EQ(r.chi_square, 40.0);
}

// Blocks go simplex marker by simplex marker; the summary lists other marker
// by other marker, without phase letter.
TEST(OtherMarkerLinkage, SummaryOrderedByOtherMarker) {
    std::vector<int> scores;
    std::vector<std::array<int, 8>> bands;
    for (int k = 0; k < 40; ++k) {
        scores.push_back(k % 2);
        bands.push_back({k % 2, 1 - k % 2});
    }
    SingleBandList simplex(40);
    simplex.append(name20("s1"), scores);
    simplex.append(name20("s2"), scores);
    const std::vector<OtherMarker> others = {other_marker("o1", bands), other_marker("o2", bands)};
    Capture summary, marker_report;
    test_other_marker_linkage(summary.writer, marker_report.writer, simplex, others);
    const std::string tail = "     40.00  0.00000000";
    EXPECT_EQ(summary.text(), crlf({kSummaryHeading[0], kSummaryHeading[1],
                                    name20("o1") + "  " + name20("s1") + tail,
                                    name20("o1") + "  " + name20("s2") + tail,
                                    name20("o2") + "  " + name20("s1") + tail,
                                    name20("o2") + "  " + name20("s2") + tail}));
    const std::string blocks = marker_report.text();
    const auto p13 = blocks.find("Pair of loci    1 " + name20("s1") + " and    3 ");
    const auto p14 = blocks.find("Pair of loci    1 " + name20("s1") + " and    4 ");
    const auto p23 = blocks.find("Pair of loci    2 " + name20("s2") + " and    3 ");
    const auto p24 = blocks.find("Pair of loci    2 " + name20("s2") + " and    4 ");
    ASSERT_NE(p24, std::string::npos);
    EXPECT_LT(p13, p14);
    EXPECT_LT(p14, p23);
    EXPECT_LT(p23, p24);
}

}  // namespace
}  // namespace linkgroups
