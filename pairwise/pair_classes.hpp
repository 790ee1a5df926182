// Two-locus gametes and offspring classes of one phase combination.
//
// A parent's phase places one allele at each of two loci on each of its four
// homologues. Under random bivalent pairing a gamete takes one chromosome from
// each bivalent of one of the three pairings, each chromosome either parental
// (both alleles from one homologue) or recombinant (locus-1 allele of one
// homologue of the bivalent, locus-2 allele of the other). Every way of
// forming a gamete is counted by its number of recombinant chromosomes
// (g0, g1, g2; 48 ways per parent). An offspring genotype is a parent-1
// gamete with a parent-2 gamete, carrying six coefficient columns from which
// the probability of the genotype at any recombination fraction follows;
// genotypes with the same band-presence pattern at both loci form a class.
//
// Indices are 0-based: homologues 0..3, loci 0..1. Band indices are 0 for the
// null allele and 1..8 for the bands.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pairwise {

constexpr int kBands = 8;

// The 24 orderings of a parent's four homologues in their fixed stored order:
// ordering q puts homologue kPermutationTable[q][h] at position h.
using PermutationTable = std::array<std::array<int, 4>, 24>;
extern const PermutationTable kPermutationTable;

// A parent's phase: band index per homologue (0..3) and locus (0..1).
using Phase = std::array<std::array<int, 2>, 4>;

// A two-locus chromosome: the allele at locus 1 and the allele at locus 2.
struct Chromosome {
    std::uint8_t locus1 = 0;
    std::uint8_t locus2 = 0;
    bool operator==(const Chromosome&) const = default;
    // A small integer (below 81) naming the chromosome; equal codes, equal chromosomes.
    int code() const { return locus1 * 9 + locus2; }
};

// One distinct gamete of a parent: an unordered pair of chromosomes, held in
// the order of its first occurrence, with the number of ways of forming it
// with 0, 1 and 2 recombinant chromosomes.
struct TwoLocusGamete {
    Chromosome first;
    Chromosome second;
    std::array<int, 3> counts{};  // g0, g1, g2
};
using TwoLocusGameteTable = std::vector<TwoLocusGamete>;

// Gametes of one bivalent pairing: `in_pairing_order` holds the homologues in
// pairing order, bivalents {0, 1} and {2, 3}. At most 16 gametes, counts
// adding up to 16.
TwoLocusGameteTable bivalent_pairing_gametes(const Phase& in_pairing_order);

// Gametes of a parent over its three pairings {01,23}, {02,13}, {03,12},
// merged in order of first occurrence; counts add up to 12, 24, 12.
TwoLocusGameteTable two_locus_gametes(const Phase& phase);

// One offspring genotype: the parent-1 gamete's two chromosomes, then the
// parent-2 gamete's, and the six coefficient columns a1..a6.
struct PairGenotype {
    std::array<Chromosome, 4> chromosomes{};
    std::array<int, 6> columns{};
};
using PairGenotypeTable = std::vector<PairGenotype>;

// 0 when the chromosomes of V taken in one of the 24 orderings equal those of
// W, else 1: tries the orderings in table order.
int pair_genotypes_differ(const PairGenotype& w, const PairGenotype& v, const PermutationTable& table);

// Band presence of a genotype: bands 1..8 at locus 1 (values 0..7), then at
// locus 2 (values 8..15); 1 present, 0 absent.
using PresencePattern = std::array<int, 2 * kBands>;
PresencePattern pair_band_presence(const PairGenotype& genotype);

// The same as a bit mask: bit b-1 for band b at locus 1, bit 8+b-1 at locus 2.
std::uint16_t presence_mask(const PairGenotype& genotype);
PresencePattern presence_pattern(std::uint16_t mask);

// One expected offspring class: its band-presence mask and its columns.
struct PairClass {
    std::uint16_t presence = 0;
    std::array<int, 6> columns{};
    PresencePattern pattern() const { return presence_pattern(presence); }
};

// The classes of one phase combination in order of first occurrence, with a
// direct index from presence mask to class.
class PairClassTable {
public:
    PairClassTable();
    void clear();
    int size() const { return static_cast<int>(classes_.size()); }
    const PairClass& operator[](int c) const { return classes_[static_cast<std::size_t>(c)]; }
    const std::vector<PairClass>& classes() const { return classes_; }
    // The class of a presence mask, or -1.
    int find(std::uint16_t presence) const { return slot_[presence]; }
    // Adds `columns` to the class of `presence`, opening it when new.
    void add(std::uint16_t presence, const std::array<int, 6>& columns);

private:
    std::vector<PairClass> classes_;
    std::vector<std::int32_t> slot_;  // 65536 entries, -1 where no class
};

// Derives the genotypes and classes of phase combinations, reusing its tables
// from call to call. Equal genotypes (the same four chromosomes in any order)
// are merged through a canonical form, the sorted chromosome codes, looked up
// in a hash index: the first occurrence keeps its place and its chromosomes,
// later ones add their columns, as a pairwise comparison under the 24
// orderings would give.
class PairClassBuilder {
public:
    // Genotypes and classes of a parent-1 gamete table with a parent-2 one.
    const PairClassTable& combine_pair_gametes(const TwoLocusGameteTable& parent1,
                                               const TwoLocusGameteTable& parent2);
    const PairGenotypeTable& genotypes() const { return genotypes_; }
    const PairClassTable& classes() const { return classes_; }

private:
    PairGenotypeTable genotypes_;
    PairClassTable classes_;
    // Open-addressing index: canonical key -> distinct genotype; a slot is
    // in use when its stamp is the current one.
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t stamp = 0;
        std::int32_t genotype = 0;
    };
    std::vector<Slot> index_;
    std::uint32_t stamp_ = 0;
};

// Classes of one phase of each parent (a convenience over the gamete and
// builder steps; `builder` keeps the genotype table for inspection).
const PairClassTable& pair_offspring_classes(const Phase& parent1, const Phase& parent2,
                                             PairClassBuilder& builder);

}  // namespace pairwise
