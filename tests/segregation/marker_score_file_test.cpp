// The marker score file reader: tables, duplicate bands in both dialects,
// malformed files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "segregation/marker_score_file.hpp"

namespace segregation {
namespace {

struct Read {
    MarkerScores scores;
    std::string notes;
};

Read read(const std::string& text, textio::Dialect dialect = textio::Dialect::Marker) {
    std::istringstream in(text);
    textio::InputFile file(in, "test.dat");
    std::ostringstream notes;
    textio::RecordWriter writer(notes, dialect);
    Read r;
    r.scores = read_marker_score_file(file, writer);
    r.notes = notes.str();
    return r;
}

std::string note(int locus, int band, int earlier) {
    // One blank, the texts, and each number right-justified in 12 columns.
    auto i12 = [](int v) { return std::string(11, ' ') + std::to_string(v); };
    return " For locus " + i12(locus) + " band " + i12(band) + " is the same as band " + i12(earlier) + "\r\n";
}

std::vector<int> band_scores(const MarkerScores& s, int marker, int band) {
    std::vector<int> v;
    for (int i = 0; i < s.offspring; ++i) v.push_back(s.at(marker, i)[band]);
    return v;
}

TEST(ReadMarkerScoreFile, FillsTheTables) {
    // A quoted name with a blank, a name longer than 20 characters, a group
    // over several lines, values left at the end of a group's last line.
    const auto r = read(
        "3 2\n"
        "'two words' 2\n"
        "1 0 1 0 9 5 5\n"
        "0 1\n"
        "0\n1 1\n"
        "a_very_long_marker_name_indeed 1 extra\n"
        "9 1 0 0 1\n");
    const auto& s = r.scores;
    EXPECT_EQ(r.notes, "");
    ASSERT_EQ(s.offspring, 3);
    ASSERT_EQ(s.markers, 2);
    EXPECT_EQ(s.names[0], "two words           ");
    EXPECT_EQ(s.names[1], "a_very_long_marker_n");
    EXPECT_EQ(s.band_counts, (std::vector<int>{2, 1}));
    EXPECT_EQ(s.phenotype_p1[0], (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.phenotype_p2[0], (std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.phenotype_p1[1], (std::array<int, 8>{9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.at(0, 0), (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.at(0, 1), (std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.at(0, 2), (std::array<int, 8>{9, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(band_scores(s, 1, 0), (std::vector<int>{0, 0, 1}));
}

TEST(ReadMarkerScoreFile, DuplicateBands) {
    struct Case {
        const char* name;
        const char* bands;  // the band groups of one marker of 4 offspring
        std::vector<std::array<int, 3>> notes;
        std::vector<std::vector<int>> scores;  // bands 1.. after the check
    };
    const std::vector<Case> cases{
        {"equal except where missing", "1 0 1 0 1 9\n1 0 1 9 1 0\n", {{1, 2, 1}}, {{1, 0, 1, 9}, {0, 0, 0, 0}}},
        {"all missing matches band 1", "1 0 1 0 1 9\n1 0 9 9 9 9\n", {{1, 2, 1}}, {{1, 0, 1, 9}, {0, 0, 0, 0}}},
        {"zeroed band compared on", "1 0 1 0 1 0\n1 0 0 0 0 0\n1 0 1 0 1 0\n", {{1, 3, 1}, {1, 3, 2}},
         {{1, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"two repeats of band 1", "1 0 1 1 0 0\n1 0 1 1 0 0\n1 0 1 1 0 0\n", {{1, 2, 1}, {1, 3, 1}, {1, 3, 2}},
         {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"different bands", "1 0 1 1 0 0\n1 0 0 1 1 0\n", {}, {{1, 1, 0, 0}, {0, 1, 1, 0}}},
        {"one band", "1 0 9 9 9 9\n", {}, {{9, 9, 9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bands = static_cast<int>(c.scores.size());
        const auto r = read("4 1\nM " + std::to_string(bands) + "\n" + c.bands);
        std::string want;
        for (const auto& n : c.notes) want += note(n[0], n[1], n[2]);
        EXPECT_EQ(r.notes, want);
        for (int b = 0; b < bands; ++b) EXPECT_EQ(band_scores(r.scores, 0, b), c.scores[b]) << "band " << b + 1;
        EXPECT_EQ(r.scores.phenotype_p1[0][bands - 1], 1);  // phenotypes stay
    }
}

TEST(ReadMarkerScoreFile, NoteWidthInBothDialects) {
    const std::string file = "2 3\nA 1\n1 0 1 0\nB 1\n1 0 1 0\nC 2\n1 0 1 0\n1 1 1 0\n";
    const auto marker = read(file, textio::Dialect::Marker);
    EXPECT_EQ(marker.notes, note(3, 2, 1));
    EXPECT_EQ(marker.notes.size(), 74u + 2);
    // The QTL programs put a blank between a number and a following text.
    const auto qtl = read(file, textio::Dialect::Qtl);
    EXPECT_EQ(qtl.notes, " For locus            3  band            2  is the same as band            1\r\n");
    EXPECT_EQ(qtl.notes.size(), 76u + 2);
}

TEST(ReadMarkerScoreFile, MalformedFiles) {
    struct Case {
        const char* name;
        const char* text;
        long line;
        const char* mentions;
    };
    const std::vector<Case> cases{
        {"ends inside a band group", "3 2\nA 1\n1 0 1 1 0\nB 1\n1 0 1\n", 0, ""},
        {"ends before a marker", "3 2\nA 1\n1 0 1 1 0\n", 0, ""},
        {"empty file", "", 0, ""},
        {"text for a score", "3 1\nA 1\n1 0 1 x 0\n", 3, ""},
        {"text for a band count", "3 1\nA one\n1 0 1 1 0\n", 2, ""},
        {"more than 8 bands", "1 2\nA 1\n1 0 1\nWide 9\n", 4, "marker 2 (Wide)"},
        {"negative band count", "1 1\nA -1\n", 2, "marker 1 (A)"},
        {"negative offspring count", "-1 1\n", 1, "offspring"},
        // A positive offspring count is taken on trust only once the file's
        // first band has given every offspring a score: a file that never
        // does ends the read quickly, without tables sized from the count.
        {"no marker", "2147483647 0\r\n", 1, "the file ends before the scores of its 2147483647 offspring"},
        {"few offspring, no marker", "5 0\n", 1, "the file ends before the scores of its 5 offspring"},
        {"markers without bands", "2147483647 3\na 0\nb 0\nc 0\n", 4, "no marker has a band"},
        {"slash before the first score", "2147483647 1\nm 1\n1 0 /\n", 3, "offspring 1 of 2147483647"},
        {"slash after two scores", "2147483647 2\na 0\nm 1\n1 0 1 1 /\n", 4, "offspring 3 of 2147483647"},
        {"null value", "4 1\nm 1\n1 0 1,,1 1\n", 3, "offspring 2 of 4"},
        {"repeated null values", "2147483647 1\nm 1\n1 0 1 2147483646*\n", 3, "offspring 2 of 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.text);
            ADD_FAILURE() << "no error";
        } catch (const textio::InputError& e) {
            EXPECT_EQ(e.file(), "test.dat");
            if (c.line > 0) {
                EXPECT_EQ(e.line(), c.line);
            }
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(ReadMarkerScoreFile, BackedCountsReadAsTheyAlwaysDid) {
    // Markers without bands before and after the first band, a repeat count
    // for every score of the first band, a slash in a later band (the
    // offspring it passes over keep score 0).
    const auto r = read("3 4\na 0\nb 1\n1 0 3*1\nc 2\n1 0 1 0 1\n0 1 9 /\nd 0\n");
    const auto& s = r.scores;
    EXPECT_EQ(r.notes, "");
    EXPECT_EQ(s.band_counts, (std::vector<int>{0, 1, 2, 0}));
    ASSERT_EQ(s.scores.size(), 12u);
    for (int m : {0, 3})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.at(m, i), (std::array<int, 8>{})) << m << " " << i;
    EXPECT_EQ(band_scores(s, 1, 0), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(band_scores(s, 2, 0), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(band_scores(s, 2, 1), (std::vector<int>{9, 0, 0}));
    EXPECT_EQ(s.phenotype_p2[2], (std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0}));

    // No offspring: nothing to back, whatever the markers hold.
    for (const char* text : {"0 0\n", "0 2\na 0\nb 1\n1 0\n"}) {
        const auto none = read(text);
        EXPECT_EQ(none.scores.offspring, 0);
        EXPECT_TRUE(none.scores.scores.empty());
    }
}

}  // namespace
}  // namespace segregation
