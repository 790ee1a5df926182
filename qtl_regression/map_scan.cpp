/*
 * Validates the map and prepares the scan once in the constructor. move_to then moves the flanking
 * pair right as needed and rebuilds patterns and rows for one position. The pair never moves left,
 * so positions must be visited in increasing order.
 */
#include "qtl_regression/map_scan.hpp"

#include <cmath>
#include <string>

namespace qtl_regression {

int scan_steps(double last_cm) {
    if (std::isnan(last_cm)) throw ScanError("the position of the last locus is not a number");
    if (last_cm > kLongestMap)
        throw ScanError("the last locus lies beyond 20000 cM, the longest map the scan takes");
    if (!(last_cm > 0.0)) return 0;
    // A last locus at 101 cM gives trunc(50.5) = 50; exactly 20000 cM is still accepted.
    return static_cast<int>(std::trunc(last_cm / 2.0));
}

MapScan::MapScan(ConfigurationStore& store) : store_(store) {
    if (store.loci < 1) throw ScanError("the map has no locus to scan");
    if (static_cast<int>(store.positions.size()) != store.loci)
        throw ScanError("the map positions do not match the number of loci");
    normalise_probabilities(store);
    steps_ = scan_steps(store.positions.back());
    prepare_scan_tables(store, tables_);
    // A single-locus map flanks itself, so every flag is 0.
    set_flanking_pair(tables_, {0, store.loci > 1 ? 1 : 0});
    patterns_.resize(store.offspring);
    rows_.resize(store.offspring);
}

void MapScan::move_to(int p) {
    const double x = scan_position_cm(p);
    const auto& pos = store_.positions;
    FlankingPair pair = tables_.flanking;
    // Also before position 0, so that loci sharing the first position are
    // passed over; a map whose second locus lies beyond 0 cM is not moved.
    while (pair.right < store_.loci - 1 && pos[static_cast<std::size_t>(pair.right)] <= x) {
        ++pair.left;
        ++pair.right;
    }
    // Flags are recomputed only when the pair has moved.
    if (pair.left != tables_.flanking.left) set_flanking_pair(tables_, pair);
    position_homologue_probabilities(store_, tables_, pos, x, patterns_, work_);
    rows_from_patterns(patterns_, rows_);
}

}  // namespace qtl_regression
