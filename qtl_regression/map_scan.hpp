// The scan of a linkage map that all four QTL programs run.
//
// Preparation: every offspring's configuration probabilities are normalised
// to sum 1, the pairing labels are decoded into pairing slots, and the
// presence of the two representative homologues is taken at every locus.
// Positions: 0 cM, then every 2 cM short of the last locus; nsteps, the
// number of positions of the profile, is the integer part of half the
// position of the last locus; position 0 is fitted even when nsteps is 0.
// Before each position the flanking pair moves right while its right locus
// lies at or below the position. At each position the homologue patterns and
// the rows of every offspring are built once; the program's visitor then
// sets the trait values and weights for each of its traits (or permutations)
// and calls the fit.
//
// Maps that do not start at 0 cM, whose first loci share a position, or of a
// single locus are scanned with the left weight Q kept within [0, 1]: a
// position left of the first locus takes the first locus's states, and a
// single locus is its own flanking pair. A map without loci is refused.
#pragma once

#include <span>
#include <vector>

#include "qtl_regression/configuration_store.hpp"
#include "qtl_regression/homologue_patterns.hpp"
#include "qtl_regression/position_rows.hpp"

namespace qtl_regression {

// nsteps for a last locus at `last_cm`: the integer part of last_cm / 2
// (0 for a map that ends at or left of 0 cM). Throws ScanError for a last
// position beyond kLongestMap or not a number.
int scan_steps(double last_cm);
inline constexpr double kLongestMap = 20000.0;  // cM; 10000 positions

// The position (cM) of scan position p (0-based).
constexpr double scan_position_cm(int p) { return 2.0 * p; }

class MapScan {
public:
    // Normalises the store's probabilities in place and prepares the tables;
    // the store is used by reference and must outlive the scan. Throws
    // ScanError when the store has no locus, its tables disagree with its
    // counts, or a pairing label names no bivalent pairing.
    explicit MapScan(ConfigurationStore& store);

    int offspring() const { return store_.offspring; }
    int steps() const { return steps_; }                    // nsteps: positions of the profile
    int positions() const { return steps_ > 0 ? steps_ : 1; }  // positions fitted

    // Moves to scan position p (0-based; positions are visited in increasing
    // order), derives the patterns and rebuilds the rows (weights = pattern
    // probabilities, trait values 0).
    void move_to(int p);

    FlankingPair flanking() const { return tables_.flanking; }
    const HomologuePatterns& patterns() const { return patterns_; }
    PositionRows& rows() { return rows_; }

    // Calls visit(p, cm, rows) at every fitted position in order.
    template <class Visitor>
    void run(Visitor&& visit) {
        for (int p = 0; p < positions(); ++p) {
            move_to(p);
            visit(p, scan_position_cm(p), rows_);
        }
    }

private:
    const ConfigurationStore& store_;
    int steps_ = 0;
    ScanTables tables_;
    HomologuePatterns patterns_;
    PositionRows rows_;
    std::vector<PatternAlternative> work_;
};

}  // namespace qtl_regression
