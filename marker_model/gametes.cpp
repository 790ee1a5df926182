// Parental genotypes, their gametes, and the offspring genotypes and band
// patterns that a pair of parental genotypes produces.
#include <algorithm>

#include "marker_model/marker_model_internal.hpp"

namespace marker_model {

// Only phenotype values of exactly 1 count as shown, so a 0 or 9 is skipped. Phenotype
// (0,1,0,0,1,0,0,0) gives count 2 with bands 2 and 5.
ParentBandList parent_band_list(const std::array<int, kBands>& phenotype) {
    ParentBandList list;
    for (int b = 0; b < kBands; ++b) {
        if (phenotype[b] == 1) list.bands[list.count++] = b + 1;
    }
    return list;
}

// Every dosage row adds up to at most four, the homologue count. One band has dosage 1 to 4, two
// bands have six combinations, three bands four and four bands one. A parent with no band has one
// genotype of all nulls and no dosage row.
GenotypeDosageTable parent_genotype_table(int bands_shown) {
    GenotypeDosageTable table;
    table.columns = bands_shown;
    switch (bands_shown) {
    case 0:
        table.genotypes = 1;
        break;
    case 1:
        table.genotypes = 4;
        table.dosages = {{{1}, {2}, {3}, {4}}};
        break;
    case 2:
        table.genotypes = 6;
        table.dosages = {{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 3}, {3, 1}}};
        break;
    case 3:
        table.genotypes = 4;
        table.dosages = {{{1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 1, 1}}};
        break;
    case 4:
        table.genotypes = 1;
        table.dosages = {{{1, 1, 1, 1}}};
        break;
    default:
        // No tetraploid genotype shows more than 4 bands.
        table.genotypes = 0;
        break;
    }
    return table;
}

// Slots fill in band-list order and stop at four; unfilled slots stay 0, the null homologue.
// Columns are capped at four, so dosages is never read past its end.
HomologueSlots homologue_slots(const ParentBandList& bands, const std::array<int, kMaxBandsShown>& dosages) {
    HomologueSlots slots{};
    int next = 0;
    const int columns = std::min(bands.count, kMaxBandsShown);
    for (int c = 0; c < columns; ++c) {
        for (int d = 0; d < dosages[c] && next < 4; ++d) slots[next++] = bands.bands[c];
    }
    return slots;
}

namespace {

// Merging compares ordered pairs, so (2,5) and (5,2) stay separate entries. The capacity of ten
// covers six pairs plus four reduced gametes.
void add_gamete(GameteTable& table, int first, int second, double probability) {
    for (int g = 0; g < table.count; ++g) {
        Gamete& gamete = table.gametes[g];
        if (gamete.first == first && gamete.second == second) {
            gamete.probability += probability;
            return;
        }
    }
    table.gametes[table.count++] = Gamete{first, second, probability};
}

}  // namespace

GameteTable parent_gametes(double alpha, const HomologueSlots& h) {
    GameteTable table;
    // Each of the six pairings of the four homologues gets (1 - alpha)/6. Slots (2,0,0,0) at rate
    // 0 give gametes (2,0) and (0,0), each with 3/6 = 0.5.
    const double pair = (1.0 - alpha) / 6.0;
    add_gamete(table, h[0], h[1], pair);
    add_gamete(table, h[2], h[3], pair);
    add_gamete(table, h[0], h[2], pair);
    add_gamete(table, h[1], h[3], pair);
    add_gamete(table, h[1], h[2], pair);
    add_gamete(table, h[0], h[3], pair);
    // Reduced gametes are added only at a positive rate, so a rate-0 table has no zero-probability
    // entries.
    if (alpha > 0.0) {
        const double reduced = alpha / 4.0;
        for (int i = 0; i < 4; ++i) add_gamete(table, h[i], h[i], reduced);
    }
    return table;
}

void offspring_genotypes(const GameteTable& parent1, const GameteTable& parent2, OffspringGenotypeTable& out) {
    // The table is refilled in place: resetting count reuses the fixed storage. Each probability
    // is the product of the two gamete probabilities.
    out.count = 0;
    for (int i = 0; i < parent1.count; ++i) {
        const Gamete& g1 = parent1.gametes[i];
        for (int j = 0; j < parent2.count; ++j) {
            const Gamete& g2 = parent2.gametes[j];
            const std::array<int, 4> slots{g1.first, g1.second, g2.first, g2.second};
            const double probability = g1.probability * g2.probability;
            bool merged = false;
            for (int e = 0; e < out.count; ++e) {
                OffspringGenotype& entry = out.genotypes[e];
                const auto& s = entry.slots;
                const bool same = slots == s;
                // A genotype also matches an earlier one that has the two parents' gametes
                // exchanged, but the order inside each gamete still counts.
                const bool swapped = slots[2] == s[0] && slots[3] == s[1] && slots[0] == s[2] && slots[1] == s[3];
                if (same || swapped) {
                    entry.probability += probability;
                    merged = true;
                    break;
                }
            }
            if (!merged) out.genotypes[out.count++] = OffspringGenotype{slots, probability};
        }
    }
}

BandPattern homologues_to_bands(const std::array<int, 4>& homologues) {
    BandPattern presence{};
    for (int band : homologues) {
        // Nulls (0) and out-of-range indices leave no band, and dosage is lost: slots (2,5,5,0)
        // give presence at bands 2 and 5 only.
        if (band > 0 && band <= kBands) presence[band - 1] = 1;
    }
    return presence;
}

void offspring_band_classes(const OffspringGenotypeTable& genotypes, ExpectedPatternTable& out) {
    out.count = 0;
    for (int g = 0; g < genotypes.count; ++g) {
        const BandPattern presence = homologues_to_bands(genotypes.genotypes[g].slots);
        const double probability = genotypes.genotypes[g].probability;
        bool merged = false;
        for (int e = 0; e < out.count; ++e) {
            if (out.patterns[e].presence == presence) {
                out.patterns[e].probability += probability;
                merged = true;
                break;
            }
        }
        // Several genotypes can share a presence vector; the first one seen fixes the pattern's
        // position in the table.
        if (!merged) out.patterns[out.count++] = ExpectedPattern{presence, probability};
    }
}

// Counts are kept as doubles so they feed the proportions and the fit directly. The search is
// linear over the patterns found so far.
ObservedPatternTable observed_patterns(const std::vector<std::array<int, kBands>>& offspring) {
    ObservedPatternTable table;
    for (const auto& scores : offspring) {
        auto found = std::find_if(table.begin(), table.end(),
                                  [&](const ObservedPattern& p) { return p.scores == scores; });
        if (found != table.end())
            found->count += 1.0;
        else
            table.push_back(ObservedPattern{scores, 1.0});
    }
    return table;
}

}  // namespace marker_model
