/*
 * Checks the two-locus gamete tables built from a four-homologue phase, the offspring classes of a
 * marker pair, the 24-entry ordering table and genotype comparison. Small helpers turn digit
 * strings into phases and compare gamete tables row by row. The tests pin exact gamete lists and
 * counts for small phases. They check that column sums stay fixed whatever the phases. They also
 * check that PairClassBuilder's merge of genotypes reproduces a plain all-pairs merge row for row,
 * with one builder reused across cases.
 */
#include "pairwise/pair_classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace pairwise {
namespace {

// Phase from the alleles of homologues 1..4 at locus 1 and at locus 2, as digits.
Phase phase(const std::string& locus1, const std::string& locus2) {
    // Starts from all zeros, then gives homologue h its locus-1 and locus-2 digits: phase("1000",
    // "0100") puts band 1 at locus 1 on homologue 1 and band 1 at locus 2 on homologue 2. Both
    // strings need at least four single-digit characters.
    Phase p{};
    for (std::size_t h = 0; h < 4; ++h) {
        p[h][0] = locus1[h] - '0';
        p[h][1] = locus2[h] - '0';
    }
    return p;
}

// Allele values are narrowed to uint8_t, so the tests keep them to small band numbers.
Chromosome chrom(int a, int b) { return Chromosome{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)}; }

// One expected gamete row: its two chromosomes in table order and its three counts.
struct ExpectedGamete {
    Chromosome first, second;
    std::array<int, 3> counts;
};

// The size is asserted first, so a short table stops here instead of indexing past its end; the
// trace numbers gametes from 1.
void expect_gametes(const TwoLocusGameteTable& got, const std::vector<ExpectedGamete>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("gamete " + std::to_string(i + 1));
        EXPECT_EQ(got[i].first, want[i].first);
        EXPECT_EQ(got[i].second, want[i].second);
        EXPECT_EQ(got[i].counts, want[i].counts);
    }
}

// Adds each of the three count columns over all gametes; every phase tested here gives 12, 24, 12.
std::array<int, 3> count_sums(const TwoLocusGameteTable& t) {
    std::array<int, 3> s{};
    for (const auto& g : t)
        for (std::size_t i = 0; i < 3; ++i) s[i] += g.counts[i];
    return s;
}

// Besides being the 24 distinct orderings of 0..3, the table is pinned at its first, second and
// last entries, so its order is part of the contract.
TEST(PermutationTable, HoldsTheTwentyFourOrderingsIdentityFirst) {
    std::set<std::array<int, 4>> seen(kPermutationTable.begin(), kPermutationTable.end());
    EXPECT_EQ(seen.size(), 24u);
    for (auto o : kPermutationTable) {
        std::sort(o.begin(), o.end());
        EXPECT_EQ(o, (std::array<int, 4>{0, 1, 2, 3}));
    }
    EXPECT_EQ(kPermutationTable[0], (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(kPermutationTable[1], (std::array<int, 4>{2, 1, 3, 0}));
    EXPECT_EQ(kPermutationTable[23], (std::array<int, 4>{3, 0, 1, 2}));
}

// With no band anywhere, every gamete is the same null pair, so one row takes the full 12, 24, 12.
TEST(TwoLocusGametes, ParentWithoutBandsGivesOneNullGamete) {
    expect_gametes(two_locus_gametes(phase("0000", "0000")), {{chrom(0, 0), chrom(0, 0), {12, 24, 12}}});
}

TEST(TwoLocusGametes, CouplingParent) {
    expect_gametes(two_locus_gametes(phase("1000", "1000")), {
                                                                 {chrom(1, 1), chrom(0, 0), {6, 6, 0}},
                                                                 {chrom(0, 0), chrom(0, 0), {6, 6, 0}},
                                                                 {chrom(1, 0), chrom(0, 0), {0, 6, 6}},
                                                                 {chrom(0, 1), chrom(0, 0), {0, 6, 6}},
                                                             });
}

// Bands on different homologues give five gamete types, including one carrying both marked
// chromosomes.
TEST(TwoLocusGametes, RepulsionParent) {
    expect_gametes(two_locus_gametes(phase("1000", "0100")), {
                                                                 {chrom(1, 0), chrom(0, 0), {4, 6, 2}},
                                                                 {chrom(0, 1), chrom(0, 0), {4, 6, 2}},
                                                                 {chrom(1, 1), chrom(0, 0), {0, 2, 2}},
                                                                 {chrom(0, 0), chrom(0, 0), {2, 6, 4}},
                                                                 {chrom(1, 0), chrom(0, 1), {2, 4, 2}},
                                                             });
}

// A single pairing's counts add up to 4, 8, 4, which is 16 ways. Three such pairings give the 48
// of the full table, and each coupling row here is a third of the row in CouplingParent.
TEST(TwoLocusGametes, OnePairingCountsSixteenWays) {
    // Coupling parent, pairing {1,2}{3,4}: parental chromosomes of homologue 1
    // pair with either null homologue of the other bivalent.
    expect_gametes(bivalent_pairing_gametes(phase("1000", "1000")), {
                                                                        {chrom(1, 1), chrom(0, 0), {2, 2, 0}},
                                                                        {chrom(0, 0), chrom(0, 0), {2, 2, 0}},
                                                                        {chrom(1, 0), chrom(0, 0), {0, 2, 2}},
                                                                        {chrom(0, 1), chrom(0, 0), {0, 2, 2}},
                                                                    });
}

// Four distinct bands per locus split the same 48 ways over 42 gametes.
TEST(TwoLocusGametes, FourDistinctBandsGiveFortyTwoGametes) {
    const auto t = two_locus_gametes(phase("1234", "1234"));
    EXPECT_EQ(t.size(), 42u);
    EXPECT_EQ(count_sums(t), (std::array<int, 3>{12, 24, 12}));
}

TEST(PairOffspringClasses, CouplingWithNullParent) {
    PairClassBuilder builder;
    const auto& classes = pair_offspring_classes(phase("1000", "1000"), phase("0000", "0000"), builder);
    ASSERT_EQ(classes.size(), 4);
    // Pattern index 8 x locus + band - 1: both marks band 1 at locus 1 (index 0) and at locus 2
    // (index 8).
    const PresencePattern both = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const PresencePattern none{};
    const PresencePattern only1 = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const PresencePattern only2 = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(classes[0].pattern(), both);
    EXPECT_EQ(classes[1].pattern(), none);
    EXPECT_EQ(classes[2].pattern(), only1);
    EXPECT_EQ(classes[3].pattern(), only2);
    // These are the products of the coupling gamete counts with the null parent's single 12, 24,
    // 12 row. For example 6 x 12 = 72, 6 x 24 = 144, and 6 x 24 + 6 x 12 = 216.
    const std::array<int, 6> parental = {72, 144, 0, 216, 72, 72};
    const std::array<int, 6> recombinant = {0, 144, 72, 72, 72, 216};
    EXPECT_EQ(classes[0].columns, parental);
    EXPECT_EQ(classes[1].columns, parental);
    EXPECT_EQ(classes[2].columns, recombinant);
    EXPECT_EQ(classes[3].columns, recombinant);
    EXPECT_EQ(classes.find(0), 1);
    EXPECT_EQ(classes.find(2), -1);
}

// The columns of every phase combination add up to 144, 576, 144, 576, 288,
// 576, so that the class probabilities add up to 1 at every r.
TEST(PairOffspringClasses, ColumnSumsOverAllClasses) {
    const std::vector<std::pair<Phase, Phase>> cases = {
        {phase("1000", "1000"), phase("0000", "0000")},
        {phase("1000", "0100"), phase("1100", "1000")},
        {phase("1200", "3100"), phase("1230", "0213")},
        {phase("1234", "1234"), phase("5678", "5678")},
        {phase("1234", "4321"), phase("1234", "2143")},
    };
    PairClassBuilder builder;
    for (const auto& [p1, p2] : cases) {
        EXPECT_EQ(count_sums(two_locus_gametes(p1)), (std::array<int, 3>{12, 24, 12}));
        const auto& classes = pair_offspring_classes(p1, p2, builder);
        std::array<int, 6> sums{};
        for (const auto& c : classes.classes())
            for (std::size_t i = 0; i < 6; ++i) sums[i] += c.columns[i];
        // These are products of the gamete sums 12, 24, 12: 12 x 12 = 144, 24 x 24 = 576, and for
        // the mixed columns 2 x 12 x 24 = 576 and 2 x 12 x 12 = 288.
        EXPECT_EQ(sums, (std::array<int, 6>{144, 576, 144, 576, 288, 576}));
    }
}

// The plain merge: every row against every later unmerged one under the 24
// orderings. The builder's hashed merge must give the same table.
PairGenotypeTable reference_genotypes(const TwoLocusGameteTable& g1, const TwoLocusGameteTable& g2) {
    // Each pair of gametes, one from each parent, gives a four-chromosome genotype. Its six
    // columns are the same-index products and the symmetric cross sums of the two count triples.
    PairGenotypeTable rows;
    for (const auto& g : g1)
        for (const auto& h : g2)
            rows.push_back(PairGenotype{{g.first, g.second, h.first, h.second},
                                        {g.counts[0] * h.counts[0], g.counts[1] * h.counts[1],
                                         g.counts[2] * h.counts[2], g.counts[0] * h.counts[1] + g.counts[1] * h.counts[0],
                                         g.counts[0] * h.counts[2] + g.counts[2] * h.counts[0],
                                         g.counts[1] * h.counts[2] + g.counts[2] * h.counts[1]}});
    // The first unmerged row absorbs every later row that matches it under some ordering. Rows
    // keep their first-appearance order, and the test compares in that order.
    PairGenotypeTable merged;
    std::vector<bool> used(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (used[i]) continue;
        PairGenotype d = rows[i];
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (!used[j] && pair_genotypes_differ(d, rows[j], kPermutationTable) == 0) {
                used[j] = true;
                for (std::size_t k = 0; k < 6; ++k) d.columns[k] += rows[j].columns[k];
            }
        merged.push_back(d);
    }
    return merged;
}

TEST(PairOffspringClasses, HashedGenotypeMergeEqualsPlainMerge) {
    const std::vector<std::pair<Phase, Phase>> cases = {
        {phase("1000", "0100"), phase("1100", "1000")},
        {phase("1200", "3100"), phase("1230", "0213")},
        {phase("1234", "4321"), phase("1234", "2143")},  // shared bands: genotypes merge across parents
        {phase("1234", "1234"), phase("5678", "5678")},
    };
    PairClassBuilder builder;
    for (const auto& [p1, p2] : cases) {
        const auto g1 = two_locus_gametes(p1);
        const auto g2 = two_locus_gametes(p2);
        // combine_pair_gametes fills builder.genotypes() on its own, without going through
        // pair_offspring_classes.
        builder.combine_pair_gametes(g1, g2);
        const auto want = reference_genotypes(g1, g2);
        const auto& got = builder.genotypes();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].chromosomes, want[i].chromosomes) << "genotype " << i;
            EXPECT_EQ(got[i].columns, want[i].columns) << "genotype " << i;
        }
    }
}

TEST(PairOffspringClasses, FourDistinctBandsInEachParentAreAllAnalysed) {
    PairClassBuilder builder;
    const auto& classes = pair_offspring_classes(phase("1234", "1234"), phase("5678", "5678"), builder);
    // 1764 = 42 x 42: with disjoint bands, no two gamete pairs merge.
    EXPECT_EQ(builder.genotypes().size(), 1764u);
    // A gamete shows two of the parent's four bands at each locus, any pair
    // with any pair (36 presence types of 42 gametes); the parents share no
    // band, so the classes are the 36 x 36 combinations.
    EXPECT_EQ(classes.size(), 1296);
}

// A return of 0 means the four chromosomes match under some ordering; other only changes the last
// chromosome, and it gives 1.
TEST(PairGenotypesDiffer, SameChromosomesInAnyOrder) {
    const PairGenotype w{{chrom(1, 1), chrom(0, 0), chrom(2, 0), chrom(0, 2)}, {}};
    const PairGenotype swapped{{chrom(2, 0), chrom(0, 2), chrom(1, 1), chrom(0, 0)}, {}};
    const PairGenotype other{{chrom(1, 1), chrom(0, 0), chrom(2, 0), chrom(0, 0)}, {}};
    EXPECT_EQ(pair_genotypes_differ(w, swapped, kPermutationTable), 0);
    EXPECT_EQ(pair_genotypes_differ(w, other, kPermutationTable), 1);
    // The expected pattern is locus-1 bands 1 and 2 at indices 0 and 1, and locus-2 band 1 at
    // index 8.
    EXPECT_EQ(pair_band_presence(other),
              (PresencePattern{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pairwise
