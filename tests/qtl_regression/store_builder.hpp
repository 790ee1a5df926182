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

}  // namespace qtl_regression::testing
