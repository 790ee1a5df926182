// Homologue probabilities at a map position.
//
// Each configuration of an offspring names, at every locus, the two
// homologues of the mapped parent that it carries, one from each bivalent of
// its pairing. One homologue of each bivalent is taken as its representative
// (slots 1 and 2; their partners are slots 3 and 4): the representative's
// presence decides which homologue of the bivalent is carried. Between the
// two flanking loci of a position a representative either keeps its presence
// or changes it once; a changing one is weighed between its state at the
// left locus (weight Q) and at the right locus (1 - Q), Q falling linearly
// from 1 at the left locus to 0 at the right one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "qtl_regression/configuration_store.hpp"
#include "qtl_regression/position_rows.hpp"

namespace qtl_regression {

// A configuration store or map that the scan cannot use (a pairing label
// that names no pairing, a table whose size disagrees with the counts, a map
// without loci).
class ScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The homologues (0..3) in slots 1 to 4 of a pairing label: slot 1 is
// homologue 1; slot 2 is homologue 2 or 3 by the label's fifth character;
// slot 3 (the partner of slot 1) is 2, 3 or 4 by its third character; slot 4
// (the partner of slot 2) is 3 or 4 by its seventh character. So "1+2,3+4"
// gives 1 3 2 4, "1+3,2+4" 1 2 3 4 and "1+4,2+3" 1 2 4 3. A label whose
// characters do not make the four slots a pairing of the four homologues
// gives nothing.
std::optional<std::array<std::uint8_t, 4>> pairing_slots(std::string_view label);

// The two map loci (0-based) around the current scan position.
struct FlankingPair {
    int left = 0;
    int right = 0;
};

// The tables of the scan, per offspring i and configuration c:
//   slots[i][c]            PairingSlots: homologues (0..3) in slots 1 to 4
//   representative[i]      RepresentativePresence: [(c * loci + m) * 2 + s],
//                          presence 0/1 of the homologue in slot s + 1 at locus m
//   flags[i]               IntervalRecombinationFlags: [c * 2 + s], 1 when the
//                          presence of representative s differs between the
//                          flanking loci
struct ScanTables {
    int loci = 0;
    FlankingPair flanking;
    std::vector<std::vector<std::array<std::uint8_t, 4>>> slots;
    std::vector<std::vector<std::uint8_t>> representative;
    std::vector<std::vector<std::uint8_t>> flags;
};

// Decodes every pairing label into its slots and copies the presence of the
// two representatives at every locus. Throws ScanError when a label names no
// pairing or a configuration's presence table does not have one entry per
// locus.
void prepare_scan_tables(const ConfigurationStore& store, ScanTables& tables);

// Sets the flanking pair and recomputes every interval recombination flag.
void set_flanking_pair(ScanTables& tables, FlankingPair pair);

// One alternative of a configuration at a position: its pattern and probability.
struct PatternAlternative {
    PatternMask pattern;
    double probability;
};

// The weight Q of the left locus's state at position x (cM) between the
// flanking loci at `left_cm` and `right_cm`, kept within [0, 1]: a position
// left of the left locus takes the left state only, and an interval of no
// length (both loci at one position) gives Q = 1.
double left_weight(double left_cm, double right_cm, double x);

// Merges the alternatives of one offspring (all of its configurations, in
// configuration order, each configuration's alternatives in their order):
// equal patterns are summed onto the first occurrence, others are appended.
// Writes the count and the patterns with their probabilities (at most six,
// since every pattern has one homologue of each bivalent) to the offspring's
// entries of `out`.
void merge_homologue_patterns(std::span<const PatternAlternative> alternatives, int offspring,
                              HomologuePatterns& out);

// The patterns of every offspring at position x (cM) between the flanking
// loci of `tables`, from the configuration probabilities of `store` and the
// locus positions `positions_cm`. An offspring without configurations gets
// count 0. `work` is reused between calls.
void position_homologue_probabilities(const ConfigurationStore& store, const ScanTables& tables,
                                      std::span<const double> positions_cm, double x,
                                      HomologuePatterns& out, std::vector<PatternAlternative>& work);

}  // namespace qtl_regression
