// The pairwise program: asks for a file-name stem, reads the marker score
// file (stem.loc), analyses every marker and keeps its likely parental
// configurations, then analyses every pair of markers under every
// combination of their kept configurations. Reports go to stem.out, one
// record per analysed combination to stem.pwd.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "marker_model/marker_model.hpp"
#include "pairwise/marker_pair.hpp"
#include "textio/textio.hpp"

namespace pairwise {

// Posterior at or above which a configuration is kept.
constexpr double kKeepThreshold = 0.1;

// A kept configuration: slots 0..3 parent 1's homologues, 4..7 parent 2's.
struct KeptEntry {
    std::array<int, 8> slots{};
    double posterior = 0.0;
};
using KeptConfigurations = std::vector<KeptEntry>;

// The configurations with a posterior at or above the threshold, in order.
KeptConfigurations keep_configurations(const std::vector<marker_model::MarkerConfiguration>& configurations);

// The pair is left out when one marker (by its first kept entry; none counts
// as all slots 0) has no band in parent 1 and the other none in parent 2.
bool alleles_from_different_parents(const KeptConfigurations& first, const KeptConfigurations& second);

// Locus 1 from `first`, locus 2 from `second`.
PairConfiguration make_pair_configuration(const KeptEntry& first, const KeptEntry& second);

// Every kept entry of the first marker (outer) with every kept entry of the
// second (inner): the pair analysis into `report`, one record into `results`:
// the two names with r and LOD, or, when the combination is not estimated,
// the two names with the reason (pair_status_text) in place of the numbers.
void analyse_kept_combinations(const KeptConfigurations& first, const KeptConfigurations& second,
                               const std::string& name1, const std::string& name2, const PairScoreTable& scores,
                               textio::RecordWriter& report, textio::RecordWriter& results);

int pairwise_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);

}  // namespace pairwise
