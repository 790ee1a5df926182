// qtl_probabilities_main run in a temporary folder on tiny fixtures.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtlprob/qtl_probabilities.hpp"
#include "qtlprob_support.hpp"
#include "support/test_support.hpp"
#include "textio/textio.hpp"

namespace {

using qtlprob_test::spaces;
using test_support::read_file;
using test_support::split_records;
using test_support::TempFolder;
using test_support::write_file;
using Records = std::vector<std::string>;

// Builds one map record: the name padded to 20 columns, the position right-aligned in six columns,
// parent 1's four allele codes, parent 2's codes fixed at 0000, and a CRLF ending. The position
// must be at most six characters, so "0.0" gets three leading spaces.
std::string map_record(const std::string& name, const std::string& position, const std::string& p1) {
    return textio::pad(name, 20) + spaces(6 - static_cast<int>(position.size())) + position + spaces(5) + p1 +
           spaces(2) + "0000\r\n";
}

// Holds the result of one call: status stays -1 unless run_main stores the returned value, and
// console holds the console output split into records.
struct MainRun {
    int status = -1;
    Records console;
};

// Feeds the answers as console input (file name first, then the parent to map) and reads the
// folder given as the working place. Any exception from qtl_probabilities_main passes through
// unchanged, which error_of depends on.
MainRun run_main(const TempFolder& folder, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    MainRun run;
    run.status = qtlprob::qtl_probabilities_main(in, out, folder.path());
    run.console = split_records(out.str());
    return run;
}

// Copies at most n records, so a short output gives a size mismatch in EXPECT_EQ instead of
// reading past the end.
Records head(const Records& all, std::size_t n) { return Records(all.begin(), all.begin() + std::min(n, all.size())); }

void append(Records& to, const Records& more) { to.insert(to.end(), more.begin(), more.end()); }

// --- the tiny fixture: two markers, three offspring --------------------------
//
// Map: mA at 0 cM with band A on homologue 1 of parent 1, mB at 10 cM with A
// on homologue 2; parent 2 null everywhere. The score file lists mB first.
// Offspring 1 shows A at both, offspring 2 at mA only, offspring 3 at neither
// (missing at mB).
void write_tiny(const TempFolder& folder) {
    // The score file starts with "3 2" (three offspring, two markers) and lists mB before mA. Each
    // band line ends with one score per offspring, and the 9 for offspring 3 at mB shows up as the
    // missing pattern 90000000 in the trace.
    write_file(folder.path() / "tiny.loc", "3 2\nmB 1\n1 0 1 0 9\nmA 1\n1 0 1 1 0\n");
    // The marker count and the records end in CRLF, while the other fixtures use plain LF.
    write_file(folder.path() / "tiny.map", "2\r\n" + map_record("mA", "0.0", "1000") + map_record("mB", "10.0", "0100"));
    write_file(folder.path() / "tiny.qua", "1\nT1\n1 5.0\n2 6.0\n3 -99\n");
}

// Joins six copies with three spaces between them into a single record, matching one row of the
// genotype or pattern table.
Records six_times(const std::string& one) {
    std::string r = one;
    for (int k = 1; k < 6; ++k) r += spaces(3) + one;
    return {r};
}

// Locus tables of a mapped parent with letters `mapped` and gametes
// `gametes` (12 .. 34), against a null other parent.
Records locus_tables(const std::string& mapped, const Records& gametes) {
    // Record order: the mapped parent's letters and its six gametes, then the null parent " O O O
    // O" and its six " O O" gametes, then one genotype row and one pattern row per mapped gamete.
    Records r{mapped};
    append(r, gametes);
    r.push_back(" O O O O");
    for (int g = 0; g < 6; ++g) r.push_back(" O O");
    for (const auto& g : gametes) append(r, six_times(g + " O O"));
    // A pattern is 10000000 only when the gamete carries band A, so this helper only fits
    // single-band loci like those in write_tiny.
    for (const auto& g : gametes) append(r, six_times(g.find('A') != std::string::npos ? "10000000" : "00000000"));
    return r;
}

// One search record per gamete: its two homologues, its flag at each locus, and how many loci it
// fits. For example, offspring 1's gamete 12 fits both loci, giving " 1 1" and count 2.
std::string gamete_record(const std::string& pair, const std::string& flags, int count) {
    return pair + spaces(6) + flags + spaces(6) + spaces(4) + std::to_string(count);
}

// The individual number, the configuration count and the crossover count run together without
// separators, and the crossover count is always 0 here.
std::string closing(int individual, int configurations) {
    return "Individual " + spaces(5) + std::to_string(individual) + "Compatible configurations: " + spaces(6) +
           std::to_string(configurations) + "Crossovers: " + spaces(4) + "0";
}

// The fixed probability is (1 - r)^2 with r = 0.5(1 - e^-0.2) = 0.0906346 for 10 cM: 0.9093654^2 =
// 0.826945.
std::string kept(int number, const std::string& label) {
    return "Compatible configuration no.    " + std::to_string(number) + "    " + label + "     0.826945";
}

// Expected contents of tiny.rec. First the locus tables of both loci. Then, for each offspring:
// its observed patterns, the gamete records in index order, a blank record and a header, the same
// records in compatibility order, the search trace, and a closing line.
Records tiny_trace() {
    Records t{" Locus           1"};
    // mA has A on homologue 1, so gametes 12, 13 and 14 show A.
    append(t, locus_tables(" A O O O", {" A O", " A O", " A O", " O O", " O O", " O O"}));
    t.push_back(" Locus           2");
    // mB has A on homologue 2, so gametes 12, 23 and 24 show A.
    append(t, locus_tables(" O A O O", {" O A", " O O", " O O", " A O", " A O", " O O"}));

    // Offspring 1: mA fits 12 13 14, mB fits 12 23 24.
    append(t, {" Locus           1", "10000000", " Locus           2", "10000000"});
    // The counts 2 1 1 1 1 0 are already descending, so the reordered list is the same as the
    // index order and `first` is written twice.
    const Records first{gamete_record(" 1 2", " 1 1", 2), gamete_record(" 1 3", " 1 0", 1),
                        gamete_record(" 1 4", " 1 0", 1), gamete_record(" 2 3", " 0 1", 1),
                        gamete_record(" 2 4", " 0 1", 1), gamete_record(" 3 4", " 0 0", 0)};
    append(t, first);
    append(t, {" ", spaces(10) + " 1 2"});
    append(t, first);
    // A single path, 12 at both loci, with no crossover. The pair count row "2 0 0 0 0 0" counts
    // gamete 12 twice, and the configuration gets label 1+3,2+4.
    append(t, {" First order", "  1     1 2     1", "  1     1 2     1", " Number of crossovers", "   0",
               " Number of optimal configurations           1", " Configuration           1", "  1     1 2",
               "  1     1 2", " 1 1 0 0", " 1 1 0 0", "   2   0   0   0   0   0", kept(1, "1+3,2+4"), " 1 1 0 0",
               " 1 1 0 0", closing(1, 1)});

    // Offspring 2: mA fits 12 13 14, mB fits 13 14 34; order 13 14 12 34 23 24.
    append(t, {" Locus           1", "10000000", " Locus           2", "00000000"});
    // Counts 1 2 2 0 0 1 reorder the gametes as 13 and 14 (count 2), then 12 and 34 (count 1),
    // then 23 and 24 (count 0). Ties keep index order.
    append(t, {gamete_record(" 1 2", " 1 0", 1), gamete_record(" 1 3", " 1 1", 2), gamete_record(" 1 4", " 1 1", 2),
               gamete_record(" 2 3", " 0 0", 0), gamete_record(" 2 4", " 0 0", 0), gamete_record(" 3 4", " 0 1", 1),
               " ", spaces(10) + " 1 2", gamete_record(" 1 3", " 1 1", 2), gamete_record(" 1 4", " 1 1", 2),
               gamete_record(" 1 2", " 1 0", 1), gamete_record(" 3 4", " 0 1", 1), gamete_record(" 2 3", " 0 0", 0),
               gamete_record(" 2 4", " 0 0", 0)});
    // Two crossover-free paths, 13 13 and 14 14, each labelled 1+2,3+4.
    append(t, {" First order", "  1     1 3     1", "  1     1 3     1", " Number of crossovers", "   0",
               " Number of optimal configurations           2", " Configuration           1", "  1     1 3",
               "  1     1 3", " 1 0 1 0", " 1 0 1 0", "   0   2   0   0   0   0", kept(1, "1+2,3+4"), " 1 0 1 0",
               " 1 0 1 0", " Configuration           2", "  2     1 4", "  2     1 4", " 1 0 0 1", " 1 0 0 1",
               "   0   0   2   0   0   0", kept(2, "1+2,3+4"), " 1 0 0 1", " 1 0 0 1", closing(2, 2)});

    // Offspring 3: mA fits 23 24 34, mB is missing; order 23 24 34 12 13 14.
    append(t, {" Locus           1", "00000000", " Locus           2", "90000000"});
    // Offspring 3 lacks A at mA and is missing at mB, so 23, 24 and 34 fit both loci (count 2) and
    // 12, 13 and 14 fit only mB (count 1).
    const Records low{gamete_record(" 1 2", " 0 1", 1), gamete_record(" 1 3", " 0 1", 1),
                      gamete_record(" 1 4", " 0 1", 1)};
    // These three come first after reordering and become offspring 3's three optimal paths.
    const Records high{gamete_record(" 2 3", " 1 1", 2), gamete_record(" 2 4", " 1 1", 2),
                       gamete_record(" 3 4", " 1 1", 2)};
    append(t, low);
    append(t, high);
    append(t, {" ", spaces(10) + " 1 2"});
    append(t, high);
    append(t, low);
    append(t, {" First order", "  1     2 3     1", "  1     2 3     1", " Number of crossovers", "   0",
               " Number of optimal configurations           3", " Configuration           1", "  1     2 3",
               "  1     2 3", " 0 1 1 0", " 0 1 1 0", "   0   0   0   2   0   0", kept(1, "1+2,3+4"), " 0 1 1 0",
               " 0 1 1 0", " Configuration           2", "  2     2 4", "  2     2 4", " 0 1 0 1", " 0 1 0 1",
               "   0   0   0   0   2   0", kept(2, "1+2,3+4"), " 0 1 0 1", " 0 1 0 1", " Configuration           3",
               "  3     3 4", "  3     3 4", " 0 0 1 1", " 0 0 1 1", "   0   0   0   0   0   2", kept(3, "1+3,2+4"),
               " 0 0 1 1", " 0 0 1 1", closing(3, 3)});
    return t;
}

TEST(QtlprobMain, TinyRunWritesReportHeadTraceAndConfigurationFile) {
    TempFolder folder;
    write_tiny(folder);
    // Answers: file name "tiny", then parent 1.
    const MainRun run = run_main(folder, "tiny\n1\n");
    ASSERT_EQ(run.status, 0);

    // Two prompts, one line per offspring, then the start of the analysis.
    EXPECT_EQ(head(run.console, 6),
              (Records{" Input file name (.loc),max 8 characters", " Map parent 1 or parent 2  (1,2)",
                       " Individual           1", " Individual           2", " Individual           3",
                       " Start QTL analysis - call qprob"}));

    // One record per marker gives position, interval and recombination fraction, so mB sits 10 cM
    // after mA with fraction 0.0906. Marker rows follow map order, not score-file order, and show
    // parent 1's codes with each offspring's pattern.
    const Records report = split_records(read_file(folder.path() / "tinyQTL.out"));
    EXPECT_EQ(head(report, 5),
              (Records{"    0.00    0.00 0.0000", "   10.00   10.00 0.0906", spaces(32) + "    1    2    3",
                       "mA" + spaces(18) + "   0.0  1000 10000000 10000000 00000000",
                       "mB" + spaces(18) + "  10.0  0100 10000000 00000000 90000000"}));

    const Records trace = split_records(read_file(folder.path() / "tiny.rec"));
    const Records expected = tiny_trace();
    EXPECT_EQ(trace.size(), expected.size());
    // ASSERT stops at the first differing record and reports its 1-based index instead of flooding
    // the output.
    for (std::size_t k = 0; k < std::min(trace.size(), expected.size()); ++k)
        ASSERT_EQ(trace[k], expected[k]) << "trace record " << k + 1;

    // Configuration file: 3 offspring, 2 loci; offspring 1 carries 12, offspring
    // 2 carries 13 or 14, offspring 3 carries 23, 24 or 34, the same gamete at
    // both loci.
    const Records config = split_records(read_file(folder.path() / "tempqtl" / "test.txt"));
    // The header holds the offspring and locus counts and the two positions (0 and 10), then one
    // configuration count per offspring: 1, 2 and 3.
    Records expected_config{spaces(11) + "3" + spaces(11) + "2", "  0.000000000000000E+000",
                            "   10.0000000000000     ", spaces(11) + "1", spaces(11) + "2", spaces(11) + "3"};
    // Six configurations in offspring order: 12; 13, 14; 23, 24, 34. For example, homologue 2
    // appears in 12, 23 and 24, giving 100110. Each homologue's row is written once per locus, one
    // " 0" or " 1" record per configuration.
    const char* flags[4] = {"111000", "100110", "010101", "001011"};  // homologue k: per configuration
    for (const char* f : flags)
        for (int m = 0; m < 2; ++m)
            for (const char* c = f; *c; ++c) expected_config.push_back(std::string(" ") + *c);
    // Each offspring's configurations share its weight: 1.0 for offspring 1, 0.5 each for
    // offspring 2.
    append(expected_config, {"\"1+3,2+4\"   1.000000000000000000", "\"1+2,3+4\"   0.500000000000000000",
                             "\"1+2,3+4\"   0.500000000000000000"});
    // Three records follow for offspring 3, whose 1/3 weights are compared only through the
    // sixteenth 3.
    ASSERT_EQ(config.size(), expected_config.size() + 3);
    EXPECT_EQ(head(config, expected_config.size()), expected_config);
    // Labels of 23, 24 and 34 in that order.
    const char* last_labels[3] = {"1+2,3+4", "1+2,3+4", "1+3,2+4"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(config[expected_config.size() + c].substr(0, 30),
                  "\"" + std::string(last_labels[c]) + "\"   0.3333333333333333");
}

// Mapping parent 2: the listing shows parent 2's codes and the locus tables
// take parent 2's letters for the mapped side and parent 1's for the other.
TEST(QtlprobMain, MappingParentTwoUsesItsCodesAndLetters) {
    TempFolder folder;
    write_tiny(folder);
    // Parent 2's codes: mA has A on homologue 2 and B on homologue 3, and mB has C on homologue 4.
    // Parent 1 keeps its earlier codes.
    write_file(folder.path() / "tiny.map",
               "2\r\n" + textio::pad("mA", 20) + "   0.0     1000  0120\r\n" + textio::pad("mB", 20) +
                   "  10.0     0100  0003\r\n");
    // Answering 2 maps parent 2; the offspring patterns in the report stay the same as in the
    // first test.
    ASSERT_EQ(run_main(folder, "tiny\n2\n").status, 0);

    const Records report = split_records(read_file(folder.path() / "tinyQTL.out"));
    EXPECT_EQ(head(report, 5),
              (Records{"    0.00    0.00 0.0000", "   10.00   10.00 0.0906", spaces(32) + "    1    2    3",
                       "mA" + spaces(18) + "   0.0  0120 10000000 10000000 00000000",
                       "mB" + spaces(18) + "  10.0  0003 10000000 00000000 90000000"}));

    // Locus 1: parent 2 carries A on homologue 2 and B on homologue 3.
    const Records trace = split_records(read_file(folder.path() / "tiny.rec"));
    // Parent 2's gametes 12 to 34 read O A, O B, O O, A B, A O, B O. Parent 1 then follows as the
    // other side, and the first genotype row pairs gamete " O A" with each of parent 1's gametes.
    EXPECT_EQ(head(trace, 16), (Records{" Locus           1", " O A B O", " O A", " O B", " O O", " A B", " A O",
                                         " B O", " A O O O", " A O", " A O", " A O", " O O", " O O", " O O",
                                         " O A A O    O A A O    O A A O    O A O O    O A O O    O A O O"}));
}

// --- search statuses 1 and 2 --------------------------------------------------
//
// Offspring 1 fits only gamete 12 at the first locus and only 34 at the last,
// and is missing at the k loci between. Its paths with the fewest (two)
// crossovers either jump from 12 to 34 at one of the k + 1 intervals or pass
// through 13, 14, 23 or 24 over a window of the middle loci: (k + 1)(2k + 1)
// paths, all of which fit a pairing. k = 16 gives 561 (more than 500 fit),
// k = 50 gives 5151 (more than 5000 stored). Offspring 2 fits 13 and 14 at
// both ends and keeps its two paths without crossover.
void write_two_ended(const TempFolder& folder, int k) {
    // The first marker has two bands, and map code 1200 puts A on homologue 1 and B on homologue
    // 2. Offspring 1 shows both bands, so it fits only 12. Offspring 2 shows A without B, so it
    // fits 13 and 14.
    std::string loc = "2 " + std::to_string(k + 2) + "\nfirst 2\n1 0 1 1\n1 0 1 0\n";
    std::string map = std::to_string(k + 2) + "\n" + map_record("first", "0.0", "1200");
    for (int m = 1; m <= k; ++m) {
        const std::string name = "mid" + std::to_string(m);
        // Every middle marker is missing (9) for both offspring, so all six gametes fit there.
        loc += name + " 1\n1 0 9 9\n";
        map += map_record(name, std::to_string(m) + ".0", "1000");
    }
    // At the last marker offspring 1 shows neither band and fits only 34, while offspring 2 again
    // shows A alone.
    loc += "last 2\n1 0 0 1\n1 0 0 0\n";
    // Markers sit 1 cM apart, from 0 up to k + 1.
    map += map_record("last", std::to_string(k + 1) + ".0", "1200");
    write_file(folder.path() / "ends.loc", loc);
    write_file(folder.path() / "ends.map", map);
    write_file(folder.path() / "ends.qua", "1\nT1\n1 1.0\n2 2.0\n");
}

TEST(QtlprobMain, SearchStatusesGiveTheOffspringNoConfiguration) {
    struct Case {
        int k;
        Records before_status;
        std::string status;
    };
    // k = 16 gives 17 x 33 = 561 optimal paths, over the 500 that may fit. k = 50 gives 51 x 101 =
    // 5151, over the 5000 that may be stored.
    const std::vector<Case> cases{
        {16, {" Number of optimal configurations         561", " Too many compatible configurations"},
         " Too many compatible configurations for \tindividual            1"},
        {50, {" Exit B and B: > 5000 configurations", " Too many optimal configurations"},
         " Too many intermediate configurations for \tindividual            1"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        write_two_ended(folder, c.k);
        ASSERT_EQ(run_main(folder, "ends\n1\n").status, 0) << c.k;
        const Records trace = split_records(read_file(folder.path() / "ends.rec"));

        // The status record must appear exactly once, directly after the last expected record. The
        // first expected record must come somewhere before it.
        const auto status = std::find(trace.begin(), trace.end(), c.status);
        ASSERT_NE(status, trace.end()) << c.k;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), c.status), 1) << c.k;
        const auto last = std::find(trace.begin(), status, c.before_status.back());
        ASSERT_NE(last, status) << c.k;
        EXPECT_EQ(last + 1, status) << c.k;
        EXPECT_NE(std::find(trace.begin(), status, c.before_status.front()), status) << c.k;
        // Offspring 1 gets no closing line; offspring 2 gets its own.
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const std::string& r) { return r.rfind("Individual ", 0) == 0; }),
                  1)
            << c.k;
        EXPECT_EQ(trace.back(), "Individual      2Compatible configurations:       2Crossovers:     0") << c.k;

        // Counts 0 and 2; offspring 2's configurations carry 13 and then 14.
        const Records config = split_records(read_file(folder.path() / "tempqtl" / "test.txt"));
        // File layout: one header record, one position per locus, two count records, then 4
        // homologues x loci x 2 configurations presence records, and finally offspring 2's two
        // label records.
        const std::size_t loci = static_cast<std::size_t>(c.k) + 2;
        ASSERT_GT(config.size(), loci + 3) << c.k;
        EXPECT_EQ(config[1 + loci], spaces(11) + "0") << c.k;
        EXPECT_EQ(config[2 + loci], spaces(11) + "2") << c.k;
        EXPECT_EQ(config.size(), 3 + loci + 4 * loci * 2 + 2) << c.k;
        // Offspring 2's first configuration is 13. Homologue 3's records start after 2 homologues
        // x loci x 2 configurations, and there configuration 1 reads 1 while configuration 2
        // (gamete 14) reads 0.
        EXPECT_EQ(config[3 + loci], " 1") << c.k;  // homologue 1 at locus 1, configuration 1
        EXPECT_EQ(config[3 + loci + 2 * 2 * loci], " 1") << c.k;  // homologue 3 at locus 1, configuration 1
        EXPECT_EQ(config[3 + loci + 2 * 2 * loci + 1], " 0") << c.k;
        EXPECT_EQ(config[config.size() - 2], "\"1+2,3+4\"   0.500000000000000000") << c.k;
    }
}

// --- blocks of ten, duplicate band, a locus that fits no gamete ----------------
//
// Twelve offspring carry the gametes 12 13 14 23 24 34 12 13 14 23 24 34 of
// parent 1 at every locus. mA: A on homologue 1 and a second band that repeats
// the first (offspring 1 missing there); mB: A on homologue 2; mC: A on
// homologue 3, B on homologue 4. Offspring 12 is missing band B of mC only,
// which fits no genotype.
TEST(QtlprobMain, ScoreListingBlocksDuplicateNoteAndIncompatibleLocus) {
    TempFolder folder;
    // One score per offspring, separated by spaces. Offspring 1 to 12 carry gametes 12 13 14 23 24
    // 34 twice over.
    const std::string a = "1 1 1 0 0 0 1 1 1 0 0 0";
    const std::string b = "1 0 0 1 1 0 1 0 0 1 1 0";
    const std::string c1 = "0 1 0 1 0 1 0 1 0 1 0 1";
    // The final 9 makes offspring 12 missing at band B of mC only.
    const std::string c2 = "0 0 1 0 1 1 0 0 1 0 1 9";
    // mC is listed first. mA's second band repeats a except that offspring 1 is missing there,
    // which triggers the duplicate-band note.
    write_file(folder.path() / "blocks.loc", "12 3\nmC 2\n1 0 " + c1 + "\n1 0 " + c2 + "\nmA 2\n1 0 " + a +
                                                 "\n0 0 9 1 1 0 0 0 1 1 1 0 0 0\nmB 1\n1 0 " + b + "\n");
    // The position "125" has no decimal point, and the report shows it as 12.5.
    write_file(folder.path() / "blocks.map", "3\n" + map_record("mA", "0.0", "1000") + map_record("mB", "125", "0100") +
                                                 map_record("mC", "30.0", "0012"));
    write_file(folder.path() / "blocks.qua", "1\nT1\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n8 8\n9 9\n10 10\n11 11\n12 12\n");
    // The name answer carries trailing spaces, yet the run still finds blocks.loc.
    const MainRun run = run_main(folder, "blocks    \n1\n");
    ASSERT_EQ(run.status, 0);

    // Builds each offspring's eight-digit pattern from band 1 and band 2, using 0 when the marker
    // has one band. The index 2 * i skips the separating spaces.
    auto scores = [](const std::string& band1, const std::string& band2, int from, int to) {
        std::string r;
        for (int i = from; i < to; ++i) r += std::string(" ") + band1[2 * i] + (band2.empty() ? '0' : band2[2 * i]) + "000000";
        return r;
    };
    // Offspring numbers are right-aligned in five columns above the three marker rows in map
    // order.
    auto block = [&](int from, int to) {
        std::string numbers = spaces(32);
        for (int i = from; i < to; ++i) numbers += (i + 1 < 10 ? spaces(4) : spaces(3)) + std::to_string(i + 1);
        return Records{numbers,
                       "mA" + spaces(18) + "   0.0  1000" + scores(a, "", from, to),
                       "mB" + spaces(18) + "  12.5  0100" + scores(b, "", from, to),
                       "mC" + spaces(18) + "  30.0  0012" + scores(c1, c2, from, to)};
    };
    // The duplicate note comes first, then the positions, where mC lies 17.5 cM after mB.
    // Offspring are listed ten per block, with a " " record between blocks.
    Records expected{" For locus " + spaces(11) + "2  band " + spaces(11) + "2  is the same as band " + spaces(11) + "1",
                     "    0.00    0.00 0.0000", "   12.50   12.50 0.1106", "   30.00   17.50 0.1477"};
    append(expected, block(0, 10));
    expected.push_back(" ");
    append(expected, block(10, 12));
    const Records report = split_records(read_file(folder.path() / "blocksQTL.out"));
    EXPECT_EQ(head(report, expected.size()), expected);
    // No blank record after the partial block (the trait scan follows).
    if (report.size() > expected.size()) {
        EXPECT_NE(report[expected.size()], " ");
    }

    const Records trace = split_records(read_file(folder.path() / "blocks.rec"));
    // Locus 3 is mC, the third marker in map order.
    const std::string no_gamete = " No compatible gamete at locus           3 for individual          12";
    EXPECT_EQ(trace.back(), no_gamete);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), no_gamete), 1);
    auto starts = [&](const std::string& prefix) {
        return std::count_if(trace.begin(), trace.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; });
    };
    // Offspring 11 carries 24 at every locus and keeps one configuration.
    EXPECT_EQ(starts("Individual     11Compatible configurations:       1"), 1);  // gamete 24 throughout
    EXPECT_EQ(starts("Individual     12"), 0);

    // Offspring 12 has no configuration in the configuration file.
    const Records config = split_records(read_file(folder.path() / "tempqtl" / "test.txt"));
    ASSERT_GT(config.size(), 16u);
    // Records 0 to 3 are the header and three positions, so offspring i + 1's count sits at index
    // 4 + i and offspring 12's at 15.
    for (int i = 0; i < 11; ++i) EXPECT_NE(config[4 + i], spaces(11) + "0") << "offspring " << i + 1;
    EXPECT_EQ(config[15], spaces(11) + "0");
}

// --- refused runs ----------------------------------------------------------------

TEST(QtlprobMain, ParentOtherThanOneOrTwoCreatesNoFile) {
    // A parent other than 1 or 2 ends the run with a nonzero status.
    for (const char* answer : {"3", "0"}) {
        TempFolder folder;
        write_tiny(folder);
        const MainRun run = run_main(folder, std::string("tiny\n") + answer + "\n");
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.console, (Records{" Input file name (.loc),max 8 characters", " Map parent 1 or parent 2  (1,2)",
                                        " Problem with parent"}));
        // Only the three fixture files remain, so nothing else was written.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
    }
}

// Returns the message of a textio::InputError and optionally stores the file it names. Returns "no
// error" if the run completes; any other exception passes through.
std::string error_of(const TempFolder& folder, const std::string& answers, std::string* file = nullptr) {
    try {
        run_main(folder, answers);
    } catch (const textio::InputError& e) {
        if (file) *file = e.file();
        return e.what();
    }
    return "no error";
}

TEST(QtlprobMain, MissingInputFilesEndTheRunBeforeTheReportIsCreated) {
    TempFolder folder;
    write_tiny(folder);
    std::filesystem::remove(folder.path() / "tiny.map");
    std::string file;
    // Answering parent 2 still fails first on the missing map.
    error_of(folder, "tiny\n2\n", &file);
    EXPECT_EQ(file, "tiny.map");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "tinyQTL.out"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "tiny.rec"));

    // A long answer is cut to its first 8 characters.
    error_of(folder, "abcdefghij\n1\n", &file);
    // Only the first eight characters are kept and ".loc" is added, and that file does not exist
    // in the folder.
    EXPECT_EQ(file, "abcdefgh.loc");
}

// A trait file of more offspring than the marker score file is refused,
// naming both files and both counts.
TEST(QtlprobMain, TraitFileOfMoreOffspringIsRefused) {
    TempFolder folder;
    write_tiny(folder);
    write_file(folder.path() / "tiny.qua", "1\nT1\n1 5.0\n2 6.0\n3 -99\n4 7.0\n");
    std::string file;
    EXPECT_EQ(error_of(folder, "tiny\n1\n", &file), "tiny.qua: line 6: the file holds 4 offspring but tiny.loc has 3");
    EXPECT_EQ(file, "tiny.qua");
}

TEST(QtlprobMain, MapThatDoesNotMatchTheScoreFileIsRefused) {
    struct Case {
        const char* what;
        std::string map;
        std::vector<std::string> named;
    };
    // Names are compared exactly, so a leading blank or a change of case counts as a different
    // marker. Each message must name every listed string.
    const std::vector<Case> cases{
        {"renamed marker", "2\n" + map_record("mA", "0.0", "1000") + map_record("mX", "10.0", "0100"), {"mX", "mB"}},
        {"marker missing from the map", "1\n" + map_record("mA", "0.0", "1000"), {"1 markers", "mB"}},
        {"leading blank and case count",
         "2\n" + map_record(" mA", "0.0", "1000") + map_record("mb", "10.0", "0100"), {" mA", "mb", "mA", "mB"}},
        {"marker listed twice",
         "3\n" + map_record("mA", "0.0", "1000") + map_record("mB", "10.0", "0100") + map_record("mA", "20.0", "1000"),
         {"mA"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        write_tiny(folder);
        write_file(folder.path() / "tiny.map", c.map);
        std::string file;
        const std::string message = error_of(folder, "tiny\n1\n", &file);
        EXPECT_EQ(file, "tiny.map") << c.what;
        for (const auto& name : c.named) EXPECT_NE(message.find(name), std::string::npos) << c.what << ": " << message;
        // Nothing of the analysis was written.
        EXPECT_EQ(read_file(folder.path() / "tinyQTL.out"), "") << c.what;
        EXPECT_EQ(read_file(folder.path() / "tiny.rec"), "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "tempqtl")) << c.what;
    }
}

TEST(QtlprobMain, AlleleCodeNineIsRefused) {
    TempFolder folder;
    write_tiny(folder);
    write_file(folder.path() / "tiny.map", "2\n" + map_record("mA", "0.0", "1000") + map_record("mB", "10.0", "0900"));
    std::string file;
    const std::string message = error_of(folder, "tiny\n1\n", &file);
    EXPECT_EQ(file, "tiny.map");
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
}

}  // namespace
