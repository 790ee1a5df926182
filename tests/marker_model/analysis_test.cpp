// Single-marker analysis: the double-reduction grid, the observed pattern
// blocks, the three output forms and markers outside the model.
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

// Parent 1 simplex-like marker with band 1, parent 2 without it.
MarkerAnalysisInput simplex_input(Offspring offspring, bool double_reduction) {
    MarkerAnalysisInput input;
    input.offspring = std::move(offspring);
    input.phenotype_p1 = {1, 0, 0, 0, 0, 0, 0, 0};
    input.double_reduction = double_reduction;
    return input;
}

TEST(DoubleReductionTest, GridEdgeCases) {
    // No offspring: every grid value is 1.
    auto test = test_double_reduction(0, bands({1}), bands({}), {});
    EXPECT_DOUBLE_EQ(test.alpha_hat, 0.16);
    EXPECT_EQ(test.likelihood_ratio, 0.0);

    // Impossible at every rate: a band no parent shows.
    test = test_double_reduction(1, bands({1}), bands({}), observed_patterns({{0, 1, 0, 0, 0, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(test.alpha_hat, 0.16);
    EXPECT_DOUBLE_EQ(test.likelihood_ratio, 3.85);

    // A likelihood that does not depend on the rate: neither parent shows a
    // band and no offspring does. The gamete probabilities add up to 1 only
    // up to rounding at some rates; the estimate is still the highest rate.
    test = test_double_reduction(200, bands({}), bands({}), observed_patterns(one_band(0, 200)));
    EXPECT_DOUBLE_EQ(test.alpha_hat, 0.16);
    EXPECT_NEAR(test.likelihood_ratio, 0.0, 1e-9);
    // Every offspring shows parent 1's single band: the quadruplex fits at
    // every rate with likelihood 1.
    test = test_double_reduction(150, bands({1}), bands({}), observed_patterns(one_band(150, 0)));
    EXPECT_DOUBLE_EQ(test.alpha_hat, 0.16);
    EXPECT_NEAR(test.likelihood_ratio, 0.0, 1e-9);

    // Two of four with the band: the simplex at rate 0 fits best.
    test = test_double_reduction(4, bands({1}), bands({}), observed_patterns(one_band(2, 2)));
    EXPECT_EQ(test.alpha_hat, 0.0);
    EXPECT_EQ(test.likelihood_ratio, 0.0);

    // 12 of 25 with the band: the simplex gives 1/2 - alpha/4 present,
    // which is 0.48 at alpha = 0.08.
    test = test_double_reduction(25, bands({1}), bands({}), observed_patterns(one_band(12, 13)));
    EXPECT_DOUBLE_EQ(test.alpha_hat, 0.08);
    const double lr = 2 * (12 * std::log(0.48) + 13 * std::log(0.52) - 25 * std::log(0.5));
    EXPECT_NEAR(test.likelihood_ratio, lr, 1e-10);
}

TEST(DoubleReductionTest, EstimateRuleForTies) {
    std::array<double, 17> g{};
    g.fill(0.5);
    EXPECT_EQ(double_reduction_estimate(g), 16);  // all equal: the highest rate
    g[0] = 0.4;
    g[1] = 0.4;
    EXPECT_EQ(double_reduction_estimate(g), 16);  // several share the largest: the highest of them
    g.fill(0.1);
    g[5] = 0.3;
    g[9] = 0.3;
    EXPECT_EQ(double_reduction_estimate(g), 9);
    g[9] = 0.3 * (1 - 1e-15);  // equal up to rounding
    EXPECT_EQ(double_reduction_estimate(g), 9);
    g[9] = 0.29;
    EXPECT_EQ(double_reduction_estimate(g), 5);
    g.fill(0.0);
    EXPECT_EQ(double_reduction_estimate(g), 16);
}

TEST(AnalyseMarkerConfigurations, ReturnsRateZeroConfigurationsAfterTheTest) {
    // 3 of 4 with the band: the estimate is 0.16 (duplex, 0.78 present),
    // yet the configurations returned are those at rate 0.
    std::ostringstream report_text, console_text;
    textio::RecordWriter report(report_text, textio::Dialect::Marker);
    textio::RecordWriter console(console_text, textio::Dialect::Marker);
    const auto result =
        analyse_marker_configurations(simplex_input(one_band(3, 1), true), OutputForm::Segregation, &report, &console);
    ASSERT_TRUE(result.analysed);
    ASSERT_TRUE(result.double_reduction_tested);
    EXPECT_DOUBLE_EQ(result.alpha_hat, 0.16);
    ASSERT_EQ(result.configurations.size(), 2u);
    EXPECT_NEAR(result.configurations[0].posterior, 81.0 / 206, 1e-15);
    EXPECT_NEAR(result.configurations[1].posterior, 125.0 / 206, 1e-15);
    EXPECT_EQ(console_text.str(), crlf({" MLE and LODs:   0.1600    0.1584"}));
}

TEST(AnalyseMarkerConfigurations, NoOffspring) {
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    MarkerAnalysisInput input;
    input.phenotype_p2 = {1, 0, 0, 0, 0, 0, 0, 0};
    const auto result = analyse_marker_configurations(input, OutputForm::Segregation, &report, nullptr);
    EXPECT_EQ(text.str(), crlf({"", "  The observed offspring band pattern: ", "  Pattern         Count  Proportion", "",
                                 "", " Posterior probabilities in absence of \tdouble reduction",
                                 " Parental genotypes  Probability     d.f.   chisquare",
                                 "     0000  1000     0.250000000000     1         0.00",
                                 "     0000  1100     0.250000000000     1         0.00",
                                 "     0000  1110     0.250000000000     0         0.00",
                                 "     0000  1111     0.250000000000     0         0.00", ""}));
    ASSERT_EQ(result.configurations.size(), 4u);
    for (const auto& c : result.configurations) EXPECT_EQ(c.chi_square, 0.0);
}

TEST(AnalyseMarkerConfigurations, PairwiseForm) {
    // The pairwise form never runs the test and shows no counts.
    Offspring offspring = one_band(3, 1);
    offspring.push_back({1, 9, 0, 0, 0, 0, 0, 0});
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    auto input = simplex_input(one_band(3, 1), true);
    input.information = true;
    auto result = analyse_marker_configurations(input, OutputForm::Pairwise, &report, nullptr);
    EXPECT_FALSE(result.double_reduction_tested);
    EXPECT_EQ(text.str(), crlf({" The observed offspring band pattern: ", "  1 0 0 0 0 0 0 0   0.7500",
                                 "  0 0 0 0 0 0 0 0   0.2500", " Parental genotypes  Probability    # of bds  chi-2",
                                 "     1000  0000     0.393203883495     2         1.00",
                                 "     1100  0000     0.606796116505     2         0.20", ""}));

    // An offspring with a 9 in band 2 is tabulated with it and rules out
    // every configuration.
    text.str("");
    result = analyse_marker_configurations(simplex_input(offspring, false), OutputForm::Pairwise, &report, nullptr);
    EXPECT_TRUE(result.configurations.empty());
    EXPECT_EQ(text.str(), crlf({" The observed offspring band pattern: ", "  1 0 0 0 0 0 0 0   0.6000",
                                 "  0 0 0 0 0 0 0 0   0.2000", "  1 9 0 0 0 0 0 0   0.2000",
                                 " Parental genotypes  Probability    # of bds  chi-2", " No configuration found!", ""}));
}

TEST(AnalyseMarkerConfigurations, LinkgroupsFormIsSilent) {
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    textio::RecordWriter console(text, textio::Dialect::Marker);
    auto input = simplex_input(one_band(3, 1), true);
    input.information = true;
    const auto result = analyse_marker_configurations(input, OutputForm::Linkgroups, &report, &console);
    EXPECT_EQ(text.str(), "");
    ASSERT_EQ(result.configurations.size(), 2u);
    EXPECT_NEAR(result.configurations[0].chi_square, 1.0, 1e-12);
    EXPECT_NEAR(result.configurations[1].chi_square, 0.2, 1e-12);
    EXPECT_NEAR(result.configurations[1].posterior, 125.0 / 206, 1e-15);
    // Without a report at all.
    EXPECT_EQ(analyse_marker_configurations(input, OutputForm::Linkgroups, nullptr, nullptr).configurations.size(),
              2u);
}

TEST(AnalyseMarkerConfigurations, MarkerOutsideTheModel) {
    MarkerAnalysisInput input;
    input.offspring = {{1, 1, 1, 1, 1, 0, 0, 0}};
    input.phenotype_p1 = {1, 1, 1, 1, 1, 0, 0, 0};
    input.phenotype_p2 = {1, 1, 1, 1, 1, 1, 0, 0};
    input.double_reduction = true;

    std::ostringstream text, console_text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    textio::RecordWriter console(console_text, textio::Dialect::Marker);
    auto result = analyse_marker_configurations(input, OutputForm::Segregation, &report, &console);
    EXPECT_FALSE(result.analysed);
    EXPECT_TRUE(result.configurations.empty());
    EXPECT_EQ(text.str(), crlf({"", "  The observed offspring band pattern: ", "  Pattern         Count  Proportion",
                                 "  1 1 1 1 1 0 0 0    1   1.0000", "",
                                 " Marker outside the model: parent 1 shows 5 bands (at most 4)",
                                 " Marker outside the model: parent 2 shows 6 bands (at most 4)", ""}));
    EXPECT_EQ(console_text.str(), "");

    text.str("");
    input.phenotype_p1 = {1, 0, 0, 0, 0, 0, 0, 0};
    result = analyse_marker_configurations(input, OutputForm::Pairwise, &report, nullptr);
    EXPECT_FALSE(result.analysed);
    EXPECT_EQ(text.str(), crlf({" The observed offspring band pattern: ", "  1 1 1 1 1 0 0 0   1.0000",
                                 " Marker outside the model: parent 2 shows 6 bands (at most 4)", ""}));

    result = analyse_marker_configurations(input, OutputForm::Linkgroups, nullptr, nullptr);
    EXPECT_FALSE(result.analysed);
    EXPECT_TRUE(result.configurations.empty());
}

TEST(AnalyseMarkerConfigurations, ManyObservedPatterns) {
    // More than 100 distinct patterns (9s in bands 2 to 8 give 128): all
    // are tabulated; those with a 9 rule out every configuration.
    Offspring offspring;
    for (int code = 0; code < 128; ++code) {
        std::array<int, 8> s{1, 0, 0, 0, 0, 0, 0, 0};
        for (int b = 1; b < 8; ++b) s[b] = (code >> (b - 1)) & 1 ? 9 : 0;
        offspring.push_back(s);
    }
    std::ostringstream text;
    textio::RecordWriter report(text, textio::Dialect::Marker);
    const auto result =
        analyse_marker_configurations(simplex_input(offspring, false), OutputForm::Pairwise, &report, nullptr);
    EXPECT_TRUE(result.analysed);
    EXPECT_TRUE(result.configurations.empty());
    const std::string all = text.str();
    EXPECT_NE(all.find("  1 9 9 9 9 9 9 9   0.0078\r\n"), std::string::npos);
    long records = 0;
    for (char c : all) records += c == '\n';
    EXPECT_EQ(records, 1 + 128 + 3);
}

}  // namespace
}  // namespace marker_model
