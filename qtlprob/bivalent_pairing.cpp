/*
 * Turns gamete choices into homologue presence rows, tests whether a configuration's gametes can
 * all come from one bivalent pairing, and weighs a configuration by the recombination fractions of
 * the map's intervals.
 */
#include "qtlprob/bivalent_pairing.hpp"

#include <cmath>

namespace qtlprob {

IndicatorRow gamete_indicators(const std::array<int, 2>& pair) {
    IndicatorRow row{};
    row[pair[0] - 1] = 1;
    row[pair[1] - 1] = 1;
    return row;
}

PairingTest classify_bivalent_pairing(const HomologueIndicators& indicators, textio::RecordWriter& trace) {
    static const textio::Layout kPresence("4I2");
    static const textio::Layout kCounts("6I4");
    PairingTest result{0, "Unknown"};
    int c12 = 0, c13 = 0, c14 = 0, c23 = 0, c24 = 0, c34 = 0;
    for (const auto& row : indicators) {
        trace.fixed(kPresence, {int{row[0]}, int{row[1]}, int{row[2]}, int{row[3]}});
        // A row from gamete_indicators has two ones, so the branch on its first one adds to
        // exactly one count; e.g. {0,1,0,1} adds 1 to c24.
        if (row[0]) {
            c12 += row[1];
            c13 += row[2];
            c14 += row[3];
        } else if (row[1]) {
            c23 += row[2];
            c24 += row[3];
        } else if (row[2]) {
            c34 += row[3];
        }
    }
    trace.fixed(kCounts, {c12, c13, c14, c23, c24, c34});
    if (c12 + c34 > 0 && c13 + c24 > 0 && c14 + c23 > 0) {
        result.flag = 99;
        return result;
    }
    // Reached only when one of the three sums is zero, so at least one test holds and the label
    // never stays "Unknown" with flag 0.
    if (c14 == 0 && c23 == 0) result.label = "1+4,2+3";
    if (c13 == 0 && c24 == 0) result.label = "1+3,2+4";
    if (c12 == 0 && c34 == 0) result.label = "1+2,3+4";
    return result;
}

double configuration_probability(const HomologueIndicators& indicators, std::span<const double> recombination) {
    double product = 1.0;
    const std::size_t nloc = indicators.size();
    for (int k = 0; k < 4; ++k)
        for (std::size_t m = 0; m + 1 < nloc; ++m) {
            const double r = recombination[m + 1];
            product *= indicators[m][k] != indicators[m + 1][k] ? r : 1.0 - r;
        }
    // Example: rows {1,1,0,0} then {1,0,1,0} with r = 0.1 give 0.9 * 0.1 * 0.1 * 0.9 = 0.0081,
    // whose root is 0.09; fewer than two loci leave the product at 1.
    return std::sqrt(product);
}

}  // namespace qtlprob
