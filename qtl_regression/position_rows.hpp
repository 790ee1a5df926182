// What the interval mapping knows of every offspring at one scan position:
// its homologue-presence patterns with their probabilities, and the rows of
// the regression built from them for one trait.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qtl_regression {

// An offspring has at most six distinct patterns at a position: the six pairs
// of the mapped parent's homologues, one from each bivalent.
inline constexpr int kMaxPatterns = 6;

// A pattern of homologues 1..4 of the mapped parent as a bit mask: bit h is
// set when homologue h + 1 is present.
using PatternMask = std::uint8_t;

// The distinct patterns of every offspring at one position, in the order of
// first occurrence over its configurations and their alternatives.
// Entries of offspring i are [i * kMaxPatterns + j], j < count[i]; an
// offspring without configurations has count 0.
struct HomologuePatterns {
    std::vector<int> count;
    std::vector<PatternMask> pattern;
    std::vector<double> probability;

    void resize(int offspring);
};

// The rows of the fits at one position (up to six per offspring, entries
// [i * kMaxPatterns + k], k < count[i]): presence (0.0 or 1.0) of homologues
// 1..4, the pattern probability, the row weight and the trait value.
// An offspring without configurations has one row with every presence and
// its probability 0. The weight is the probability, or 0 on every row of an
// offspring whose trait value is missing; only rows of positive weight enter
// a fit.
struct PositionRows {
    int offspring = 0;
    std::vector<int> count;
    std::vector<std::array<double, 4>> presence;
    std::vector<double> probability;
    std::vector<double> weight;
    std::vector<double> trait;

    void resize(int offspring);
    std::size_t index(int i, int k) const { return static_cast<std::size_t>(i) * kMaxPatterns + static_cast<std::size_t>(k); }
};

// The rows of a position from its patterns (probabilities as weights, trait
// values 0).
void rows_from_patterns(const HomologuePatterns& patterns, PositionRows& rows);

// True when a trait value stands for a missing value: its nearest integer is
// -99. A value that is not a finite number is missing too.
bool missing_trait_value(double value);

// Gives every row the trait value of its offspring (values[i]) and its weight:
// the pattern probability, or 0 on every row of an offspring whose value is
// missing.
void assign_trait(PositionRows& rows, std::span<const double> values);

}  // namespace qtl_regression
