// Keeping and classification of one marker.
#include "linkgroups/classification.hpp"

#include "textio/textio.hpp"

namespace linkgroups {

KeptConfigurations keep_configurations(std::span<const marker_model::MarkerConfiguration> returned) {
    KeptConfigurations kept;
    for (const auto& configuration : returned) {
        // Configurations with a posterior below 0.5 are dropped and add nothing to the sum.
        if (configuration.posterior < kKeepThreshold) continue;
        // This is overwritten on every kept configuration, so it ends as the chi-square of the
        // last one kept.
        kept.chi_square = configuration.chi_square;
        kept.entries.push_back(configuration);
        // The sum runs over all kept configurations. Two kept configurations with one slot of 1
        // each give a sum of 2.
        for (int slot : configuration.slots) kept.slot_sum += slot;
    }
    return kept;
}

MarkerClass classify_marker(const KeptConfigurations& kept) {
    if (kept.entries.empty()) return MarkerClass::Other;
    // The bounds are rounded to single precision once. A chi-square exactly at the rounded value
    // still passes the <= test.
    static const double kSimplex1Bound = textio::single(10.83);
    static const double kSimplex2Bound = textio::single(13.83);
    static const double kDuplexBound = textio::single(3.84);
    static const double kThreeToOneBound = textio::single(10.83);

    const double chi = kept.chi_square;
    const int sum = kept.slot_sum;
    // Array indices 0 and 4 are slots 1 and 5 of the first kept configuration.
    const int slot1 = kept.entries.front().slots[0];
    const int slot5 = kept.entries.front().slots[4];

    if (chi <= kSimplex1Bound && sum == 1 && slot1 == 1) return MarkerClass::SimplexParent1;
    if (chi <= kSimplex2Bound && sum == 1 && slot5 == 1) return MarkerClass::SimplexParent2;
    if (chi <= kDuplexBound && sum == 2 && slot5 == 0) return MarkerClass::DuplexParent1;
    if (chi <= kDuplexBound && sum == 2 && slot1 == 0) return MarkerClass::DuplexParent2;
    if (chi <= kThreeToOneBound && sum == 2 && slot1 == 1 && slot5 == 1) return MarkerClass::ThreeToOne;
    return MarkerClass::Other;
}

bool is_configured_other(double chi_square) {
    static const double kBound = textio::single(6.6);
    // The lower bound shuts out negative chi-squares, which mark markers without configuration.
    return chi_square >= 0.0 && chi_square < kBound;
}

}  // namespace linkgroups
