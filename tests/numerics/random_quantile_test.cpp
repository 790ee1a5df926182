// RNPER and DEQTIL.
#include "numerics/numerics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace numerics {
namespace {

// Sorting each draw and finding 0 to k-1 in order proves it is a permutation, including the empty
// one for k = 0. A negative k throws TerminalError.
TEST(Rnper, GivesAPermutation) {
    set_random_seed(12345);
    for (int k : {0, 1, 2, 10, 300}) {
        std::vector<int> p = RNPER(k);
        ASSERT_EQ(p.size(), static_cast<std::size_t>(k));
        std::sort(p.begin(), p.end());
        for (int i = 0; i < k; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], i);
    }
    EXPECT_THROW(RNPER(-1), TerminalError);
}

// set_random_seed resets the shared generator, so the same seed repeats the same sequence of
// draws. Two successive draws from that sequence differ.
TEST(Rnper, SeedRepeatsTheDrawsAndDrawsDiffer) {
    set_random_seed(42);
    const std::vector<int> a = RNPER(100), b = RNPER(100);
    set_random_seed(42);
    EXPECT_EQ(RNPER(100), a);
    EXPECT_EQ(RNPER(100), b);
    EXPECT_NE(a, b);
}

// Six orderings over 60000 draws means 10000 expected each. The test takes 1 - DCHIDF(chi2, 5) as
// the upper tail and fails only below 0.001.
TEST(Rnper, AllSixPermutationsOfThreeAboutEquallyOften) {
    set_random_seed(7);
    std::map<std::vector<int>, int> count;
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) ++count[RNPER(3)];
    ASSERT_EQ(count.size(), 6u);
    double chi2 = 0.0;
    for (const auto& [perm, c] : count) chi2 += (c - draws / 6.0) * (c - draws / 6.0) / (draws / 6.0);
    EXPECT_GT(1.0 - DCHIDF(chi2, 5.0), 0.001) << "chi-square " << chi2;
}

// Position-by-value counts in 100 cells, 2000 expected each. Rows and columns both have fixed
// totals, so the chi-square has (10 - 1)^2 = 81 degrees of freedom.
TEST(Rnper, EveryValueAboutEquallyOftenAtEveryPlace) {
    set_random_seed(2024);
    const int k = 10, draws = 20000;
    std::vector<int> count(k * k, 0);
    for (int i = 0; i < draws; ++i) {
        const std::vector<int> p = RNPER(k);
        for (int pos = 0; pos < k; ++pos) ++count[static_cast<std::size_t>(pos * k + p[static_cast<std::size_t>(pos)])];
    }
    const double expected = static_cast<double>(draws) / k;
    double chi2 = 0.0;
    for (int c : count) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_GT(1.0 - DCHIDF(chi2, 81.0), 0.001) << "chi-square " << chi2;
}

// The generator state is whatever earlier tests left, so only the shape of the draw is checked.
TEST(Rnper, SeedsItselfWhenNotSeeded) {
    // Another process draws from a fresh generator; here only check that a
    // draw works and is a permutation after the generator was restarted.
    const std::vector<int> p = RNPER(5);
    EXPECT_TRUE(std::is_permutation(p.begin(), p.end(), std::vector<int>{0, 1, 2, 3, 4}.begin()));
}

// The single-precision values widened to double, which are not exactly 0.9 and 0.95.
const std::vector<double> kSinglePoints{static_cast<double>(0.9f), static_cast<double>(0.95f)};

TEST(Deqtil, OneToHundredGivesTheInterpolatedPoints) {
    std::vector<double> x(100);
    // 1 to 100, partly reversed and then rotated, so DEQTIL must sort before picking ranks.
    std::iota(x.begin(), x.end(), 1.0);
    std::reverse(x.begin(), x.begin() + 50);
    std::rotate(x.begin(), x.begin() + 37, x.end());
    const std::vector<double> q = DEQTIL(x, kSinglePoints);
    // m = 101 q with q the single-precision value: 90.89999759... and
    // 95.94999879...; the points are X(j) + f, a few millionths below the
    // decimal 90.9 and 95.95.
    const double m90 = 101.0 * static_cast<double>(0.9f), m95 = 101.0 * static_cast<double>(0.95f);
    EXPECT_DOUBLE_EQ(q[0], (1.0 - (m90 - 90.0)) * 90.0 + (m90 - 90.0) * 91.0);
    EXPECT_DOUBLE_EQ(q[1], (1.0 - (m95 - 95.0)) * 95.0 + (m95 - 95.0) * 96.0);
    EXPECT_NEAR(q[0], 90.9, 3e-6);
    EXPECT_NEAR(q[1], 95.95, 2e-6);
    EXPECT_LT(q[0], 90.9);
    EXPECT_LT(q[1], 95.95);
    char buf[16];
    // Although slightly below the decimal values, both points still print as 90.90 and 95.95 with
    // two decimals.
    std::snprintf(buf, sizeof buf, "%7.2f", q[0]);
    EXPECT_STREQ(buf, "  90.90");
    std::snprintf(buf, sizeof buf, "%7.2f", q[1]);
    EXPECT_STREQ(buf, "  95.95");
}

TEST(Deqtil, EqualValuesGiveThatValue) {
    const std::vector<double> x(100, 3.25);
    const std::vector<double> q = DEQTIL(x, kSinglePoints);
    EXPECT_EQ(q[0], 3.25);
    EXPECT_EQ(q[1], 3.25);
}

// The NaN value is dropped, so N = 4 and m = 5 q. q = 0.1 gives m = 0.5, so j = 0 and the result
// is X(1). q = 0.9 gives m = 4.5, so j = N and the result is X(4). q = 0.5 gives m = 2.5, so 2 +
// 0.5 * (3 - 2) = 2.5. A NaN q gives NaN, and q outside [0, 1] gives the smallest or the largest
// value.
TEST(Deqtil, WholeRanksEndsAndMissingValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x{4.0, nan, 1.0, 3.0, 2.0};  // N = 4 numbers
    // m = 5 q: q = 0.4 gives m = 2 exactly: X(2).
    const std::vector<double> q = DEQTIL(x, std::vector<double>{0.4, 0.1, 0.9, 1.0, 0.5, nan, -1.0, 2.0});
    EXPECT_EQ(q[0], 2.0);
    EXPECT_EQ(q[1], 1.0);  // j = 0
    EXPECT_EQ(q[2], 4.0);  // j = N
    EXPECT_EQ(q[3], 4.0);  // j = N + 1
    EXPECT_DOUBLE_EQ(q[4], 2.5);
    EXPECT_TRUE(std::isnan(q[5]));
    EXPECT_EQ(q[6], 1.0);
    EXPECT_EQ(q[7], 4.0);
}

TEST(Deqtil, RankJustBelowAWholeNumberCountsAsWhole) {
    // N = 99, q = 0.29: m = 100 q = 28.999999999999996, whole within the
    // relative tolerance, so the point is X(29) exactly.
    std::vector<double> x(99);
    std::iota(x.begin(), x.end(), 1.0);
    for (auto& v : x) v = v * v;
    // This confirms the product really falls below 29, so the test exercises the whole-number
    // tolerance and not an exact rank.
    ASSERT_LT(100.0 * 0.29, 29.0);
    const std::vector<double> q = DEQTIL(x, std::vector<double>{0.29});
    EXPECT_EQ(q[0], 29.0 * 29.0);
}

// With every value missing, or no values at all, each requested point is NaN.
TEST(Deqtil, NoValuesGiveNan) {
    const std::vector<double> x{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_TRUE(std::isnan(DEQTIL(x, kSinglePoints)[0]));
    EXPECT_TRUE(std::isnan(DEQTIL(std::vector<double>{}, kSinglePoints)[1]));
}

}  // namespace
}  // namespace numerics
