// Locus genotype tables, the pairing test, configuration probabilities and
// the minimum-crossover search.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtlprob/bivalent_pairing.hpp"
#include "qtlprob/configuration_search.hpp"
#include "qtlprob/linkage_map.hpp"
#include "qtlprob/locus_tables.hpp"
#include "qtlprob_support.hpp"
#include "support/test_support.hpp"
#include "textio/textio.hpp"

namespace {

using qtlprob::GameteCompatibility;
using qtlprob::GameteFlags;
using qtlprob_test::spaces;
using test_support::split_records;

int gamete_index(const std::string& name) {
    static const std::map<std::string, int> index{{"12", 0}, {"13", 1}, {"14", 2}, {"23", 3}, {"24", 4}, {"34", 5}};
    return index.at(name);
}

// Flags from gamete names per locus, e.g. {"12 13", "34"}.
GameteCompatibility compatibility(const std::vector<std::string>& loci) {
    GameteCompatibility flags(loci.size(), GameteFlags{});
    for (std::size_t m = 0; m < loci.size(); ++m) {
        std::istringstream names(loci[m]);
        for (std::string g; names >> g;) flags[m][gamete_index(g)] = 1;
    }
    return flags;
}

// --- locus tables ------------------------------------------------------------

TEST(LocusTables, GameteFlagsOfObservedScores) {
    struct Case {
        std::array<int, 4> mapped, other;
        std::array<int, 8> observed;
        GameteFlags expected;
    };
    const std::vector<Case> cases{
        // A O O O by O O O O: gametes 12, 13, 14 carry A.
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {9, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        // Both parents A O O O: A absent needs O O from both; A present fits every
        // gamete (A twice still shows one band).
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        // A 9 in band 2 only fits no genotype.
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 9, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // All null: every pattern is empty.
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        // Multi-band: mapped A B C O, other O O O D; observed A C D.
        {{1, 2, 3, 0}, {0, 0, 0, 4}, {1, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        // A pattern no genotype shows (band E nowhere in the parents).
        {{1, 2, 3, 0}, {0, 0, 0, 4}, {1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        std::ostringstream sink;
        textio::RecordWriter trace(sink, textio::Dialect::Qtl);
        const auto patterns = qtlprob::build_locus_tables(cases[k].mapped, cases[k].other, trace);
        std::ostringstream out;
        textio::RecordWriter observed_trace(out, textio::Dialect::Qtl);
        EXPECT_EQ(qtlprob::find_compatible_genotypes(cases[k].observed, patterns, observed_trace), cases[k].expected)
            << "case " << k;
        std::string digits;
        for (int s : cases[k].observed) digits += std::to_string(s);
        EXPECT_EQ(split_records(out.str()), std::vector<std::string>{digits});
    }
}

TEST(LocusTables, TraceRecordsOfOneLocus) {
    std::ostringstream out;
    textio::RecordWriter trace(out, textio::Dialect::Qtl);
    qtlprob::build_locus_tables({1, 0, 0, 0}, {0, 0, 0, 0}, trace);

    auto six = [](const std::string& one) {
        std::string r = one;
        for (int k = 1; k < 6; ++k) r += spaces(3) + one;
        return r;
    };
    const std::vector<std::string> expected{
        " A O O O", " A O", " A O", " A O", " O O", " O O", " O O",   // mapped parent
        " O O O O", " O O", " O O", " O O", " O O", " O O", " O O",   // other parent
        six(" A O O O"), six(" A O O O"), six(" A O O O"),              // genotypes of gametes 12, 13, 14
        six(" O O O O"), six(" O O O O"), six(" O O O O"),              // of 23, 24, 34
        six("10000000"), six("10000000"), six("10000000"),              // their patterns
        six("00000000"), six("00000000"), six("00000000"),
    };
    EXPECT_EQ(split_records(out.str()), expected);
}

TEST(LocusTables, LettersAndBandIndices) {
    EXPECT_EQ(qtlprob::allele_letter(0), " O");
    EXPECT_EQ(qtlprob::allele_letter(1), " A");
    EXPECT_EQ(qtlprob::allele_letter(8), " H");
    EXPECT_EQ(qtlprob::letter_to_band_index(" O"), 0);
    EXPECT_EQ(qtlprob::letter_to_band_index(" C"), 3);
    EXPECT_EQ(qtlprob::letter_to_band_index(" H"), 8);
}

// --- pairing test and probability ---------------------------------------------

qtlprob::HomologueIndicators indicators_of(const std::vector<std::string>& gametes) {
    qtlprob::HomologueIndicators rows;
    for (const auto& g : gametes) rows.push_back(qtlprob::gamete_indicators(qtlprob::kGameteHomologues[gamete_index(g)]));
    return rows;
}

TEST(BivalentPairing, LabelsOfTheGameteSets) {
    struct Case {
        std::vector<std::string> gametes;
        int flag;
        const char* label;
    };
    const std::vector<Case> cases{
        {{"12"}, 0, "1+3,2+4"},          {{"34", "34"}, 0, "1+3,2+4"},    {{"12", "34"}, 0, "1+3,2+4"},
        {{"13"}, 0, "1+2,3+4"},          {{"24"}, 0, "1+2,3+4"},          {{"13", "24"}, 0, "1+2,3+4"},
        {{"14"}, 0, "1+2,3+4"},          {{"23"}, 0, "1+2,3+4"},          {{"14", "23"}, 0, "1+2,3+4"},
        {{"12", "13"}, 0, "1+4,2+3"},    {{"34", "24", "13"}, 0, "1+4,2+3"},
        {{"12", "14"}, 0, "1+3,2+4"},    {{"23", "34"}, 0, "1+3,2+4"},
        {{"13", "14"}, 0, "1+2,3+4"},    {{"24", "23"}, 0, "1+2,3+4"},
        {{"12", "13", "14"}, 99, "Unknown"}, {{"34", "24", "23"}, 99, "Unknown"},
    };
    for (const auto& c : cases) {
        std::ostringstream sink;
        textio::RecordWriter trace(sink, textio::Dialect::Qtl);
        const auto result = qtlprob::classify_bivalent_pairing(indicators_of(c.gametes), trace);
        EXPECT_EQ(result.flag, c.flag) << c.gametes.size() << " " << c.gametes[0];
        EXPECT_EQ(result.label, c.label) << c.gametes.size() << " " << c.gametes[0];
    }
}

TEST(BivalentPairing, TracesPresencesAndPairCounts) {
    std::ostringstream out;
    textio::RecordWriter trace(out, textio::Dialect::Qtl);
    qtlprob::classify_bivalent_pairing(indicators_of({"12", "13", "13", "34"}), trace);
    EXPECT_EQ(split_records(out.str()), (std::vector<std::string>{" 1 1 0 0", " 1 0 1 0", " 1 0 1 0", " 0 0 1 1",
                                                             "   1   2   0   0   0   1"}));
}

TEST(ConfigurationProbability, ProductOverIntervalsAndHomologues) {
    const double r = qtlprob::haldane_fraction(10.0);
    const std::vector<double> fractions{0.0, r, 0.0};
    EXPECT_EQ(qtlprob::configuration_probability(indicators_of({"12"}), fractions), 1.0);
    // No crossover: (1 - r)^4 under the root.
    EXPECT_DOUBLE_EQ(qtlprob::configuration_probability(indicators_of({"12", "12"}), fractions), (1 - r) * (1 - r));
    // 12 to 13: homologues 2 and 3 change.
    EXPECT_DOUBLE_EQ(qtlprob::configuration_probability(indicators_of({"12", "13"}), fractions), r * (1 - r));
    // 12 to 34: all four change.
    EXPECT_DOUBLE_EQ(qtlprob::configuration_probability(indicators_of({"12", "34"}), fractions), r * r);
    // The second interval has fraction 0 (same position): a crossover there
    // makes the configuration impossible, none leaves the factor 1.
    EXPECT_EQ(qtlprob::configuration_probability(indicators_of({"12", "13", "14"}), fractions), 0.0);
    EXPECT_DOUBLE_EQ(qtlprob::configuration_probability(indicators_of({"12", "13", "13"}), fractions), r * (1 - r));
}

// --- search ---------------------------------------------------------------------

struct SearchRun {
    qtlprob::GameteOrder order;
    qtlprob::SearchOutcome outcome;
    std::vector<std::string> trace;
};

SearchRun run_search(const std::vector<std::string>& loci, double interval_cm = 10.0) {
    GameteCompatibility flags = compatibility(loci);
    std::vector<double> fractions(loci.size(), qtlprob::haldane_fraction(interval_cm));
    fractions[0] = 0.0;
    std::ostringstream out;
    textio::RecordWriter trace(out, textio::Dialect::Qtl);
    SearchRun run;
    run.order = qtlprob::order_gametes_by_compatibility(flags, trace);
    run.outcome = qtlprob::find_optimal_configurations(run.order, flags, fractions, trace);
    run.trace = split_records(out.str());
    return run;
}

int count_of(const std::vector<std::string>& trace, const std::string& line) {
    int n = 0;
    for (const auto& r : trace) n += r == line;
    return n;
}

// T1: the two homologues, the flags at every locus, the count.
std::string gamete_record(const std::string& pair, const std::string& flags, int count) {
    return pair + spaces(6) + flags + spaces(6) + spaces(4) + std::to_string(count);
}

TEST(ConfigurationSearch, OneLocusKeepsEveryCompatibleGamete) {
    const auto run = run_search({"12 13 24"});
    const std::vector<std::string> expected{
        gamete_record(" 1 2", " 1", 1), gamete_record(" 1 3", " 1", 1), gamete_record(" 1 4", " 0", 0),
        gamete_record(" 2 3", " 0", 0), gamete_record(" 2 4", " 1", 1), gamete_record(" 3 4", " 0", 0),
        " ",
        spaces(10) + " 1",
        // compatibility order: 12, 13, 24, then the incompatible ones
        gamete_record(" 1 2", " 1", 1), gamete_record(" 1 3", " 1", 1), gamete_record(" 2 4", " 1", 1),
        gamete_record(" 1 4", " 0", 0), gamete_record(" 2 3", " 0", 0), gamete_record(" 3 4", " 0", 0),
        " First order",
        "  1     1 2     1",
        " Number of crossovers",
        " Number of optimal configurations           3",
        " Configuration           1",
        "  1     1 2",
        " 1 1 0 0",
        "   1   0   0   0   0   0",
        "Compatible configuration no.    1    1+3,2+4     1.000000",
        " 1 1 0 0",
        " Configuration           2",
        "  2     1 3",
        " 1 0 1 0",
        "   0   1   0   0   0   0",
        "Compatible configuration no.    2    1+2,3+4     1.000000",
        " 1 0 1 0",
        " Configuration           3",
        "  3     2 4",
        " 0 1 0 1",
        "   0   0   0   0   1   0",
        "Compatible configuration no.    3    1+2,3+4     1.000000",
        " 0 1 0 1",
    };
    EXPECT_EQ(run.trace, expected);
    EXPECT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 0);
    ASSERT_EQ(run.outcome.kept.size(), 3u);
    EXPECT_EQ(run.outcome.kept[2].presence, (qtlprob::HomologueIndicators{{0, 1, 0, 1}}));
    for (const auto& c : run.outcome.kept) EXPECT_EQ(c.probability, 1.0);
}

TEST(ConfigurationSearch, OrderAndCrossoverTableFollowTheCompatibilityCounts) {
    GameteCompatibility flags = compatibility({"12 13 14", "13 14 34"});
    std::ostringstream sink;
    textio::RecordWriter trace(sink, textio::Dialect::Qtl);
    const auto order = qtlprob::order_gametes_by_compatibility(flags, trace);
    // Counts 12:1 13:2 14:2 23:0 24:0 34:1 give 13, 14, 12, 34, 23, 24.
    EXPECT_EQ(order.initial, (std::array<int, 6>{1, 2, 0, 5, 3, 4}));
    EXPECT_EQ(order.counts, (std::array<int, 6>{2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(order.pairs[2], (std::array<int, 2>{1, 2}));
    EXPECT_EQ(order.pairs[3], (std::array<int, 2>{3, 4}));
    EXPECT_EQ(flags[1], (GameteFlags{1, 1, 0, 1, 0, 0}));
    // Rows and columns in the new order: 13, 14, 12, 34, 23, 24.
    const qtlprob::CrossoverCountTable expected{{{0, 1, 1, 1, 1, 2},
                                                 {1, 0, 1, 1, 2, 1},
                                                 {1, 1, 0, 2, 1, 1},
                                                 {1, 1, 2, 0, 1, 1},
                                                 {1, 2, 1, 1, 0, 1},
                                                 {2, 1, 1, 1, 1, 0}}};
    EXPECT_EQ(order.crossovers, expected);
}

TEST(ConfigurationSearch, MissingEverywhereKeepsTheSixOneGametePaths) {
    const auto run = run_search({"12 13 14 23 24 34", "12 13 14 23 24 34", "12 13 14 23 24 34"});
    ASSERT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 0);
    ASSERT_EQ(run.outcome.kept.size(), 6u);
    const char* labels[6] = {"1+3,2+4", "1+2,3+4", "1+2,3+4", "1+2,3+4", "1+2,3+4", "1+3,2+4"};
    const double r = qtlprob::haldane_fraction(10.0);
    for (int g = 0; g < 6; ++g) {
        const auto row = qtlprob::gamete_indicators(qtlprob::kGameteHomologues[g]);
        EXPECT_EQ(run.outcome.kept[g].presence, qtlprob::HomologueIndicators(3, row)) << g;
        EXPECT_EQ(run.outcome.kept[g].label, labels[g]) << g;
        EXPECT_DOUBLE_EQ(run.outcome.kept[g].probability, std::pow(1 - r, 4)) << g;
    }
    EXPECT_EQ(count_of(run.trace, " New minimum           0"), 0);
}

TEST(ConfigurationSearch, BetterPathFoundLaterRestartsTheStore) {
    // Gamete 12 is the most compatible, so the first path is 12 13 12 12 with
    // two crossovers; 13 13 12 12 has one.
    const auto run = run_search({"12 13", "13", "12", "12"});
    const std::vector<std::string> head(run.trace.begin() + 14, run.trace.begin() + 27);
    EXPECT_EQ(head, (std::vector<std::string>{
                        " First order", "  1     1 2     1", "  2     1 3     1", "  1     1 2     1",
                        "  1     1 2     1", " Number of crossovers", "   1", "   2", "   2",
                        " New minimum           1", " Number of optimal configurations           1",
                        " Configuration           1", "  2     1 3"}));
    ASSERT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 1);
    ASSERT_EQ(run.outcome.kept.size(), 1u);
    EXPECT_EQ(run.outcome.kept[0].label, "1+4,2+3");
    EXPECT_EQ(run.outcome.kept[0].presence, indicators_of({"13", "13", "12", "12"}));
    // Two of the twelve homologue-interval factors are r.
    const double r = qtlprob::haldane_fraction(10.0);
    EXPECT_DOUBLE_EQ(run.outcome.kept[0].probability, r * std::pow(1 - r, 5));
}

TEST(ConfigurationSearch, NoPairingAtAnyToleranceKeepsNothing) {
    const auto run = run_search({"12", "13", "14"});
    EXPECT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 2);
    EXPECT_TRUE(run.outcome.kept.empty());
    EXPECT_EQ(count_of(run.trace, " No optimal configurations without bivalent problems"), 1);
    // Tolerances 1 and 2; best + 2 reaches 2 x (3 - 1), the largest count.
    EXPECT_EQ(count_of(run.trace, " First order from non-optimal routine"), 2);
    EXPECT_EQ(count_of(run.trace, " Number of sub-optimal configurations           1"), 2);
    EXPECT_EQ(count_of(run.trace, " No non-optimal configs without bivalent problems"), 2);
}

TEST(ConfigurationSearch, NonOptimalPassKeepsTheFewestCrossoversThatFit) {
    // The only path with 2 crossovers, 12 13 14, fits no pairing. With one
    // more, 12 23 14 (1 + 2 crossovers) carries gametes of {12, 34} and
    // {14, 23} only and fits 1+3,2+4.
    const auto run = run_search({"12", "13 23", "14"});
    ASSERT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 2);
    ASSERT_EQ(run.outcome.kept.size(), 1u);
    EXPECT_EQ(run.outcome.kept[0].presence, indicators_of({"12", "23", "14"}));
    EXPECT_EQ(run.outcome.kept[0].label, "1+3,2+4");
    EXPECT_EQ(count_of(run.trace, " Number of sub-optimal configurations           2"), 1);
    const double r = qtlprob::haldane_fraction(10.0);
    // Homologue 1 changes in both intervals, 2 in the second, 3 in both, 4 in the second.
    const std::string kept = " Compatible configuration no.            1 1+3,2+4" +
                             textio::free_real(std::sqrt(r * r * (1 - r) * r * r * r * (1 - r) * r),
                                               textio::Rounding::HalfEven);
    EXPECT_EQ(count_of(run.trace, kept), 1);
}

TEST(ConfigurationSearch, LocusWithoutCompatibleGamete) {
    const auto flags = compatibility({"12", "", "34", ""});
    EXPECT_EQ(qtlprob::loci_without_compatible_gamete(flags), (std::vector<int>{1, 3}));
    std::ostringstream sink;
    textio::RecordWriter trace(sink, textio::Dialect::Qtl);
    const auto outcome = qtlprob::find_optimal_configurations(qtlprob::GameteOrder{}, flags, std::vector<double>(4), trace);
    EXPECT_TRUE(outcome.kept.empty());
    EXPECT_TRUE(sink.str().empty());
}

// A map far longer than a call stack is deep: the walk from the first path to
// the all-13 path runs over every locus.
TEST(ConfigurationSearch, LongMapIsWalkedWithoutDeepCalls) {
    const std::vector<std::string> loci(100000, "12 13");
    const auto run = run_search(loci, 0.0);
    ASSERT_EQ(run.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(run.outcome.min_crossovers, 0);
    ASSERT_EQ(run.outcome.kept.size(), 2u);
    EXPECT_EQ(run.outcome.kept[0].presence, qtlprob::HomologueIndicators(loci.size(), {1, 1, 0, 0}));
    EXPECT_EQ(run.outcome.kept[1].presence, qtlprob::HomologueIndicators(loci.size(), {1, 0, 1, 0}));
    EXPECT_EQ(run.outcome.kept[1].label, "1+2,3+4");
}

// Number of compatible paths with the fewest crossovers, by dynamic
// programming over the loci (independent of the search).
long long minimum_path_count(const GameteCompatibility& flags) {
    const auto& h = qtlprob::kGameteHomologues;
    auto cost = [&](int a, int b) {
        int shared = 0;
        for (int x : h[a])
            for (int y : h[b]) shared += x == y;
        return 2 - shared;
    };
    const int inf = 1 << 20;
    std::array<int, 6> best{};
    std::array<long long, 6> ways{};
    for (int g = 0; g < 6; ++g) {
        best[g] = flags[0][g] ? 0 : inf;
        ways[g] = flags[0][g];
    }
    for (std::size_t m = 1; m < flags.size(); ++m) {
        std::array<int, 6> nb{};
        std::array<long long, 6> nw{};
        for (int g = 0; g < 6; ++g) {
            nb[g] = inf;
            if (!flags[m][g]) continue;
            for (int f = 0; f < 6; ++f) {
                if (best[f] >= inf) continue;
                const int c = best[f] + cost(f, g);
                if (c < nb[g]) nb[g] = c, nw[g] = 0;
                if (c == nb[g]) nw[g] += ways[f];
            }
        }
        best = nb;
        ways = nw;
    }
    int low = inf;
    for (int b : best) low = std::min(low, b);
    long long n = 0;
    for (int g = 0; g < 6; ++g) n += best[g] == low ? ways[g] : 0;
    return n;
}

// Between a locus carrying only 12 and one carrying only 34 every path needs
// two crossovers: either a jump 12 -> 34 at one of the k + 1 intervals, or 12
// -> g -> 34 through a gamete g sharing one homologue with each, held over a
// window of middle loci. With every middle locus allowing 12, 34 and the
// gametes `base`, and the gamete `extra` allowed on the given blocks, the
// count is (k + 1) + |base| k (k + 1) / 2 + the windows inside the blocks.
std::vector<std::string> segment(int k, const std::string& base, const std::string& extra,
                                 const std::vector<std::pair<int, int>>& blocks) {
    std::vector<std::string> loci{"12"};
    for (int m = 1; m <= k; ++m) {
        std::string s = "12 34 " + base;
        for (auto [from, to] : blocks)
            if (m >= from && m <= to) s += " " + extra;
        loci.push_back(s);
    }
    loci.push_back("34");
    return loci;
}

TEST(ConfigurationSearch, FiveThousandStoredPathsPassTheNextOneStops) {
    // 57 + 3 x 1596 = 4845 paths through 13, 14 and 23; gamete 24 on a block
    // of 17 middle loci adds 153, and on single loci 1 each (5000) or on a
    // block of two 3 (5001).
    const auto five_thousand = segment(56, "13 14 23", "24", {{1, 17}, {19, 19}, {21, 21}});
    const auto five_thousand_one = segment(56, "13 14 23", "24", {{1, 17}, {19, 20}});
    ASSERT_EQ(minimum_path_count(compatibility(five_thousand)), 5000);
    ASSERT_EQ(minimum_path_count(compatibility(five_thousand_one)), 5001);

    const auto at_limit = run_search(five_thousand);
    EXPECT_EQ(count_of(at_limit.trace, " Exit B and B: > 5000 configurations"), 0);
    EXPECT_EQ(count_of(at_limit.trace, " Number of optimal configurations        5000"), 1);
    // Far more than 500 of them fit a pairing.
    EXPECT_EQ(at_limit.outcome.status, qtlprob::kTooManyCompatibleConfigurations);
    EXPECT_EQ(at_limit.outcome.min_crossovers, 2);

    const auto over = run_search(five_thousand_one);
    EXPECT_EQ(over.outcome.status, qtlprob::kTooManyIntermediateConfigurations);
    EXPECT_TRUE(over.outcome.kept.empty());
    ASSERT_GE(over.trace.size(), 2u);
    EXPECT_EQ(over.trace[over.trace.size() - 2], " Exit B and B: > 5000 configurations");
    EXPECT_EQ(over.trace.back(), " Too many optimal configurations");
}

TEST(ConfigurationSearch, FiveHundredFittingConfigurationsAreKeptTheNextOneStops) {
    // Only 12, 34, 13 and 24: every path avoids 14 and 23 and so fits.
    // 27 + 351 through 13; 24 on a block of 15 loci adds 120, and single
    // loci 1 each (500) or a block of two 3 (501).
    const auto five_hundred = segment(26, "13", "24", {{1, 15}, {17, 17}, {19, 19}});
    const auto five_hundred_one = segment(26, "13", "24", {{1, 15}, {17, 18}});
    ASSERT_EQ(minimum_path_count(compatibility(five_hundred)), 500);
    ASSERT_EQ(minimum_path_count(compatibility(five_hundred_one)), 501);

    const auto at_limit = run_search(five_hundred);
    EXPECT_EQ(at_limit.outcome.status, qtlprob::kSearchDone);
    EXPECT_EQ(at_limit.outcome.kept.size(), 500u);
    EXPECT_EQ(count_of(at_limit.trace, " Too many compatible configurations"), 0);

    const auto over = run_search(five_hundred_one);
    EXPECT_EQ(over.outcome.status, qtlprob::kTooManyCompatibleConfigurations);
    EXPECT_TRUE(over.outcome.kept.empty());
    EXPECT_EQ(over.trace.back(), " Too many compatible configurations");
}

}  // namespace
