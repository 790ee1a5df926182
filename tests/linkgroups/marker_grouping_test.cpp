// The whole program, run in-process in a temporary folder on a small file of
// 12 individuals and 10 markers, with every output file compared whole.
//
// The fixture (tests/linkgroups/data/lgtiny.loc), worked out by hand:
//   a, b, c, d   simplex from parent 1 (one band, present in parent 1)
//   s2a, s2b     simplex from parent 2
//   d1           duplex from parent 1 (10 of 12 with the band)
//   t            three to one (9 of 12)
//   mb           two bands, A from parent 1 and B from parent 2; configuration
//                A000 x B000 (posterior 0.85) with patterns AB 4, A 2, B 3,
//                none 3 against 3 each: chi-square 2/3, class other,
//                configured (below 6.6)
//   nc           two bands; band 2 repeats band 1 (note, zeroed); band 1
//                present in all 12 with parent 1 only: triplex and quadruplex
//                share the posterior (0.47 each), nothing kept: class other
//                without configuration
// d is missing for individual 12. Agreements: a-b 9/12, b-c 8/12, a-c 7/12,
// a-d 6/11, b-d and c-d 4/11. Single linkage: merge 1 (b, a) at distance
// 0.25, merge 2 (cluster 5, c) at 1/3, merge 3 (cluster 6, d) at 5/11. Groups:
// 0.35 {a,b,c} {d}; 0.30 and 0.25 {a,b} {c} {d}.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "linkgroups/linkgroups.hpp"
#include "numerics/numerics.hpp"
#include "record_lines.hpp"
#include "support/test_support.hpp"
#include "textio/textio.hpp"

namespace linkgroups {
namespace {

namespace fs = std::filesystem;
using test_support::crlf;
using test_support::read_file;
using test_support::TempFolder;
using testing_support::name20;

void copy_fixture(const fs::path& folder, const std::string& as = "lgtiny.loc",
                  const std::string& fixture = "lgtiny.loc") {
    fs::copy_file(fs::path(SUITE_TEST_DATA) / fixture, folder / as, fs::copy_options::overwrite_existing);
}

std::string run(const fs::path& folder, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    EXPECT_EQ(marker_grouping_main(in, out, folder), 0);
    return out.str();
}

// Scores written as I2 fields (all single digits).
std::string i2(const std::string& digits) {
    std::string s;
    for (char c : digits) (s += ' ') += c;
    return s;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& records) {
    to.insert(to.end(), records.begin(), records.end());
}

std::vector<std::string> one_band(const std::string& name, const std::string& phenotype, const std::string& scores) {
    return {" " + name20(name) + "   1", phenotype + i2(scores)};
}

// Band-1 scores of the markers.
const std::string kA = "111111000000";
const std::string kB = "111100000001";
const std::string kC = "111010001011";
const std::string kD = "000111100019";
const std::string kS2a = "010101010101";
const std::string kS2b = "110011001100";
const std::string kD1 = "111110111101";
const std::string kT = "111011101101";
const std::string kMbA = "111111000000";
const std::string kMbB = "111100111000";
const std::string kNc = "111111111111";
const std::string kZeros = "000000000000";

std::vector<std::string> mb_bands() { return {" 1 0" + i2(kMbA), " 0 1" + i2(kMbB)}; }
std::vector<std::string> nc_bands() { return {" 1 0" + i2(kNc), " 0 0" + i2(kZeros)}; }

std::vector<std::string> other_markers() {
    std::vector<std::string> r = {"", " Other markers", "          12           2",
                                  " " + name20("mb") + "           2" + "  0.666666666666667     "};
    append(r, mb_bands());
    r.push_back(" " + name20("nc") + "           2" + " No configuration found ");
    append(r, nc_bands());
    return r;
}

std::vector<std::string> group(int g, const std::vector<std::vector<std::string>>& entries) {
    std::vector<std::string> r = {"", " Linkage group " + textio::edit_integer(g, 12),
                                  "          12" + textio::edit_integer(static_cast<long long>(entries.size()), 12)};
    for (const auto& e : entries) append(r, e);
    return r;
}

std::vector<std::string> threshold(const std::string& t, int groups) {
    return {"", "Number of groups at threshold  " + t + " is    " + std::to_string(groups), "",
            "Linkage groups from parent  1"};
}

std::vector<std::string> pair_block(int i, const std::string& simplex, int q, const std::vector<std::string>& rows,
                                    const std::string& sums, const std::string& total,
                                    const std::string& statistic) {
    std::vector<std::string> r = {"", "Pair of loci " + textio::edit_integer(i, 4) + " " + name20(simplex) + " and " +
                                          textio::edit_integer(q, 4) + " " + name20("mb"),
                                  " Size of matrix           2           4", " Observed counts"};
    append(r, rows);
    r.push_back(sums);
    r.push_back(" Sum of total counts" + total);
    r.push_back(" Chi-squared statistic " + statistic);
    return r;
}

std::string expected_marker_report() {
    const std::string p1 = " 1 0", p2 = " 0 1";
    std::vector<std::string> r = {
        " For locus            8 band            2 is the same as band            1",
        " AFLP Data for Genstat",
        "",
        "a                   :", "  1  0:", i2(kA) + ":",
        "s2a                 :", "  0  1:", i2(kS2a) + ":",
        "b                   :", "  1  0:", i2(kB) + ":",
        "d1                  :", "  1  0:", i2(kD1) + ":",
        "c                   :", "  1  0:", i2(kC) + ":",
        "t                   :", "  1  1:", i2(kT) + ":",
        "d                   :", "  1  0:", i2(kD) + ":",
        "s2b                 :", "  0  1:", i2(kS2b) + ":",
        "",
        "", " Simplex markers from parent 1", "          12           4"};
    append(r, one_band("a", p1, kA));
    append(r, one_band("b", p1, kB));
    append(r, one_band("c", p1, kC));
    append(r, one_band("d", p1, kD));
    append(r, {"", " Simplex markers from parent 2", "          12           2"});
    append(r, one_band("s2a", p2, kS2a));
    append(r, one_band("s2b", p2, kS2b));
    append(r, {"", " Duplex markers from parent 1", "          12           1"});
    append(r, one_band("d1", p1, kD1));
    append(r, {"", " Duplex markers from parent 2", "          12           0"});
    append(r, {"", " Three to one markers ", "          12           1"});
    append(r, one_band("t", " 1 1", kT));
    append(r, other_markers());

    // Parent 1: a b c d; parent 2: s2a s2b.
    append(r, {"", " Number of bands present for each individual", " Ind      Parent 1         Parent2",
               "   1     3     4 0.75     1     2 0.50",
               "   2     3     4 0.75     2     2 1.00",
               "   3     3     4 0.75     0     2 0.00",
               "   4     3     4 0.75     1     2 0.50",
               "   5     3     4 0.75     1     2 0.50",
               "   6     2     4 0.50     2     2 1.00",
               "   7     1     4 0.25     0     2 0.00",
               "   8     0     4 0.00     1     2 0.50",
               "   9     1     4 0.25     1     2 0.50",
               "  10     0     4 0.00     2     2 1.00",
               "  11     2     4 0.50     0     2 0.00",
               "  12     2     3 0.67     1     2 0.50"});

    append(r, {"", " Single linkage clustering for parent 1", "",
               "", " Single linkage clustering", "",
               "           1  0.250000000000000                2           1",
               "           2  0.333333333333333                5           3",
               "           3  0.454545454545455                6           4"});
    append(r, threshold("0.35", 2));
    append(r, group(1, {one_band("A_a", p1, kA), one_band("A_b", p1, kB), one_band("A_c", p1, kC)}));
    append(r, group(2, {one_band("B_d", p1, kD)}));
    append(r, threshold("0.30", 3));
    append(r, group(1, {one_band("A_A_a", p1, kA), one_band("A_A_b", p1, kB)}));
    append(r, group(2, {one_band("B_A_c", p1, kC)}));
    append(r, group(3, {one_band("C_B_d", p1, kD)}));
    append(r, threshold("0.25", 3));
    append(r, group(1, {one_band("A_A_A_a", p1, kA), one_band("A_A_A_b", p1, kB)}));
    append(r, group(2, {one_band("B_B_A_c", p1, kC)}));
    append(r, group(3, {one_band("C_C_B_d", p1, kD)}));

    // Parent lists: simplex, duplex, configured other markers.
    r.push_back("          12           6");
    append(r, one_band("A_A_A_a", p1, kA));
    append(r, one_band("A_A_A_b", p1, kB));
    append(r, one_band("B_B_A_c", p1, kC));
    append(r, one_band("C_C_B_d", p1, kD));
    append(r, one_band("d1", p1, kD1));
    r.push_back(name20("mb") + "  2");
    append(r, mb_bands());
    r.push_back("          12           3");
    append(r, one_band("s2a", p2, kS2a));
    append(r, one_band("s2b", p2, kS2b));
    r.push_back(name20("mb") + "  2");
    append(r, mb_bands());

    // Tables against mb (patterns AB, A, B, none in order of first occurrence),
    // at position S + 1: 5 for parent 1, 3 for parent 2.
    const std::string sums = "    4    2    3    3";
    append(r, pair_block(1, "A_A_A_a", 5, {"    4    2    0    0           6", "    0    0    3    3           6"}, sums,
                         "          12", "     12.00  Significance 0.00738"));
    append(r, pair_block(2, "A_A_A_b", 5, {"    4    0    0    1           5", "    0    2    3    2           7"}, sums,
                         "          12", "      9.26  Significance 0.02606"));
    append(r, pair_block(3, "B_B_A_c", 5, {"    3    1    1    2           7", "    1    1    2    1           5"}, sums,
                         "          12", "      1.37  Significance 0.71225"));
    append(r, pair_block(4, "C_C_B_d", 5, {"    3    0    2    1           6", "    1    2    1    1           5"},
                         "    4    2    3    2", "          11", "      3.27  Significance 0.35192"));
    append(r, pair_block(1, "s2a", 3, {"    2    1    2    1           6", "    2    1    1    2           6"}, sums,
                         "          12", "      0.67  Significance 0.88101"));
    append(r, pair_block(2, "s2b", 3, {"    2    2    1    1           6", "    2    0    2    2           6"}, sums,
                         "          12", "      2.67  Significance 0.44592"));
    return crlf(r);
}

// No pair reaches significance 0.001 with 12 individuals.
std::string expected_summary() {
    std::vector<std::string> r;
    for (const char* heading :
         {"Simplex-duplex linkages for parent 1", "Simplex-duplex linkages for parent 2",
          "Simplex-3 to 1 linkages for parent 1", "Simplex-3 to 1 linkages for parent 2",
          "Other linkages to simplex markers for parent 1", "Other linkages to simplex markers for parent 2"})
        append(r, {"", std::string(" ") + heading, "", " Summary of significant linkages"});
    return crlf(r);
}

std::string expected_both_parents() {
    std::vector<std::string> r = {" Three to one markers ", "          12           1"};
    append(r, one_band("t", " 1 1", kT));
    append(r, other_markers());
    return crlf(r);
}

std::string expected_console() {
    std::string text = crlf({" Input file name (file.loc, max 8 characters)",
                             " Do you want to test for double reduction? (y/n)",
                             " Do you want information on all parental genotypes examined? (y/n)"});
    // The dendrogram of parent 1 at the levels distance + 0.001 k, leaves
    // labelled with the names as read.
    const double step = textio::single(0.001);
    const std::vector<numerics::Merge> tree = {{1.0 - 9.0 / 12.0 + step, 1, 0},
                                               {1.0 - 8.0 / 12.0 + 2 * step, 4, 2},
                                               {1.0 - 6.0 / 11.0 + 3 * step, 5, 3}};
    const std::vector<std::string> labels = {"a", "b", "c", "d"};
    text += crlf(numerics::DTREEP(tree, labels));
    return text;
}

const char* const kSuffixes[] = {".nna", ".p1r", ".p2r", ".bpr", ".nam"};

TEST(MarkerGroupingMain, WholeFilesOnSmallFixture) {
    TempFolder folder;
    copy_fixture(folder.path());
    const std::string console = run(folder.path(), "lgtiny\nn\nn\n");

    EXPECT_EQ(read_file(folder.path() / "lgtiny.nna"), expected_marker_report());
    EXPECT_EQ(read_file(folder.path() / "lgtiny.p1r"), expected_summary());
    EXPECT_EQ(read_file(folder.path() / "lgtiny.bpr"), expected_both_parents());
    EXPECT_EQ(read_file(folder.path() / "lgtiny.nam"),
              crlf({" " + name20("A_A_A_a"), " " + name20("A_A_A_b"), " " + name20("B_B_A_c"),
                    " " + name20("C_C_B_d")}));
    EXPECT_TRUE(fs::exists(folder.path() / "lgtiny.p2r"));
    EXPECT_EQ(read_file(folder.path() / "lgtiny.p2r"), "");
    EXPECT_EQ(console, expected_console());
}

// tests/linkgroups/data/lgboth.loc: 36 individuals in four blocks of nine,
// B1 to B4. Simplex from parent 1: a (present in B1, B2), b (B3, B4), c (B1,
// B3); simplex from parent 2: u, v, w with the same scores as a, b, c; three
// to one: t (B1, B2, B3). Within each parent the agreements are a-b 0/36, a-c
// and b-c 18/36. Merge 1 takes column c (nearest its neighbour) with the
// first of its two equal neighbours, a: sons c (higher number) and a;
// merge 2 joins b with that cluster, which goes left; both at distance 0.5,
// so every threshold gives 3 groups: c (A), a (B), b (C).
// Against t, a and c have the table N(0,0) 9, N(0,1) 9, N(1,0) 0, N(1,1) 18:
// expected counts 4.5, 13.5, 4.5, 13.5, chi-square 4.5 + 1.5 + 4.5 + 1.5 =
// 12, p = erfc(sqrt(6)) = 0.00053201, phase C; b has N(0,0) 0, N(0,1) 18,
// N(1,0) 9, N(1,1) 9, the same chi-square but phase R, and is not listed.
TEST(MarkerGroupingMain, BothParentsClusteredAndThreeToOneLinkagesListed) {
    TempFolder folder;
    copy_fixture(folder.path(), "lgboth.loc", "lgboth.loc");
    run(folder.path(), "lgboth\nn\nn\n");

    const std::string tail = "     12.00  0.00053201  C";
    std::vector<std::string> summary;
    for (const char* heading : {"Simplex-duplex linkages for parent 1", "Simplex-duplex linkages for parent 2"})
        append(summary, {"", std::string(" ") + heading, "", " Summary of significant linkages"});
    append(summary, {"", " Simplex-3 to 1 linkages for parent 1", "", " Summary of significant linkages",
                     name20("t") + "  " + name20("B_B_B_a") + tail, name20("t") + "  " + name20("A_A_A_c") + tail});
    append(summary, {"", " Simplex-3 to 1 linkages for parent 2", "", " Summary of significant linkages",
                     name20("t") + "  " + name20("B_B_B_u") + tail, name20("t") + "  " + name20("A_A_A_w") + tail});
    for (const char* heading :
         {"Other linkages to simplex markers for parent 1", "Other linkages to simplex markers for parent 2"})
        append(summary, {"", std::string(" ") + heading, "", " Summary of significant linkages"});
    EXPECT_EQ(read_file(folder.path() / "lgboth.p1r"), crlf(summary));

    // Parent 1's names first, then parent 2's.
    std::vector<std::string> names;
    for (const char* n : {"B_B_B_a", "C_C_C_b", "A_A_A_c", "B_B_B_u", "C_C_C_v", "A_A_A_w"})
        names.push_back(" " + name20(n));
    EXPECT_EQ(read_file(folder.path() / "lgboth.nam"), crlf(names));

    // The clustering of parent 1, then that of parent 2, then the two parent
    // lists (3 simplex markers each, no duplex or configured other marker).
    const std::string report = read_file(folder.path() / "lgboth.nna");
    const std::string merges = crlf({"", " Single linkage clustering", "",
                                     "           1  0.500000000000000                3           1",
                                     "           2  0.500000000000000                4           2"});
    const auto parent1 = report.find(crlf({" Single linkage clustering for parent 1", ""}) + merges);
    const auto parent2 = report.find(crlf({" Single linkage clustering for parent 2", ""}) + merges);
    const auto lists = report.find(crlf({"          36           3", " " + name20("B_B_B_a") + "   1"}));
    ASSERT_NE(parent1, std::string::npos);
    ASSERT_NE(parent2, std::string::npos);
    ASSERT_NE(lists, std::string::npos);
    EXPECT_LT(parent1, parent2);
    EXPECT_LT(parent2, lists);
    EXPECT_NE(report.find(crlf({" Linkage group            3", "          36           1",
                                " " + name20("C_C_C_v") + "   1"})),
              std::string::npos);
}

TEST(MarkerGroupingMain, AnswersChangeNoFile) {
    TempFolder reference;
    copy_fixture(reference.path());
    run(reference.path(), "lgtiny\nn\nn\n");
    for (const char* answers : {"lgtiny\ny\nn\n", "lgtiny\nn\nY\n", "lgtiny\nyes\ny\n"}) {
        SCOPED_TRACE(answers);
        TempFolder folder;
        copy_fixture(folder.path());
        run(folder.path(), answers);
        for (const char* suffix : kSuffixes)
            EXPECT_EQ(read_file(folder.path() / (std::string("lgtiny") + suffix)),
                      read_file(reference.path() / (std::string("lgtiny") + suffix)))
                << suffix;
    }
}

// An existing ".p2r" is replaced by an empty file; the stem is the first 8
// characters of the answer.
TEST(MarkerGroupingMain, OutputsReplacedAndStemCutToEight) {
    TempFolder folder;
    copy_fixture(folder.path(), "lgtiny12.loc");
    folder.write("lgtiny12.p2r", "old contents\n");
    run(folder.path(), "lgtiny1234\nn\nn\n");
    EXPECT_EQ(read_file(folder.path() / "lgtiny12.p2r"), "");
    EXPECT_EQ(read_file(folder.path() / "lgtiny12.p1r"), expected_summary());
}

TEST(MarkerGroupingMain, MissingInputEndsBeforeAnyOutput) {
    TempFolder folder;
    std::istringstream in("absent\nn\nn\n");
    std::ostringstream out;
    try {
        marker_grouping_main(in, out, folder.path());
        FAIL() << "no error";
    } catch (const textio::InputError& e) {
        EXPECT_EQ(e.file(), "absent.loc");
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(MarkerGroupingMain, ShortFileNamesTheFile) {
    TempFolder folder;
    folder.write("short.loc", "12 2\na 1\n1 0 1 1 1\n");
    std::istringstream in("short\nn\nn\n");
    std::ostringstream out;
    EXPECT_THROW(
        {
            try {
                marker_grouping_main(in, out, folder.path());
            } catch (const textio::InputError& e) {
                EXPECT_EQ(e.file(), "short.loc");
                throw;
            }
        },
        textio::InputError);
}

// A 14-byte file claiming 2^31 - 1 offspring and no marker ends the run at
// once with the reader's message, before any table is sized from the count.
TEST(MarkerGroupingMain, OffspringCountWithoutScoresEndsTheRun) {
    TempFolder folder;
    folder.write("huge.loc", "2147483647 0\r\n");
    std::istringstream in("huge\nn\nn\n");
    std::ostringstream out;
    try {
        marker_grouping_main(in, out, folder.path());
        FAIL() << "no error";
    } catch (const textio::InputError& e) {
        EXPECT_EQ(e.file(), "huge.loc");
        EXPECT_EQ(e.line(), 1);
        EXPECT_NE(e.reason().find("the file ends before the scores of its 2147483647 offspring"), std::string::npos)
            << e.what();
    }
}

// A parent showing five bands lies outside the marker model: the marker is
// of class other without configuration and the run goes on.
TEST(MarkerGroupingMain, MarkerOutsideTheModelIsOtherWithoutConfiguration) {
    TempFolder folder;
    folder.write("five.loc",
                 "4 1\nfive 5\n1 0 1 0 1 0\n1 0 0 1 1 0\n1 0 1 1 0 1\n1 0 0 0 1 1\n1 0 1 1 1 1\n");
    run(folder.path(), "five\nn\nn\n");
    EXPECT_EQ(read_file(folder.path() / "five.bpr"),
              crlf({" Three to one markers ", "           4           0", "", " Other markers",
                    "           4           1", " " + name20("five") + "           5" + " No configuration found ",
                    " 1 0 1 0 1 0", " 1 0 0 1 1 0", " 1 0 1 1 0 1", " 1 0 0 0 1 1", " 1 0 1 1 1 1"}));
}

// A report that cannot be written (here the ".nna" file lands on a full
// device) ends the run with an error naming the file, not with success.
TEST(MarkerGroupingMain, UnwritableReportIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempFolder folder;
    copy_fixture(folder.path());
    fs::create_symlink("/dev/full", folder.path() / "lgtiny.nna");
    std::istringstream in("lgtiny\nn\nn\n");
    std::ostringstream out;
    try {
        marker_grouping_main(in, out, folder.path());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("lgtiny.nna"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace linkgroups
