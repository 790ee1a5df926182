// Small configuration stores written out by hand for the tests.
#pragma once

#include <string>
#include <vector>

#include "qtl_regression/configuration_store.hpp"

namespace qtl_regression::testing {

// A configuration from its pairing label, probability and, per locus, the
// presence of homologues 1..4 as four digits ("1010": homologues 1 and 3).
inline Configuration config(std::string label, double probability, const std::vector<std::string>& loci) {
    Configuration c;
    c.label = std::move(label);
    c.probability = probability;
    for (const auto& locus : loci) {
        std::array<std::uint8_t, 4> present{};
        for (std::size_t h = 0; h < 4; ++h) present[h] = locus[h] == '1' ? 1 : 0;
        c.presence.push_back(present);
    }
    return c;
}

// A configuration that carries the same pair of homologues at every locus.
inline Configuration steady(std::string label, double probability, const std::string& pattern, int loci) {
    return config(std::move(label), probability, std::vector<std::string>(static_cast<std::size_t>(loci), pattern));
}

inline ConfigurationStore make_store(std::vector<double> positions, std::vector<std::vector<Configuration>> offspring) {
    ConfigurationStore store;
    store.offspring = static_cast<int>(offspring.size());
    store.loci = static_cast<int>(positions.size());
    store.positions = std::move(positions);
    store.configurations = std::move(offspring);
    return store;
}

// Ten offspring whose configurations carry one pair of homologues along the
// whole map, so every offspring has one pattern at every position: 12, 13,
// 12, 23 (two configurations, probabilities 2 and 3), none, 14, 23, 24, 34, 34.
inline ConfigurationStore ten_offspring_store(std::vector<double> positions = {0.0, 4.0}) {
    const int loci = static_cast<int>(positions.size());
    return make_store(std::move(positions), {{steady("1+3,2+4", 1.0, "1100", loci)},
                                             {steady("1+2,3+4", 1.0, "1010", loci)},
                                             {steady("1+3,2+4", 1.0, "1100", loci)},
                                             {steady("1+2,3+4", 2.0, "0110", loci), steady("1+2,3+4", 3.0, "0110", loci)},
                                             {},
                                             {steady("1+2,3+4", 1.0, "1001", loci)},
                                             {steady("1+2,3+4", 1.0, "0110", loci)},
                                             {steady("1+2,3+4", 1.0, "0101", loci)},
                                             {steady("1+3,2+4", 1.0, "0011", loci)},
                                             {steady("1+3,2+4", 1.0, "0011", loci)}});
}

}  // namespace qtl_regression::testing
