/*
 * Turns each offspring's homologue patterns at one position into regression rows, then gives those
 * rows one trait's values and weights. rows_from_patterns must come first: it sets the counts,
 * presences and probabilities, and resizes only when the offspring number changes. assign_trait
 * then rewrites only the trait and weight of the counted rows, so it can be repeated for each
 * trait without rebuilding the rows. Entries sit at offspring × kMaxPatterns + k.
 */
#include "qtl_regression/position_rows.hpp"

#include <cmath>

#include "textio/textio.hpp"

namespace qtl_regression {

void HomologuePatterns::resize(int offspring) {
    const auto n = static_cast<std::size_t>(offspring);
    count.assign(n, 0);
    pattern.assign(n * kMaxPatterns, 0);
    probability.assign(n * kMaxPatterns, 0.0);
}

void PositionRows::resize(int n) {
    offspring = n;
    const auto size = static_cast<std::size_t>(n);
    count.assign(size, 0);
    presence.assign(size * kMaxPatterns, {0.0, 0.0, 0.0, 0.0});
    probability.assign(size * kMaxPatterns, 0.0);
    weight.assign(size * kMaxPatterns, 0.0);
    trait.assign(size * kMaxPatterns, 0.0);
}

void rows_from_patterns(const HomologuePatterns& patterns, PositionRows& rows) {
    const int n = static_cast<int>(patterns.count.size());
    if (rows.offspring != n) rows.resize(n);
    for (int i = 0; i < n; ++i) {
        const int c = patterns.count[static_cast<std::size_t>(i)];
        // A zero-weight row keeps the count at 1, so assign_trait still visits the offspring and
        // build_model_design drops the row.
        if (c == 0) {
            // No configuration: one row that takes no part in any fit.
            const auto k = rows.index(i, 0);
            rows.count[static_cast<std::size_t>(i)] = 1;
            rows.presence[k] = {0.0, 0.0, 0.0, 0.0};
            rows.probability[k] = 0.0;
            rows.weight[k] = 0.0;
            continue;
        }
        rows.count[static_cast<std::size_t>(i)] = c;
        for (int j = 0; j < c; ++j) {
            const auto k = rows.index(i, j);
            const PatternMask mask = patterns.pattern[k];
            // Bit h is homologue h + 1: mask 5 (binary 0101) gives presences {1, 0, 1, 0}.
            for (int h = 0; h < 4; ++h) rows.presence[k][static_cast<std::size_t>(h)] = ((mask >> h) & 1) ? 1.0 : 0.0;
            rows.probability[k] = patterns.probability[k];
            rows.weight[k] = patterns.probability[k];
        }
    }
}

bool missing_trait_value(double value) {
    if (!std::isfinite(value)) return true;
    // Checked before rounding so that nearest_integer only sees values of modest size. Such a
    // large value can never round to -99.
    if (std::abs(value) > 1.0e6) return false;  // far from -99; keeps the rounding in range
    return textio::nearest_integer(value) == -99;
}

void assign_trait(PositionRows& rows, std::span<const double> values) {
    for (int i = 0; i < rows.offspring; ++i) {
        // values needs at least rows.offspring entries; the span index is not checked.
        const double y = values[static_cast<std::size_t>(i)];
        const bool missing = missing_trait_value(y);
        const int c = rows.count[static_cast<std::size_t>(i)];
        for (int k = 0; k < c; ++k) {
            const auto e = rows.index(i, k);
            rows.trait[e] = y;
            // The weight is taken from the probability, not from the old weight, so a value
            // missing for an earlier trait does not carry over.
            rows.weight[e] = missing ? 0.0 : rows.probability[e];
        }
    }
}

}  // namespace qtl_regression
