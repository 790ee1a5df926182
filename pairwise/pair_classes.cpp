/*
 * Builds the expected two-locus offspring classes for one phase of each parent. two_locus_gametes
 * runs bivalent_pairing_gametes over the three homologue pairings and merges equal gametes,
 * summing their g0, g1 and g2 counts. PairClassBuilder::combine_pair_gametes crosses the two
 * gamete tables and merges equal genotypes through a sorted-code key in a stamped hash index. It
 * then groups the genotypes by band-presence mask into a PairClassTable. The builder reuses its
 * tables, so a class table it returned is overwritten by its next call.
 */
#include "pairwise/pair_classes.hpp"

#include <algorithm>
#include <bit>

namespace pairwise {

const PermutationTable kPermutationTable = {{
    {0, 1, 2, 3}, {2, 1, 3, 0}, {2, 1, 0, 3}, {3, 1, 2, 0}, {2, 0, 1, 3}, {0, 3, 1, 2},
    {3, 0, 2, 1}, {1, 0, 3, 2}, {1, 3, 2, 0}, {2, 3, 0, 1}, {1, 0, 2, 3}, {0, 1, 3, 2},
    {1, 3, 0, 2}, {2, 3, 1, 0}, {1, 2, 0, 3}, {0, 2, 1, 3}, {3, 2, 0, 1}, {1, 2, 3, 0},
    {3, 1, 0, 2}, {3, 2, 1, 0}, {0, 2, 3, 1}, {2, 0, 3, 1}, {0, 3, 2, 1}, {3, 0, 1, 2},
}};

namespace {

// The 16 ways of taking one chromosome from bivalent {0, 1} and one from
// bivalent {2, 3}: each chromosome as (homologue of its locus-1 allele,
// homologue of its locus-2 allele), and the number of recombinant ones.
struct Candidate {
    int a1, b1, a2, b2, recombinants;
};
// There are four parental entries (a equals b on both chromosomes), eight with one recombinant
// chromosome and four with two, so a pairing yields 4, 8 and 4 ways, 16 in all.
constexpr std::array<Candidate, 16> kCandidates = {{
    {0, 0, 2, 2, 0}, {1, 1, 2, 2, 0}, {0, 0, 3, 3, 0}, {1, 1, 3, 3, 0},
    {0, 1, 2, 2, 1}, {1, 0, 2, 2, 1}, {0, 0, 2, 3, 1}, {1, 1, 2, 3, 1},
    {0, 0, 3, 2, 1}, {1, 1, 3, 2, 1}, {0, 1, 3, 3, 1}, {1, 0, 3, 3, 1},
    {0, 1, 2, 3, 2}, {1, 0, 2, 3, 2}, {0, 1, 3, 2, 2}, {1, 0, 3, 2, 2},
}};

// Pairings of a parent's homologues, in pairing order.
constexpr std::array<std::array<int, 4>, 3> kPairings = {{{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}}};

// Takes the locus-1 allele of homologue a and the locus-2 allele of homologue b; a equal to b
// gives a parental chromosome.
Chromosome chromosome(const Phase& phase, int a, int b) {
    return Chromosome{static_cast<std::uint8_t>(phase[static_cast<std::size_t>(a)][0]),
                      static_cast<std::uint8_t>(phase[static_cast<std::size_t>(b)][1])};
}

bool same_gamete(const TwoLocusGamete& g, Chromosome x, Chromosome y) {
    return (g.first == x && g.second == y) || (g.first == y && g.second == x);
}

// Adds a gamete to a table, merging it into an equal earlier one (the two
// chromosomes in the same or the swapped order). Tables hold at most 48.
void merge_gamete(TwoLocusGameteTable& table, Chromosome x, Chromosome y, const std::array<int, 3>& counts) {
    // The search is linear over the gametes so far; a match adds all three counts, so the total
    // number of ways is kept.
    for (auto& g : table)
        if (same_gamete(g, x, y)) {
            for (int i = 0; i < 3; ++i) g.counts[static_cast<std::size_t>(i)] += counts[static_cast<std::size_t>(i)];
            return;
        }
    table.push_back(TwoLocusGamete{x, y, counts});
}

std::uint16_t chromosome_mask(Chromosome c) {
    std::uint16_t m = 0;
    // Band 0, the null allele, and values above kBands set no bit. Example: locus1 3 and locus2 2
    // set bits 2 and 9, mask 516.
    if (c.locus1 >= 1 && c.locus1 <= kBands) m |= static_cast<std::uint16_t>(1u << (c.locus1 - 1));
    if (c.locus2 >= 1 && c.locus2 <= kBands) m |= static_cast<std::uint16_t>(1u << (kBands + c.locus2 - 1));
    return m;
}

// Sorted chromosome codes of a genotype packed into one key.
std::uint32_t canonical_key(int c0, int c1, int c2, int c3) {
    // These five compare-swaps sort four values: the first two order each pair, the next two put
    // the minimum in c0 and the maximum in c3, and the last orders the middle two. Codes below 81
    // fit in a byte, so equal multisets of chromosomes give equal keys.
    if (c0 > c1) std::swap(c0, c1);
    if (c2 > c3) std::swap(c2, c3);
    if (c0 > c2) std::swap(c0, c2);
    if (c1 > c3) std::swap(c1, c3);
    if (c1 > c2) std::swap(c1, c2);
    return static_cast<std::uint32_t>(c0) | static_cast<std::uint32_t>(c1) << 8 |
           static_cast<std::uint32_t>(c2) << 16 | static_cast<std::uint32_t>(c3) << 24;
}

// Only the low bits selected by the index mask are used, so the mixing spreads nearby keys over
// the whole index.
std::uint32_t hash_key(std::uint32_t k) {
    k ^= k >> 16;
    k *= 0x7feb352dU;
    k ^= k >> 15;
    k *= 0x846ca68bU;
    k ^= k >> 16;
    return k;
}

}  // namespace

TwoLocusGameteTable bivalent_pairing_gametes(const Phase& p) {
    TwoLocusGameteTable table;
    table.reserve(16);
    for (const auto& t : kCandidates) {
        std::array<int, 3> counts{};
        // Each candidate adds one way under its own recombinant count.
        counts[static_cast<std::size_t>(t.recombinants)] = 1;
        merge_gamete(table, chromosome(p, t.a1, t.b1), chromosome(p, t.a2, t.b2), counts);
    }
    return table;
}

TwoLocusGameteTable two_locus_gametes(const Phase& phase) {
    TwoLocusGameteTable table;
    table.reserve(48);
    for (const auto& pairing : kPairings) {
        Phase ordered{};
        // Putting the pairing's homologues in order lets bivalent_pairing_gametes see this
        // pairing's bivalents as {0,1} and {2,3}. Each of the three pairings adds 4, 8 and 4 ways,
        // hence totals of 12, 24 and 12.
        for (std::size_t h = 0; h < 4; ++h) ordered[h] = phase[static_cast<std::size_t>(pairing[h])];
        for (const auto& g : bivalent_pairing_gametes(ordered)) merge_gamete(table, g.first, g.second, g.counts);
    }
    return table;
}

int pair_genotypes_differ(const PairGenotype& w, const PairGenotype& v, const PermutationTable& table) {
    for (const auto& ordering : table) {
        bool equal = true;
        for (std::size_t h = 0; h < 4 && equal; ++h)
            equal = w.chromosomes[h] == v.chromosomes[static_cast<std::size_t>(ordering[h])];
        if (equal) return 0;
    }
    return 1;
}

std::uint16_t presence_mask(const PairGenotype& genotype) {
    std::uint16_t m = 0;
    for (const auto& c : genotype.chromosomes) m |= chromosome_mask(c);
    return m;
}

PresencePattern presence_pattern(std::uint16_t mask) {
    PresencePattern p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = (mask >> i) & 1u;
    return p;
}

PresencePattern pair_band_presence(const PairGenotype& genotype) { return presence_pattern(presence_mask(genotype)); }

// There is one slot per possible 16-bit presence mask.
PairClassTable::PairClassTable() : slot_(1u << (2 * kBands), -1) {}

void PairClassTable::clear() {
    // Only the slots of existing classes are reset, so clearing costs in proportion to the class
    // count rather than 65536.
    for (const auto& c : classes_) slot_[c.presence] = -1;
    classes_.clear();
}

void PairClassTable::add(std::uint16_t presence, const std::array<int, 6>& columns) {
    std::int32_t& s = slot_[presence];
    if (s < 0) {
        s = static_cast<std::int32_t>(classes_.size());
        classes_.push_back(PairClass{presence, columns});
        return;
    }
    auto& into = classes_[static_cast<std::size_t>(s)].columns;
    for (std::size_t i = 0; i < 6; ++i) into[i] += columns[i];
}

const PairClassTable& PairClassBuilder::combine_pair_gametes(const TwoLocusGameteTable& parent1,
                                                             const TwoLocusGameteTable& parent2) {
    genotypes_.clear();
    classes_.clear();
    // Two parents with 48 gametes each give 2304 rows and an index of 8192 slots. The size stays a
    // power of two so that masking replaces a modulo. The index only grows, and growing it
    // restarts the stamps.
    const std::size_t rows = parent1.size() * parent2.size();

    // Hash index sized to at least twice the rows; a new stamp empties it.
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    if (index_.size() < capacity) {
        index_.assign(capacity, Slot{});
        stamp_ = 0;
    }
    capacity = index_.size();
    // A new stamp marks every old slot unused at once. If the stamp wraps to 0, default slots
    // (stamp 0) would look in use, so the index is wiped and the stamp starts at 1.
    if (++stamp_ == 0) {
        std::fill(index_.begin(), index_.end(), Slot{});
        stamp_ = 1;
    }
    const std::size_t mask = capacity - 1;

    // Offspring genotypes in row order (parent-1 gamete outer), equal ones
    // merged into the first occurrence.
    for (const auto& g : parent1) {
        const int g1a = g.first.code(), g1b = g.second.code();
        for (const auto& h : parent2) {
            // Example: gamete counts {1,2,0} and {0,1,1} give columns 0, 2, 0, 1, 1, 2.
            const std::array<int, 6> columns = {
                g.counts[0] * h.counts[0],
                g.counts[1] * h.counts[1],
                g.counts[2] * h.counts[2],
                g.counts[0] * h.counts[1] + g.counts[1] * h.counts[0],
                g.counts[0] * h.counts[2] + g.counts[2] * h.counts[0],
                g.counts[1] * h.counts[2] + g.counts[2] * h.counts[1],
            };
            const std::uint32_t key = canonical_key(g1a, g1b, h.first.code(), h.second.code());
            std::size_t i = hash_key(key) & mask;
            while (index_[i].stamp == stamp_ && index_[i].key != key) i = (i + 1) & mask;
            Slot& slot = index_[i];
            if (slot.stamp == stamp_) {
                auto& into = genotypes_[static_cast<std::size_t>(slot.genotype)].columns;
                for (std::size_t k = 0; k < 6; ++k) into[k] += columns[k];
            } else {
                slot = Slot{key, stamp_, static_cast<std::int32_t>(genotypes_.size())};
                // The first occurrence keeps its chromosome order; later equal genotypes only add
                // columns.
                genotypes_.push_back(PairGenotype{{g.first, g.second, h.first, h.second}, columns});
            }
        }
    }

    // Classes: distinct genotypes with equal band presence, in order of first occurrence.
    for (const auto& genotype : genotypes_) classes_.add(presence_mask(genotype), genotype.columns);
    return classes_;
}

// The gamete tables are temporaries, but the returned reference points into `builder`, which holds
// it until its next call.
const PairClassTable& pair_offspring_classes(const Phase& parent1, const Phase& parent2, PairClassBuilder& builder) {
    return builder.combine_pair_gametes(two_locus_gametes(parent1), two_locus_gametes(parent2));
}

}  // namespace pairwise
