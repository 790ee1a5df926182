// The data block for Genstat, the class lists, the Other markers, the band
// counts per individual and the parent lists.
#include <gtest/gtest.h>

#include "linkgroups/class_reports.hpp"
#include "record_lines.hpp"
#include "support/test_support.hpp"

namespace linkgroups {
namespace {

using test_support::crlf;
using testing_support::Capture;
using testing_support::name20;

// Four individuals: m7, one band present in parent 1 only, scores 1 0 9 1;
// mb, two bands, which never enters the block.
segregation::MarkerScores worked_example_file() {
    // Scores are stored marker by marker: the first four entries are m7's offspring and the next
    // four are mb's. Each short initializer fills the rest of the 8 bands with zeros.
    segregation::MarkerScores file;
    file.offspring = 4;
    file.markers = 2;
    file.names = {name20("m7"), name20("mb")};
    file.band_counts = {1, 2};
    file.phenotype_p1 = {{1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}};
    file.phenotype_p2 = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}};
    file.scores = {{1}, {0}, {9}, {1}, {1, 1}, {0, 1}, {1, 0}, {0, 0}};
    return file;
}

// Only m7 appears: its name with a colon, the band-1 phenotypes of both parents (1 0), then its
// four scores.
TEST(GenstatBlock, WorkedExampleAndMultiBandMarkersLeftOut) {
    Capture out;
    write_genstat_block(out.writer, ScoreLayouts(4), worked_example_file());
    EXPECT_EQ(out.text(), crlf({
                              " AFLP Data for Genstat",
                              "",
                              "m7                  :",
                              "  1  0:",
                              " 1 0 9 1:",
                              "",
                          }));
}

// All five sections appear in a fixed order, each with the offspring count and its number of
// entries. An entry's second record puts the two parental phenotypes before the scores, for
// example 1 0 and then 1 0 9 1.
TEST(ClassLists, FiveSectionsWithHeadingsCountsAndEntries) {
    ClassLists lists(4);
    const int m7[] = {1, 0, 9, 1};
    const int t1[] = {1, 1, 0, 1};
    lists[MarkerClass::SimplexParent1].append(name20("m7"), m7);
    lists[MarkerClass::ThreeToOne].append(name20("t1"), t1);
    Capture out;
    write_class_lists(out.writer, ScoreLayouts(4), lists);
    EXPECT_EQ(out.text(), crlf({
                              "",
                              " Simplex markers from parent 1",
                              "           4           1",
                              " m7                     1",
                              " 1 0 1 0 9 1",
                              "",
                              " Simplex markers from parent 2",
                              "           4           0",
                              "",
                              " Duplex markers from parent 1",
                              "           4           0",
                              "",
                              " Duplex markers from parent 2",
                              "           4           0",
                              "",
                              " Three to one markers ",
                              "           4           1",
                              " t1                     1",
                              " 1 1 1 1 0 1",
                          }));
}

// The helper builds three-band scores and then zeroes every band from `bands` on, so a one-band
// marker keeps only its first column.
OtherMarker other_marker(const std::string& name, int bands, double chi_square) {
    OtherMarker m;
    m.name = name20(name);
    m.band_count = bands;
    m.chi_square = chi_square;
    m.phenotype_p1 = {1, 0, 1, 0, 0, 0, 0, 0};
    m.phenotype_p2 = {0, 1, 1, 0, 0, 0, 0, 0};
    m.scores = {{1, 0, 1}, {0, 1, 1}, {9, 9, 9}, {1, 1, 0}};
    for (auto& s : m.scores)
        for (int b = bands; b < 8; ++b) s[b] = 0;
    return m;
}

// A marker with chi-square 7.5 is listed with it but is not configured; one
// without configuration shows the text in place of its chi-square.
TEST(OtherMarkers, EntriesWithChiSquareOrNoConfiguration) {
    // Only o3 is selected as configured: o75 has its chi-square of 7.5 listed but is not selected,
    // and onone has no configuration.
    const std::vector<OtherMarker> store = {other_marker("o75", 2, 7.5),
                                            other_marker("onone", 1, kNoConfiguration),
                                            other_marker("o3", 3, 2.0)};
    Capture out;
    write_other_markers(out.writer, ScoreLayouts(4), store);
    // An other marker gets one record per band: that band's two phenotypes, then each offspring's
    // score in it. For o75, band 2 reads 0 1 and then 0 1 9 1.
    EXPECT_EQ(out.text(), crlf({
                              "",
                              " Other markers",
                              "           4           3",
                              " " + name20("o75") + "           2" + "   7.50000000000000     ",
                              " 1 0 1 0 9 1",
                              " 0 1 0 1 9 1",
                              " " + name20("onone") + "           1" + " No configuration found ",
                              " 1 0 1 0 9 1",
                              " " + name20("o3") + "           3" + "   2.00000000000000     ",
                              " 1 0 1 0 9 1",
                              " 0 1 0 1 9 1",
                              " 1 1 1 1 9 0",
                          }));
    const std::vector<OtherMarker> configured = select_configured_other_markers(store);
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0].name, name20("o3"));
}

// A configured other marker of three bands in a parent list: band count in
// columns 21 to 23, then its three band records with both phenotypes.
TEST(ParentList, SimplexDuplexAndConfiguredOtherMarkers) {
    // With kPhenotypeParent2 the simplex and duplex entries open with 0 1, and the count record
    // gives 4 offspring and 3 entries (s1, d1, o3).
    SingleBandList simplex(4), duplex(4);
    const int s[] = {1, 0, 9, 1};
    const int d[] = {1, 1, 1, 0};
    simplex.append(name20("A_A_A_s1"), s);
    duplex.append(name20("d1"), d);
    const std::vector<OtherMarker> configured = {other_marker("o3", 3, 2.0)};
    Capture out;
    write_parent_list(out.writer, ScoreLayouts(4), simplex, duplex, kPhenotypeParent2, configured);
    // Unlike the single-band entries, the configured other marker's record has no leading blank.
    EXPECT_EQ(out.text(), crlf({
                              "           4           3",
                              " A_A_A_s1               1",
                              " 0 1 1 0 9 1",
                              " d1                     1",
                              " 0 1 1 1 1 0",
                              "o3                    3",
                              " 1 0 1 0 9 1",
                              " 0 1 0 1 9 1",
                              " 1 1 1 1 9 0",
                          }));
}

// An empty three-to-one list still gets its heading and a count of 0, followed by a blank record
// before the other markers.
TEST(BothParentsFile, ThreeToOneListThenOtherMarkers) {
    SingleBandList three_to_one(4);
    const std::vector<OtherMarker> store = {other_marker("o75", 1, 7.5)};
    Capture out;
    write_both_parents_file(out.writer, ScoreLayouts(4), three_to_one, store);
    EXPECT_EQ(out.text(), crlf({
                              " Three to one markers ",
                              "           4           0",
                              "",
                              " Other markers",
                              "           4           1",
                              " " + name20("o75") + "           1" + "   7.50000000000000     ",
                              " 1 0 1 0 9 1",
                          }));
}

// Individual 1 scores 1 for 3 of the 5 simplex markers of parent 1 and 9 for
// the others: 3, 3, 1.00. Individual 2 is scored 0 or 1 for all five. Parent 2
// has no simplex marker, so nobody is scored there and the share is 0.00.
TEST(BandCounts, PresentScoredAndShare) {
    // Each row gives an individual's bands present, markers scored (not 9) and their share.
    // Individual 2 has 2 present of 5 scored, so its share is 0.40.
    ClassLists lists(2);
    const int scores[5][2] = {{1, 1}, {1, 0}, {1, 0}, {9, 0}, {9, 1}};
    for (int m = 0; m < 5; ++m) lists[MarkerClass::SimplexParent1].append(name20("s"), scores[m]);
    Capture out;
    write_band_counts(out.writer, lists);
    EXPECT_EQ(out.text(), crlf({
                              "",
                              " Number of bands present for each individual",
                              " Ind      Parent 1         Parent2",
                              "   1     3     3 1.00     0     0 0.00",
                              "   2     2     5 0.40     0     0 0.00",
                          }));
}

}  // namespace
}  // namespace linkgroups
