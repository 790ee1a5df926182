// DTREEP: the text dendrogram.
#include "numerics/numerics.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace numerics {
namespace {

std::vector<std::string> labels(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("M" + std::to_string(i + 1) + "                  ");
    return out;
}

TEST(Dtreep, OneLinePerLeafInTreeOrder) {
    // Distance-like print levels rising towards the root.
    const std::vector<Merge> m{{0.101, 1, 0}, {0.202, 3, 2}, {0.703, 5, 4}};
    const std::vector<std::string> lines = DTREEP(m, labels(4));
    for (const auto& l : lines) std::cout << l << '\n';
    ASSERT_EQ(lines.size(), 1u + 4u + 2u);
    EXPECT_NE(lines[0].find("4 objects"), std::string::npos);
    // Root 6 = (5, 4); 5 = (3, 2); 4 = (1, 0): leaves M4 M3 M2 M1.
    EXPECT_EQ(lines[1].substr(0, 2), "M4");
    EXPECT_EQ(lines[2].substr(0, 2), "M3");
    EXPECT_EQ(lines[3].substr(0, 2), "M2");
    EXPECT_EQ(lines[4].substr(0, 2), "M1");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].find("  "), 2u) << "labels are trimmed and padded";
        EXPECT_NE(lines[static_cast<std::size_t>(i)].find('-'), std::string::npos);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].back() != ' ', true);
    }
    // The root's bar is the furthest right: the last column of the root line.
    std::size_t widest = 0;
    for (int i = 1; i <= 4; ++i) widest = std::max(widest, lines[static_cast<std::size_t>(i)].size());
    EXPECT_GT(widest, 60u);
    EXPECT_NE(lines[5].find('+'), std::string::npos);
    EXPECT_NE(lines[6].find("0.703"), std::string::npos);
}

TEST(Dtreep, VerticalBarsJoinTheSons) {
    const std::vector<Merge> m{{1.0, 0, 1}, {2.0, 2, 3}};
    const std::vector<std::string> lines = DTREEP(m, labels(3));
    // Leaves: M3 (2) first, then M1, M2 under cluster 3.
    EXPECT_EQ(lines[1].substr(0, 2), "M3");
    EXPECT_EQ(lines[2].substr(0, 2), "M1");
    EXPECT_EQ(lines[3].substr(0, 2), "M2");
    // Merge 1 at level 1 of 2: its joints sit halfway across the drawing.
    const std::size_t x1 = lines[2].find('+');
    EXPECT_EQ(lines[3].find('+'), x1);
    const std::size_t xr = lines[1].find('+');
    EXPECT_GT(xr, x1);
    EXPECT_EQ(lines[2][xr], '+');  // anchor of cluster 3 is the line of M1
}

std::vector<Merge> chain(int n) {
    std::vector<Merge> m{{1.0, 1, 0}};
    for (int j = 1; j < n - 1; ++j) m.push_back({1.0 + j, n + j - 1, j + 1});
    return m;
}

TEST(Dtreep, WarnsAbove500Objects) {
    const std::vector<std::string> lines = DTREEP(chain(501), labels(501));
    EXPECT_NE(lines[0].find("unreadable"), std::string::npos);
    EXPECT_EQ(lines.size(), 2u + 501u + 2u);
    const std::vector<std::string> fewer = DTREEP(chain(500), labels(500));
    EXPECT_EQ(fewer[0].find("Warning"), std::string::npos);
    EXPECT_EQ(fewer.size(), 1u + 500u + 2u);
}

TEST(Dtreep, LargeTreeStaysWithinItsWidth) {
    const int n = 5000;
    const std::vector<std::string> lines = DTREEP(chain(n), labels(n));
    ASSERT_EQ(lines.size(), 2u + static_cast<std::size_t>(n) + 2u);
    for (const auto& l : lines) EXPECT_LE(l.size(), 80u);
}

TEST(Dtreep, RejectsMalformedTrees) {
    EXPECT_THROW(DTREEP(std::vector<Merge>{{1.0, 1, 0}, {0.5, 3, 2}}, labels(3)), TerminalError);
    EXPECT_THROW(DTREEP(std::vector<Merge>{{1.0, 1, 0}, {1.0, 3, 2}}, labels(3)), TerminalError);
    EXPECT_THROW(DTREEP(std::vector<Merge>{{1.0, 1, 0}, {2.0, 1, 2}}, labels(3)), TerminalError);
    EXPECT_THROW(DTREEP(std::vector<Merge>{{1.0, 1, 0}, {2.0, 4, 2}}, labels(3)), TerminalError);
    EXPECT_THROW(DTREEP(std::vector<Merge>{{1.0, 1, 0}}, labels(3)), TerminalError);
}

TEST(Dtreep, TiedDistancesWithTheAddedTermPrint) {
    // Levels as the marker clustering forms them: d(k) + 0.001 k with d all 0.
    const float step = 0.001f;
    std::vector<Merge> m{{0.0 + step * 1.0, 1, 0}, {0.0 + step * 2.0, 3, 2}, {0.0 + step * 3.0, 4, 5}};
    EXPECT_NO_THROW(DTREEP(m, labels(4)));
}

}  // namespace
}  // namespace numerics
