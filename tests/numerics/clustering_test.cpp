// DCLINK tie and son rules, CNUMB numbering and the threshold cut of the
// marker clustering.
#include "numerics/numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace numerics {
namespace {

SimilarityMatrix table(int n, double base, std::initializer_list<std::tuple<int, int, double>> entries) {
    SimilarityMatrix s(n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b) s.set(a, b, base);
    for (const auto& [a, b, v] : entries) s.set(a, b, v);
    return s;
}

void expect_merges(const std::vector<Merge>& got, const std::vector<Merge>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].level, want[k].level) << "merge " << k;
        EXPECT_EQ(got[k].left, want[k].left) << "merge " << k;
        EXPECT_EQ(got[k].right, want[k].right) << "merge " << k;
    }
}

// The working as the header states it, done the slow and obvious way: a full
// square table, and every recomputation a full scan of the column.
std::vector<Merge> reference_clink(const SimilarityMatrix& in) {
    const int n = in.size();
    const double lowest = -std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> S(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const double v = a == b ? 0.0 : in.get(a, b);
            S[a][b] = std::isnan(v) ? lowest : v;
        }
    std::vector<bool> open(static_cast<std::size_t>(n), true);
    std::vector<int> nn(static_cast<std::size_t>(n), -1), cl(static_cast<std::size_t>(n));
    std::vector<double> nns(static_cast<std::size_t>(n), lowest), lev(2 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) cl[k] = k;
    auto rescan_last = [&](int k) {
        nn[k] = -1;
        for (int p = 0; p < k; ++p)
            if (open[p] && (nn[k] < 0 || S[p][k] >= nns[k])) {
                nn[k] = p;
                nns[k] = S[p][k];
            }
    };
    for (int k = 1; k < n; ++k) {
        nn[k] = 0;
        nns[k] = S[0][k];
        for (int p = 1; p < k; ++p)
            if (S[p][k] > nns[k]) {
                nn[k] = p;
                nns[k] = S[p][k];
            }
    }
    std::vector<Merge> out;
    for (int step = 0; step < n - 1; ++step) {
        int c = -1;
        for (int k = 0; k < n; ++k) {
            if (!open[k] || nn[k] < 0) continue;
            if (c < 0 || (step == 0 ? nns[k] > nns[c] : nns[k] >= nns[c])) c = k;
        }
        const int r = nn[c];
        const int a = cl[c], b = cl[r];
        int left;
        if (a >= n && b >= n)
            left = lev[b] > lev[a] ? b : a;
        else if (a >= n)
            left = a;
        else if (b >= n)
            left = b;
        else
            left = std::max(a, b);
        out.push_back(Merge{nns[c], left, left == a ? b : a});
        lev[n + step] = nns[c];
        for (int x = 0; x < n; ++x)
            if (open[x] && x != r && x != c) S[r][x] = S[x][r] = std::max(S[r][x], S[c][x]);
        open[c] = false;
        nn[c] = -1;
        cl[r] = n + step;
        for (int k = r + 1; k < n; ++k) {
            if (!open[k]) continue;
            if (nn[k] == r || nn[k] == c)
                rescan_last(k);
            else if (S[r][k] > nns[k]) {
                nn[k] = r;
                nns[k] = S[r][k];
            }
        }
        rescan_last(r);
    }
    return out;
}

TEST(Dclink, AllEqualSimilarities) {
    SimilarityMatrix s = table(4, 0.5, {});
    // First merge: the first column (1) with its first neighbour (0); then the
    // last column (3) with its last neighbour (2); two clusters formed at the
    // same level: the later column's goes left.
    expect_merges(DCLINK(s), {{0.5, 1, 0}, {0.5, 3, 2}, {0.5, 5, 4}});
}

TEST(Dclink, ChainWithFallingLinks) {
    SimilarityMatrix s = table(5, 0.1, {{1, 0, 0.9}, {2, 1, 0.8}, {3, 2, 0.7}, {4, 3, 0.6}});
    // A cluster goes left of an object.
    expect_merges(DCLINK(s), {{0.9, 1, 0}, {0.8, 5, 2}, {0.7, 6, 3}, {0.6, 7, 4}});
}

TEST(Dclink, ChainWithEqualLinks) {
    SimilarityMatrix s = table(4, 0.1, {{1, 0, 0.5}, {2, 1, 0.5}, {3, 2, 0.5}});
    expect_merges(DCLINK(s), {{0.5, 1, 0}, {0.5, 3, 2}, {0.5, 5, 4}});
}

TEST(Dclink, FirstMergeTakesTheFirstColumnLaterMergesTheLast) {
    SimilarityMatrix s = table(6, 0.1, {{1, 0, 0.9}, {3, 2, 0.9}, {5, 4, 0.9}});
    // Merge 4 joins clusters 7 (position 4) and 8 (position 2), formed at the
    // same level: the later column's goes left. Merge 5: cluster 6 was formed
    // at a higher similarity than cluster 9 and goes left.
    expect_merges(DCLINK(s), {{0.9, 1, 0}, {0.9, 5, 4}, {0.9, 3, 2}, {0.1, 7, 8}, {0.1, 6, 9}});
}

TEST(Dclink, NeighbourAsBuiltIsTheFirstOfEqualOnes) {
    // Column 2 has two equal nearest earlier neighbours, 0 and 1.
    SimilarityMatrix s = table(4, 0.1, {{2, 0, 0.9}, {2, 1, 0.9}});
    expect_merges(DCLINK(s), {{0.9, 2, 0}, {0.9, 4, 1}, {0.1, 5, 3}});
}

TEST(Dclink, RecomputedNeighbourIsTheLastOfEqualOnes) {
    // Column 4 starts with neighbour 0 (first of 0 and 2); merge 1 joins 1 and
    // 0, column 4 is recomputed and takes 2, the last of the equal ones.
    SimilarityMatrix s = table(5, 0.1, {{1, 0, 0.9}, {4, 0, 0.8}, {4, 2, 0.8}, {3, 2, 0.2}});
    expect_merges(DCLINK(s), {{0.9, 1, 0}, {0.8, 4, 2}, {0.8, 5, 6}, {0.2, 7, 3}});
}

TEST(Dclink, HigherSimilarityClusterGoesLeft) {
    SimilarityMatrix s = table(4, 0.1, {{1, 0, 0.9}, {3, 2, 0.8}, {2, 1, 0.5}});
    expect_merges(DCLINK(s), {{0.9, 1, 0}, {0.8, 3, 2}, {0.5, 4, 5}});
}

TEST(Dclink, LevelsNeverIncreaseAndMatchTheStatedWorking) {
    std::mt19937 gen(11);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 3 + static_cast<int>(gen() % 28);
        const int distinct = 1 + static_cast<int>(gen() % 6);  // few values: many ties
        SimilarityMatrix s(n);
        for (int a = 1; a < n; ++a)
            for (int b = 0; b < a; ++b) s.set(a, b, static_cast<double>(gen() % static_cast<unsigned>(distinct)) / distinct);
        const std::vector<Merge> want = reference_clink(s);
        SimilarityMatrix work = s;
        const std::vector<Merge> got = DCLINK(work);
        SCOPED_TRACE("trial " + std::to_string(trial) + " n " + std::to_string(n));
        expect_merges(got, want);
        for (std::size_t k = 1; k < got.size(); ++k) ASSERT_LE(got[k].level, got[k - 1].level);
    }
}

TEST(Dclink, IdenticalGroupsAndRandomTablesMatchTheStatedWorking) {
    // Groups of identical markers: all members have the same similarity to
    // every other marker, the case that makes most ties in marker data.
    std::mt19937 gen(3);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 20 + static_cast<int>(gen() % 60);
        const int individuals = 10;
        std::vector<std::vector<int>> scores(static_cast<std::size_t>(n), std::vector<int>(individuals));
        for (int m = 0; m < n; ++m)
            for (int i = 0; i < individuals; ++i)
                scores[m][i] = (m > 0 && gen() % 3 == 0) ? scores[gen() % m][i] : static_cast<int>(gen() % 2);
        for (int m = 1; m < n; ++m)
            if (gen() % 4 == 0) scores[m] = scores[gen() % m];
        SimilarityMatrix s(n);
        for (int a = 1; a < n; ++a)
            for (int b = 0; b < a; ++b) {
                int e = 0;
                for (int i = 0; i < individuals; ++i) e += scores[a][i] == scores[b][i];
                s.set(a, b, static_cast<double>(e) / individuals);
            }
        const std::vector<Merge> want = reference_clink(s);
        SimilarityMatrix work = s;
        SCOPED_TRACE("trial " + std::to_string(trial));
        expect_merges(DCLINK(work), want);
    }
}

TEST(Dclink, NotANumberCountsAsLowest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SimilarityMatrix s = table(4, 0.2, {{1, 0, 0.9}, {3, 0, nan}, {3, 1, nan}, {3, 2, nan}});
    const std::vector<Merge> m = DCLINK(s);
    EXPECT_EQ(m[0].level, 0.9);
    EXPECT_EQ(m[1].level, 0.2);
    EXPECT_EQ(m[2].level, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(m[2].right, 3);
}

TEST(Dclink, FewerThanThreeObjectsIsATerminalError) {
    SimilarityMatrix two(2);
    EXPECT_THROW(DCLINK(two), TerminalError);
    SimilarityMatrix none(0);
    EXPECT_THROW(DCLINK(none), TerminalError);
}

TEST(SimilarityMatrix, SymmetricLowerTriangle) {
    SimilarityMatrix s(4);
    s.set(1, 3, 0.7);
    EXPECT_EQ(s.get(3, 1), 0.7);
    EXPECT_EQ(s.get(1, 3), 0.7);
    EXPECT_EQ(s.get(2, 0), 0.0);
    EXPECT_EQ(s.triangle()[3 * 2 / 2 + 1], 0.7);
    EXPECT_EQ(s.get(2, 2), 0.0);
    EXPECT_THROW(s.get(4, 0), TerminalError);
    EXPECT_THROW(s.set(-1, 0, 1.0), TerminalError);
}

TEST(Cnumb, AllEqualTreeCutIntoEveryNumberOfGroups) {
    const std::vector<Merge> m{{0.5, 1, 0}, {0.5, 3, 2}, {0.5, 5, 4}};
    Groups g1 = CNUMB(4, m, 1);
    EXPECT_EQ(g1.group_of, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(g1.size, (std::vector<int>{4}));
    // Roots: sons of the last merge, left (5 = {3, 2}) then right (4 = {1, 0}).
    Groups g2 = CNUMB(4, m, 2);
    EXPECT_EQ(g2.group_of, (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(g2.size, (std::vector<int>{2, 2}));
    // Sons of merges 2 and 3 in order: 3, 2, then 5 (skipped: merge 2), 4.
    Groups g3 = CNUMB(4, m, 3);
    EXPECT_EQ(g3.group_of, (std::vector<int>{3, 3, 2, 1}));
    EXPECT_EQ(g3.size, (std::vector<int>{1, 1, 2}));
    // All merges: 1, 0, 3, 2.
    Groups g4 = CNUMB(4, m, 4);
    EXPECT_EQ(g4.group_of, (std::vector<int>{2, 1, 4, 3}));
    EXPECT_EQ(g4.size, (std::vector<int>{1, 1, 1, 1}));
}

TEST(Cnumb, Chain) {
    const std::vector<Merge> m{{0.9, 1, 0}, {0.8, 5, 2}, {0.7, 6, 3}, {0.6, 7, 4}};
    EXPECT_EQ(CNUMB(5, m, 2).group_of, (std::vector<int>{1, 1, 1, 1, 2}));
    EXPECT_EQ(CNUMB(5, m, 3).group_of, (std::vector<int>{1, 1, 1, 2, 3}));
    EXPECT_EQ(CNUMB(5, m, 5).group_of, (std::vector<int>{2, 1, 3, 4, 5}));
}

TEST(Cnumb, OutOfRangeIsATerminalError) {
    const std::vector<Merge> m{{0.9, 1, 0}, {0.8, 3, 2}};
    EXPECT_THROW(CNUMB(3, m, 0), TerminalError);
    EXPECT_THROW(CNUMB(3, m, 4), TerminalError);
    EXPECT_THROW(CNUMB(4, m, 2), TerminalError);
}

// The marker clustering cuts at distance thresholds 0.35, 0.30 and 0.25,
// formed from the single-precision 0.2 and 0.05: two markers that agree in 7
// of 10 individuals (distance 1 - 0.7, a little above 0.3 in doubles) are one
// group at 0.35 and 0.30 and two at 0.25.
TEST(Cnumb, SevenOfTenAgreementAtTheThreeThresholds) {
    const int n = 5;
    SimilarityMatrix s(n);
    for (int a = 1; a < n; ++a)
        for (int b = 0; b < a; ++b) s.set(a, b, 3.0 / 10.0);
    s.set(3, 1, 7.0 / 10.0);  // markers 1 and 3
    const std::vector<Merge> merges = DCLINK(s);
    std::vector<double> distance;
    for (const Merge& m : merges) distance.push_back(1.0 - m.level);
    EXPECT_GT(distance[0], 0.3);  // 0.30000000000000004

    const std::vector<int> expected_groups{4, 4, 5};
    for (int L = 3; L >= 1; --L) {
        const double t = static_cast<double>(0.2f) + static_cast<double>(0.05f) * L;
        int within = 0;
        for (double d : distance) within += d <= t;
        const int K = n - within;
        EXPECT_EQ(K, expected_groups[static_cast<std::size_t>(3 - L)]) << "threshold " << t;
        const Groups g = CNUMB(n, merges, K);
        if (L >= 2) {
            EXPECT_EQ(g.group_of[1], g.group_of[3]);
            EXPECT_EQ(g.size[static_cast<std::size_t>(g.group_of[1] - 1)], 2);
        } else {
            EXPECT_NE(g.group_of[1], g.group_of[3]);
        }
        for (int other : {0, 2, 4}) EXPECT_EQ(g.size[static_cast<std::size_t>(g.group_of[other] - 1)], 1);
    }
    EXPECT_EQ(static_cast<double>(0.2f) + static_cast<double>(0.05f) * 3, 0.3500000052154064);
}

TEST(Cnumb, IdenticalMarkersShareAGroupAtEveryThreshold) {
    SimilarityMatrix s(4);
    for (int a = 1; a < 4; ++a)
        for (int b = 0; b < a; ++b) s.set(a, b, 0.4);
    s.set(2, 0, 1.0);
    const std::vector<Merge> merges = DCLINK(s);
    EXPECT_EQ(1.0 - merges[0].level, 0.0);
    const Groups g = CNUMB(4, merges, 3);
    EXPECT_EQ(g.group_of[0], g.group_of[2]);
}

}  // namespace
}  // namespace numerics
