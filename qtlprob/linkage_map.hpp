// The linkage map file of qtlprob (stem followed by ".map"): the markers in
// map order with their positions in cM and the allele codes on the four
// homologues of each parent; and what the program derives from it: the
// distances, the Haldane recombination fractions and the marker scores in
// map order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace qtlprob {

// Allele codes of one parent's homologues 1..4 at one marker: 0 a null
// allele, 1..8 the marker's band carried by the homologue.
using ParentHomologueCodes = std::array<int, 4>;

// Everything held from the map, one entry per map marker in map order.
struct LinkageMap {
    std::vector<std::string> names;        // 20 characters, blank-padded
    std::vector<double> positions;         // cM
    std::vector<double> distances;         // cM from the previous marker (0 for the first)
    std::vector<ParentHomologueCodes> parent1;
    std::vector<ParentHomologueCodes> parent2;
    // RecombinationFractions: Haldane fraction between a marker and the one
    // before it (0 for the first). The interval between loci m and m + 1
    // (0-based) uses entry m + 1.
    std::vector<double> recombination;

    int markers() const { return static_cast<int>(names.size()); }
    // The codes of the parent that is mapped (1 or 2), or of the other one.
    const ParentHomologueCodes& codes(int parent, int marker) const {
        return parent == 1 ? parent1[marker] : parent2[marker];
    }
};

// Haldane's mapping function: recombination fraction of a distance in cM.
double haldane_fraction(double distance_cm);

// Reads the whole map: a free-format count, then one fixed-column record per
// marker laid out as A20, F6.1, 5X, 4I1, 2X, 4I1 (a position without a point
// has one implied decimal, blank code columns read as null alleles), and
// computes the distances and recombination fractions.
// Refuses (textio::InputError) a count below 1, an allele code outside 0..8
// and a position below that of the previous marker.
LinkageMap read_linkage_map(textio::InputFile& in);

}  // namespace qtlprob
