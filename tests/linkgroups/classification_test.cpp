// Keeping of configurations and the classification rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linkgroups/classification.hpp"
#include "textio/textio.hpp"

namespace linkgroups {
namespace {

using marker_model::MarkerConfiguration;

// Builds a configuration with only its slots, posterior and chi-square set, which are the fields
// the keeping and classification rules read in these tests.
MarkerConfiguration configuration(std::array<int, 8> slots, double posterior, double chi_square) {
    MarkerConfiguration c;
    c.slots = slots;
    c.posterior = posterior;
    c.chi_square = chi_square;
    return c;
}

// Posterior 0.9 is above one half, so the single configuration is always kept. Each case then
// tests the class rules on its slots and chi-square alone.
MarkerClass classify_single(std::array<int, 8> slots, double chi_square) {
    const std::vector<MarkerConfiguration> returned = {configuration(slots, 0.9, chi_square)};
    return classify_marker(keep_configurations(returned));
}

TEST(KeepConfigurations, KeepsPosteriorsFromOneHalfInReturnedOrder) {
    const std::vector<MarkerConfiguration> returned = {
        configuration({1, 0, 0, 0, 0, 0, 0, 0}, 0.2, 1.0),
        configuration({1, 1, 0, 0, 0, 0, 0, 0}, 0.7, 2.5),
        configuration({1, 1, 1, 0, 0, 0, 0, 0}, 0.1, 3.0),
    };
    // Of posteriors 0.2, 0.7 and 0.1, only 0.7 reaches one half. The kept result takes that
    // entry's chi-square 2.5 and its slot sum 1 + 1 = 2.
    const KeptConfigurations kept = keep_configurations(returned);
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.entries[0].slots, (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kept.chi_square, 2.5);
    EXPECT_EQ(kept.slot_sum, 2);
}

TEST(KeepConfigurations, NothingKeptGivesMinus99AndClassOther) {
    const std::vector<MarkerConfiguration> returned = {
        configuration({1, 0, 0, 0, 0, 0, 0, 0}, 0.49, 0.0),
        configuration({1, 1, 0, 0, 0, 0, 0, 0}, 0.49, 0.0),
    };
    // Both posteriors of 0.49 fall below one half, so the entry list is empty and the chi-square
    // is set to -99. An empty input list gives the same class.
    const KeptConfigurations kept = keep_configurations(returned);
    EXPECT_TRUE(kept.entries.empty());
    EXPECT_EQ(kept.chi_square, -99.0);
    EXPECT_EQ(kept.slot_sum, 0);
    EXPECT_EQ(classify_marker(kept), MarkerClass::Other);
    // -99 lies below the configured-other range of 0 to just under 6.6, so an empty keep never
    // counts as configured other.
    EXPECT_FALSE(is_configured_other(kept.chi_square));
    EXPECT_EQ(classify_marker(keep_configurations({})), MarkerClass::Other);
}

// Two configurations at exactly 0.5: both kept, slot sums added, the
// chi-square of the second, slots 1 and 5 of the first. Here slot 1 = 1 and
// slot 5 = 0 of the first with slot sum 2 and the second's chi-square 3.0
// make a duplex marker of parent 1 (3.0 <= 3.84), while the first's
// chi-square 5.0 would not.
TEST(KeepConfigurations, TwoConfigurationsAtExactlyOneHalf) {
    const std::vector<MarkerConfiguration> returned = {
        configuration({1, 0, 0, 0, 0, 0, 0, 0}, 0.5, 5.0),
        configuration({0, 0, 0, 0, 1, 0, 0, 0}, 0.5, 3.0),
    };
    const KeptConfigurations kept = keep_configurations(returned);
    ASSERT_EQ(kept.entries.size(), 2u);
    EXPECT_EQ(kept.chi_square, 3.0);
    EXPECT_EQ(kept.slot_sum, 2);
    // Slots are indexed from zero here, so slots[0] and slots[4] are slots 1 and 5 of the comment
    // above.
    EXPECT_EQ(kept.entries[0].slots[0], 1);
    EXPECT_EQ(kept.entries[0].slots[4], 0);
    EXPECT_EQ(classify_marker(kept), MarkerClass::DuplexParent1);
}

// One row of the rule table: the slots of a single kept configuration, its chi-square and the
// class it must get.
struct ClassCase {
    std::array<int, 8> slots;
    double chi_square;
    MarkerClass expected;
};

TEST(ClassifyMarker, RulesInOrder) {
    // The bounds are the single-precision values, a little below their
    // decimal values: 10.83 itself, 13.83 and 3.84 lie above them.
    const double bound_10_83 = textio::single(10.83);
    const double bound_13_83 = textio::single(13.83);
    const double bound_3_84 = textio::single(3.84);
    // Slot 1 alone gives simplex parent 1 up to the 10.83 bound. Slot 5 alone gives simplex parent
    // 2 up to 13.83. Slot 1 with a slot sum of 2 gives duplex parent 1 up to 3.84, and slot 5 with
    // sum 2 gives duplex parent 2. Slots 1 and 5 together give three-to-one up to 10.83. Slot 2
    // alone or a sum of 3 gives Other. Each exact decimal bound already fails.
    const ClassCase cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0.0, MarkerClass::SimplexParent1},
        {{1, 0, 0, 0, 0, 0, 0, 0}, bound_10_83, MarkerClass::SimplexParent1},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 10.83, MarkerClass::Other},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 12.0, MarkerClass::Other},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 12.0, MarkerClass::SimplexParent2},
        {{0, 0, 0, 0, 1, 0, 0, 0}, bound_13_83, MarkerClass::SimplexParent2},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 13.83, MarkerClass::Other},
        {{1, 1, 0, 0, 0, 0, 0, 0}, 2.0, MarkerClass::DuplexParent1},
        {{1, 1, 0, 0, 0, 0, 0, 0}, bound_3_84, MarkerClass::DuplexParent1},
        {{1, 1, 0, 0, 0, 0, 0, 0}, 3.84, MarkerClass::Other},
        {{1, 1, 0, 0, 0, 0, 0, 0}, 5.0, MarkerClass::Other},
        {{0, 0, 0, 0, 1, 1, 0, 0}, 2.0, MarkerClass::DuplexParent2},
        {{1, 0, 0, 0, 1, 0, 0, 0}, 9.0, MarkerClass::ThreeToOne},
        {{1, 0, 0, 0, 1, 0, 0, 0}, 2.0, MarkerClass::ThreeToOne},
        {{1, 0, 0, 0, 1, 0, 0, 0}, bound_10_83, MarkerClass::ThreeToOne},
        {{1, 0, 0, 0, 1, 0, 0, 0}, 10.83, MarkerClass::Other},
        {{0, 1, 0, 0, 0, 0, 0, 0}, 0.0, MarkerClass::Other},
        {{0, 1, 0, 0, 0, 0, 0, 0}, 12.0, MarkerClass::Other},
        // Band 2 on one homologue of parent 1: the slot sum adds band indices.
        {{2, 0, 0, 0, 0, 0, 0, 0}, 2.0, MarkerClass::DuplexParent1},
        {{1, 1, 1, 0, 0, 0, 0, 0}, 0.0, MarkerClass::Other},
    };
    for (const auto& c : cases) {
        // The trace prints the row's slots and chi-square when an expectation fails, so the
        // failing row can be found inside the loop.
        SCOPED_TRACE(testing::Message() << "slots " << c.slots[0] << c.slots[1] << c.slots[2] << c.slots[3] << " "
                                        << c.slots[4] << c.slots[5] << c.slots[6] << c.slots[7] << " chi "
                                        << c.chi_square);
        EXPECT_EQ(classify_single(c.slots, c.chi_square), c.expected);
    }
}

TEST(ConfiguredOther, ChiSquareFromZeroToBelowSixPointSix) {
    EXPECT_TRUE(is_configured_other(0.0));
    EXPECT_TRUE(is_configured_other(6.5));
    // The range is half-open. The double just below the single-precision 6.6 is inside, while that
    // bound itself, 6.6, 7.5 and the -99 of an empty keep are outside.
    const double bound = textio::single(6.6);  // 6.599999904632568
    EXPECT_TRUE(is_configured_other(std::nextafter(bound, 0.0)));
    EXPECT_FALSE(is_configured_other(bound));
    EXPECT_FALSE(is_configured_other(6.6));
    EXPECT_FALSE(is_configured_other(7.5));
    EXPECT_FALSE(is_configured_other(-99.0));
}

}  // namespace
}  // namespace linkgroups
