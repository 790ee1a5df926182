// The inheritance configurations of every offspring: what qtlprob's search
// finds and the configuration file carries to qtlmodel, qtlperm and
// qtlpermall.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qtl_regression {

// One configuration of one offspring: per locus the presence (0/1) of
// homologues 1..4 of the mapped parent (exactly two present), the bivalent
// pairing label ("1+2,3+4", "1+3,2+4" or "1+4,2+3") and the probability.
struct Configuration {
    std::vector<std::array<std::uint8_t, 4>> presence;  // HomologueIndicators, one entry per locus
    std::string label;
    double probability = 0.0;
};

struct ConfigurationStore {
    int offspring = 0;              // N
    int loci = 0;                   // L
    std::vector<double> positions;  // L map positions in cM
    std::vector<std::vector<Configuration>> configurations;  // N lists, 0..500 each
};

// Divides every offspring's configuration probabilities by their sum, so
// that they sum to 1. An offspring whose probabilities do not add up to a
// positive number is left as it is (the scan gives it no weight).
inline void normalise_probabilities(ConfigurationStore& store) {
    for (auto& list : store.configurations) {
        double sum = 0.0;
        for (const auto& c : list) sum += c.probability;
        if (!(sum > 0.0)) continue;
        for (auto& c : list) c.probability /= sum;
    }
}

}  // namespace qtl_regression
