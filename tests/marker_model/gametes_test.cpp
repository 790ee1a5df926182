// Parental genotypes, gametes, offspring genotypes and expected band patterns.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "marker_model/marker_model_internal.hpp"

namespace marker_model {
namespace {

// Band numbers placed in homologue slots. A slot holding 0 is a homologue with no band, and
// gametes and offspring show 0 the same way.
constexpr int A = 1;
constexpr int B = 2;

// One gamete row as the tests write it: the two slot values carried by the gamete and its
// probability.
struct ExpectedGamete {
    int first;
    int second;
    double probability;
};

// The count is checked with ASSERT first, so the loop never indexes past the end of want. Rows are
// compared position by position, so the order of the table is tested as well as its contents.
void expect_gametes(const GameteTable& table, const std::vector<ExpectedGamete>& want) {
    ASSERT_EQ(table.count, static_cast<int>(want.size()));
    for (int g = 0; g < table.count; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(table.gametes[g].first, want[g].first);
        EXPECT_EQ(table.gametes[g].second, want[g].second);
        EXPECT_NEAR(table.gametes[g].probability, want[g].probability, 1e-15);
    }
}

// The genotype counts for arguments 0 to 4 follow the binomial coefficients C(4, n): 1, 4, 6, 4,
// 1. Any argument above 4 gives an empty table. For 2 and 3 the test pins the exact row order of
// the dosage entries, not only which entries occur.
TEST(ParentGenotypeTable, GenotypeCountsAndDosageOrder) {
    EXPECT_EQ(parent_genotype_table(0).genotypes, 1);
    EXPECT_EQ(parent_genotype_table(1).genotypes, 4);
    EXPECT_EQ(parent_genotype_table(2).genotypes, 6);
    EXPECT_EQ(parent_genotype_table(3).genotypes, 4);
    EXPECT_EQ(parent_genotype_table(4).genotypes, 1);
    EXPECT_EQ(parent_genotype_table(5).genotypes, 0);  // outside the model

    const auto two = parent_genotype_table(2);
    const std::vector<std::array<int, 2>> order{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 3}, {3, 1}};
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(two.dosages[g][0], order[g][0]) << g;
        EXPECT_EQ(two.dosages[g][1], order[g][1]) << g;
    }
    const auto three = parent_genotype_table(3);
    EXPECT_EQ(three.dosages[1], (std::array<int, 4>{1, 1, 2, 0}));
    EXPECT_EQ(three.dosages[3], (std::array<int, 4>{2, 1, 1, 0}));
}

// Each band is written once per copy given by its dosage, in band order, and the slots left over
// are filled with 0. For example, bands {2, 5} with dosages {1, 2} give {2, 5, 5, 0}.
TEST(HomologueSlots, BandsRepeatedByDosageNullsLast) {
    ParentBandList bands;
    bands.count = 2;
    bands.bands[0] = 2;
    bands.bands[1] = 5;
    EXPECT_EQ(homologue_slots(bands, {1, 2, 0, 0}), (HomologueSlots{2, 5, 5, 0}));
    EXPECT_EQ(homologue_slots(ParentBandList{}, {0, 0, 0, 0}), (HomologueSlots{0, 0, 0, 0}));
}

// Only positions scored exactly 1 become bands, numbered from 1. The scores 9 and 2 at positions 2
// and 5 are skipped. So {1,9,0,1,2,0,0,1} gives bands 1, 4 and 8.
TEST(ParentBandList, OnlyPhenotypeOneCounts) {
    const auto list = parent_band_list({1, 9, 0, 1, 2, 0, 0, 1});
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.bands[0], 1);
    EXPECT_EQ(list.bands[1], 4);
    EXPECT_EQ(list.bands[2], 8);
}

// Identical gametes from different slot pairs are merged into one row. For a duplex, the six pairs
// of four slots are one AA pair, one 00 pair and four A0 pairs, which gives 1/6, 1/6 and 4/6. With
// rate a the simplex rows still sum to 1: (1-a)/2 + (1-a)/2 + 3a/4 + a/4. At a = 0.1 that is 0.45,
// 0.525 and 0.025.
TEST(ParentGametes, TableOfEdgeCases) {
    const double a = 0.1;
    // A parent with no band: one null gamete at every rate.
    expect_gametes(parent_gametes(0.0, {0, 0, 0, 0}), {{0, 0, 1.0}});
    // A nonzero rate cannot create a band, so a parent with no band still has a single null row.
    expect_gametes(parent_gametes(a, {0, 0, 0, 0}), {{0, 0, 1.0}});
    // Simplex.
    expect_gametes(parent_gametes(0.0, {A, 0, 0, 0}), {{A, 0, 0.5}, {0, 0, 0.5}});
    expect_gametes(parent_gametes(a, {A, 0, 0, 0}),
                   {{A, 0, (1 - a) / 2}, {0, 0, (1 - a) / 2 + 3 * a / 4}, {A, A, a / 4}});
    // Duplex.
    expect_gametes(parent_gametes(0.0, {A, A, 0, 0}), {{A, A, 1.0 / 6}, {0, 0, 1.0 / 6}, {A, 0, 4.0 / 6}});
    // Two bands, one copy each.
    expect_gametes(parent_gametes(0.0, {A, B, 0, 0}),
                   {{A, B, 1.0 / 6}, {0, 0, 1.0 / 6}, {A, 0, 2.0 / 6}, {B, 0, 2.0 / 6}});
}

// The check covers repeated bands and an all-same parent. Four distinct bands at a nonzero rate
// fill the table to kMaxGametes rows.
TEST(ParentGametes, ProbabilitiesSumToOne) {
    for (double alpha : {0.0, 0.05, 0.16}) {
        for (const HomologueSlots& slots : {HomologueSlots{1, 2, 3, 4}, HomologueSlots{1, 1, 2, 0},
                                            HomologueSlots{3, 3, 3, 0}, HomologueSlots{1, 1, 1, 1}}) {
            const auto table = parent_gametes(alpha, slots);
            double sum = 0.0;
            for (int g = 0; g < table.count; ++g) sum += table.gametes[g].probability;
            EXPECT_NEAR(sum, 1.0, 1e-14);
        }
    }
    EXPECT_EQ(parent_gametes(0.16, {1, 2, 3, 4}).count, kMaxGametes);
}

// The first parent's gamete fills slots 0-1 and the second parent's gamete fills slots 2-3. Each
// probability is the product of the two gamete probabilities, here 0.5 × 1.
TEST(OffspringGenotypes, SimplexByNulliplexGivesTwoGenotypesAndPatterns) {
    OffspringGenotypeTable genotypes;
    offspring_genotypes(parent_gametes(0.0, {A, 0, 0, 0}), parent_gametes(0.0, {0, 0, 0, 0}), genotypes);
    ASSERT_EQ(genotypes.count, 2);
    EXPECT_EQ(genotypes.genotypes[0].slots, (std::array<int, 4>{A, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(genotypes.genotypes[0].probability, 0.5);
    EXPECT_EQ(genotypes.genotypes[1].slots, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(genotypes.genotypes[1].probability, 0.5);

    // Band k sets position k-1 of the presence vector, so band A marks position 0.
    ExpectedPatternTable patterns;
    offspring_band_classes(genotypes, patterns);
    ASSERT_EQ(patterns.count, 2);
    EXPECT_EQ(patterns.patterns[0].presence, (BandPattern{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(patterns.patterns[0].probability, 0.5);
    EXPECT_EQ(patterns.patterns[1].presence, (BandPattern{}));
    EXPECT_DOUBLE_EQ(patterns.patterns[1].probability, 0.5);
}

// The orders (A0, 00) and (00, A0) have 0.25 each. They merge into one {A,0,0,0} entry with 0.5,
// and the swapped layout {0,0,A,0} is not kept.
TEST(OffspringGenotypes, SwappedGametesAreOneGenotype) {
    // Both parents simplex: (A,0,0,0) and (0,0,A,0) are one entry.
    OffspringGenotypeTable genotypes;
    offspring_genotypes(parent_gametes(0.0, {A, 0, 0, 0}), parent_gametes(0.0, {A, 0, 0, 0}), genotypes);
    ASSERT_EQ(genotypes.count, 3);
    EXPECT_EQ(genotypes.genotypes[0].slots, (std::array<int, 4>{A, 0, A, 0}));
    EXPECT_DOUBLE_EQ(genotypes.genotypes[0].probability, 0.25);
    EXPECT_EQ(genotypes.genotypes[1].slots, (std::array<int, 4>{A, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(genotypes.genotypes[1].probability, 0.5);
    EXPECT_EQ(genotypes.genotypes[2].slots, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(genotypes.genotypes[2].probability, 0.25);

    // (A,B,0,0) and (0,0,A,B) likewise.
    offspring_genotypes(parent_gametes(0.0, {A, B, 0, 0}), parent_gametes(0.0, {A, B, 0, 0}), genotypes);
    // AB from one parent and 00 from the other has probability 1/6 × 1/6 = 1/36 in each order.
    // Merging both orders gives 2/36.
    int ab_null = -1;
    for (int g = 0; g < genotypes.count; ++g) {
        const auto& s = genotypes.genotypes[g].slots;
        EXPECT_NE(s, (std::array<int, 4>{0, 0, A, B})) << "swapped copy kept as its own entry";
        if (s == std::array<int, 4>{A, B, 0, 0}) ab_null = g;
    }
    ASSERT_GE(ab_null, 0);
    EXPECT_DOUBLE_EQ(genotypes.genotypes[ab_null].probability, 2.0 / 36);
}

// A band copied in two slots sets its position once, and slots holding 0 set nothing. Under duplex
// × null, AA (1/6) and A0 (4/6) share one pattern worth 5/6. That pattern comes first because the
// first genotype shows it.
TEST(OffspringBandClasses, PresenceVectorsMergeInFirstOccurrenceOrder) {
    EXPECT_EQ(homologues_to_bands({2, 5, 5, 0}), (BandPattern{0, 1, 0, 0, 1, 0, 0, 0}));
    // Duplex x null: (A,A) 1/6 and (A,0) 4/6 show the same pattern.
    OffspringGenotypeTable genotypes;
    offspring_genotypes(parent_gametes(0.0, {A, A, 0, 0}), parent_gametes(0.0, {0, 0, 0, 0}), genotypes);
    ExpectedPatternTable patterns;
    offspring_band_classes(genotypes, patterns);
    ASSERT_EQ(patterns.count, 2);
    EXPECT_EQ(patterns.patterns[0].presence[0], 1);
    EXPECT_NEAR(patterns.patterns[0].probability, 5.0 / 6, 1e-15);
    EXPECT_EQ(patterns.patterns[1].presence[0], 0);
    EXPECT_NEAR(patterns.patterns[1].probability, 1.0 / 6, 1e-15);
}

// Score vectors are grouped only when identical, including any 9s, so {1,9} and {1,1} stay
// separate. Counts are doubles, and the groups appear in order of first occurrence: 3, 2, 1.
TEST(ObservedPatterns, CountsInOrderOfFirstOccurrence) {
    const std::vector<std::array<int, 8>> offspring{
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 9, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 9, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}};
    const auto table = observed_patterns(offspring);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].scores, offspring[0]);
    EXPECT_EQ(table[0].count, 3.0);
    EXPECT_EQ(table[1].scores, offspring[1]);
    EXPECT_EQ(table[1].count, 2.0);
    EXPECT_EQ(table[2].count, 1.0);
}

}  // namespace
}  // namespace marker_model
