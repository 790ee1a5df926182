// Linkage groups of one parent's simplex markers: similarity as the share of
// equal band-1 scores, single-linkage clustering, the merge report, the
// dendrogram, and the groups at the distances 0.35, 0.30 and 0.25, whose
// letter codes are put in front of the marker names.
#pragma once

#include <string>

#include "linkgroups/marker_lists.hpp"
#include "numerics/numerics.hpp"
#include "textio/textio.hpp"

namespace linkgroups {

// Entry (a, b): the share of equal scores among the individuals scored (not
// 9) for both markers. With no such individual the share is undefined; it is
// taken as 0 (no evidence of linkage), which keeps the pair apart.
numerics::SimilarityMatrix simplex_similarity(const SingleBandList& simplex);

// The cut distance at level L = 3, 2, 1: 0.2 + 0.05 L from the single-precision
// values of 0.2 and 0.05, so a few billionths above 0.35, 0.30 and 0.25.
double group_threshold(int level);

// The letter code of group g (1-based): A..Z for 1 to 26, AA..ZZ for 27 to 52,
// AAA..ZZZ for 53 to 78; empty for higher groups, whose markers keep their
// names.
std::string group_code(int group);

// The name with its group's code in front: code, "_", the name cut to fit 20
// characters. Unchanged for groups without a code.
std::string prefixed_name(const std::string& name, int group);

// Clusters the markers of `simplex` (at least 3) of parent 1 or 2. Appends the
// merge report and the group blocks to `report`, prints the dendrogram (with
// the names as they are on entry) on `console`, rewrites the names of
// `simplex` with the group prefixes of the three thresholds and writes the
// final names, one per record, to `names`.
void cluster_simplex_markers(SingleBandList& simplex, int parent, textio::RecordWriter& report,
                             textio::RecordWriter& console, textio::RecordWriter& names);

}  // namespace linkgroups
