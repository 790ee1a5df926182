// Keeping the likely configurations of a marker and classifying the marker
// by its dosage in each parent.
#pragma once

#include <span>
#include <vector>

#include "linkgroups/marker_lists.hpp"
#include "marker_model/marker_model.hpp"

namespace linkgroups {

// Configurations with a posterior probability of at least this are kept.
inline constexpr double kKeepThreshold = 0.5;

// A marker's kept configurations with the two values derived while keeping.
struct KeptConfigurations {
    // The returned configurations with posterior >= 0.5, in the order returned.
    std::vector<marker_model::MarkerConfiguration> entries;
    // Chi-square of the last kept configuration; kNoConfiguration when none.
    double chi_square = kNoConfiguration;
    // Sum of the 8 slot values over all kept configurations (band indices,
    // not homologue counts); 0 when none.
    int slot_sum = 0;
};

KeptConfigurations keep_configurations(std::span<const marker_model::MarkerConfiguration> returned);

// The class by the rules below, tried in order; the first that holds wins.
// Slots 1 and 5 are those of the first kept configuration.
//   simplex from parent 1   chi-square <= 10.83, slot sum 1, slot 1 = 1
//   simplex from parent 2   chi-square <= 13.83, slot sum 1, slot 5 = 1
//   duplex from parent 1    chi-square <= 3.84,  slot sum 2, slot 5 = 0
//   duplex from parent 2    chi-square <= 3.84,  slot sum 2, slot 1 = 0
//   three to one            chi-square <= 10.83, slot sum 2, slots 1 and 5 = 1
//   other                   everything else, and every marker without kept
//                           configuration
// The bounds are single-precision constants.
MarkerClass classify_marker(const KeptConfigurations& kept);

// An Other marker takes part in the linkage tests against simplex markers
// when its chi-square is at least 0 and below 6.6 (single precision).
bool is_configured_other(double chi_square);

}  // namespace linkgroups
