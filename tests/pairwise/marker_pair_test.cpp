/*
 * Tests the two-marker phase analysis in pairwise. parent_phases lists the distinct phases of one
 * parent's two loci under the permutation table. tally_pair_patterns groups identical offspring
 * score rows. match_pair_classes counts those patterns against a class table, and summary_order
 * with choose_summary_entry ranks and picks fitted configurations. analyse_marker_pair and
 * analyse_phase_combinations run these steps and write the report through a RecordWriter, whose
 * text the tests compare record by record. Small helpers build parent halves and score rows from
 * digit strings.
 */
#include "pairwise/marker_pair.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "support/test_support.hpp"

namespace pairwise {
namespace {

using test_support::crlf;
using test_support::split_records;

// Each string gives one digit per homologue for one locus. Subtracting '0' limits the values to
// single digits.
ParentHalf half(const std::string& locus1, const std::string& locus2) {
    ParentHalf h{};
    for (std::size_t i = 0; i < 4; ++i) {
        h[0][i] = locus1[i] - '0';
        h[1][i] = locus2[i] - '0';
    }
    return h;
}

// The inverse of half for one locus of a phase: its digits across the homologues.
std::string locus_text(const Phase& p, std::size_t locus) {
    std::string s;
    for (const auto& h : p) s += static_cast<char>('0' + h[locus]);
    return s;
}

// The first marker's 8 band scores fill slots 0 to 7 and the second's fill slots 8 to 15. The
// tests write 9 for a missing score.
PairScores scores(const std::string& marker1, const std::string& marker2) {
    PairScores s{};
    for (std::size_t b = 0; b < 8; ++b) {
        s[b] = marker1[b] - '0';
        s[8 + b] = marker2[b] - '0';
    }
    return s;
}

// Names padded to 20 characters; the report prints them as given before the phase digits.
const std::string kName1 = "mA                  ";
const std::string kName2 = "mB                  ";

// 45 offspring with both bands, 45 with neither, 5 with the locus-1 band
// only, 5 with the locus-2 band only.
PairScoreTable linked_offspring() {
    // The 100 offspring in group order: 10 carry one band without the other. That makes r = 0.1
    // under coupling.
    PairScoreTable t;
    for (int i = 0; i < 45; ++i) t.push_back(scores("10000000", "10000000"));
    for (int i = 0; i < 5; ++i) t.push_back(scores("10000000", "00000000"));
    for (int i = 0; i < 45; ++i) t.push_back(scores("00000000", "00000000"));
    for (int i = 0; i < 5; ++i) t.push_back(scores("00000000", "10000000"));
    return t;
}

// The simplex coupling configuration: band 1 on homologue 1 of parent 1 at
// both loci, parent 2 without bands.
PairConfiguration simplex_coupling() { return PairConfiguration{half("1000", "1000"), half("0000", "0000")}; }

// An independent brute-force reference. It pairs locus-1 homologue i with locus-2 homologue
// ordering[i] for each of the 24 orderings, then keeps the first of every group that phases_differ
// reports as equal (0), in candidate order.
ParentPhases reference_phases(const ParentHalf& h) {
    std::vector<Phase> candidates;
    for (const auto& ordering : kPermutationTable) {
        Phase c{};
        for (std::size_t i = 0; i < 4; ++i) c[i] = {h[0][i], h[1][static_cast<std::size_t>(ordering[i])]};
        candidates.push_back(c);
    }
    std::vector<bool> marked(24, false);
    ParentPhases phases;
    for (std::size_t q = 0; q < 24; ++q) {
        if (marked[q]) continue;
        phases.push_back(candidates[q]);
        for (std::size_t q2 = q + 1; q2 < 24; ++q2)
            if (!marked[q2] && phases_differ(candidates[q], candidates[q2], kPermutationTable) == 0) marked[q2] = true;
    }
    return phases;
}

// Expected phase counts per half. The first phase returned must keep both loci exactly as given.
TEST(ParentPhases, CountsAndOrder) {
    struct Case {
        std::string locus1, locus2;
        std::size_t phases;
    };
    const Case cases[] = {
        {"1000", "1000", 2}, {"0000", "1000", 1}, {"1000", "0000", 1}, {"1100", "1100", 3},
        {"1234", "5678", 24}, {"1230", "0213", 24}, {"1120", "1200", 7}, {"1111", "1200", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locus1 + "/" + c.locus2);
        const auto h = half(c.locus1, c.locus2);
        const auto got = parent_phases(h, kPermutationTable);
        EXPECT_EQ(got.size(), c.phases);
        EXPECT_EQ(got, reference_phases(h));
        EXPECT_EQ(locus_text(got[0], 0), c.locus1);
        EXPECT_EQ(locus_text(got[0], 1), c.locus2);
    }
    // Ordering 2 moves the locus-2 band of homologue 1 to homologue 4.
    const auto simplex = parent_phases(half("1000", "1000"), kPermutationTable);
    EXPECT_EQ(locus_text(simplex[1], 0), "1000");
    EXPECT_EQ(locus_text(simplex[1], 1), "0001");
}

// Rows 0, 2 and 5 are equal (count 3), rows 1 and 4 are equal (count 2), and row 3 is alone. Rows
// 6 and 7 differ from row 0 only in score 15, so they form a fourth pattern. Patterns are listed
// in order of first occurrence.
TEST(TallyPairPatterns, FirstOccurrenceWithCounts) {
    PairScoreTable t = {scores("10000000", "10000000"), scores("00000000", "10000000"),
                        scores("10000000", "10000000"), scores("19000000", "00000000"),
                        scores("00000000", "10000000"), scores("10000000", "10000000")};
    t.push_back(t[0]);
    t.back()[15] = 20;  // a value the file may hold, outside 0, 1 and 9
    t.push_back(t.back());
    const auto p = tally_pair_patterns(t);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].scores, t[0]);
    EXPECT_EQ(p[0].count, 3);
    EXPECT_EQ(p[1].scores, t[1]);
    EXPECT_EQ(p[1].count, 2);
    EXPECT_EQ(p[2].scores, t[3]);
    EXPECT_EQ(p[2].count, 1);
    EXPECT_EQ(p[3].scores, t[6]);
    EXPECT_EQ(p[3].count, 2);
}

// Parent 1 carries the band on homologue 1 at both loci, and parent 2 has none, giving four
// classes. Counts follow the builder's class order: two offspring with both bands and one with
// only the first.
TEST(MatchPairClasses, CountsAndCompatibility) {
    PairClassBuilder builder;
    const auto& classes = builder.combine_pair_gametes(two_locus_gametes(Phase{{{1, 1}, {0, 0}, {0, 0}, {0, 0}}}),
                                                       two_locus_gametes(Phase{}));
    PairScoreTable t = {scores("10000000", "10000000"), scores("10000000", "00000000"),
                        scores("10000000", "10000000")};
    auto m = match_pair_classes(3, classes, tally_pair_patterns(t));
    EXPECT_TRUE(m.compatible);
    EXPECT_EQ(m.counts, (std::vector<int>{2, 0, 1, 0}));
    // A missing score in band 2 matches no class.
    t.push_back(scores("19000000", "00000000"));
    // An unmatched pattern makes the table incompatible but leaves the counts of the matched rows
    // unchanged.
    m = match_pair_classes(4, classes, tally_pair_patterns(t));
    EXPECT_FALSE(m.compatible);
    EXPECT_EQ(m.counts, (std::vector<int>{2, 0, 1, 0}));
    // A band the parents lack.
    t.back() = scores("01000000", "00000000");
    EXPECT_FALSE(match_pair_classes(4, classes, tally_pair_patterns(t)).compatible);
}

SummaryEntry entry(double l1, double r) {
    SummaryEntry e;
    e.estimate.l1 = l1;
    e.estimate.r = r;
    return e;
}

// summary_order sorts by L1, largest first, and keeps input order among ties, including L1 values
// that differ only by rounding. choose_summary_entry returns the first entry in that order with r
// <= 0.5, or -1 if there is none.
TEST(SummaryChoice, OrderByLikelihoodAndFirstWithRAtMostHalf) {
    struct Case {
        const char* what;
        ConfigurationSummary summary;
        std::vector<int> order;
        int chosen;
    };
    const Case cases[] = {
        {"equal L1, only the second with r <= 0.5", {entry(-5, 0.7), entry(-5, 0.3)}, {0, 1}, 1},
        {"r exactly 0.5 qualifies", {entry(-6, 0.5), entry(-5, 0.6)}, {1, 0}, 0},
        {"largest L1 first", {entry(-9, 0.1), entry(-3, 0.2), entry(-4, 0.05)}, {1, 2, 0}, 1},
        {"none at most 0.5", {entry(-1, 0.9), entry(-2, 0.51)}, {0, 1}, -1},
        {"L1 equal up to rounding keep their order",
         {entry(-50.72, 0.2), entry(-44.22, 0.9), entry(-50.72 + 1e-13, 0.3)}, {1, 0, 2}, 0},
        {"no entries", {}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto order = summary_order(c.summary);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(choose_summary_entry(c.summary, order), c.chosen);
    }
}

// The phase listing that analyse_marker_pair writes first: two phases for parent 1 and one for
// parent 2.
const std::string kPhaseBlocks = crlf({
    " The number of P1 phases:  2",
    "mA                   1000",
    "mB                   1000",
    "mA                   1000",
    "mB                   0001",
    "",
    " The number of P2 phases:  1",
    "mA                   0000",
    "mB                   0000",
    "",
});

// The coupling configuration gives r near 0.1, while repulsion is pushed to r = 1.000, so
// configuration 1 is chosen.
TEST(AnalyseMarkerPair, SimplexCouplingPairChoosesCoupling) {
    std::ostringstream out;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    const auto result = analyse_marker_pair(simplex_coupling(), kName1, kName2, linked_offspring(), report);
    EXPECT_EQ(result.status, PairStatus::Estimated);
    EXPECT_NEAR(result.r, 0.1, 3e-5);
    EXPECT_NEAR(result.lod, 15.98, 0.005);
    EXPECT_EQ(out.str(), kPhaseBlocks + crlf({
                                            " The configuration:   1",
                                            "mA                   1000  0000",
                                            "mB                   1000  0000",
                                            "",
                                            " MLE      L1      L0      LOD   DF   Chi^2",
                                            " 0.100  -44.22  -60.21   15.98   3   0.00",
                                            "",
                                            " The configuration:   2",
                                            "mA                   1000  0000",
                                            "mB                   0001  0000",
                                            "",
                                            " MLE      L1      L0      LOD   DF   Chi^2",
                                            " 1.000  -50.72  -60.21    9.48   3  24.51",
                                            "",
                                            " Summary of configurations",
                                            " Configuration MLE      L1      L0      LOD   Chi^2",
                                            "            1  0.100  -44.22  -60.21   15.98   0.00",
                                            "            2  1.000  -50.72  -60.21    9.48  24.51",
                                            "",
                                            " The most likely phase with r < 0.5: configuration    1",
                                            "mA                   1000  0000",
                                            "mB                   1000  0000",
                                            "",
                                        }));
}

// Four compatible combinations, the third (coupling, L1 = -44.22) the most
// likely and the other three (repulsion, L1 = -50.72, LOD 60.21 - 50.72 =
// 9.48 after rounding) tied. The summary lists only three entries: 3, then
// the tied 1 and 2; entry 4 is left out. Each summary row repeats its
// combination's estimate. Entry 3 is chosen, with parent-1 phase 2.
TEST(AnalyseMarkerPair, SummaryListsTheThreeMostLikelyEntries) {
    const auto p1 = parent_phases(half("1000", "1000"), kPermutationTable);
    const std::array<ParentPhases, 2> phases = {p1, p1};
    PairClassBuilder coupling_builder, repulsion_builder;
    const PairClassTable& coupling = pair_offspring_classes(p1[0], Phase{}, coupling_builder);
    const PairClassTable& repulsion = pair_offspring_classes(p1[1], Phase{}, repulsion_builder);
    // This class source ignores the phases themselves. It hands the coupling table only to
    // combination (1, 0) and the repulsion table to every other combination, so the third
    // combination is the best.
    const ClassSource classes_of = [&](int a, int b) -> const PairClassTable& {
        return a == 1 && b == 0 ? coupling : repulsion;
    };
    std::ostringstream out;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    const auto result = analyse_phase_combinations(phases, kName1, kName2, linked_offspring(), classes_of, report);
    EXPECT_EQ(result.status, PairStatus::Estimated);
    EXPECT_NEAR(result.r, 0.1, 3e-5);

    const std::vector<std::string> lines = split_records(out.str());
    // The estimate record of every combination, in order.
    std::vector<std::string> estimates;
    // Each estimate record is the record right after an estimate heading.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == " MLE      L1      L0      LOD   DF   Chi^2") estimates.push_back(lines[i + 1]);
    ASSERT_EQ(estimates.size(), 4u);
    EXPECT_EQ(estimates[2].substr(0, 30), " 0.100  -44.22  -60.21   15.98");
    for (std::size_t k : {0u, 1u, 3u}) EXPECT_EQ(estimates[k].substr(0, 30), " 1.000  -50.72  -60.21    9.48");
    // Summary row of entry e: 10X, I3, 2X, then r, L1, L0, LOD and chi-square
    // as in the estimate record (which has the DF column before chi-square).
    const auto row = [&](int e) {
        const std::string& est = estimates[static_cast<std::size_t>(e - 1)];
        // Entry number in width 3, then characters 1 to 29 of the estimate (r, L1, L0, LOD) and
        // the chi-square from character 34 on. The DF field in between is dropped.
        return std::string(10, ' ') + textio::edit_integer(e, 3) + "  " + est.substr(1, 29) + est.substr(34);
    };
    const auto heading = std::find(lines.begin(), lines.end(), " Summary of configurations");
    ASSERT_NE(heading, lines.end());
    const std::vector<std::string> tail(heading, lines.end());
    // The summary lists only three rows, entry 3 and then the tied 1 and 2. Entry 4 is left out
    // even though it ties with them.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        " Summary of configurations",
                        " Configuration MLE      L1      L0      LOD   Chi^2",
                        row(3),
                        row(1),
                        row(2),
                        "",
                        " The most likely phase with r < 0.5: configuration    3",
                        "mA                   1000  1000",
                        "mB                   0001  1000",
                        "",
                    }));
}

// With the first combination incompatible, the summary numbers the second
// (the only compatible one) as entry 1; its r is above 0.5, so nothing is
// chosen and the pair is reported as not estimated.
TEST(AnalyseMarkerPair, EntryNumbersCountCompatibleCombinationsOnly) {
    // The empty class table for parent-1 phase 0 makes combination 1 incompatible. Its
    // configuration block is printed with no estimate, and combination 2 becomes summary entry 1.
    const auto phases = enumerate_parent_phases(simplex_coupling(), kPermutationTable);
    PairClassBuilder builder;
    const PairClassTable none;
    const ClassSource classes_of = [&](int p1, int p2) -> const PairClassTable& {
        if (p1 == 0) return none;
        return pair_offspring_classes(phases[0][static_cast<std::size_t>(p1)],
                                      phases[1][static_cast<std::size_t>(p2)], builder);
    };
    std::ostringstream out;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    const auto result = analyse_phase_combinations(phases, kName1, kName2, linked_offspring(), classes_of, report);
    // The only entry has r = 1.000, above 0.5, so nothing is chosen.
    EXPECT_EQ(result.status, PairStatus::NoPhaseAtMostHalf);
    // analyse_phase_combinations does not print the phase listing, so the report starts at the
    // first configuration.
    EXPECT_EQ(out.str(), crlf({
                             " The configuration:   1",
                             "mA                   1000  0000",
                             "mB                   1000  0000",
                             " The configuration:   2",
                             "mA                   1000  0000",
                             "mB                   0001  0000",
                             "",
                             " MLE      L1      L0      LOD   DF   Chi^2",
                             " 1.000  -50.72  -60.21    9.48   3  24.51",
                             "",
                             " Summary of configurations",
                             " Configuration MLE      L1      L0      LOD   Chi^2",
                             "            1  1.000  -50.72  -60.21    9.48  24.51",
                             "",
                             " No phase with r <= 0.5: pair not estimated",
                             "",
                         }));
}

TEST(AnalyseMarkerPair, MissingBandScoreLeavesNoCompatiblePhase) {
    PairScoreTable t = linked_offspring();
    // Row 7, one of the 45 both-band offspring, gets a missing score in band 2 of the first
    // marker. That matches no class, so every combination is incompatible and the summary has no
    // rows.
    t[7] = scores("19000000", "10000000");
    std::ostringstream out;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    const auto result = analyse_marker_pair(simplex_coupling(), kName1, kName2, t, report);
    EXPECT_EQ(result.status, PairStatus::NoCompatiblePhase);
    EXPECT_EQ(out.str(), kPhaseBlocks + crlf({
                                            " The configuration:   1",
                                            "mA                   1000  0000",
                                            "mB                   1000  0000",
                                            " The configuration:   2",
                                            "mA                   1000  0000",
                                            "mB                   0001  0000",
                                            " Summary of configurations",
                                            " Configuration MLE      L1      L0      LOD   Chi^2",
                                            "",
                                            " No compatible phase: pair not estimated",
                                            "",
                                        }));
}

// The whole block of such a pair is checked end to end in pairwise_main_test.
TEST(AnalyseMarkerPair, NoOffspringIsNotEstimated) {
    std::ostringstream out;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    // With no offspring, the phase listing is still written. Only its start and the closing
    // message are checked here.
    const auto result = analyse_marker_pair(simplex_coupling(), kName1, kName2, {}, report);
    EXPECT_EQ(result.status, PairStatus::NoOffspring);
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, kPhaseBlocks.size()), kPhaseBlocks);
    const std::string end = crlf({"", " No offspring scored at both markers: pair not estimated", ""});
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

}  // namespace
}  // namespace pairwise
