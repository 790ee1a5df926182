/*
 * Checks how configurations of homologue presence at flanking loci become, at one map position, a
 * list of homologue patterns with probabilities for each offspring, and how those patterns become
 * weighted regression rows. Each position test builds a store from locus positions and
 * per-offspring configurations, prepares scan tables, fixes the flanking pair to loci 0 and 1, and
 * only then asks for the probabilities at x. Separate tests pin pairing decoding, the
 * interpolation weight and the missing-trait rule.
 */
#include "qtl_regression/homologue_patterns.hpp"

#include <gtest/gtest.h>

#include "store_builder.hpp"

namespace qtl_regression {
namespace {

using testing::config;
using testing::make_store;

// Pattern mask from the homologue numbers 1..4 it holds, "13" -> homologues 1 and 3.
PatternMask mask(const char* homologues) {
    // Homologue k sets bit k-1, so "13" gives 0b0101, "24" gives 0b1010, and an empty string gives
    // 0.
    PatternMask m = 0;
    for (const char* c = homologues; *c; ++c) m = static_cast<PatternMask>(m | (1u << (*c - '1')));
    return m;
}

// One expected pattern, written as homologue digits for mask, with its exact probability.
struct Expected {
    const char* pattern;
    double probability;
};

// Patterns of offspring 0 of a store at x (cM), flanking loci 0 and 1.
void expect_patterns(ConfigurationStore store, double x, std::vector<Expected> expected, int offspring = 0) {
    ScanTables tables;
    prepare_scan_tables(store, tables);
    set_flanking_pair(tables, {0, 1});
    HomologuePatterns out;
    std::vector<PatternAlternative> work;
    position_homologue_probabilities(store, tables, store.positions, x, out, work);
    // The count must match exactly, so alternatives of probability 0 still have to be listed.
    ASSERT_EQ(out.count[static_cast<std::size_t>(offspring)], static_cast<int>(expected.size()));
    for (std::size_t j = 0; j < expected.size(); ++j) {
        // The output keeps kMaxPatterns slots per offspring, so pattern j of offspring i sits at i
        // * kMaxPatterns + j.
        const auto e = static_cast<std::size_t>(offspring) * kMaxPatterns + j;
        EXPECT_EQ(out.pattern[e], mask(expected[j].pattern)) << "pattern " << j;
        EXPECT_DOUBLE_EQ(out.probability[e], expected[j].probability) << "pattern " << j;
    }
}

TEST(PairingSlots, DecodeTheThreePairingsAndRefuseOthers) {
    using Slots = std::array<std::uint8_t, 4>;
    // A label must name each of homologues 1 to 4 exactly once in two pairs; anything else gives
    // an empty result.
    EXPECT_EQ(pairing_slots("1+2,3+4"), (Slots{0, 2, 1, 3}));
    EXPECT_EQ(pairing_slots("1+3,2+4"), (Slots{0, 1, 2, 3}));
    EXPECT_EQ(pairing_slots("1+4,2+3"), (Slots{0, 1, 3, 2}));
    EXPECT_FALSE(pairing_slots("1+2,3+3"));  // homologue 3 twice, 4 never
    EXPECT_FALSE(pairing_slots("1+5,2+3"));
    EXPECT_FALSE(pairing_slots("1+2"));
    EXPECT_FALSE(pairing_slots(""));
}

TEST(LeftWeight, FallsFromOneToZeroAndStaysWithinBounds) {
    // The weight falls linearly from the left locus to the right and is clamped to [0, 1]: 4 cM
    // between 0 and 10 gives (10 - 4) / 10 = 0.6, and equal loci give 1 rather than 0/0.
    EXPECT_DOUBLE_EQ(left_weight(0.0, 10.0, 4.0), 0.6);
    EXPECT_DOUBLE_EQ(left_weight(0.0, 10.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(left_weight(3.0, 10.0, 0.0), 1.0);   // left of the first locus
    EXPECT_DOUBLE_EQ(left_weight(0.0, 0.0, 0.0), 1.0);    // both loci at one position
    EXPECT_DOUBLE_EQ(left_weight(0.0, 10.0, 12.0), 0.0);  // right of the right locus
}

TEST(PositionPatterns, SteadyRepresentativesGiveOnePatternOfProbabilityOne) {
    expect_patterns(make_store({0.0, 10.0}, {{config("1+2,3+4", 1.0, {"1010", "1010"})}}), 4.0, {{"13", 1.0}});
}

TEST(PositionPatterns, AtTheLeftLocusAChangingHomologueKeepsAZeroPattern) {
    // Homologue 1 (slot 1) is present at the left locus and replaced by its
    // partner 2 at the right one; homologue 3 stays.
    expect_patterns(make_store({0.0, 10.0}, {{config("1+2,3+4", 1.0, {"1010", "0110"})}}), 0.0,
                    {{"13", 1.0}, {"23", 0.0}});
}

// Each changing homologue keeps its left state with Q and takes its partner with 1 - Q; the two
// choices multiply, and the first homologue of the pattern varies fastest.
TEST(PositionPatterns, BothRepresentativesChangingGiveFourAlternativesInOrder) {
    // Q = 0.6 at 4 cM between 0 and 10 cM.
    expect_patterns(make_store({0.0, 10.0}, {{config("1+2,3+4", 1.0, {"1010", "0101"})}}), 4.0,
                    {{"13", 0.6 * 0.6}, {"23", 0.4 * 0.6}, {"14", 0.6 * 0.4}, {"24", 0.4 * 0.4}});
}

// Both configurations agree at loci 0 and 1, so their weights 0.25 and 0.75 add up under the
// single pattern 13.
TEST(PositionPatterns, ConfigurationsDifferingOutsideTheIntervalMerge) {
    expect_patterns(make_store({0.0, 10.0, 20.0}, {{config("1+2,3+4", 0.25, {"1010", "1010", "1010"}),
                                                     config("1+2,3+4", 0.75, {"1010", "1010", "0110"})}}),
                    5.0, {{"13", 1.0}});
}

// Each pairing has weight 1/3 and four alternatives of 1/4 at the midpoint; every pattern arises
// from exactly two pairings, giving 2 x 1/12 = 1/6.
TEST(PositionPatterns, ThreePairingsGiveAllSixPatternsInOrderOfFirstOccurrence) {
    const double third = 1.0 / 3.0;
    const double each = third * 0.5 * 0.5;
    expect_patterns(make_store({0.0, 10.0}, {{config("1+2,3+4", third, {"1010", "0101"}),
                                              config("1+3,2+4", third, {"1100", "0011"}),
                                              config("1+4,2+3", third, {"1100", "0011"})}}),
                    5.0,
                    {{"13", 2 * each}, {"23", 2 * each}, {"14", 2 * each}, {"24", 2 * each}, {"12", 2 * each},
                     {"34", 2 * each}});
}

// Offspring 0 has no configurations and so no patterns, yet rows_from_patterns still gives it one
// row of weight 0 with no homologue present.
TEST(PositionPatterns, OffspringWithoutConfigurationsGetsOneRowOfWeightZero) {
    auto store = make_store({0.0, 10.0}, {{}, {config("1+3,2+4", 1.0, {"1100", "1100"})}});
    expect_patterns(store, 2.0, {}, 0);
    expect_patterns(store, 2.0, {{"12", 1.0}}, 1);

    ScanTables tables;
    prepare_scan_tables(store, tables);
    set_flanking_pair(tables, {0, 1});
    HomologuePatterns patterns;
    std::vector<PatternAlternative> work;
    position_homologue_probabilities(store, tables, store.positions, 2.0, patterns, work);
    PositionRows rows;
    rows_from_patterns(patterns, rows);
    ASSERT_EQ(rows.count, (std::vector<int>{1, 1}));
    EXPECT_EQ(rows.weight[rows.index(0, 0)], 0.0);
    EXPECT_EQ(rows.presence[rows.index(0, 0)], (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(rows.weight[rows.index(1, 0)], 1.0);
    EXPECT_EQ(rows.presence[rows.index(1, 0)], (std::array<double, 4>{1, 1, 0, 0}));
}

// assign_trait sets each row's weight to its probability, unless the offspring's trait value is
// missing; then every row of that offspring gets weight 0. NaN also counts as missing.
TEST(PositionRows, MissingTraitValuesTakeEveryRowOfTheOffspringOut) {
    PositionRows rows;
    rows.resize(3);
    for (int i = 0; i < 3; ++i) {
        rows.count[static_cast<std::size_t>(i)] = 2;
        rows.probability[rows.index(i, 0)] = 0.3;
        rows.probability[rows.index(i, 1)] = 0.7;
    }
    const std::vector<double> values{-99.3, -98.0, std::numeric_limits<double>::quiet_NaN()};
    assign_trait(rows, values);
    EXPECT_EQ(rows.weight[rows.index(0, 0)], 0.0);
    EXPECT_EQ(rows.weight[rows.index(0, 1)], 0.0);
    EXPECT_EQ(rows.weight[rows.index(1, 0)], 0.3);
    EXPECT_EQ(rows.weight[rows.index(1, 1)], 0.7);
    EXPECT_EQ(rows.trait[rows.index(1, 1)], -98.0);
    EXPECT_EQ(rows.weight[rows.index(2, 0)], 0.0);

    // A value counts as missing when its nearest integer is -99, with halves rounding away from
    // zero: -98.5 counts, while -99.5 rounds to -100.
    EXPECT_TRUE(missing_trait_value(-99.0));
    EXPECT_TRUE(missing_trait_value(-98.5));
    EXPECT_TRUE(missing_trait_value(-99.3));
    EXPECT_FALSE(missing_trait_value(-98.0));
    EXPECT_FALSE(missing_trait_value(-99.5));  // nearest integer -100
    EXPECT_FALSE(missing_trait_value(99.0));
    EXPECT_FALSE(missing_trait_value(1.0e300));
}

// ScanError is thrown for a label that is not one of the three pairings, and for a presence table
// with fewer entries than the store has loci.
TEST(ScanTables, RefuseALabelThatNamesNoPairingAndShortPresenceTables) {
    ScanTables tables;
    auto bad_label = make_store({0.0, 10.0}, {{config("1+2,3+3", 1.0, {"1010", "1010"})}});
    EXPECT_THROW(prepare_scan_tables(bad_label, tables), ScanError);
    auto short_presence = make_store({0.0, 10.0}, {{config("1+2,3+4", 1.0, {"1010"})}});
    EXPECT_THROW(prepare_scan_tables(short_presence, tables), ScanError);
}

}  // namespace
}  // namespace qtl_regression
