// qtlmodel run in a temporary folder on tiny configuration stores.
#include "qtlmodel/single_trait_scan.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "scan_fixture.hpp"
#include "textio/textio.hpp"

namespace {

using qtl_regression::testing::config;
using qtl_regression::testing::make_store;
using qtl_regression::testing::steady;
using scan_fixture::Records;
using scan_fixture::write_one_trait;
using scan_fixture::write_store;
using test_support::crlf;
using test_support::read_file;
using test_support::split_records;
using test_support::TempFolder;

// Ten offspring over two loci at 0 and 4 cM, none recombinant (positions 0
// and 2 cM give the same fit): classes 12, 13, 12, 23 (two configurations),
// none, 14, 23, 24, 34, 34.
qtl_regression::ConfigurationStore ten_offspring(std::vector<double> positions = {0.0, 4.0}) {
    return qtl_regression::testing::ten_offspring_store(std::move(positions));
}

// Offspring 5 has no configuration and offspring 10 a missing value, so
// eight take part: 12: 1, 3; 13: 4; 14: 6; 23: 7, 9; 24: 10; 34: 12.
const std::vector<double> kTrait = {1, 4, 3, 7, 100, 6, 9, 10, 12, -99};

struct ProgramRun {
    int status = -1;
    Records console;
};

ProgramRun run_qtlmodel(const TempFolder& folder, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    ProgramRun run;
    run.status = qtlmodel::single_trait_scan_main(in, out, folder.path());
    run.console = split_records(out.str());
    return run;
}

void write_ten_offspring(const TempFolder& folder) {
    write_store(folder, ten_offspring());
    write_one_trait(folder, "fixture", "T1", kTrait);
}

const std::string kStemPrompt = " Input trait file name (.qua),max 8 characters";
const std::string kModelPrompt = " Which model (0-10)?";

// Model 1 worked by hand: with homologue 1 the values 1, 4, 3, 6 (mean
// 3.5), without it 7, 9, 10, 12 (mean 9.5); SSE = 13 + 13, W = 8, p = 2,
// s2 = 26 / 6, standard errors sqrt(s2 / 4) = 1.041; lnL = -4 ln(2 pi s2) - 3
// = -16.2168565. Mean-only: 6.5, SSE0 = 98, s0^2 = 14, lnL0 = -4 ln(28 pi) -
// 3.5; LOD = (lnL - lnL0) log10(e) = 2.254371; V = 100 (1 - s2 / 14) =
// 69.047619. Both positions give this fit; the tie keeps 0 cM.
TEST(Qtlmodel, WritesTheReportOfTheChosenModel) {
    TempFolder folder;
    write_ten_offspring(folder);
    const ProgramRun run = run_qtlmodel(folder, "fixture\n1\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(folder / "fixturealtQTL.out"), crlf({
                                                           " ",
                                                           " Profile for trait ",
                                                           "   1",
                                                           "T1        ",
                                                           "   0.00   -16.2168565     2.25    69.05",
                                                           "   2.00   -16.2168565     2.25    69.05",
                                                           " Best position with iteration",
                                                           "    0.000000     69.047619      4.333333      2.254371",
                                                           "+c1      3.500     1.041",
                                                           "-c1      9.500     1.041",
                                                       }));
    EXPECT_EQ(run.console, (Records{kStemPrompt, kModelPrompt, "Call weighted regression for trait    1  T1        ",
                                    " CL     0.0", "Call weighted regression for trait    1  T1        ",
                                    " CL     2.0"}));
}

// Model 0: the class means 2, 4, 6, 8, 10, 12, SSE = 4, s2 = 2, standard
// errors sqrt(2 / class size); lnL = -1 - 4 ln(4 pi); LOD 4.466128,
// V = 100 (1 - 2 / 14).
TEST(Qtlmodel, ModelZeroReportsTheSixClasses) {
    TempFolder folder;
    write_ten_offspring(folder);
    run_qtlmodel(folder, "fixture\n0\n");
    const Records report = split_records(read_file(folder / "fixturealtQTL.out"));
    EXPECT_EQ(Records(report.begin() + 4, report.end()), (Records{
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
                                                         }));
}

// Every model labels its coefficients in regressor order; the estimates are
// the class means (models 1 to 10: mean with, mean without the homologue or
// pair, taken from the fixture's classes).
TEST(Qtlmodel, LabelsTheCoefficientsOfEveryModel) {
    struct Case {
        int model;
        Records coefficients;  // label and estimate
    };
    const std::vector<Case> cases = {
        {0, {"Q12      2.000", "Q13      4.000", "Q14      6.000", "Q23      8.000", "Q24     10.000", "Q34     12.000"}},
        {1, {"+c1      3.500", "-c1      9.500"}},
        {2, {"+c2      6.000", "-c2      7.333"}},
        {3, {"+c3      8.000", "-c3      5.000"}},
        {4, {"+c4      9.333", "-c4      4.800"}},
        {5, {"+Q12     2.000", "-Q12     8.000"}},
        {6, {"+Q13     4.000", "-Q13     6.857"}},
        {7, {"+Q14     6.000", "-Q14     6.571"}},
        {8, {"+Q23     8.000", "-Q23     6.000"}},
        {9, {"+Q24    10.000", "-Q24     6.000"}},
        {10, {"+Q34    12.000", "-Q34     5.714"}},
    };
    TempFolder folder;
    write_ten_offspring(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        run_qtlmodel(folder, "fixture\n" + std::to_string(c.model) + "\n");
        const Records report = split_records(read_file(folder / "fixturealtQTL.out"));
        ASSERT_EQ(report.size(), 8 + c.coefficients.size());
        for (std::size_t j = 0; j < c.coefficients.size(); ++j)
            EXPECT_EQ(report[8 + j].substr(0, 14), c.coefficients[j]);
        const auto labels = qtlmodel::coefficient_labels(c.model);
        ASSERT_EQ(labels.size(), c.coefficients.size());
        for (std::size_t j = 0; j < labels.size(); ++j) EXPECT_EQ(labels[j], c.coefficients[j].substr(0, 4));
    }
}

TEST(Qtlmodel, AsksAgainForAModelOutsideZeroToTen) {
    TempFolder folder;
    write_ten_offspring(folder);
    const ProgramRun run = run_qtlmodel(folder, "fixture\n11\n-1\n1\n");
    EXPECT_EQ(Records(run.console.begin(), run.console.begin() + 6),
              (Records{kStemPrompt, kModelPrompt, " Model must be 0 to 10", kModelPrompt, " Model must be 0 to 10",
                       kModelPrompt}));
    EXPECT_EQ(split_records(read_file(folder / "fixturealtQTL.out")).back(), "-c1      9.500     1.041");
}

// A file of two traits sends the dialogue back to its start; both files
// are read afresh for the next answer, and the refused stem's report has
// been created and stays empty.
TEST(Qtlmodel, TakesOneTraitAtATime) {
    TempFolder folder;
    write_ten_offspring(folder);
    folder.write("two.qua", "2\r\nA B\r\n1 1 2\r\n2 1 2\r\n");
    folder.write("twoaltQTL.out", "an earlier report\r\n");
    const ProgramRun run = run_qtlmodel(folder, "two\n0\nfixture\n1\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Records(run.console.begin(), run.console.begin() + 6),
              (Records{kStemPrompt, kModelPrompt, " This program is for one trait at a time.", kStemPrompt,
                       kModelPrompt, "Call weighted regression for trait    1  T1        "}));
    ASSERT_TRUE(std::filesystem::exists(folder / "twoaltQTL.out"));
    EXPECT_EQ(read_file(folder / "twoaltQTL.out"), "");
    EXPECT_EQ(split_records(read_file(folder / "fixturealtQTL.out")).back(), "-c1      9.500     1.041");
}

// A trait file of no trait gives no fit: the console shows the dialogue only
// and the report is created empty.
TEST(Qtlmodel, AFileOfNoTraitLeavesAnEmptyReport) {
    TempFolder folder;
    write_ten_offspring(folder);
    std::string text = "0\r\n\r\n";
    for (int i = 1; i <= 10; ++i) text += std::to_string(i) + "\r\n";
    folder.write("none.qua", text);
    const ProgramRun run = run_qtlmodel(folder, "none\n0\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, (Records{kStemPrompt, kModelPrompt}));
    ASSERT_TRUE(std::filesystem::exists(folder / "nonealtQTL.out"));
    EXPECT_EQ(read_file(folder / "nonealtQTL.out"), "");
}

// The trait reader of qtlmodel keeps 10 characters of the name, takes the
// offspring count from the configuration file and reads one record per
// offspring whatever follows on it.
TEST(Qtlmodel, ReadsTheTraitFileForTheConfigurationFilesOffspring) {
    TempFolder folder;
    write_store(folder, ten_offspring());
    std::string text = "1\r\nAVeryLongTraitName\r\n";
    for (std::size_t i = 0; i < kTrait.size(); ++i)
        text += std::to_string(i + 1) + " " + std::to_string(kTrait[i]) + " 999 ignored\r\n";
    folder.write("long.qua", text);
    const ProgramRun run = run_qtlmodel(folder, "long\n1\n");
    EXPECT_EQ(run.console[2], "Call weighted regression for trait    1  AVeryLongT");
    const Records report = split_records(read_file(folder / "longaltQTL.out"));
    EXPECT_EQ(report[3], "AVeryLongT");
    EXPECT_EQ(report[7], "    0.000000     69.047619      4.333333      2.254371");
}

// Markers at 0, 2 and 6 cM. On the first marker every class is constant,
// so position 0 has no fit; offspring 1 changes from 12 to 34 between the
// first two markers, and from 2 cM on model 0 fits (4 cM ties with 2 cM).
TEST(Qtlmodel, APositionWithoutAFitIsWrittenAsSuchAndNeverBest) {
    TempFolder folder;
    write_store(folder, make_store({0.0, 2.0, 6.0}, {{config("1+3,2+4", 1.0, {"1100", "0011", "0011"})},
                                                    {steady("1+3,2+4", 1.0, "1100", 3)},
                                                    {steady("1+2,3+4", 1.0, "1010", 3)},
                                                    {steady("1+2,3+4", 1.0, "1010", 3)},
                                                    {steady("1+2,3+4", 1.0, "1001", 3)},
                                                    {steady("1+2,3+4", 1.0, "0110", 3)},
                                                    {steady("1+2,3+4", 1.0, "0101", 3)},
                                                    {steady("1+3,2+4", 1.0, "0011", 3)}}));
    write_one_trait(folder, "gap", "G", {1, 1, 2, 2, 3, 4, 5, 6});
    run_qtlmodel(folder, "gap\n0\n");
    const Records report = split_records(read_file(folder / "gapaltQTL.out"));
    ASSERT_EQ(report.size(), 15u);
    EXPECT_EQ(report[4], "   0.00  No fit");
    EXPECT_EQ(report[5], "   2.00   -15.6818341     0.04     0.00");
    EXPECT_EQ(report[6], "   4.00   -15.6818341     0.04     0.00");
    EXPECT_EQ(report[8], "    2.000000      0.000000      6.250000      0.042669");
}

TEST(Qtlmodel, ATraitWithoutUsableValuesGivesTheReasonInPlaceOfNumbers) {
    TempFolder folder;
    write_store(folder, ten_offspring());
    write_one_trait(folder, "none", "N", std::vector<double>(10, -99.0));
    run_qtlmodel(folder, "none\n3\n");
    EXPECT_EQ(read_file(folder / "nonealtQTL.out"),
              crlf({" ", " No individual with a value for trait           1"}));
}

// Last locus below 2 cM: position 0 is fitted and is the best position, but
// the profile lists no position.
TEST(Qtlmodel, AShortMapHasNoProfileRecords) {
    TempFolder folder;
    write_store(folder, ten_offspring({0.0, 1.5}));
    write_one_trait(folder, "short", "T1", kTrait);
    const ProgramRun run = run_qtlmodel(folder, "short\n1\n");
    const Records report = split_records(read_file(folder / "shortaltQTL.out"));
    ASSERT_EQ(report.size(), 8u);
    EXPECT_EQ(report[4], " Best position with iteration");
    EXPECT_EQ(report[5], "    0.000000     69.047619      4.333333      2.254371");
    EXPECT_EQ(run.console.size(), 4u);
}

// Missing or short inputs end the run before any report exists; the trait
// file is opened before the configuration file.
TEST(Qtlmodel, RefusesMissingAndShortInputsWithoutAReport) {
    struct Case {
        std::string name;
        bool store;
        std::string trait_text;  // empty: no trait file
        std::string file_in_message;
    };
    const std::vector<Case> cases = {
        {"no trait file, no configuration file", false, "", "short.qua"},
        {"no configuration file", false, "1\nT\n1 1\n", "test.txt"},
        {"too few offspring", true, "1\nT\n1 1\n2 2\n", "short.qua"},
        {"identifier not a number", true, "1\nT\nx 1\n", "short.qua"},
        {"more offspring than the configuration file", true,
         "1\nT\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n8 8\n9 9\n10 10\n11 11\n12 12\n\n",
         "short.qua: line 14: the file holds 12 offspring but tempqtl/test.txt has 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.store) write_store(folder, ten_offspring());
        if (!c.trait_text.empty()) folder.write("short.qua", c.trait_text);
        try {
            run_qtlmodel(folder, "short\n1\n");
            ADD_FAILURE() << "no error";
        } catch (const textio::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file_in_message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "shortaltQTL.out"));
    }
}

}  // namespace
