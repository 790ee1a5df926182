// GivensLeastSquares, DRGIVN and DRSTAT.
#include "numerics/numerics.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>

// Counts the allocations of this test program, to show that a fit allocates
// nothing once the work space is sized. (GCC takes the malloc/free pair of a
// replaced operator new for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<long> g_allocations{0};
}
// Replaces the global throwing operator new for the whole test program, so every allocation made
// through new is counted. A zero-byte request is raised to one byte so that malloc is never asked
// for zero bytes. Failure throws std::bad_alloc, as a throwing new must.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The nothrow form counts the same way, but it returns null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
// Memory from the replaced new comes from malloc, so each delete form returns it with free. The
// sized form ignores its size argument.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace numerics {
namespace {

using Coef = GivensLeastSquares::Coefficient;
// The same tolerance is passed to every solve and DRGIVN call in this file. It is a hundred times
// whatever DMACH4 returns.
const double kTol = 100.0 * DMACH4();

// y on (1, x) with weights: x = 0 1 2 3, w = 1 2 1 2, y = 1 2 2 4.
// X'WX = [[6, 10], [10, 24]], X'Wy = [15, 32], det 44:
// b = (10/11, 21/22); residuals 1/11, 3/22, -9/11, 5/22; SSE = 9/11.
struct HandFit {
    // Parallel per-row vectors: x0 is the all-ones intercept column and x1 is the regressor. Tests
    // either feed them row by row through add_row or pack them into strided arrays for DRGIVN.
    std::vector<double> x0{1, 1, 1, 1}, x1{0, 1, 2, 3}, w{1, 2, 1, 2}, y{1, 2, 2, 4};
};

// The incremental path: size the fit, start it with the column count, add each weighted row, and
// call solve before reading any result. weight_sum is 1 + 2 + 1 + 2 = 6, while rows counts the 4
// rows added.
TEST(Givens, HandWorkedWeightedFit) {
    HandFit h;
    GivensLeastSquares fit(2);
    fit.start(2);
    for (int i = 0; i < 4; ++i) {
        const double row[2] = {h.x0[i], h.x1[i]};
        fit.add_row(row, h.w[i], h.y[i]);
    }
    fit.solve(kTol);
    EXPECT_EQ(fit.rank(), 2);
    EXPECT_EQ(fit.rows(), 4);
    EXPECT_DOUBLE_EQ(fit.weight_sum(), 6.0);
    EXPECT_NEAR(fit.coefficient(0), 10.0 / 11.0, 1e-14);
    EXPECT_NEAR(fit.coefficient(1), 21.0 / 22.0, 1e-14);
    EXPECT_NEAR(fit.sse(), 9.0 / 11.0, 1e-14);

    Coef table[2];
    const double dfe = 2.0;
    // With dfe = 4 rows - 2 columns = 2, DRSTAT returns s2 = SSE / dfe = (9/11) / 2 = 9/22 and
    // fills one Coefficient per column.
    const double s2 = DRSTAT(fit, dfe, table);
    EXPECT_NEAR(s2, 9.0 / 22.0, 1e-14);
    // (X'WX)^-1 = [[24, -10], [-10, 6]] / 44.
    const double se0 = std::sqrt(9.0 / 22.0 * 24.0 / 44.0), se1 = std::sqrt(9.0 / 22.0 * 6.0 / 44.0);
    // Standard error of column 0 is sqrt(s2 * [(X'WX)^-1]_00) = sqrt(9/22 * 24/44), which is about
    // 0.4724.
    EXPECT_NEAR(table[0].std_error, se0, 1e-14);
    EXPECT_NEAR(table[1].std_error, se1, 1e-14);
    for (int j = 0; j < 2; ++j) {
        // t is the estimate over its standard error. For column 0 that is (10/11) / 0.4724, about
        // 1.924.
        const double t = table[j].estimate / table[j].std_error;
        EXPECT_NEAR(table[j].t, t, 1e-13);
        // Student t on 2 degrees of freedom: P(|T| > t) = 1 - t / sqrt(2 + t^2).
        EXPECT_NEAR(table[j].p_value, 1.0 - std::fabs(t) / std::sqrt(2.0 + t * t), 1e-13);
        // Uncentred VIF: sum(w x_j^2) [(X'WX)^-1]_jj = 6 * 24/44 = 24 * 6/44.
        EXPECT_NEAR(table[j].vif, 144.0 / 44.0, 1e-13);
    }
    double se[2];
    // standard_errors returns the same s2 as DRSTAT and fills only the standard errors, one per
    // column.
    EXPECT_NEAR(fit.standard_errors(dfe, se), 9.0 / 22.0, 1e-14);
    EXPECT_NEAR(se[0], se0, 1e-14);
    EXPECT_NEAR(se[1], se1, 1e-14);
}

// DRGIVN here takes the row count, the column count, then a pointer and a stride for the
// regressors, the weights and the responses. All three read from one interleaved array with stride
// 4.
TEST(Givens, DrgivnSkipsRowsWithoutWeightAndTakesStrides) {
    // Rows of a design: p regressors, weight, response; two rows without
    // weight (0 and not a number) do not count.
    HandFit h;
    std::vector<double> d;
    for (int i = 0; i < 4; ++i) d.insert(d.end(), {h.x0[i], h.x1[i], h.w[i], h.y[i]});
    // A row with weight 0 and a row with a NaN weight. Their far-off responses would pull the fit,
    // so matching the hand fit and rows() == 4 shows that both are skipped.
    d.insert(d.end(), {1.0, 7.0, 0.0, 100.0});
    d.insert(d.end(), {1.0, 8.0, std::numeric_limits<double>::quiet_NaN(), -50.0});
    GivensLeastSquares fit;
    DRGIVN(fit, 6, 2, d.data(), 4, d.data() + 2, 4, d.data() + 3, 4, kTol);
    EXPECT_EQ(fit.rows(), 4);
    EXPECT_NEAR(fit.coefficient(0), 10.0 / 11.0, 1e-14);
    EXPECT_NEAR(fit.coefficient(1), 21.0 / 22.0, 1e-14);
    EXPECT_NEAR(fit.sse(), 9.0 / 11.0, 1e-14);

    std::vector<double> x, w, y;
    for (int i = 0; i < 4; ++i) {
        // A -1 filler column sits between x0 and x1. Starting at offset 2 with stride 3 makes
        // DRGIVN read only x1, so neither the filler nor the intercept enters fit2.
        x.insert(x.end(), {h.x0[i], -1.0, h.x1[i]});
        w.push_back(h.w[i]);
        y.push_back(h.y[i]);
    }
    GivensLeastSquares fit2;
    // This overload takes contiguous weight and response arrays, so no strides are given for them.
    DRGIVN(fit2, 4, 1, x.data() + 2, 3, w.data(), y.data(), kTol);  // x alone
    // Through the origin: b = sum(w x y) / sum(w x^2) = 32 / 24.
    EXPECT_NEAR(fit2.coefficient(0), 32.0 / 24.0, 1e-14);
}

// An all-zero middle column must be flagged as dependent, with coefficient exactly 0. The other
// two columns must reproduce the two-column hand fit.
TEST(Givens, AllZeroColumnIsDependent) {
    HandFit h;
    GivensLeastSquares fit(3);
    fit.start(3);
    for (int i = 0; i < 4; ++i) {
        const double row[3] = {h.x0[i], 0.0, h.x1[i]};
        fit.add_row(row, h.w[i], h.y[i]);
    }
    fit.solve(kTol);
    EXPECT_EQ(fit.rank(), 2);
    EXPECT_FALSE(fit.dependent(0));
    EXPECT_TRUE(fit.dependent(1));
    EXPECT_FALSE(fit.dependent(2));
    EXPECT_NEAR(fit.coefficient(0), 10.0 / 11.0, 1e-14);
    EXPECT_EQ(fit.coefficient(1), 0.0);
    EXPECT_NEAR(fit.coefficient(2), 21.0 / 22.0, 1e-14);
    EXPECT_NEAR(fit.sse(), 9.0 / 11.0, 1e-14);
    Coef table[3];
    DRSTAT(fit, 2.0, table);
    EXPECT_EQ(table[1].estimate, 0.0);
    EXPECT_EQ(table[1].std_error, 0.0);
    // The dependent column gets estimate 0 and standard error 0, so its t is 0/0, which is NaN.
    EXPECT_TRUE(std::isnan(table[1].t));
    EXPECT_NEAR(table[0].std_error, std::sqrt(9.0 / 22.0 * 24.0 / 44.0), 1e-14);
    EXPECT_NEAR(table[2].std_error, std::sqrt(9.0 / 22.0 * 6.0 / 44.0), 1e-14);
}

// The third column is the exact sum of the first two. The later column is the one flagged, and the
// first two keep the hand-fit values.
TEST(Givens, ColumnEqualToTheSumOfTwoOthersIsDependent) {
    HandFit h;
    GivensLeastSquares fit(3);
    fit.start(3);
    for (int i = 0; i < 4; ++i) {
        const double row[3] = {h.x0[i], h.x1[i], h.x0[i] + h.x1[i]};
        fit.add_row(row, h.w[i], h.y[i]);
    }
    fit.solve(kTol);
    EXPECT_EQ(fit.rank(), 2);
    EXPECT_TRUE(fit.dependent(2));
    EXPECT_NEAR(fit.coefficient(0), 10.0 / 11.0, 1e-13);
    EXPECT_NEAR(fit.coefficient(1), 21.0 / 22.0, 1e-13);
    EXPECT_EQ(fit.coefficient(2), 0.0);
    EXPECT_NEAR(fit.sse(), 9.0 / 11.0, 1e-13);
    Coef table[3];
    DRSTAT(fit, 2.0, table);
    EXPECT_NEAR(table[0].std_error, std::sqrt(9.0 / 22.0 * 24.0 / 44.0), 1e-12);
    EXPECT_NEAR(table[1].std_error, std::sqrt(9.0 / 22.0 * 6.0 / 44.0), 1e-12);
    EXPECT_EQ(table[2].std_error, 0.0);
}

// The model is y = b0 (1 + x) + b1 = (b0 + b1) + b0 x. So b0 is the hand-fit slope 21/22, and b1 =
// 10/11 - 21/22 = -1/22.
TEST(Givens, DependentColumnFirstLeavesTheLaterOneOut) {
    // Columns (1 + x, 1, x): x = (1 + x) - 1 depends on the two before it.
    HandFit h;
    GivensLeastSquares fit(3);
    fit.start(3);
    for (int i = 0; i < 4; ++i) {
        const double row[3] = {h.x0[i] + h.x1[i], h.x0[i], h.x1[i]};
        fit.add_row(row, h.w[i], h.y[i]);
    }
    fit.solve(kTol);
    EXPECT_TRUE(fit.dependent(2));
    EXPECT_NEAR(fit.coefficient(0), 21.0 / 22.0, 1e-13);
    EXPECT_NEAR(fit.coefficient(1), 10.0 / 11.0 - 21.0 / 22.0, 1e-13);
    EXPECT_NEAR(fit.sse(), 9.0 / 11.0, 1e-13);
}

// Each of the 200 rows is the indicator of one class. The 6-column fit, whose column 2 is always
// zero, must match column by column the 5-column fit that drops that column.
TEST(Givens, DependentColumnInTheMiddleKeepsTheLaterOnesRight) {
    // Model-0-like indicators with an empty class in the middle, against the
    // fit without that column.
    std::mt19937 gen(9);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> weight(0.05, 1.0);
    GivensLeastSquares with(6), without(5);
    with.start(6);
    without.start(5);
    for (int i = 0; i < 200; ++i) {
        // gen() % 5 gives 0 to 4; shifting 2, 3 and 4 up to 3, 4 and 5 leaves class 2 without
        // rows.
        int cls = static_cast<int>(gen() % 5);
        if (cls >= 2) ++cls;  // class 2 never occurs
        double row[6] = {0, 0, 0, 0, 0, 0};
        row[cls] = 1.0;
        // The response rises with the class number plus unit normal noise. Weights are drawn from
        // [0.05, 1).
        const double y = 10.0 + cls + noise(gen), w = weight(gen);
        with.add_row(row, w, y);
        const double row5[5] = {row[0], row[1], row[3], row[4], row[5]};
        without.add_row(row5, w, y);
    }
    with.solve(kTol);
    without.solve(kTol);
    EXPECT_TRUE(with.dependent(2));
    EXPECT_EQ(with.rank(), 5);
    // map[j] is the column of with that holds column j of without.
    const int map[5] = {0, 1, 3, 4, 5};
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(with.coefficient(map[j]), without.coefficient(j), 1e-12);
    EXPECT_NEAR(with.sse(), without.sse(), 1e-10);
    Coef a[6], b[5];
    // The same dfe is passed to both fits, so their s2 values and standard errors are directly
    // comparable.
    DRSTAT(with, 194.0, a);
    DRSTAT(without, 194.0, b);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(a[map[j]].std_error, b[j].std_error, 1e-12);
}

// The columns h and 1 - h split the rows with no intercept, so X'WX is diagonal with entries sw[0]
// and sw[1]. Each coefficient is therefore its group's weighted mean.
TEST(Givens, ComplementaryIndicatorsGiveWeightedGroupMeans) {
    // Presence and absence of a homologue: the two coefficients are the
    // weighted mean traits of the rows with and without it.
    std::mt19937 gen(1);
    std::normal_distribution<double> trait(50.0, 8.0);
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    std::vector<double> x, w, y;
    double sw[2] = {0, 0}, swy[2] = {0, 0};
    for (int i = 0; i < 300; ++i) {
        const int h = static_cast<int>(gen() % 2);
        const double wi = weight(gen), yi = trait(gen) + 3.0 * h;
        x.push_back(h);
        x.push_back(1 - h);
        w.push_back(wi);
        y.push_back(yi);
        // Slot 1 - h puts the rows with h = 1 into slot 0, matching column 0 = h.
        sw[1 - h] += wi;
        swy[1 - h] += wi * yi;
    }
    // The fit is sized for 6 columns but used with 2; a larger size is accepted.
    GivensLeastSquares fit(6);
    DRGIVN(fit, 300, 2, x.data(), 2, w.data(), y.data(), kTol);
    const double mean_with = swy[0] / sw[0], mean_without = swy[1] / sw[1];
    EXPECT_NEAR(fit.coefficient(0), mean_with, 1e-11);
    EXPECT_NEAR(fit.coefficient(1), mean_without, 1e-11);
    double sse = 0.0;
    for (int i = 0; i < 300; ++i) {
        const double m = x[2 * i] == 1.0 ? mean_with : mean_without;
        sse += w[i] * (y[i] - m) * (y[i] - m);
    }
    EXPECT_NEAR(fit.sse(), sse, 1e-9 * sse);
    Coef table[2];
    // Degrees of freedom here come from the weight sum, not the row count.
    const double dfe = fit.weight_sum() - 2.0;
    const double s2 = DRSTAT(fit, dfe, table);
    EXPECT_NEAR(s2, sse / dfe, 1e-9 * s2);
    // With a diagonal X'WX, [(X'WX)^-1]_jj = 1 / sw[j], so the standard error is sqrt(s2 / sw[j]).
    EXPECT_NEAR(table[0].std_error, std::sqrt(s2 / sw[0]), 1e-9);
    EXPECT_NEAR(table[1].std_error, std::sqrt(s2 / sw[1]), 1e-9);
    // Uncentred VIF = sw[0] * (1 / sw[0]) = 1.
    EXPECT_NEAR(table[0].vif, 1.0, 1e-12);  // orthogonal columns
}

// y = 2, 4, 4, 4, 6 has mean 4 and SSE 4 + 0 + 0 + 0 + 4 = 8. With dfe 4, s2 = 2.
TEST(Givens, MeanOnlyFit) {
    const std::vector<double> one(5, 1.0), w{1, 1, 1, 1, 1}, y{2, 4, 4, 4, 6};
    GivensLeastSquares fit;
    DRGIVN(fit, 5, 1, one.data(), 1, w.data(), y.data(), kTol);
    EXPECT_NEAR(fit.coefficient(0), 4.0, 1e-14);
    EXPECT_NEAR(fit.sse(), 8.0, 1e-13);
    double se[1];
    EXPECT_NEAR(fit.standard_errors(4.0, se), 2.0, 1e-13);
}

// A random 60 x 4 weighted design with an intercept is checked against the normal equations solved
// in long double. The augmented column p of A ends up holding the coefficients, and inv ends up
// holding (X'WX)^-1.
TEST(Givens, AgreesWithTheNormalEquations) {
    std::mt19937 gen(4);
    std::normal_distribution<double> z(0.0, 1.0);
    std::uniform_real_distribution<double> weight(0.1, 2.0);
    const int n = 60, p = 4;
    std::vector<double> X(n * p), w(n), y(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < p; ++j) X[i * p + j] = j == 0 ? 1.0 : z(gen);
        w[i] = weight(gen);
        y[i] = 1.0 + 2.0 * X[i * p + 1] - X[i * p + 2] + 0.5 * z(gen);
    }
    // Normal equations by Gauss-Jordan in long double.
    long double A[p][p + 1] = {};
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < p; ++a) {
            for (int b = 0; b < p; ++b) A[a][b] += w[i] * X[i * p + a] * X[i * p + b];
            A[a][p] += w[i] * X[i * p + a] * y[i];
        }
    long double inv[p][p] = {};
    for (int a = 0; a < p; ++a) inv[a][a] = 1;
    // Gauss-Jordan without row exchanges: each row is divided by its diagonal pivot, then that
    // column is cleared from every other row. This relies on X'WX being positive definite, so that
    // no pivot is zero.
    for (int c = 0; c < p; ++c) {
        const long double piv = A[c][c];
        for (int k = 0; k <= p; ++k) A[c][k] /= piv;
        for (int k = 0; k < p; ++k) inv[c][k] /= piv;
        for (int r = 0; r < p; ++r) {
            if (r == c) continue;
            const long double f = A[r][c];
            for (int k = 0; k <= p; ++k) A[r][k] -= f * A[c][k];
            for (int k = 0; k < p; ++k) inv[r][k] -= f * inv[c][k];
        }
    }
    GivensLeastSquares fit(p);
    DRGIVN(fit, n, p, X.data(), p, w.data(), y.data(), kTol);
    double sse = 0.0;
    for (int i = 0; i < n; ++i) {
        double f = 0.0;
        // The fitted value uses the reference coefficients, so this sse is the reference SSE.
        for (int j = 0; j < p; ++j) f += X[i * p + j] * static_cast<double>(A[j][p]);
        sse += w[i] * (y[i] - f) * (y[i] - f);
    }
    EXPECT_NEAR(fit.sse(), sse, 1e-10 * sse);
    Coef table[p];
    // dfe = n - p = 56.
    const double s2 = DRSTAT(fit, n - p, table);
    for (int j = 0; j < p; ++j) {
        EXPECT_NEAR(fit.coefficient(j), static_cast<double>(A[j][p]), 1e-12);
        EXPECT_NEAR(table[j].std_error, std::sqrt(s2 * static_cast<double>(inv[j][j])), 1e-12);
    }
}

// A dfe of 0 or below makes DRSTAT return NaN, with NaN standard errors, t and p-values. The
// estimates and VIFs are still filled.
TEST(Givens, NoErrorDegreesOfFreedomGiveNan) {
    HandFit h;
    GivensLeastSquares fit(2);
    std::vector<double> x;
    for (int i = 0; i < 4; ++i) x.insert(x.end(), {h.x0[i], h.x1[i]});
    DRGIVN(fit, 4, 2, x.data(), 2, h.w.data(), h.y.data(), kTol);
    Coef table[2];
    for (double dfe : {0.0, -1.0}) {
        EXPECT_TRUE(std::isnan(DRSTAT(fit, dfe, table)));
        EXPECT_NEAR(table[0].estimate, 10.0 / 11.0, 1e-14);
        EXPECT_TRUE(std::isnan(table[0].std_error));
        EXPECT_TRUE(std::isnan(table[0].t));
        EXPECT_TRUE(std::isnan(table[0].p_value));
        EXPECT_NEAR(table[0].vif, 144.0 / 44.0, 1e-13);
    }
    // Fractional degrees of freedom are fine.
    EXPECT_NEAR(DRSTAT(fit, 2.5, table), (9.0 / 11.0) / 2.5, 1e-14);
    EXPECT_GT(table[1].p_value, 0.0);
}

// The fit is sized once for 6 columns. Each repetition then alternates a 6-column fit with a
// 2-column fit that reads the first two columns at stride 6. The allocation counter must not move
// across all 20 repetitions.
TEST(Givens, NoAllocationPerFitOnceSized) {
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = 1800;
    std::vector<double> x(n * 6), w(n), y(n);
    for (auto& v : x) v = u(gen) < 0.5 ? 0.0 : 1.0;
    for (auto& v : w) v = u(gen);
    for (auto& v : y) v = u(gen);
    GivensLeastSquares fit(6);
    Coef table[6];
    double se[6];
    // No gtest assertion runs inside the loop, so only the fit, DRSTAT and standard_errors can
    // change the count.
    const long before = g_allocations.load();
    for (int rep = 0; rep < 20; ++rep) {
        DRGIVN(fit, n, 6, x.data(), 6, w.data(), y.data(), kTol);
        DRSTAT(fit, fit.weight_sum() - 6.0, table);
        fit.standard_errors(fit.weight_sum() - 6.0, se);
        DRGIVN(fit, n, 2, x.data(), 6, w.data(), y.data(), kTol);
        DRSTAT(fit, fit.weight_sum() - 2.0, table);
    }
    EXPECT_EQ(g_allocations.load(), before);
}

TEST(Givens, GrowsBeyondItsFirstSize) {
    HandFit h;
    // A fit sized for one column still takes a two-column DRGIVN, growing its work space.
    GivensLeastSquares fit(1);
    std::vector<double> x;
    for (int i = 0; i < 4; ++i) x.insert(x.end(), {h.x0[i], h.x1[i]});
    DRGIVN(fit, 4, 2, x.data(), 2, h.w.data(), h.y.data(), kTol);
    EXPECT_NEAR(fit.coefficient(1), 21.0 / 22.0, 1e-14);
    // A negative column count makes start throw TerminalError.
    EXPECT_THROW(fit.start(-1), TerminalError);
}

}  // namespace
}  // namespace numerics
