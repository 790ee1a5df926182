#include "qtlprob/qprob.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "store_builder.hpp"
#include "support/test_support.hpp"

namespace qtlprob {
namespace {

using qtl_regression::testing::make_store;
using qtl_regression::testing::steady;
using test_support::split_records;

// Ten offspring over two loci at 0 and 4 cM, none recombinant, so every
// offspring has one pattern at every position: 12, 13, 12, 23 (two
// configurations, probabilities 2 and 3), none, 14, 23, 24, 34, 34.
qtl_regression::ConfigurationStore fixture_store(std::vector<double> positions = {0.0, 4.0}) {
    return qtl_regression::testing::ten_offspring_store(std::move(positions));
}

// T1: classes 12: 1, 3; 13: 4; 14: 6; 23: 7, 9; 24: 10; 34: 12 (offspring 5
// has no configuration, offspring 10 a missing value). T2 is missing for
// everybody, T3 constant.
TraitValues fixture_traits() {
    TraitValues traits;
    traits.names = {"T1", "T2", "T3"};
    traits.values = {{1, 4, 3, 7, 100, 6, 9, 10, 12, -99},
                     std::vector<double>(10, -99.0),
                     std::vector<double>(10, 5.0)};
    return traits;
}

struct Run {
    std::vector<std::string> report;
    std::vector<std::string> console;
};

Run run_qprob(qtl_regression::ConfigurationStore& store, const TraitValues& traits) {
    std::ostringstream report_text, console_text;
    textio::RecordWriter report(report_text, textio::Dialect::Qtl);
    textio::RecordWriter console(console_text, textio::Dialect::Qtl);
    qprob(store, traits, report, console);
    report.flush();
    console.flush();
    return {split_records(report_text.str()), split_records(console_text.str())};
}

// Worked out by hand. Model 0 at both positions (a tie, so 0 cM stays the
// best): class means 2, 4, 6, 8, 10, 12; W = 8, SSE = 4, s2 = 2; standard
// errors sqrt(2 / n_class); lnL = -1 - 4 ln(4 pi) = -11.1240970; mean 6.5,
// SSE0 = 98, s0^2 = 14, lnL0 = -3.5 - 4 ln(28 pi); V = 100 (1 - 2 / 14) =
// 85.714286; LOD = (lnL - lnL0) log10(e) = 4.466128. Models 1 to 10: the
// group means with and without the homologue or pair, s2 = SSE / 6,
// lnL = -3 - 4 ln(2 pi s2); p = exp(-x / 2) (1 + x / 2) for the 4 degrees of
// freedom, x = 2 |lnL - lnL(model 0)|. The design rows are the eight
// offspring that take part, with posterior weight 1.
const std::vector<std::string> kExpectedReport = {
    " Position, coefficients, lod and error \t  mean square for each trait, with itera",
    " tion",
    "   1  T1                      0.0     2.0000     4.0000     6.0000     8.0000    10.0000    12.0000       4.47       2.000      85.71",
    "   2  T2                    No individual with a value for trait",
    "   3  T3                    No residual variation for trait",
    " ",
    " Profile for trait ",
    "   1",
    "T1                  ",
    "   0.00   -11.1240970     4.47    85.71",
    "   2.00   -11.1240970     4.47    85.71",
    " Best position with iteration",
    "    0.000000     85.714286      2.000000      4.466128",
    "Q12      2.000     1.000",
    "Q13      4.000     1.414",
    "Q14      6.000     1.414",
    "Q23      8.000     1.000",
    "Q24     10.000     1.414",
    "Q34     12.000     1.414",
    "   1 1.0   0.0   0.0   0.0   0.0   0.0      1.000      1.000",
    "   2 0.0   1.0   0.0   0.0   0.0   0.0      1.000      4.000",
    "   3 1.0   0.0   0.0   0.0   0.0   0.0      1.000      3.000",
    "   4 0.0   0.0   0.0   1.0   0.0   0.0      1.000      7.000",
    "   5 0.0   0.0   1.0   0.0   0.0   0.0      1.000      6.000",
    "   6 0.0   0.0   0.0   1.0   0.0   0.0      1.000      9.000",
    "   7 0.0   0.0   0.0   0.0   1.0   0.0      1.000     10.000",
    "   8 0.0   0.0   0.0   0.0   0.0   1.0      1.000     12.000",
    "Model   1",
    " 1  0.03742    2.254   69.048     3.5000   1.0408     9.5000   1.0408",
    "Model   2",
    " 2  0.00039    0.009    0.000     6.0000   1.7764     7.3333   2.2933",
    "Model   3",
    " 3  0.00073    0.302    4.762     8.0000   1.8257     5.0000   1.8257",
    "Model   4",
    " 4  0.00211    0.817   29.206     9.3333   1.8176     4.8000   1.4079",
    "Model   5",
    " 5  0.00614    1.340   47.619     2.0000   1.9149     8.0000   1.1055",
    "Model   6",
    " 6  0.00046    0.081    0.000     4.0000   3.8914     6.8571   1.4708",
    "Model   7",
    " 7  0.00035   -0.046    0.000     6.0000   4.0356     6.5714   1.5253",
    "Model   8",
    " 8  0.00044    0.059    0.000     8.0000   2.7689     6.0000   1.5986",
    "Model   9",
    " 9  0.00061    0.217    0.000    10.0000   3.7417     6.0000   1.4142",
    "Model  10",
    "10  0.00167    0.705   24.490    12.0000   3.2514     5.7143   1.2289",
    " 1   -16.2169  0.03742",
    " 2   -21.3859  0.00039",
    " 3   -20.7126  0.00073",
    " 4   -19.5261  0.00211",
    " 5   -18.3212  0.00614",
    " 6   -21.2216  0.00046",
    " 7   -21.5127  0.00035",
    " 8   -21.2716  0.00044",
    " 9   -20.9077  0.00061",
    "10   -19.7841  0.00167",
    " ",
    " No individual with a value for trait           2",
    " ",
    " No residual variation for trait           3",
};

TEST(Qprob, WritesTheWholeReport) {
    auto store = fixture_store();
    const auto run = run_qprob(store, fixture_traits());
    ASSERT_EQ(run.report.size(), kExpectedReport.size());
    for (std::size_t r = 0; r < kExpectedReport.size(); ++r) EXPECT_EQ(run.report[r], kExpectedReport[r]) << "record " << r + 1;
}

TEST(Qprob, AnnouncesEveryFitOnTheConsole) {
    auto store = fixture_store();
    const auto run = run_qprob(store, fixture_traits());
    ASSERT_EQ(run.console.size(), 3u * 2u * 2u);  // traits x positions x two records
    EXPECT_EQ(run.console[0], "Call weighted regression for trait    1  T1                  ");
    EXPECT_EQ(run.console[1], " CL     0.0");
    EXPECT_EQ(run.console[4], "Call weighted regression for trait    3  T3                  ");
    EXPECT_EQ(run.console[6], "Call weighted regression for trait    1  T1                  ");
    EXPECT_EQ(run.console[7], " CL     2.0");
}

TEST(Qprob, NormalisesTheStoreForTheConfigurationFile) {
    auto store = fixture_store();
    run_qprob(store, fixture_traits());
    EXPECT_DOUBLE_EQ(store.configurations[3][0].probability, 0.4);
    EXPECT_DOUBLE_EQ(store.configurations[3][1].probability, 0.6);
    EXPECT_EQ(store.configurations[0][0].probability, 1.0);
}

TEST(Qprob, AMapShorterThanTwoCentimorganHasNoProfileRecord) {
    auto store = fixture_store({0.0, 1.5});
    auto traits = fixture_traits();
    traits.names.resize(1);
    traits.values.resize(1);
    const auto run = run_qprob(store, traits);
    ASSERT_GT(run.report.size(), 9u);
    EXPECT_EQ(run.report[6], "T1                  ");
    EXPECT_EQ(run.report[7], " Best position with iteration");
    EXPECT_EQ(run.report[8], "    0.000000     85.714286      2.000000      4.466128");
    EXPECT_EQ(run.console.size(), 2u);
}

TEST(Qprob, APositionWithoutAFitNeitherHoldsTheBestPositionNorPrintsNumbers) {
    // Markers at 0, 2 and 6 cM. On the first marker every class is constant,
    // so the fit has no residual variance. Offspring 1 changes from 12 to 34
    // between the first two markers; from 2 cM on it is in class 34 with
    // value 1 beside offspring 8 with value 6: SSE = 12.5, s2 = 12.5 / 2,
    // lnL = -1 - 4 ln(12.5 pi); mean 3, SSE0 = 24, s0^2 = 24 / 7 (V below 0,
    // so 0), lnL0 = -3.5 - 4 ln(48 pi / 7). 4 cM ties with 2 cM.
    using qtl_regression::testing::config;
    auto store = make_store({0.0, 2.0, 6.0}, {{config("1+3,2+4", 1.0, {"1100", "0011", "0011"})},
                                              {steady("1+3,2+4", 1.0, "1100", 3)},
                                              {steady("1+2,3+4", 1.0, "1010", 3)},
                                              {steady("1+2,3+4", 1.0, "1010", 3)},
                                              {steady("1+2,3+4", 1.0, "1001", 3)},
                                              {steady("1+2,3+4", 1.0, "0110", 3)},
                                              {steady("1+2,3+4", 1.0, "0101", 3)},
                                              {steady("1+3,2+4", 1.0, "0011", 3)}});
    TraitValues traits;
    traits.names = {"T1"};
    traits.values = {{1, 1, 2, 2, 3, 4, 5, 6}};
    const auto run = run_qprob(store, traits);
    ASSERT_GT(run.report.size(), 12u);
    EXPECT_EQ(run.report[2].substr(0, 33), "   1  T1                      2.0");
    EXPECT_EQ(run.report[7], "   0.00  No fit");
    EXPECT_EQ(run.report[8], "   2.00   -15.6818341     0.04     0.00");
    EXPECT_EQ(run.report[9], "   4.00   -15.6818341     0.04     0.00");
    EXPECT_EQ(run.report[10], " Best position with iteration");
    EXPECT_EQ(run.report[11], "    2.000000      0.000000      6.250000      0.042669");
}

TEST(Qprob, ALaterPositionReplacesTheBestOnlyWithAGreaterLogLikelihood) {
    // The fixture's offspring and T1 over markers at 0, 2, 4 and 6 cM
    // (positions 0, 2, 4, each on a marker, so every offspring has one row
    // of weight 1; the other pattern of a changing homologue has weight 0
    // and no design row). Offspring 7 (value 9) goes from class 23 to 24 at
    // 2 cM, offspring 1 (value 1) from 12 to 23 at 4 cM. SSE = 4, 2.5 and
    // 18.5; W = 8, s2 = SSE / 2, lnL = -1 - 4 ln(2 pi s2); the mean-only fit
    // is the same everywhere (s0^2 = 14). 2 cM replaces 0 cM, 4 cM does not.
    using qtl_regression::testing::config;
    auto store = make_store({0.0, 2.0, 4.0, 6.0},
                            {{config("1+3,2+4", 1.0, {"1100", "1100", "0110", "0110"})},
                             {steady("1+2,3+4", 1.0, "1010", 4)},
                             {steady("1+3,2+4", 1.0, "1100", 4)},
                             {steady("1+2,3+4", 2.0, "0110", 4), steady("1+2,3+4", 3.0, "0110", 4)},
                             {},
                             {steady("1+2,3+4", 1.0, "1001", 4)},
                             {config("1+2,3+4", 1.0, {"0110", "0101", "0101", "0101"})},
                             {steady("1+2,3+4", 1.0, "0101", 4)},
                             {steady("1+3,2+4", 1.0, "0011", 4)},
                             {steady("1+3,2+4", 1.0, "0011", 4)}});
    auto traits = fixture_traits();
    traits.names.resize(1);
    traits.values.resize(1);
    const auto run = run_qprob(store, traits);
    const std::vector<std::string> expected = {
        "   1  T1                      2.0     2.0000     4.0000     6.0000     7.0000     9.5000    12.0000       5.28       1.250      91.07",
        " ",
        " Profile for trait ",
        "   1",
        "T1                  ",
        "   0.00   -11.1240970     4.47    85.71",
        "   2.00    -9.2440825     5.28    91.07",
        "   4.00   -17.2500025     1.81    33.93",
        " Best position with iteration",
        "    2.000000     91.071429      1.250000      5.282608",
        "Q12      2.000     0.791",
        "Q13      4.000     1.118",
        "Q14      6.000     1.118",
        "Q23      7.000     1.118",
        "Q24      9.500     0.791",
        "Q34     12.000     1.118",
        "   1 1.0   0.0   0.0   0.0   0.0   0.0      1.000      1.000",
        "   2 0.0   1.0   0.0   0.0   0.0   0.0      1.000      4.000",
        "   3 1.0   0.0   0.0   0.0   0.0   0.0      1.000      3.000",
        "   4 0.0   0.0   0.0   1.0   0.0   0.0      1.000      7.000",
        "   5 0.0   0.0   1.0   0.0   0.0   0.0      1.000      6.000",
        "   6 0.0   0.0   0.0   0.0   1.0   0.0      1.000      9.000",
        "   7 0.0   0.0   0.0   0.0   1.0   0.0      1.000     10.000",
        "   8 0.0   0.0   0.0   0.0   0.0   1.0      1.000     12.000",
        "Model   1",
    };
    ASSERT_EQ(run.report.size(), 2u + expected.size() + 19u + 10u);  // the rest of d, then e
    for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(run.report[r + 2], expected[r]) << "record " << r + 3;
    EXPECT_EQ(run.console.size(), 3u * 2u);
}

TEST(Qprob, WithoutTraitsOnlyTheHeadingIsWritten) {
    auto store = fixture_store();
    const auto run = run_qprob(store, TraitValues{});
    EXPECT_EQ(run.report, (std::vector<std::string>{kExpectedReport[0], kExpectedReport[1]}));
    EXPECT_TRUE(run.console.empty());
    EXPECT_DOUBLE_EQ(store.configurations[3][0].probability, 0.4);
}

}  // namespace
}  // namespace qtlprob
