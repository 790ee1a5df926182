#include "qtl_regression/map_scan.hpp"

#include <gtest/gtest.h>

#include "store_builder.hpp"

namespace qtl_regression {
namespace {

using testing::config;
using testing::make_store;
using testing::steady;

TEST(ScanSteps, HalfTheLastPositionTruncated) {
    struct Case {
        double last_cm;
        int steps;
    };
    for (const Case c : {Case{3.9, 1}, Case{10.0, 5}, Case{1.9, 0}, Case{0.0, 0}, Case{7.0, 3}, Case{100.0, 50},
                         Case{201.9, 100}, Case{202.0, 101}, Case{-4.0, 0}})
        EXPECT_EQ(scan_steps(c.last_cm), c.steps) << c.last_cm;
    EXPECT_THROW(scan_steps(std::numeric_limits<double>::quiet_NaN()), ScanError);
    EXPECT_THROW(scan_steps(20000.5), ScanError);
}

// The positions visited, with the flanking pair at each.
struct Visit {
    int p;
    double cm;
    int left, right;
    bool operator==(const Visit&) const = default;
};

std::vector<Visit> visits(ConfigurationStore& store) {
    MapScan scan(store);
    std::vector<Visit> out;
    scan.run([&](int p, double cm, PositionRows&) { out.push_back({p, cm, scan.flanking().left, scan.flanking().right}); });
    return out;
}

TEST(MapScan, PositionsEveryTwoCentimorganShortOfTheLastLocus) {
    auto ten = make_store({0.0, 10.0}, {});
    EXPECT_EQ(visits(ten), (std::vector<Visit>{{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 4, 0, 1}, {3, 6, 0, 1}, {4, 8, 0, 1}}));
    auto short_map = make_store({0.0, 3.9}, {});
    EXPECT_EQ(visits(short_map), (std::vector<Visit>{{0, 0, 0, 1}}));
    // Below 2 cM: no profile position, but position 0 is still fitted.
    auto tiny = make_store({0.0, 1.5}, {});
    MapScan scan(tiny);
    EXPECT_EQ(scan.steps(), 0);
    EXPECT_EQ(scan.positions(), 1);
}

TEST(MapScan, FlankingPairMovesWhenItsRightLocusIsReached) {
    // Markers at 0, 2 and 7 cM: position 2 lies on marker 2 and moves the
    // pair to (2, 3); position 4 keeps it.
    auto store = make_store({0.0, 2.0, 7.0}, {});
    EXPECT_EQ(visits(store), (std::vector<Visit>{{0, 0, 0, 1}, {1, 2, 1, 2}, {2, 4, 1, 2}}));
}

TEST(MapScan, PatternsFollowTheMovingInterval) {
    // Homologue 1 changes to 2 between markers 1 and 2 (0 and 2 cM), homologue
    // 3 changes to 4 between markers 2 and 3 (2 and 7 cM).
    auto store = make_store({0.0, 2.0, 7.0}, {{config("1+2,3+4", 1.0, {"1010", "0110", "0101"})}});
    MapScan scan(store);
    scan.move_to(0);  // on marker 1: the left state takes everything
    ASSERT_EQ(scan.patterns().count[0], 2);
    EXPECT_EQ(scan.patterns().probability[0], 1.0);
    EXPECT_EQ(scan.patterns().probability[1], 0.0);
    scan.move_to(1);  // on marker 2, interval (2, 7): homologues 2 and 3
    ASSERT_EQ(scan.patterns().count[0], 2);
    EXPECT_EQ(scan.patterns().pattern[0], 0b0110);
    EXPECT_EQ(scan.patterns().probability[0], 1.0);
    scan.move_to(2);  // 4 cM: Q = 3/5 for homologues 2 and 3, 2/5 for 2 and 4
    EXPECT_DOUBLE_EQ(scan.patterns().probability[0], 0.6);
    EXPECT_DOUBLE_EQ(scan.patterns().probability[1], 0.4);
    EXPECT_EQ(scan.patterns().pattern[1], 0b1010);
}

TEST(MapScan, MapsOutsideTheUsualShapeAreScannedWithQWithinBounds) {
    // First locus beyond 0 cM: position 0 takes the first locus's states.
    auto late = make_store({3.0, 10.0}, {{config("1+2,3+4", 1.0, {"1010", "0101"})}});
    MapScan late_scan(late);
    late_scan.move_to(0);
    ASSERT_EQ(late_scan.patterns().count[0], 4);
    EXPECT_EQ(late_scan.patterns().probability[0], 1.0);
    EXPECT_EQ(late_scan.patterns().pattern[0], 0b0101);

    // First two loci at 0 cM: position 0 is scanned in the interval that
    // follows them, on its left locus.
    auto twice = make_store({0.0, 0.0, 5.0}, {{config("1+2,3+4", 1.0, {"1010", "0110", "0101"})}});
    EXPECT_EQ(visits(twice), (std::vector<Visit>{{0, 0, 1, 2}, {1, 2, 1, 2}}));
    MapScan twice_scan(twice);
    twice_scan.move_to(0);
    EXPECT_EQ(twice_scan.patterns().pattern[0], 0b0110);
    EXPECT_EQ(twice_scan.patterns().probability[0], 1.0);

    // A single locus is its own flanking pair.
    auto single = make_store({4.0}, {{config("1+3,2+4", 1.0, {"1001"})}});
    EXPECT_EQ(visits(single), (std::vector<Visit>{{0, 0, 0, 0}, {1, 2, 0, 0}}));
    MapScan single_scan(single);
    single_scan.move_to(1);
    ASSERT_EQ(single_scan.patterns().count[0], 1);
    EXPECT_EQ(single_scan.patterns().pattern[0], 0b1001);
}

TEST(MapScan, RefusesAMapWithoutLoci) {
    auto empty = make_store({}, {{}});
    EXPECT_THROW(MapScan{empty}, ScanError);
}

TEST(MapScan, NormalisesTheProbabilitiesInPlace) {
    auto store = make_store({0.0, 4.0}, {{steady("1+2,3+4", 1.0, "1010", 2), steady("1+2,3+4", 3.0, "1001", 2)},
                                         {steady("1+2,3+4", 0.0, "1010", 2)}});
    MapScan scan(store);
    EXPECT_EQ(store.configurations[0][0].probability, 0.25);
    EXPECT_EQ(store.configurations[0][1].probability, 0.75);
    EXPECT_EQ(store.configurations[1][0].probability, 0.0);  // sums to 0: left as it is
    scan.move_to(0);
    auto& rows = scan.rows();
    EXPECT_EQ(rows.count, (std::vector<int>{2, 1}));
    EXPECT_EQ(rows.weight[rows.index(0, 1)], 0.75);
    EXPECT_EQ(rows.weight[rows.index(1, 0)], 0.0);  // takes no part in a fit
}

}  // namespace
}  // namespace qtl_regression
