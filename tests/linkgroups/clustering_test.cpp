// Similarity, single-linkage groups at the three thresholds and the group
// prefixes of the simplex marker names.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "linkgroups/clustering.hpp"
#include "record_lines.hpp"
#include "support/test_support.hpp"

namespace linkgroups {
namespace {

using test_support::crlf;
using testing_support::Capture;
using testing_support::name20;

SingleBandList make_list(int individuals, const std::vector<std::pair<std::string, std::vector<int>>>& markers) {
    SingleBandList list(individuals);
    for (const auto& [name, scores] : markers) list.append(name20(name), scores);
    return list;
}

std::vector<int> digits(const std::string& s) {
    std::vector<int> v;
    for (char c : s) v.push_back(c - '0');
    return v;
}

std::string trimmed(const std::string& s) { return std::string(textio::rtrim(s)); }

TEST(Thresholds, SinglePrecisionSums) {
    EXPECT_EQ(group_threshold(3), 0.3500000052154064);
    EXPECT_EQ(group_threshold(2), 0.30000000447034836);
    EXPECT_EQ(group_threshold(1), 0.2500000037252903);
    EXPECT_LE(1.0 - 0.7, group_threshold(2));
}

TEST(GroupCodes, OneTwoAndThreeLettersThenNone) {
    EXPECT_EQ(group_code(1), "A");
    EXPECT_EQ(group_code(26), "Z");
    EXPECT_EQ(group_code(27), "AA");
    EXPECT_EQ(group_code(30), "DD");
    EXPECT_EQ(group_code(52), "ZZ");
    EXPECT_EQ(group_code(53), "AAA");
    EXPECT_EQ(group_code(78), "ZZZ");
    EXPECT_EQ(group_code(79), "");
    EXPECT_EQ(group_code(80), "");
}

TEST(PrefixedName, CodeUnderscoreAndNameCutToTwenty) {
    EXPECT_EQ(prefixed_name(name20("M7"), 2), name20("B_M7"));
    // A 20-character name loses two characters with a one-letter code, three
    // and four with the longer codes.
    const std::string full = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(prefixed_name(full, 1), "A_ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(prefixed_name(full, 27), "AA_ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(prefixed_name(full, 53), "AAA_ABCDEFGHIJKLMNOP");
    EXPECT_EQ(prefixed_name(full, 79), full);
}

// Individuals missing in either marker take no part; a pair never scored
// together has similarity 0. A marker with a score other than 0, 1 and 9
// compares its values as they stand.
TEST(Similarity, ShareOfEqualScoresAmongJointlyScored) {
    const SingleBandList list = make_list(4, {{"x", {1, 1, 9, 9}},
                                              {"y", {9, 9, 0, 1}},
                                              {"z", {1, 0, 1, 9}},
                                              {"w", {2, 2, 0, 1}},
                                              {"v", {2, 0, 0, 9}}});
    const numerics::SimilarityMatrix s = simplex_similarity(list);
    EXPECT_EQ(s.get(0, 1), 0.0);
    EXPECT_EQ(s.get(0, 2), 0.5);
    EXPECT_EQ(s.get(2, 0), 0.5);
    EXPECT_EQ(s.get(1, 2), 0.0);           // only individual 3 in common: 0 against 1
    EXPECT_EQ(s.get(3, 4), 2.0 / 3.0);     // (2,2) equal, (2,0) not, (0,0) equal
    EXPECT_EQ(s.get(0, 3), 0.0);           // (1,2), (1,2)
    EXPECT_EQ(s.get(1, 3), 1.0);           // (0,0), (1,1)
    EXPECT_EQ(s.get(2, 3), 0.0);           // (1,2), (0,2), (1,0)
}

// Markers a and b agree in 7 of the 10 individuals scored for both (a is
// missing for individual 11); c is far from both (4 of 10 and 5 of 11).
// Merge 1 joins b and a at distance 1 - 0.7, merge 2 joins them with c at
// 1 - 5/11. At 0.35 and at 0.30 a and b form group 1 (a cluster goes left of
// a marker) and c group 2; at 0.25 the roots are the sons of both merges,
// b (the higher number goes left), a, then c.
TEST(ClusterSimplexMarkers, SevenOfTenAgreementWholeReport) {
    SingleBandList list = make_list(11, {{"a", digits("11111000009")},
                                         {"b", digits("11110000111")},
                                         {"c", digits("01010101010")}});
    Capture report, console, names;
    cluster_simplex_markers(list, 1, report.writer, console.writer, names.writer);

    const std::string a_scores = " 1 0 1 1 1 1 1 0 0 0 0 0 9";
    const std::string b_scores = " 1 0 1 1 1 1 0 0 0 0 1 1 1";
    const std::string c_scores = " 1 0 0 1 0 1 0 1 0 1 0 1 0";
    auto marker = [](const std::string& name) { return " " + name20(name) + "   1"; };
    EXPECT_EQ(report.text(),
              crlf({"",
                    " Single linkage clustering",
                    "",
                    "           1  0.300000000000000                2           1",
                    "           2  0.545454545454545                4           3",
                    "",
                    "Number of groups at threshold  0.35 is    2",
                    "",
                    "Linkage groups from parent  1",
                    "",
                    " Linkage group            1",
                    "          11           2",
                    marker("A_a"), a_scores,
                    marker("A_b"), b_scores,
                    "",
                    " Linkage group            2",
                    "          11           1",
                    marker("B_c"), c_scores,
                    "",
                    "Number of groups at threshold  0.30 is    2",
                    "",
                    "Linkage groups from parent  1",
                    "",
                    " Linkage group            1",
                    "          11           2",
                    marker("A_A_a"), a_scores,
                    marker("A_A_b"), b_scores,
                    "",
                    " Linkage group            2",
                    "          11           1",
                    marker("B_B_c"), c_scores,
                    "",
                    "Number of groups at threshold  0.25 is    3",
                    "",
                    "Linkage groups from parent  1",
                    "",
                    " Linkage group            1",
                    "          11           1",
                    marker("A_A_A_b"), b_scores,
                    "",
                    " Linkage group            2",
                    "          11           1",
                    marker("B_A_A_a"), a_scores,
                    "",
                    " Linkage group            3",
                    "          11           1",
                    marker("C_B_B_c"), c_scores}));
    EXPECT_EQ(names.text(), crlf({" " + name20("B_A_A_a"), " " + name20("A_A_A_b"), " " + name20("C_B_B_c")}));
    EXPECT_EQ(list.names, (std::vector<std::string>{name20("B_A_A_a"), name20("A_A_A_b"), name20("C_B_B_c")}));

    // The dendrogram shows the names as they were before the call.
    const std::string tree = console.text();
    EXPECT_NE(tree.find('a'), std::string::npos);
    EXPECT_EQ(tree.find("A_"), std::string::npos);
}

// Six markers over 20 individuals with agreements (of 20): M7-a 19, e-f 18,
// b-c 14, M7-b 13 (the largest between {M7, a} and {b, c}) and at most 10
// between {e, f} and the rest. Merges: 1 (a, M7) at 0.05, 2 (f, e) at 0.10,
// 3 (c, b) at 0.30, 4 (merge 1, merge 3) at 0.35, 5 (merge 2, merge 4) at 0.5.
// Groups: at 0.35 {e,f} {M7,a,b,c}; at 0.30 {M7,a} {b,c} {e,f}; at 0.25
// {c} {b} {M7,a} {e,f}. So M7 is B_M7, then A_B_M7, then C_A_B_M7.
TEST(ClusterSimplexMarkers, PrefixesAccumulate) {
    SingleBandList list = make_list(20, {{"M7", digits("01001010010110100110")},
                                         {"a", digits("01001010000110100110")},
                                         {"b", digits("11111010010100111111")},
                                         {"c", digits("11111010001000111000")},
                                         {"e", digits("01110001100011111101")},
                                         {"f", digits("01010001100011011101")}});
    Capture report, console, names;
    cluster_simplex_markers(list, 2, report.writer, console.writer, names.writer);
    const std::vector<std::string> expected = {name20("C_A_B_M7"), name20("C_A_B_a"), name20("B_B_B_b"),
                                               name20("A_B_B_c"),  name20("D_C_A_e"), name20("D_C_A_f")};
    EXPECT_EQ(list.names, expected);
    std::vector<std::string> name_records;
    for (const auto& n : expected) name_records.push_back(" " + n);
    EXPECT_EQ(names.text(), crlf(name_records));

    const std::string text = report.text();
    EXPECT_NE(text.find(crlf({"Number of groups at threshold  0.35 is    2"})), std::string::npos);
    EXPECT_NE(text.find(crlf({"Number of groups at threshold  0.30 is    3"})), std::string::npos);
    EXPECT_NE(text.find(crlf({"Number of groups at threshold  0.25 is    4"})), std::string::npos);
    EXPECT_NE(text.find(crlf({"Linkage groups from parent  2"})), std::string::npos);
    // Group 3 at 0.25 holds M7 and a, with the phenotype code of parent 2.
    EXPECT_NE(text.find(crlf({" Linkage group            3", "          20           2",
                              " " + name20("C_A_B_M7") + "   1",
                              " 0 1 0 1 0 0 1 0 1 0 0 1 0 1 1 0 1 0 0 1 1 0"})),
              std::string::npos);
}

TEST(ClusterSimplexMarkers, IdenticalMarkersFormOneGroupAtEveryThreshold) {
    SingleBandList list = make_list(4, {{"x", {1, 0, 1, 9}}, {"y", {1, 0, 1, 0}}, {"z", {1, 0, 9, 0}}});
    Capture report, console, names;
    cluster_simplex_markers(list, 1, report.writer, console.writer, names.writer);
    EXPECT_EQ(list.names, (std::vector<std::string>{name20("A_A_A_x"), name20("A_A_A_y"), name20("A_A_A_z")}));
    const std::string text = report.text();
    EXPECT_NE(text.find("threshold  0.25 is    1"), std::string::npos);
    EXPECT_NE(text.find(crlf({" Linkage group            1", "           4           3"})), std::string::npos);
}

// Rows of a Sylvester-Hadamard matrix of order 128 agree in exactly half of
// their entries, so n such markers lie at distance 0.5 from each other and
// stay n groups of one marker at every threshold.
std::vector<std::string> cluster_far_apart_markers(int n) {
    const int individuals = 128;
    SingleBandList list(individuals);
    for (int r = 0; r < n; ++r) {
        std::vector<int> scores(individuals);
        for (int c = 0; c < individuals; ++c) scores[c] = std::popcount(static_cast<unsigned>(r & c)) % 2;
        list.append(name20("m" + std::to_string(r + 1)), scores);
    }
    Capture report, console, names;
    cluster_simplex_markers(list, 1, report.writer, console.writer, names.writer);
    EXPECT_NE(report.text().find("threshold  0.25 is " + textio::edit_integer(n, 4)), std::string::npos);
    // Each name keeps its code three times in front, or nothing.
    std::vector<std::string> prefixes;
    for (int r = 0; r < n; ++r) {
        const std::string name = trimmed(list.names[r]);
        const std::string original = "m" + std::to_string(r + 1);
        EXPECT_EQ(name.substr(name.size() - original.size()), original);
        prefixes.push_back(name.substr(0, name.size() - original.size()));
    }
    std::sort(prefixes.begin(), prefixes.end());
    return prefixes;
}

std::vector<std::string> expected_prefixes(int groups) {
    std::vector<std::string> prefixes;
    for (int g = 1; g <= groups; ++g) {
        const std::string code = group_code(g);
        prefixes.push_back(code.empty() ? "" : code + "_" + code + "_" + code + "_");
    }
    std::sort(prefixes.begin(), prefixes.end());
    return prefixes;
}

TEST(ClusterSimplexMarkers, ThirtyGroupsGetDoubleLetterCodes) {
    const std::vector<std::string> prefixes = cluster_far_apart_markers(30);
    EXPECT_EQ(prefixes, expected_prefixes(30));
    EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), "DD_DD_DD_"), prefixes.end());
}

TEST(ClusterSimplexMarkers, EightyGroupsLeaveTwoNamesUnchanged) {
    const std::vector<std::string> prefixes = cluster_far_apart_markers(80);
    EXPECT_EQ(prefixes, expected_prefixes(80));
    EXPECT_EQ(std::count(prefixes.begin(), prefixes.end(), ""), 2);
}

}  // namespace
}  // namespace linkgroups
