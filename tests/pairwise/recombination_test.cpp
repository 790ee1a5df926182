#include "pairwise/recombination.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "textio/textio.hpp"

namespace pairwise {
namespace {

Phase phase(const std::string& locus1, const std::string& locus2) {
    Phase p{};
    for (std::size_t h = 0; h < 4; ++h) {
        p[h][0] = locus1[h] - '0';
        p[h][1] = locus2[h] - '0';
    }
    return p;
}

std::string f(double v, int w, int d) { return textio::edit_fixed(v, w, d, textio::Rounding::HalfAway); }

// Parent 1 with one band at both loci, parent 2 without bands. Coupling
// classes: both bands, neither, locus-1 band only, locus-2 band only.
// Repulsion classes: locus-1 only, locus-2 only, both, neither.
class SimplexPair : public ::testing::Test {
protected:
    PairClassBuilder coupling_builder, repulsion_builder;
    const PairClassTable& coupling = pair_offspring_classes(phase("1000", "1000"), phase("0000", "0000"), coupling_builder);
    const PairClassTable& repulsion = pair_offspring_classes(phase("1000", "0100"), phase("0000", "0000"), repulsion_builder);
};

TEST_F(SimplexPair, ClassProbabilitiesAtOneTenth) {
    const auto p = pair_class_probabilities(coupling, 0.1);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0], 0.45, 1e-15);
    EXPECT_NEAR(p[1], 0.45, 1e-15);
    EXPECT_NEAR(p[2], 0.05, 1e-15);
    EXPECT_NEAR(p[3], 0.05, 1e-15);
    for (double r : {0.0, 0.3, 0.5, 0.9, 1.0}) {
        const auto q = pair_class_probabilities(repulsion, r);
        EXPECT_NEAR(std::accumulate(q.begin(), q.end(), 0.0), 1.0, 1e-14) << r;
    }
}

TEST_F(SimplexPair, CouplingEstimate) {
    const std::vector<int> observed = {45, 45, 5, 5};
    const auto e = estimate_recombination_fraction(100, observed, coupling);
    EXPECT_NEAR(e.r, 0.1, 3e-5);
    EXPECT_EQ(f(e.r, 7, 4), " 0.1000");
    EXPECT_EQ(f(e.l1, 8, 2), "  -44.22");
    EXPECT_EQ(f(e.l0, 8, 2), "  -60.21");
    EXPECT_EQ(f(e.lod, 8, 2), "   15.98");
    EXPECT_EQ(f(e.chi_square, 7, 2), "   0.00");
    EXPECT_DOUBLE_EQ(e.lod, e.l1 - e.l0);
    EXPECT_TRUE(e.converged);
    EXPECT_EQ(e.iterations, 30);  // the update is r' = 0.75 r + 0.25 x 0.1
}

TEST_F(SimplexPair, NoRecombinantOffspringStopsNearZero) {
    // r' = 0.75 r from 0.25; the step 0.25 r first falls below 1e-5 at the
    // 32nd update, leaving 0.25 x 0.75^32.
    const std::vector<int> observed = {50, 50, 0, 0};
    const auto e = estimate_recombination_fraction(100, observed, coupling);
    EXPECT_EQ(e.iterations, 32);
    EXPECT_NEAR(e.r, 0.25 * std::pow(0.75, 32), 1e-12);
    EXPECT_EQ(f(e.r, 5, 3), "0.000");
    EXPECT_EQ(f(e.r, 7, 4), " 0.0000");
    EXPECT_EQ(f(e.lod, 8, 2), "   30.10");
    // The two empty classes add n P(c | r) = 100 x r/2 each to the chi-square.
    const double s = 1.0 - e.r;
    const double both = (50 - 50 * s) * (50 - 50 * s) / (50 * s);
    EXPECT_NEAR(e.chi_square, 2 * both + 100 * e.r, 1e-12);
    EXPECT_NEAR(e.l1, 100 * std::log10(s / 2), 1e-12);
}

TEST_F(SimplexPair, RepulsionClimbsTowardsOne) {
    const std::vector<int> observed = {5, 5, 45, 45};
    const auto e = estimate_recombination_fraction(100, observed, repulsion);
    EXPECT_GT(e.r, 0.9995);
    EXPECT_LT(e.r, 1.0);
    EXPECT_EQ(f(e.r, 5, 3), "1.000");
    EXPECT_EQ(f(e.l1, 8, 2), "  -50.72");
    // Near r = 1 the classes have probabilities near 1/6, 1/6, 1/3, 1/3.
    EXPECT_NEAR(e.l1, 10 * std::log10(1.0 / 6) + 90 * std::log10(1.0 / 3), 5e-3);
}

TEST_F(SimplexPair, NoOffspringLeavesRAndChiSquareWithoutValue) {
    // r = 0 / 0 from the first step, and every chi-square term divides by an
    // expected count of 0; the log-likelihoods of no observation are 0.
    const std::vector<int> observed = {0, 0, 0, 0};
    const auto e = estimate_recombination_fraction(0, observed, coupling);
    EXPECT_TRUE(std::isnan(e.r));
    EXPECT_TRUE(std::isnan(e.chi_square));
    EXPECT_EQ(e.l1, 0.0);
    EXPECT_EQ(e.l0, 0.0);
    EXPECT_EQ(e.lod, 0.0);
    EXPECT_EQ(e.iterations, 0);
}

TEST_F(SimplexPair, IterationCapKeepsTheLastValue) {
    const std::vector<int> observed = {45, 45, 5, 5};
    const auto e = estimate_recombination_fraction(100, observed, coupling, 3);
    EXPECT_FALSE(e.converged);
    EXPECT_EQ(e.iterations, 3);
    EXPECT_NEAR(e.r, 0.1 + 0.15 * 0.75 * 0.75 * 0.75, 1e-12);
}

// Both parents with four distinct bands, the same band on a homologue at
// both loci, the parents sharing none: a class whose locus-2 bands are its
// locus-1 bands arises only without recombinant chromosomes (column a1 = 4
// of 144, the other columns 0). With every offspring in one such class the
// estimate reaches exactly 0, where the classes needing recombinants have
// probability 0: they add nothing, and nothing becomes 0/0.
TEST(RecombinationEstimate, ExactlyZeroWithImpossibleClasses) {
    PairClassBuilder builder;
    const auto& classes = pair_offspring_classes(phase("1234", "1234"), phase("5678", "5678"), builder);
    // Bands 1, 2 of parent 1 and 5, 6 of parent 2 at both loci.
    const std::uint16_t mask = 0x33 | 0x33 << 8;
    const int c = classes.find(mask);
    ASSERT_GE(c, 0);
    EXPECT_EQ(classes[c].columns, (std::array<int, 6>{4, 0, 0, 0, 0, 0}));
    std::vector<int> observed(static_cast<std::size_t>(classes.size()), 0);
    observed[static_cast<std::size_t>(c)] = 10;
    const auto e = estimate_recombination_fraction(10, observed, classes);
    EXPECT_EQ(e.r, 0.0);
    EXPECT_EQ(e.iterations, 2);
    EXPECT_NEAR(e.l1, 10 * std::log10(4.0 / 144), 1e-12);
    // Observed class: (10 - 10/36)^2 / (10/36); every other class with a1 > 0
    // adds 10/36; in all n (1 - P) / P = 350.
    EXPECT_NEAR(e.chi_square, 350.0, 1e-9);
    EXPECT_TRUE(std::isfinite(e.lod));
}

}  // namespace
}  // namespace pairwise
