/*
 * Checks WeightedRegression::weighted_regression_fit against numbers worked out by hand. The
 * helpers turn offspring, each with a trait value and one or more weighted homologue pairs, into
 * PositionRows whose probability and weight both start at the pattern probability. The tests cover
 * fits with one row per offspring, posterior reweighting of offspring with two patterns, the group
 * means of models 1 to 10, empty classes, a variance explained held at 0, each FitStatus that
 * gives no result, W - p at rounding level, densities that underflow, reuse of one object across
 * fits, and the full coefficient table.
 */
#include "qtl_regression/weighted_regression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace qtl_regression {
namespace {

// log10(e): multiplying a difference of natural-log likelihoods by it gives the LOD.
constexpr double kLog10E = 0.4342944819032518;
// ln(2 pi): with s2 = 1 each residual r adds -0.5 r^2 - 0.5 ln(2 pi) to lnL.
const double kLog2Pi = std::log(2.0 * std::numbers::pi);

// One row of an offspring: the two homologues present ("12") and its prior
// weight (the pattern probability).
struct Row {
    // Digits '1' to '4' of the homologues present; make_rows sets those positions of the presence
    // array to 1.
    std::string pair;
    double weight = 1.0;
};
struct Offspring {
    double y;
    std::vector<Row> rows;
};

// Rows of offspring i are addressed through rows.index(i, k) with k below rows.count[i], in the
// order the offspring and their rows are given.
PositionRows make_rows(const std::vector<Offspring>& offspring) {
    PositionRows rows;
    rows.resize(static_cast<int>(offspring.size()));
    for (std::size_t i = 0; i < offspring.size(); ++i) {
        rows.count[i] = static_cast<int>(offspring[i].rows.size());
        for (std::size_t k = 0; k < offspring[i].rows.size(); ++k) {
            const auto e = rows.index(static_cast<int>(i), static_cast<int>(k));
            rows.presence[e] = {0, 0, 0, 0};
            for (char h : offspring[i].rows[k].pair) rows.presence[e][static_cast<std::size_t>(h - '1')] = 1.0;
            // The prior probability and the working weight start equal; reweighting tests later
            // read the weight back from the design.
            rows.probability[e] = rows.weight[e] = offspring[i].rows[k].weight;
            // Every row of an offspring carries the same trait value.
            rows.trait[e] = offspring[i].y;
        }
    }
    return rows;
}

// Offspring with one row each: every value of `ys` in the class `pair`.
void add(std::vector<Offspring>& out, const std::string& pair, std::initializer_list<double> ys) {
    // Each value becomes its own offspring with a single row of weight 1.
    for (double y : ys) out.push_back({y, {{pair, 1.0}}});
}

// ln of the normal density of a residual r with variance s2.
double log_density(double r, double s2) { return -0.5 * r * r / s2 - 0.5 * std::log(2.0 * std::numbers::pi * s2); }
double density(double r, double s2) { return std::exp(log_density(r, s2)); }

TEST(WeightedRegression, OneRowPerOffspringStopsAfterTheSecondFit) {
    // Model 1: homologue 1 present in 1, 2, 3 (mean 2), absent in 5, 6, 7
    // (mean 6). SSE = 4, W = 6, s2 = 4 / (6 - 2) = 1. Mean 4, SSE0 = 28,
    // s0^2 = 28 / 5 = 5.6.
    std::vector<Offspring> data;
    add(data, "12", {1, 2, 3});
    add(data, "34", {5, 6, 7});
    // Each offspring has one row, so its posterior is 1 and the reweighted fit repeats the first:
    // one reweighted fit, reported as converged.
    WeightedRegression regression(6);
    const auto fit = regression.weighted_regression_fit(make_rows(data), 1);
    ASSERT_TRUE(fit.defined());
    EXPECT_EQ(fit.reweighted_fits, 1);
    EXPECT_TRUE(fit.converged);
    EXPECT_DOUBLE_EQ(fit.weight_sum, 6.0);
    EXPECT_NEAR(fit.coefficients[0].estimate, 2.0, 1e-12);
    EXPECT_NEAR(fit.coefficients[1].estimate, 6.0, 1e-12);
    // Standard error sqrt(s2 / class weight) = sqrt(1 / 3), three offspring of weight 1 in the
    // class.
    EXPECT_NEAR(fit.coefficients[0].std_error, std::sqrt(1.0 / 3.0), 1e-12);
    EXPECT_NEAR(fit.error_mean_square, 1.0, 1e-12);
    // Six residuals with squares summing to 4 at s2 = 1: -0.5 * 4 - 6 * 0.5 ln(2 pi).
    const double lnl = -2.0 - 3.0 * kLog2Pi;
    // The mean-only fit: -0.5 * 28 / 5.6 = -2.5, plus six times -0.5 ln(2 pi 5.6).
    const double lnl0 = -2.5 - 3.0 * std::log(2.0 * std::numbers::pi * 5.6);
    EXPECT_NEAR(fit.log_likelihood, lnl, 1e-12);
    EXPECT_NEAR(fit.null_log_likelihood, lnl0, 1e-12);
    // V = 100 (1 - s2 / s0^2) = 100 (1 - 1 / 5.6), about 82.14.
    EXPECT_NEAR(fit.variance_explained, 100.0 * (1.0 - 1.0 / 5.6), 1e-10);
    EXPECT_NEAR(fit.lod, (lnl - lnl0) * kLog10E, 1e-12);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(regression.design().weight(r), 1.0);
}

// Four offspring of known class (0, 2 with homologue 1; 4, 6 without) and
// one with value 2 that carries homologue 1 with probability 0.5.
std::vector<Offspring> mixture_data() {
    std::vector<Offspring> data;
    add(data, "12", {0, 2});
    add(data, "34", {4, 6});
    // The fifth offspring has two rows of prior 0.5, so it is the only one whose weights change on
    // reweighting.
    data.push_back({2.0, {{"12", 0.5}, {"34", 0.5}}});
    return data;
}

TEST(WeightedRegression, TwoPatternOffspringReweightedByItsPosterior) {
    // First fit: b = (3 / 2.5, 11 / 2.5) = (1.2, 4.4); SSE = 1.44 + 0.64 +
    // 0.16 + 2.56 + 0.5 * 0.64 + 0.5 * 5.76 = 8; W = 5, s2 = 8 / 3.
    const double s2_first = 8.0 / 3.0;
    // Posterior of pattern 12 after the first fit: prior 0.5 times the density of residual 2 - 1.2
    // = 0.8, over the sum with residual 2 - 4.4, whose square equals 2.4 squared.
    const double pp = 0.5 * density(0.8, s2_first) / (0.5 * density(0.8, s2_first) + 0.5 * density(2.4, s2_first));
    const double pa = 1.0 - pp;
    // lnL uses the mixture over the prior weights for the two-pattern offspring and a plain log
    // density for the others.
    const double lnl_first = log_density(1.2, s2_first) + log_density(0.8, s2_first) + log_density(0.4, s2_first) +
                             log_density(1.6, s2_first) +
                             std::log(0.5 * density(0.8, s2_first) + 0.5 * density(2.4, s2_first));
    // The reweighted fit, with the posterior weights pp and pa on the last
    // offspring's rows; its error degrees of freedom stay W - p = 3.
    const double bp = (0.0 + 2.0 + 2.0 * pp) / (2.0 + pp);
    const double ba = (4.0 + 6.0 + 2.0 * pa) / (2.0 + pa);
    const double sse = bp * bp + (2 - bp) * (2 - bp) + (4 - ba) * (4 - ba) + (6 - ba) * (6 - ba) +
                       pp * (2 - bp) * (2 - bp) + pa * (2 - ba) * (2 - ba);
    // pp + pa = 1, so W stays 5 and the error degrees of freedom stay 5 - 2 = 3.
    const double s2 = sse / 3.0;
    const double lnl = log_density(bp, s2) + log_density(2 - bp, s2) + log_density(4 - ba, s2) +
                       log_density(6 - ba, s2) + std::log(0.5 * density(2 - bp, s2) + 0.5 * density(2 - ba, s2));
    // Guards that this test ends on the cap of one reweighted fit rather than on a settled
    // likelihood.
    ASSERT_GE(std::abs(lnl - lnl_first), 0.001);  // the iteration would go on
    // Mean-only fit with the same weights: mean 14 / 5 = 2.8, SSE0 = 20.8,
    // s0^2 = 20.8 / 4.
    const double s02 = 20.8 / 4.0;
    // Both rows of the fifth offspring share its value, so the mean-only fit treats it as one
    // residual of 2 - 2.8.
    const double lnl0 = log_density(2.8, s02) + log_density(0.8, s02) + log_density(1.2, s02) +
                        log_density(3.2, s02) + log_density(0.8, s02);

    // With 1 as the third argument the fit stops after one reweighted fit, so converged stays
    // false.
    WeightedRegression regression(5, WeightedRegression::Table::estimates_and_errors, 1);
    const auto fit = regression.weighted_regression_fit(make_rows(mixture_data()), 1);
    ASSERT_TRUE(fit.defined());
    EXPECT_EQ(fit.reweighted_fits, 1);
    EXPECT_FALSE(fit.converged);
    EXPECT_NEAR(fit.coefficients[0].estimate, bp, 1e-12);
    EXPECT_NEAR(fit.coefficients[1].estimate, ba, 1e-12);
    // The class weight behind the standard error is 2 + pp, not a count of rows.
    EXPECT_NEAR(fit.coefficients[0].std_error, std::sqrt(s2 / (2.0 + pp)), 1e-12);
    EXPECT_NEAR(fit.error_mean_square, s2, 1e-12);
    EXPECT_NEAR(fit.log_likelihood, lnl, 1e-12);
    EXPECT_NEAR(fit.variance_explained, 100.0 * (1.0 - s2 / s02), 1e-10);
    EXPECT_NEAR(fit.lod, (lnl - lnl0) * kLog10E, 1e-12);
    // The design keeps the weights of the final fit: the posteriors.
    const auto& design = regression.design();
    ASSERT_EQ(design.rows, 6);
    // Design rows 4 and 5 are the fifth offspring's two patterns, both tagged with individual 4.
    EXPECT_NEAR(design.weight(4), pp, 1e-14);
    EXPECT_NEAR(design.weight(5), pa, 1e-14);
    EXPECT_EQ(design.individual[5], 4);
}

TEST(WeightedRegression, IterationEndsAtASettledMixture) {
    // With the default third argument the reweighting runs until it settles, after at least two
    // reweighted fits.
    WeightedRegression regression(5);
    const auto fit = regression.weighted_regression_fit(make_rows(mixture_data()), 1);
    ASSERT_TRUE(fit.defined());
    EXPECT_TRUE(fit.converged);
    EXPECT_GE(fit.reweighted_fits, 2);
    // The estimates are the weighted class means with the final weights, s2
    // their weighted SSE over W - p, and lnL the mixture likelihood with the
    // prior weights.
    const auto& d = regression.design();
    const double wp = d.weight(4), wa = d.weight(5);
    // The final weights of the two-pattern offspring are posteriors, so they sum to 1.
    EXPECT_NEAR(wp + wa, 1.0, 1e-12);
    const double bp = (2.0 + 2.0 * wp) / (2.0 + wp);
    const double ba = (10.0 + 2.0 * wa) / (2.0 + wa);
    EXPECT_NEAR(fit.coefficients[0].estimate, bp, 1e-12);
    EXPECT_NEAR(fit.coefficients[1].estimate, ba, 1e-12);
    const double s2 = (bp * bp + (2 - bp) * (2 - bp) + (4 - ba) * (4 - ba) + (6 - ba) * (6 - ba) +
                       wp * (2 - bp) * (2 - bp) + wa * (2 - ba) * (2 - ba)) / 3.0;
    EXPECT_NEAR(fit.error_mean_square, s2, 1e-12);
    const double lnl = log_density(bp, s2) + log_density(2 - bp, s2) + log_density(4 - ba, s2) +
                       log_density(6 - ba, s2) + std::log(0.5 * density(2 - bp, s2) + 0.5 * density(2 - ba, s2));
    EXPECT_NEAR(fit.log_likelihood, lnl, 1e-12);
    // Settled: the posterior of the final fit is close to the weights it used.
    const double posterior = density(2 - bp, s2) / (density(2 - bp, s2) + density(2 - ba, s2));
    // A settled fit is checked by recomputing the posterior from its own estimates; it lies within
    // 0.01 of the weight used.
    EXPECT_NEAR(posterior, wp, 0.01);
}

TEST(WeightedRegression, ModelsOneToTenEstimateTheGroupMeans) {
    // Classes 12: 1, 2; 13: 3; 14: 5; 23: 7, 8; 24: 10; 34: 12, 13 (sum 61).
    std::vector<Offspring> data;
    add(data, "12", {1, 2});
    add(data, "13", {3});
    add(data, "14", {5});
    add(data, "23", {7, 8});
    add(data, "24", {10});
    add(data, "34", {12, 13});
    const auto rows = make_rows(data);
    // Mean with and without homologue 1..4, then pair 12 .. 34.
    const double with_without[10][2] = {{11.0 / 4, 50.0 / 5}, {28.0 / 5, 33.0 / 4}, {43.0 / 5, 18.0 / 4},
                                        {40.0 / 4, 21.0 / 5}, {3.0 / 2, 58.0 / 7},  {3.0, 58.0 / 8},
                                        {5.0, 56.0 / 8},      {15.0 / 2, 46.0 / 7}, {10.0, 51.0 / 8},
                                        {25.0 / 2, 36.0 / 7}};
    WeightedRegression regression(9);
    for (int m = 1; m <= 10; ++m) {
        const auto fit = regression.weighted_regression_fit(rows, m);
        ASSERT_TRUE(fit.defined()) << m;
        // Every model from 1 to 10 has two coefficients, with and without.
        EXPECT_EQ(fit.p, 2);
        EXPECT_NEAR(fit.coefficients[0].estimate, with_without[m - 1][0], 1e-12) << "model " << m;
        EXPECT_NEAR(fit.coefficients[1].estimate, with_without[m - 1][1], 1e-12) << "model " << m;
    }
}

TEST(WeightedRegression, AClassWithoutRowsGetsCoefficientZero) {
    // Model 0 with no row in classes 24 and 34: W = 8, SSE = 8, s2 = 8 / 2.
    std::vector<Offspring> data;
    add(data, "12", {1, 3});
    add(data, "13", {4, 6});
    add(data, "14", {7, 9});
    add(data, "23", {2, 4});
    WeightedRegression regression(8);
    const auto fit = regression.weighted_regression_fit(make_rows(data), 0);
    ASSERT_TRUE(fit.defined());
    // Each filled class holds two values 2 apart, so SSE is 2 per class; p stays 6 with the empty
    // classes, so W - p = 2, s2 = 4 and each standard error is sqrt(4 / 2).
    const double estimates[6] = {2, 5, 8, 3, 0, 0};
    const double errors[6] = {std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0), 0, 0};
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(fit.coefficients[j].estimate, estimates[j], 1e-12) << j;
        EXPECT_NEAR(fit.coefficients[j].std_error, errors[j], 1e-12) << j;
    }
    EXPECT_NEAR(fit.error_mean_square, 4.0, 1e-12);
}

TEST(WeightedRegression, AModelWorseThanTheMeanExplainsNothing) {
    // Equal class means: s2 = 4 / 2 exceeds s0^2 = 4 / 3, so V is 0 and the
    // LOD, (0.5 + 2 ln(2/3)) log10(e), is below 0.
    std::vector<Offspring> data;
    add(data, "12", {1, 3});
    add(data, "34", {1, 3});
    WeightedRegression regression(4);
    const auto fit = regression.weighted_regression_fit(make_rows(data), 1);
    ASSERT_TRUE(fit.defined());
    // s2 = 4 / (4 - 2) = 2 against s0^2 = 4 / 3 would give V = -50, which is reported as 0.
    EXPECT_EQ(fit.variance_explained, 0.0);
    EXPECT_NEAR(fit.lod, (0.5 + 2.0 * std::log(2.0 / 3.0)) * kLog10E, 1e-12);
    EXPECT_LT(fit.lod, 0.0);
}

TEST(WeightedRegression, FitsWithoutAResultSayWhy) {
    struct Case {
        const char* what;
        std::vector<Offspring> data;
        QtlModel model;
        FitStatus status;
    };
    // Rows of weight 0 are dropped, leaving nothing to fit.
    std::vector<Offspring> everyone_missing{{5.0, {{"12", 0.0}}}, {6.0, {{"34", 0.0}}}};
    std::vector<Offspring> two, six, constant, perfect, huge;
    add(two, "12", {1});
    add(two, "34", {2});
    for (const char* pair : {"12", "13", "14", "23", "24", "34"}) add(six, pair, {1.0});
    for (const char* pair : {"12", "13", "14", "23", "24", "34", "12", "34"}) add(constant, pair, {5.0});
    add(perfect, "12", {1, 1});
    add(perfect, "34", {3, 3});
    // The residual of 1e200 squares past the largest double.
    add(huge, "12", {1e200, 0, 1});
    add(huge, "34", {1, 2});
    const std::vector<Case> cases{{"no row of positive weight", everyone_missing, 0, FitStatus::no_data},
                                  {"W - p = 0 with model 1", two, 1, FitStatus::too_few_individuals},
                                  {"W - p = 0 with model 0", six, 0, FitStatus::too_few_individuals},
                                  {"constant trait", constant, 0, FitStatus::no_residual_variance},
                                  {"perfect fit", perfect, 1, FitStatus::no_residual_variance},
                                  {"squares beyond the doubles", huge, 1, FitStatus::not_a_number}};
    // One default-constructed object is reused across all cases; each fit without a result still
    // reports NaN for lnL and LOD.
    WeightedRegression regression;
    for (const auto& c : cases) {
        const auto fit = regression.weighted_regression_fit(make_rows(c.data), c.model);
        EXPECT_EQ(fit.status, c.status) << c.what;
        EXPECT_FALSE(fit.defined()) << c.what;
        EXPECT_TRUE(std::isnan(fit.log_likelihood)) << c.what;
        EXPECT_TRUE(std::isnan(fit.lod)) << c.what;
    }
}

TEST(WeightedRegression, ErrorDegreesOfFreedomAtRoundingLevelAreNone) {
    // Every offspring carries three patterns of probabilities 2/10, 4/10 and
    // 4/10, which add up to 1 exactly; their doubles, summed row by row as
    // W is, exceed the count of offspring by rounding only.
    const std::vector<std::string> pairs{"12", "13", "14", "23", "24", "34"};
    const auto offspring = [&](int count) {
        std::vector<Offspring> data;
        for (int i = 0; i < count; ++i) {
            // The offsets 0, 1 and 3 give three different pairs to each offspring, turning with i.
            const auto pair = [&](int k) { return pairs[static_cast<std::size_t>((i + k) % 6)]; };
            // i * i % 5 gives trait values from 0 to 4, so the residuals are not all zero.
            data.push_back({static_cast<double>(i * i % 5), {{pair(0), 2 / 10.0}, {pair(1), 4 / 10.0}, {pair(3), 4 / 10.0}}});
        }
        return data;
    };
    const auto summed = [](const std::vector<Offspring>& data) {
        double w = 0.0;
        for (const auto& o : data)
            for (const auto& row : o.rows) w += row.weight;
        return w;
    };

    // Six offspring under model 0's six coefficients: W - p = 0 in exact
    // arithmetic, a few ulps above 0 in doubles. No fit.
    const auto six = offspring(6);
    const double w6 = summed(six);
    ASSERT_GT(w6, 6.0);
    // W exceeds 6 by no more than a few units of rounding at 6.
    ASSERT_LE(w6 - 6.0, 4 * std::numeric_limits<double>::epsilon() * 6.0);
    WeightedRegression regression(7);
    const auto none = regression.weighted_regression_fit(make_rows(six), 0);
    // The weight sum is reported even when the fit is refused.
    EXPECT_EQ(none.weight_sum, w6);
    // A W - p of rounding size counts as no degree of freedom, so the status is
    // too_few_individuals and not a huge s2.
    EXPECT_EQ(none.status, FitStatus::too_few_individuals);
    EXPECT_TRUE(std::isnan(none.error_mean_square));
    EXPECT_TRUE(std::isnan(none.log_likelihood));

    // A seventh offspring gives one honest degree of freedom: a fit.
    const auto seven = offspring(7);
    ASSERT_GT(summed(seven), 7.0);
    const auto fit = regression.weighted_regression_fit(make_rows(seven), 0);
    ASSERT_TRUE(fit.defined());
    // Seven offspring give W - p close to 1.
    EXPECT_NEAR(fit.weight_sum - 6.0, 1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(fit.error_mean_square));
    EXPECT_GT(fit.error_mean_square, 0.0);
}

TEST(WeightedRegression, AnOffspringWhoseDensitiesUnderflowKeepsAFiniteLogLikelihood) {
    // 1602 offspring; one lies so far out that its density, exp(-0.5 * ~1599)
    // / root, is 0 in double precision.
    std::vector<Offspring> data;
    add(data, "12", {0, 1});
    for (int i = 0; i < 1599; ++i) add(data, "34", {0});
    // With b1 near 1e8 / 1600 = 62500, this residual squared over s2 is about 1599, and its
    // density underflows to 0.
    add(data, "34", {1e8});
    WeightedRegression regression(static_cast<int>(data.size()));
    const auto fit = regression.weighted_regression_fit(make_rows(data), 1);
    ASSERT_TRUE(fit.defined());
    const double s2 = fit.error_mean_square;
    const double b0 = fit.coefficients[0].estimate, b1 = fit.coefficients[1].estimate;
    // The underflow is asserted so that the test really exercises a zero density.
    ASSERT_EQ(density(1e8 - b1, s2), 0.0);
    // Every offspring has a single row, so lnL is the sum of log densities; a log of the zero
    // density would make it infinite.
    double lnl = log_density(0 - b0, s2) + log_density(1 - b0, s2) + 1599 * log_density(0 - b1, s2) +
                 log_density(1e8 - b1, s2);
    EXPECT_NEAR(fit.log_likelihood, lnl, 1e-9 * std::abs(lnl));
    EXPECT_TRUE(std::isfinite(fit.lod));
}

TEST(WeightedRegression, WorkStorageCarriesNothingFromOneFitToTheNext) {
    std::vector<Offspring> big;
    // Forty offspring, alternating classes 34 and 12, with values i % 7.
    for (int i = 0; i < 40; ++i) add(big, i % 2 ? "12" : "34", {static_cast<double>(i % 7)});
    WeightedRegression regression(2);
    const auto first = regression.weighted_regression_fit(make_rows(mixture_data()), 1);
    const auto other = regression.weighted_regression_fit(make_rows(big), 0);
    // Repeating the first fit after a larger one must give equal results bit for bit, and the
    // design then holds the six rows of the last call.
    const auto again = regression.weighted_regression_fit(make_rows(mixture_data()), 1);
    ASSERT_TRUE(other.defined());
    EXPECT_EQ(first.log_likelihood, again.log_likelihood);
    EXPECT_EQ(first.coefficients[0].estimate, again.coefficients[0].estimate);
    EXPECT_EQ(regression.design().rows, 6);
}

TEST(WeightedRegression, FullCoefficientTable) {
    std::vector<Offspring> data;
    add(data, "12", {1, 2, 3});
    add(data, "34", {5, 6, 7});
    WeightedRegression regression(6, WeightedRegression::Table::full);
    const auto fit = regression.weighted_regression_fit(make_rows(data), 1);
    ASSERT_TRUE(fit.defined());
    // t = estimate / standard error = 6 / sqrt(1 / 3), about 10.4; with 4 error degrees of freedom
    // its p-value lies below 0.01.
    EXPECT_NEAR(fit.coefficients[1].t, 6.0 / std::sqrt(1.0 / 3.0), 1e-9);
    EXPECT_GT(fit.coefficients[1].p_value, 0.0);
    EXPECT_LT(fit.coefficients[1].p_value, 0.01);
}

}  // namespace
}  // namespace qtl_regression
