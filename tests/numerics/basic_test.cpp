// DSVRGP, DPERMU, DPERMA, DCHIDF, ACHAR, DMACH4.
#include "numerics/numerics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace numerics {
namespace {

// Used as the expected result of 1/0 and of a distribution function at infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

// 2^-52 is the spacing of doubles just above 1.
TEST(Dmach, IsTwoToTheMinus52) { EXPECT_EQ(DMACH4(), std::ldexp(1.0, -52)); }

// perm is reordered with the values, so perm[i] ends as the entry that went with the i-th smallest
// value. Here -1 came from index 1, 0 from 3, 2.5 from 2 and 3 from 0.
TEST(Dsvrgp, SortsAscendingAndCarriesThePermutation) {
    const std::vector<double> x{3.0, -1.0, 2.5, 0.0};
    std::vector<double> sorted(4);
    std::vector<int> perm{0, 1, 2, 3};
    DSVRGP(x, sorted, perm);
    EXPECT_EQ(sorted, (std::vector<double>{-1.0, 0.0, 2.5, 3.0}));
    EXPECT_EQ(perm, (std::vector<int>{1, 3, 2, 0}));
}

// The entries of perm move with the values and are not replaced by indices.
TEST(Dsvrgp, CarriesAPresetPermutation) {
    const std::vector<double> x{2.0, 1.0};
    std::vector<double> sorted(2);
    std::vector<int> perm{7, 9};
    DSVRGP(x, sorted, perm);
    EXPECT_EQ(perm, (std::vector<int>{9, 7}));
}

// Equal keys keep their input order, so the sort is stable.
TEST(Dsvrgp, AllEqualValuesLeaveThePermutationUnchanged) {
    for (int n : {1, 5, 100}) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.25), sorted(static_cast<std::size_t>(n));
        std::vector<int> perm(static_cast<std::size_t>(n));
        std::iota(perm.begin(), perm.end(), 0);
        DSVRGP(x, sorted, perm);
        for (int i = 0; i < n; ++i) EXPECT_EQ(perm[static_cast<std::size_t>(i)], i);
    }
}

// 1/0.0 is +infinity for doubles, so zero counts sort last, and larger counts come first. The keys
// 1/3 at positions 0 and 3 tie and keep their order.
TEST(Dsvrgp, ReciprocalCountsWithInfinityPutUncountedLast) {
    // Six gametes with compatibility counts; the key is 1 / count.
    const std::vector<int> counts{3, 0, 5, 3, 1, 0};
    std::vector<double> key;
    for (int c : counts) key.push_back(1.0 / static_cast<double>(c));
    std::vector<double> sorted(6);
    std::vector<int> order{0, 1, 2, 3, 4, 5};
    DSVRGP(key, sorted, order);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 3, 4, 1, 5}));
    EXPECT_EQ(sorted[4], kInf);
    EXPECT_EQ(sorted[5], kInf);
}

// The loop stops before the last two entries, where the two NaNs sit and any comparison would be
// false. The NaNs come last in input order, 3 before 17. Within each run of equal values, perm
// must rise.
TEST(Dsvrgp, StableForLongVectorsAndNanLast) {
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> d(0, 9);
    std::vector<double> x(500);
    for (auto& v : x) v = d(gen);
    x[17] = std::numeric_limits<double>::quiet_NaN();
    x[3] = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> perm(500);
    std::iota(perm.begin(), perm.end(), 0);
    std::vector<double> sorted(500);
    DSVRGP(x, sorted, perm);
    for (std::size_t i = 0; i + 3 < 500; ++i) {
        ASSERT_LE(sorted[i], sorted[i + 1]);
        if (sorted[i] == sorted[i + 1]) {
            ASSERT_LT(perm[i], perm[i + 1]);
        }
    }
    EXPECT_EQ(perm[498], 3);
    EXPECT_EQ(perm[499], 17);
    for (std::size_t i = 0; i < 498; ++i) EXPECT_EQ(sorted[i], x[static_cast<std::size_t>(perm[i])]);
}

// The output vector may be the same object as the input.
TEST(Dsvrgp, SortedMayBeTheInput) {
    std::vector<double> x{5, 4, 3, 2, 1};
    std::vector<int> perm{0, 1, 2, 3, 4};
    DSVRGP(x, x, perm);
    EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(perm, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(Dsvrgp, EmptyIsATerminalError) {
    std::vector<double> x, s;
    std::vector<int> p;
    EXPECT_THROW(DSVRGP(x, s, p), TerminalError);
}

// Each output y[i] is x[perm[i]].
TEST(Dpermu, PicksByThePermutation) {
    const std::vector<double> x{10, 20, 30, 40};
    const std::vector<int> perm{2, 0, 3, 1};
    std::vector<double> y(4);
    DPERMU<double>(x, perm, y);
    EXPECT_EQ(y, (std::vector<double>{30, 10, 40, 20}));
}

// Each row i becomes the former row rows[i]: {2,0,1} puts old row 2, {5,6}, first. With false, the
// same rule applies to columns, so {1,0} swaps the two columns.
TEST(Dperma, PermutesRowsAndColumnsInPlace) {
    // 3 x 2, row-major.
    std::vector<int> a{1, 2, 3, 4, 5, 6};
    const std::vector<int> rows{2, 0, 1};
    DPERMA<int>(a, 3, 2, rows, true);
    EXPECT_EQ(a, (std::vector<int>{5, 6, 1, 2, 3, 4}));
    const std::vector<int> cols{1, 0};
    DPERMA<int>(a, 3, 2, cols, false);
    EXPECT_EQ(a, (std::vector<int>{6, 5, 2, 1, 4, 3}));
}

TEST(Dperma, RowsThenColumnsOfASquareTable) {
    // entry (a, b) becomes the former entry (order(a), order(b)).
    std::vector<double> t(9);
    for (int i = 0; i < 9; ++i) t[static_cast<std::size_t>(i)] = i;
    const std::vector<int> order{2, 0, 1};
    DPERMA<double>(t, 3, 3, order, true);
    DPERMA<double>(t, 3, 3, order, false);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t[static_cast<std::size_t>(i * 3 + j)], order[static_cast<std::size_t>(i)] * 3 + order[static_cast<std::size_t>(j)]);
}

TEST(Dchidf, KnownUpperTails) {
    EXPECT_NEAR(1.0 - DCHIDF(3.841459, 1.0), 0.05, 1e-7);
    EXPECT_NEAR(1.0 - DCHIDF(9.487729, 4.0), 0.05, 1e-7);
    EXPECT_NEAR(1.0 - DCHIDF(10.83, 1.0), 0.001, 2e-6);
    EXPECT_LT(1.0 - DCHIDF(10.83, 1.0), 0.001);
    EXPECT_GT(1.0 - DCHIDF(10.82, 1.0), 0.001);
    EXPECT_NEAR(1.0 - DCHIDF(40.0, 1.0), 2.5396286e-10, 1e-15);
}

// With 2 degrees of freedom the chi-square distribution function is 1 - exp(-x/2).
TEST(Dchidf, TwoDegreesOfFreedomIsExponential) {
    for (double x : {0.1, 1.0, 3.0, 10.0}) EXPECT_NEAR(DCHIDF(x, 2.0), 1.0 - std::exp(-x / 2.0), 1e-14);
}

// x ≤ 0 gives 0, infinite x gives 1 and NaN x gives NaN. Degrees of freedom below 0.5, or NaN,
// throw an error whose message names "degrees of freedom". Exactly 0.5 is accepted.
TEST(Dchidf, EdgesAndDomain) {
    EXPECT_EQ(DCHIDF(0.0, 1.0), 0.0);
    EXPECT_EQ(DCHIDF(-3.0, 4.0), 0.0);
    EXPECT_EQ(DCHIDF(kInf, 4.0), 1.0);
    EXPECT_TRUE(std::isnan(DCHIDF(std::numeric_limits<double>::quiet_NaN(), 4.0)));
    EXPECT_NO_THROW(DCHIDF(1.0, 0.5));
    EXPECT_THROW(DCHIDF(1.0, 0.49), TerminalError);
    EXPECT_THROW(DCHIDF(1.0, 0.0), TerminalError);
    EXPECT_THROW(DCHIDF(1.0, -2.0), TerminalError);
    EXPECT_THROW(DCHIDF(1.0, std::numeric_limits<double>::quiet_NaN()), TerminalError);
    try {
        DCHIDF(1.0, 0.0);
    } catch (const TerminalError& e) {
        EXPECT_NE(std::string(e.what()).find("degrees of freedom"), std::string::npos);
    }
}

// Codes map to their ASCII characters, so 38+27 = 65 gives 'A'. Codes outside 0-255 throw.
TEST(Achar, GivesTheCharacterOfACode) {
    EXPECT_EQ(ACHAR(65), 'A');
    EXPECT_EQ(ACHAR(64 + 26), 'Z');
    EXPECT_EQ(ACHAR(38 + 27), 'A');
    EXPECT_EQ(ACHAR(95), '_');
    EXPECT_THROW(ACHAR(-1), TerminalError);
    EXPECT_THROW(ACHAR(256), TerminalError);
}

}  // namespace
}  // namespace numerics
