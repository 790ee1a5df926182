#include "pairwise/pairwise_main.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/test_support.hpp"

namespace pairwise {
namespace {

namespace fs = std::filesystem;
using test_support::crlf;
using test_support::read_file;

// A marker name at its 20 characters.
std::string n20(const std::string& name) { return name + std::string(20 - name.size(), ' '); }

class PairwiseProgram : public ::testing::Test {
protected:
    test_support::TempFolder folder;

    std::string run(const std::string& answers) {
        std::istringstream in(answers);
        std::ostringstream out;
        EXPECT_EQ(pairwise_main(in, out, folder.path()), 0);
        return out.str();
    }
};

const std::string kPrompt = crlf({" Input file name (.loc),max 8 characters"});

// Parental phenotypes and the marker blocks of tiny.loc: 8 offspring; mA and
// mB with their band in parent 1, mC in parent 2; offspring 7 missing at mB.
// Posteriors under a uniform prior over simplex .. quadruplex, the two-band
// patterns multinomial: with a band present in x of n offspring the simplex
// likelihood goes with (1/2)^n, the duplex with (5/6)^x (1/6)^(n-x), the
// triplex and quadruplex are impossible (offspring without the band). mA, mC:
// 4 of 8, posteriors 6561/7186 and 625/7186; chi-squares 0 and
// (8*5/6-4)^2/(8*5/6) + (8/6-4)^2/(8/6) = 6.40. mB: 3 of 7, posteriors
// 2187/2312 and 125/2312; chi-squares 2 x 0.5^2/3.5 = 0.14 and 8.26.
const std::string kParents = crlf({
    " Parental phenotypes",
    "",
    "  1  " + n20("mA") + "  10000000    00000000",
    "  2  " + n20("mB") + "  10000000    00000000",
    "  3  " + n20("mC") + "  00000000    10000000",
});
const std::string kMarkerA = crlf({
    "Locus      1  " + n20("mA"),
    " The observed offspring band pattern: ",
    "  1 0 0 0 0 0 0 0   0.5000",
    "  0 0 0 0 0 0 0 0   0.5000",
    " Parental genotypes  Probability    # of bds  chi-2",
    "     1000  0000     0.913025327025     2         0.00",
    "     1100  0000     0.086974672975     2         6.40",
    "",
});
const std::string kMarkersBC = crlf({
    "Locus      2  " + n20("mB"),
    " The observed offspring band pattern: ",
    "  1 0 0 0 0 0 0 0   0.4286",
    "  0 0 0 0 0 0 0 0   0.5714",
    " Parental genotypes  Probability    # of bds  chi-2",
    "     1000  0000     0.945934256055     2         0.14",
    "     1100  0000     0.054065743945     2         8.26",
    "",
    "Locus      3  " + n20("mC"),
    " The observed offspring band pattern: ",
    "  1 0 0 0 0 0 0 0   0.5000",
    "  0 0 0 0 0 0 0 0   0.5000",
    " Parental genotypes  Probability    # of bds  chi-2",
    "     0000  1000     0.913025327025     2         0.00",
    "     0000  1100     0.086974672975     2         6.40",
    "",
});
const std::string kRule = " -+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+";
const std::string kKeptHeading = "Name                    P1    P2   Prob.";

// Pair mA-mB over the 7 offspring scored at both: 3 with both bands, 3 with
// neither, 1 with mA only. Coupling: the update is r' = 0.75 r + 0.25/7, so r
// approaches 1/7 from above (0.143, 0.1429); P(both) = P(neither) = (1-r)/2,
// P(one only) = r/2: L1 = 6 log10(3/7) + log10(1/14) = -3.35, L0 = 7 log10
// 0.25 = -4.21, chi-square 0.5^2/0.5 + 0.5^2/0.5 = 1.00. Repulsion: P(both)
// = P(neither) = (1+r)/6, P(one only) = (2-r)/6, rising to r = 1: L1 =
// 6 log10(1/3) + log10(1/6) = -3.64, chi-square 2 x (3-7/3)^2/(7/3) +
// (1-7/6)^2/(7/6) + 7/6 = 1.57.
const std::string kPairs = crlf({
    "",
    " Pairwise analyses",
    kRule,
    "",
    n20("mA") + "   " + n20("mB"),
    "",
    kKeptHeading,
    n20("mA") + "  1000  0000   0.91303",
    n20("mB") + "  1000  0000   0.94593",
    "",
    " The number of P1 phases:  2",
    n20("mA") + " 1000",
    n20("mB") + " 1000",
    n20("mA") + " 1000",
    n20("mB") + " 0001",
    "",
    " The number of P2 phases:  1",
    n20("mA") + " 0000",
    n20("mB") + " 0000",
    "",
    " The configuration:   1",
    n20("mA") + " 1000  0000",
    n20("mB") + " 1000  0000",
    "",
    " MLE      L1      L0      LOD   DF   Chi^2",
    " 0.143   -3.35   -4.21    0.86   3   1.00",
    "",
    " The configuration:   2",
    n20("mA") + " 1000  0000",
    n20("mB") + " 0001  0000",
    "",
    " MLE      L1      L0      LOD   DF   Chi^2",
    " 1.000   -3.64   -4.21    0.57   3   1.57",
    "",
    " Summary of configurations",
    " Configuration MLE      L1      L0      LOD   Chi^2",
    "            1  0.143   -3.35   -4.21    0.86   1.00",
    "            2  1.000   -3.64   -4.21    0.57   1.57",
    "",
    " The most likely phase with r < 0.5: configuration    1",
    n20("mA") + " 1000  0000",
    n20("mB") + " 1000  0000",
    "",
    kRule,
    "",
    n20("mA") + "   " + n20("mC"),
    "",
    kKeptHeading,
    n20("mA") + "  1000  0000   0.91303",
    n20("mC") + "  0000  1000   0.91303",
    "",
    " Alleles come from different parents: pair omitted",
    "",
    kRule,
    "",
    n20("mB") + "   " + n20("mC"),
    "",
    kKeptHeading,
    n20("mB") + "  1000  0000   0.94593",
    n20("mC") + "  0000  1000   0.91303",
    "",
    " Alleles come from different parents: pair omitted",
    "",
});

TEST_F(PairwiseProgram, TinyFileWholeOutputs) {
    fs::copy_file(fs::path(SUITE_TEST_DATA) / "tiny.loc", folder / "abc.loc");
    const std::string console = run("abc\n");
    EXPECT_EQ(console, kPrompt + crlf({
                                     " L1 " + n20("mA"),
                                     " L2 " + n20("mB"),
                                     " L1 " + n20("mA"),
                                     " L2 " + n20("mC"),
                                     " L1 " + n20("mB"),
                                     " L2 " + n20("mC"),
                                 }));
    EXPECT_EQ(read_file(folder / "abc.out"), kParents + kMarkerA + kMarkersBC + kPairs);
    EXPECT_EQ(read_file(folder / "abc.pwd"), crlf({
                                                 " Name = abc     ",
                                                 " " + n20("mA") + "  " + n20("mB") + "   0.1429        0.86",
                                             }));
}

TEST_F(PairwiseProgram, OneMarkerEndsWithTheHeading) {
    folder.write("one.loc", "8 1\nmA 1\n1 0 1 1 1 1 0 0 0 0\n");
    EXPECT_EQ(run("one\n"), kPrompt);
    EXPECT_EQ(read_file(folder / "one.out"), crlf({
                                                 " Parental phenotypes",
                                                 "",
                                                 "  1  " + n20("mA") + "  10000000    00000000",
                                             }) + kMarkerA +
                                                 crlf({"", " Pairwise analyses"}));
    EXPECT_EQ(read_file(folder / "one.pwd"), crlf({" Name = one     "}));
}

// mA is scored in offspring 1 to 8 only and mB in 9 to 16 only, each with its
// band in 4 of its 8 (kept as simplex from parent 1, as mA of tiny.loc): no
// offspring is scored at both, n = 0. Every combination fits all of its (no)
// offspring and keeps its records. The EM estimate's first step is 0 / (4 x
// 0): r has no value. L1 and L0 sum log10 probabilities over the offspring:
// over none, so 0 (the likelihood of no observation is 1 at every r), and the
// LOD is 0. DF is the number of classes less 1: 4 classes in either phase.
// Every chi-square term divides by an expected count n P(c | r) = 0: no
// value. All L1 are equal, so the summary keeps the entry order; no entry has
// an r at most 0.5, so no phase is chosen.
TEST_F(PairwiseProgram, PairWithoutOffspringScoredAtBothKeepsItsRecords) {
    folder.write("apart.loc", "16 2\n"
                              "mA 1\n1 0  1 0 1 0 1 0 1 0  9 9 9 9 9 9 9 9\n"
                              "mB 1\n1 0  9 9 9 9 9 9 9 9  1 0 1 0 1 0 1 0\n");
    run("apart\n");
    const std::string why = "No offspring scored at both markers: pair not estimated";
    const std::string estimate = " " + why + "    0.00    0.00    0.00   3  " + why;
    const std::string entry = "  " + why + "    0.00    0.00    0.00  " + why;
    const std::vector<std::string> pair = {
        " Pairwise analyses",
        kRule,
        "",
        n20("mA") + "   " + n20("mB"),
        "",
        kKeptHeading,
        n20("mA") + "  1000  0000   0.91303",
        n20("mB") + "  1000  0000   0.91303",
        "",
        " The number of P1 phases:  2",
        n20("mA") + " 1000",
        n20("mB") + " 1000",
        n20("mA") + " 1000",
        n20("mB") + " 0001",
        "",
        " The number of P2 phases:  1",
        n20("mA") + " 0000",
        n20("mB") + " 0000",
        "",
        " The configuration:   1",
        n20("mA") + " 1000  0000",
        n20("mB") + " 1000  0000",
        "",
        " MLE      L1      L0      LOD   DF   Chi^2",
        estimate,
        "",
        " The configuration:   2",
        n20("mA") + " 1000  0000",
        n20("mB") + " 0001  0000",
        "",
        " MLE      L1      L0      LOD   DF   Chi^2",
        estimate,
        "",
        " Summary of configurations",
        " Configuration MLE      L1      L0      LOD   Chi^2",
        "            1" + entry,
        "            2" + entry,
        "",
        " " + why,
        "",
    };
    const auto records = test_support::split_records(read_file(folder / "apart.out"));
    const auto start = std::find(records.begin(), records.end(), pair.front());
    EXPECT_EQ(std::vector<std::string>(start, records.end()), pair);
    EXPECT_EQ(read_file(folder / "apart.pwd"), crlf({
                                                   " Name = apart   ",
                                                   " " + n20("mA") + "  " + n20("mB") + "  " + why,
                                               }));
}

TEST_F(PairwiseProgram, MissingFileEndsBeforeOutputsAreOpened) {
    std::istringstream in("nofile\n");
    std::ostringstream out;
    try {
        pairwise_main(in, out, folder.path());
        FAIL() << "no error";
    } catch (const textio::InputError& e) {
        EXPECT_EQ(e.file(), "nofile.loc");
    }
    EXPECT_FALSE(fs::exists(folder / "nofile.out"));
    EXPECT_FALSE(fs::exists(folder / "nofile.pwd"));
}

TEST_F(PairwiseProgram, ShortFileLeavesNoResults) {
    folder.write("short.loc", "8 3\nmA 1\n1 0 1 1 1\n");
    std::istringstream in("short\n");
    std::ostringstream out;
    EXPECT_THROW(pairwise_main(in, out, folder.path()), textio::InputError);
    EXPECT_FALSE(fs::exists(folder / "short.out"));
    EXPECT_FALSE(fs::exists(folder / "short.pwd"));
}

// Counts that no score backs end the run at once, with the reader's message
// naming the file, before any table is sized from them.
TEST_F(PairwiseProgram, OffspringCountWithoutScoresEndsTheRun) {
    for (const char* text : {"2147483647 0\r\n", "2147483647 2\r\na 0\r\nb 0\r\n"}) {
        folder.write("huge.loc", text);
        std::istringstream in("huge\n");
        std::ostringstream out;
        try {
            pairwise_main(in, out, folder.path());
            ADD_FAILURE() << "no error for " << text;
        } catch (const textio::InputError& e) {
            EXPECT_EQ(e.file(), "huge.loc");
            EXPECT_NE(e.reason().find("the file ends before the scores of its 2147483647 offspring"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(PairwiseKeep, PosteriorOfExactlyOneTenthIsKept) {
    std::vector<marker_model::MarkerConfiguration> returned(4);
    returned[0].posterior = std::nextafter(0.1, 0.0);
    returned[1].posterior = 0.1;
    returned[1].slots = {1, 0, 0, 0, 0, 0, 0, 0};
    returned[2].posterior = 0.05;
    returned[3].posterior = 0.8;
    returned[3].slots = {1, 1, 0, 0, 0, 0, 0, 0};
    const auto kept = keep_configurations(returned);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].slots, returned[1].slots);
    EXPECT_EQ(kept[0].posterior, 0.1);
    EXPECT_EQ(kept[1].slots, returned[3].slots);
}

KeptEntry kept(const std::string& p1, const std::string& p2) {
    KeptEntry e;
    for (std::size_t h = 0; h < 4; ++h) {
        e.slots[h] = p1[h] - '0';
        e.slots[4 + h] = p2[h] - '0';
    }
    e.posterior = 0.5;
    return e;
}

TEST(DifferentParents, FirstKeptEntriesDecide) {
    const KeptConfigurations from_p1 = {kept("1000", "0000"), kept("1000", "1000")};
    const KeptConfigurations from_p2 = {kept("0000", "1000"), kept("1000", "1000")};
    const KeptConfigurations both = {kept("1000", "1000")};
    const KeptConfigurations none;
    struct Case {
        const char* what;
        const KeptConfigurations& first;
        const KeptConfigurations& second;
        bool omitted;
    };
    const Case cases[] = {
        {"parent 1 marker with parent 2 marker", from_p1, from_p2, true},
        {"the other order", from_p2, from_p1, true},
        {"both from parent 1", from_p1, from_p1, false},
        {"bands in both parents", both, from_p2, false},
        {"no kept entry with a parent-2 marker", none, from_p2, true},
        {"no kept entry with a parent-1 marker", from_p1, none, true},
        {"no kept entries at all", none, none, true},
        {"no kept entry with bands in both parents", none, both, false},
    };
    for (const auto& c : cases) EXPECT_EQ(alleles_from_different_parents(c.first, c.second), c.omitted) << c.what;
}

// Two kept entries of the first marker and three of the second: six pair
// analyses and six result records, second marker's entries inner. Every
// block starts with the parent-1 phases, the first of which is the
// configuration as handed over.
TEST(KeptCombinations, SixInOrder) {
    const KeptConfigurations first = {kept("1000", "0000"), kept("1100", "0000")};
    const KeptConfigurations second = {kept("1000", "0000"), kept("1100", "0000"), kept("1110", "0000")};
    PairScoreTable scores;
    for (int i = 0; i < 6; ++i) {
        PairScores s{};
        s[0] = i % 2;
        s[8] = i / 3;  // three offspring without the second marker's band: no triplex fits
        scores.push_back(s);
    }
    std::ostringstream out, pwd;
    textio::RecordWriter report(out, textio::Dialect::Marker);
    textio::RecordWriter results(pwd, textio::Dialect::Marker);
    analyse_kept_combinations(first, second, n20("mA"), n20("mB"), scores, report, results);

    std::vector<std::string> seen;
    std::istringstream lines(out.str());
    std::string line, a, b;
    while (std::getline(lines, line))
        if (line.rfind(" The number of P1 phases:", 0) == 0) {
            std::getline(lines, a);
            std::getline(lines, b);
            seen.push_back(a.substr(21, 4) + "/" + b.substr(21, 4));
        }
    EXPECT_EQ(seen, (std::vector<std::string>{"1000/1000", "1000/1100", "1000/1110", "1100/1000", "1100/1100",
                                              "1100/1110"}));

    std::vector<std::string> rows;
    std::istringstream pwd_lines(pwd.str());
    while (std::getline(pwd_lines, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    const std::string names = " " + n20("mA") + "  " + n20("mB") + "  ";
    const std::string not_fitting = names + "No compatible phase: pair not estimated\r";
    for (std::size_t k : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(rows[k].substr(0, names.size()), names);
        EXPECT_EQ(rows[k].size(), 65u);  // 64 columns and the CR
    }
    EXPECT_EQ(rows[2], not_fitting);
    EXPECT_EQ(rows[5], not_fitting);
}

}  // namespace
}  // namespace pairwise
