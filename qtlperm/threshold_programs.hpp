// qtlperm and qtlpermall: permutation thresholds of the interval-mapping LOD.
//
// Both ask for the stem of a trait file, read tempqtl/test.txt and the first
// trait of stem.qua, draw 100 permutations of the trait values over the
// offspring before the scan, scan the map for every permutation and, only
// after the scan, write stem + "QTL.out": the 100 permutation LODs in
// permutation order and their 90 and 95 per cent points (see
// permutations.hpp for permutations without a fit).
#pragma once

#include <filesystem>
#include <iosfwd>

#include "qtlperm/permutations.hpp"

namespace qtlperm {

// qtlperm: also asks for the model (again while it is outside 0 to 10); a
// permutation's LOD is that of the fit at the position with the highest
// final log-likelihood (the first of equal ones), not the largest LOD of its
// scan. Returns 0; input problems throw textio::InputError before the report
// is created.
int permutation_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);
int permutation_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder,
                               const RunOptions& options);

// qtlpermall: no model question; models 1 to 10 at every position, and a
// permutation's LOD is the largest over all positions and models.
int all_models_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);
int all_models_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder,
                              const RunOptions& options);

}  // namespace qtlperm
