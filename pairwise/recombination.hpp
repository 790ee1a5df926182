// Maximum-likelihood recombination fraction of one phase combination.
//
// With s = 1 - r, class c of a phase combination has probability
//   P(c | r) = [a1 s^4 + a4 r s^3 + (a2 + a5) r^2 s^2 + a6 r^3 s + a3 r^4] / 144
// from its six coefficient columns. The estimate comes from an EM iteration
// on the share of recombinant chromosomes among the 4n chromosomes the n
// offspring received, started at 0.25 and stopped when a step is smaller
// than the single-precision 1e-5.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "pairwise/pair_classes.hpp"

namespace pairwise {

// A safeguard only: the update is nondecreasing in r, so the iterates move
// one way through [0, 1] and every step but the last is at least about 1e-5;
// the iteration therefore ends within about 75000 steps and this cap is never
// what stops it. Were it reached, the last value would stand and `converged`
// would be false.
constexpr int kMaxEmIterations = 100000;

struct RecombinationEstimate {
    static constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

    double r = 0.0;           // the estimate; may exceed 0.5 (up to 1); kUndefined when n = 0
    double l1 = 0.0;          // log10 likelihood at r
    double l0 = 0.0;          // log10 likelihood at 0.5
    double lod = 0.0;         // l1 - l0
    double chi_square = 0.0;  // Pearson's, over all classes; kUndefined when n = 0
    int iterations = 0;
    bool converged = true;    // false only when the iteration cap stopped it
};

// P(c | r) for every class, into `probabilities` (one per class).
void pair_class_probabilities(const PairClassTable& classes, double r, std::span<double> probabilities);
std::vector<double> pair_class_probabilities(const PairClassTable& classes, double r);

// Estimate from the observed count of every class (adding up to n).
// Terms whose limit is 0 are left out rather than evaluated as 0/0 or
// 0 x log 0: a class without offspring adds nothing to the update or to L1
// and L0, and adds n P(c | r) to the chi-square (nothing when that is 0).
// With n = 0 there is no data: the first update is 0 / 0, so r is
// kUndefined, and so is the chi-square, every term of which divides by an
// expected count n P(c | r) of 0. L1 and L0 sum over the offspring, none, so
// they are 0 (no observation has likelihood 1 at every r), and so is the LOD.
RecombinationEstimate estimate_recombination_fraction(int n, std::span<const int> observed,
                                                      const PairClassTable& classes,
                                                      int max_iterations = kMaxEmIterations);

}  // namespace pairwise
