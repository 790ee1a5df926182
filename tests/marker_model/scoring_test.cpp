// Configuration scoring: multinomial likelihood, fit, posteriors and the
// configuration table in its report forms.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "marker_model/marker_model_internal.hpp"
#include "marker_fixtures.hpp"
#include "support/test_support.hpp"

namespace marker_model {
namespace {

using test_support::crlf;

using fixtures::bands;
using fixtures::Offspring;
using fixtures::one_band;

TEST(MultinomialProbability, SmallCases) {
    const std::vector<double> counts{2, 1};
    const std::vector<double> p{0.5, 0.5};
    EXPECT_DOUBLE_EQ(multinomial_probability(3, counts, p), 3 * 0.125);
    // Counts that do not reach n.
    EXPECT_EQ(multinomial_probability(4, counts, p), 0.0);
    // Probabilities short of 1 get a class of their own, here with count 0:
    // 3!/(2! 1!) 0.4^2 0.4.
    EXPECT_NEAR(multinomial_probability(3, counts, std::vector<double>{0.4, 0.4}), 3 * 0.064, 1e-15);
    // No trials: probability 1.
    EXPECT_EQ(multinomial_probability(0, std::vector<double>{0, 0}, p), 1.0);
}

TEST(MultinomialProbability, UnderflowGivesZero) {
    // 2000 ln 0.001 is far below the smallest double.
    EXPECT_EQ(multinomial_probability(2000, std::vector<double>{2000, 0}, std::vector<double>{0.001, 0.999}), 0.0);
    // 3000 trials in two equal classes: the coefficient and the power are
    // each out of range, their product is not.
    const double l = multinomial_probability(3000, std::vector<double>{1500, 1500}, std::vector<double>{0.5, 0.5});
    EXPECT_NEAR(l, 0.0145661, 1e-6);
}

TEST(FitConfiguration, LikelihoodAndChiSquare) {
    OffspringGenotypeTable genotypes;
    ExpectedPatternTable expected;
    offspring_genotypes(parent_gametes(0.0, {1, 1, 0, 0}), parent_gametes(0.0, {0, 0, 0, 0}), genotypes);
    offspring_band_classes(genotypes, expected);
    // Duplex: 5/6 present. 3 present, 1 absent.
    const auto fit = fit_configuration(4, observed_patterns(one_band(3, 1)), expected);
    EXPECT_NEAR(fit.likelihood, 4 * std::pow(5.0 / 6, 3) / 6, 1e-15);
    EXPECT_NEAR(fit.chi_square, 0.2, 1e-12);

    // An observed pattern with a 9, or a band no parent shows: impossible.
    Offspring o = one_band(3, 1);
    o.push_back({1, 9, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(fit_configuration(5, observed_patterns(o), expected).likelihood, 0.0);
    EXPECT_EQ(fit_configuration(1, observed_patterns({{0, 1, 0, 0, 0, 0, 0, 0}}), expected).likelihood, 0.0);

    // No offspring: likelihood 1, chi-square 0.
    const auto empty = fit_configuration(0, {}, expected);
    EXPECT_EQ(empty.likelihood, 1.0);
    EXPECT_EQ(empty.chi_square, 0.0);
}

TEST(ScoreParentalConfigurations, SegregationTable) {
    // Parent 1 shows band 1, parent 2 none; 3 of 4 offspring show it.
    // Simplex L = 4 (1/2)^4 = 1/4, duplex L = 4 (5/6)^3 (1/6) = 500/1296,
    // triplex and quadruplex cannot give an offspring without the band.
    // Posteriors 324/824 and 500/824.
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    const auto returned = score_parental_configurations(4, bands({1}), bands({}), false, 0.0,
                                                        observed_patterns(one_band(3, 1)), OutputForm::Segregation,
                                                        &report);
    EXPECT_EQ(text.str(), crlf({" Parental genotypes  Probability     d.f.   chisquare",
                                 "     1000  0000     0.393203883495     1         1.00",
                                 "     1100  0000     0.606796116505     1         0.20", ""}));
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0].slots, (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(returned[0].posterior, 81.0 / 206, 1e-15);
    EXPECT_EQ(returned[0].expected_patterns, 2);
    EXPECT_EQ(returned[1].slots, (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(returned[1].chi_square, 0.2, 1e-12);
}

TEST(ScoreParentalConfigurations, InformationBlocksComeBeforeTheRows) {
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    score_parental_configurations(4, bands({1}), bands({}), true, 0.0, observed_patterns(one_band(3, 1)),
                                  OutputForm::Segregation, &report);
    EXPECT_EQ(text.str(), crlf({" Parental genotypes  Probability     d.f.   chisquare",
                                 " Test parental genotypes",
                                 " 1 0 0 0 X 0 0 0 0",
                                 " 1 0 0 0 0 0 0 0  0.5000",
                                 " 0 0 0 0 0 0 0 0  0.5000",
                                 " Test parental genotypes",
                                 " 1 1 0 0 X 0 0 0 0",
                                 " 1 0 0 0 0 0 0 0  0.8333",
                                 " 0 0 0 0 0 0 0 0  0.1667",
                                 " Test parental genotypes",
                                 " 1 1 1 0 X 0 0 0 0",
                                 " 1 0 0 0 0 0 0 0  1.0000",
                                 " Test parental genotypes",
                                 " 1 1 1 1 X 0 0 0 0",
                                 " 1 0 0 0 0 0 0 0  1.0000",
                                 "     1000  0000     0.393203883495     1         1.00",
                                 "     1100  0000     0.606796116505     1         0.20", ""}));
}

TEST(ScoreParentalConfigurations, PairwiseAndLinkgroupsForms) {
    const auto observed = observed_patterns(one_band(3, 1));
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    // The pairwise form ignores the information answer and shows the
    // number of expected patterns itself.
    score_parental_configurations(4, bands({1}), bands({}), true, 0.0, observed, OutputForm::Pairwise, &report);
    EXPECT_EQ(text.str(), crlf({" Parental genotypes  Probability    # of bds  chi-2",
                                 "     1000  0000     0.393203883495     2         1.00",
                                 "     1100  0000     0.606796116505     2         0.20", ""}));

    std::ostringstream silent;
    textio::RecordWriter silent_report(silent, textio::Dialect::Marker);
    const auto returned = score_parental_configurations(4, bands({1}), bands({}), true, 0.0, observed,
                                                        OutputForm::Linkgroups, &silent_report);
    EXPECT_EQ(silent.str(), "");
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_NEAR(returned[0].chi_square, 1.0, 1e-12);
    EXPECT_NEAR(returned[1].chi_square, 0.2, 1e-12);
}

TEST(ScoreParentalConfigurations, NoConfigurationFound) {
    // An offspring shows a band that neither parent shows.
    const auto observed = observed_patterns({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}});
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    const auto returned =
        score_parental_configurations(2, bands({1}), bands({}), false, 0.0, observed, OutputForm::Segregation, &report);
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(text.str(), crlf({" Parental genotypes  Probability     d.f.   chisquare", " No configuration found!", ""}));
}

TEST(ScoreParentalConfigurations, BothParentsNull) {
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    const auto returned = score_parental_configurations(3, bands({}), bands({}), false, 0.0,
                                                        observed_patterns(one_band(0, 3)), OutputForm::Segregation,
                                                        &report);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].posterior, 1.0);
    EXPECT_EQ(text.str(), crlf({" Parental genotypes  Probability     d.f.   chisquare",
                                 "     0000  0000     1.000000000000     0         0.00", ""}));
}

TEST(ScoreParentalConfigurations, UnderflowingLikelihoodIsNotShown) {
    // 1200 offspring, all with band 1: only the triplex and quadruplex
    // (p = 1) fit; the simplex (1/2)^1200 is below the range of a double and
    // the duplex (5/6)^1200 is not.
    const auto returned = score_parental_configurations(1200, bands({1}), bands({}), false, 0.0,
                                                        observed_patterns(one_band(1200, 0)), OutputForm::Linkgroups,
                                                        nullptr);
    ASSERT_EQ(returned.size(), 3u);
    EXPECT_EQ(returned[0].slots[1], 1);  // duplex first: the simplex is gone
    EXPECT_GT(returned[0].posterior, 0.0);
    EXPECT_LT(returned[0].posterior, 1e-90);
    EXPECT_NEAR(returned[1].posterior, 0.5, 1e-12);
    EXPECT_NEAR(returned[2].posterior, 0.5, 1e-12);
}

TEST(MaxConfigurationLikelihood, LargestOverConfigurations) {
    const auto observed = observed_patterns(one_band(3, 1));
    EXPECT_NEAR(max_configuration_likelihood(4, bands({1}), bands({}), 0.0, observed), 500.0 / 1296, 1e-15);
    // At rate 0.16 the duplex gives 0.78 present: 4 (0.78)^3 0.22.
    EXPECT_NEAR(max_configuration_likelihood(4, bands({1}), bands({}), 0.16, observed), 4 * std::pow(0.78, 3) * 0.22,
                1e-14);
}

}  // namespace
}  // namespace marker_model
