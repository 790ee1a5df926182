/*
 * Evaluates class probabilities of a phase combination at a given r and fits r by EM. A Powers
 * value holds the five r and s products for one r, and weight turns a class's six columns into 144
 * P(c | r). The estimator gathers these weights for the observed classes and iterates from 0.25.
 * It then scores the final r against 0.5 and sums the chi-square from the same weights.
 */
#include "pairwise/recombination.hpp"

#include <cmath>

#include "textio/textio.hpp"

namespace pairwise {

namespace {

const double kStopStep = textio::single(1e-5);

// The five weight terms of a class at r: none, one, two, three and four
// recombinant chromosomes (without the 1/144).
struct Powers {
    double t0, t1, t2, t3, t4;
    explicit Powers(double r) {
        const double s = 1.0 - r;
        t0 = s * s * s * s;
        t1 = r * s * s * s;
        t2 = r * r * s * s;
        t3 = r * r * r * s;
        t4 = r * r * r * r;
    }
};

// 144 P(c | r).
double weight(const std::array<int, 6>& a, const Powers& p) {
    return a[0] * p.t0 + a[3] * p.t1 + (a[1] + a[4]) * p.t2 + a[5] * p.t3 + a[2] * p.t4;
}

}  // namespace

void pair_class_probabilities(const PairClassTable& classes, double r, std::span<double> probabilities) {
    const Powers p(r);
    for (int c = 0; c < classes.size(); ++c)
        probabilities[static_cast<std::size_t>(c)] = weight(classes[c].columns, p) / 144.0;
}

std::vector<double> pair_class_probabilities(const PairClassTable& classes, double r) {
    std::vector<double> probabilities(static_cast<std::size_t>(classes.size()));
    pair_class_probabilities(classes, r, probabilities);
    return probabilities;
}

RecombinationEstimate estimate_recombination_fraction(int n, std::span<const int> observed,
                                                      const PairClassTable& classes, int max_iterations) {
    RecombinationEstimate e;
    // Any n at or below 0 returns here; l1, l0 and lod stay 0, iterations stays 0 and converged
    // keeps its default true.
    if (n <= 0) {
        e.r = RecombinationEstimate::kUndefined;
        e.chi_square = RecombinationEstimate::kUndefined;
        return e;
    }

    // Only classes with offspring take part in the update; their weights by
    // number of recombinant chromosomes (0 .. 4) are gathered once.
    struct Seen {
        double count;
        double w[5];
    };
    std::vector<Seen> seen;
    for (int c = 0; c < classes.size(); ++c) {
        const int o = observed[static_cast<std::size_t>(c)];
        if (o <= 0) continue;
        const auto& a = classes[c].columns;
        seen.push_back(Seen{static_cast<double>(o),
                            {static_cast<double>(a[0]), static_cast<double>(a[3]), static_cast<double>(a[1] + a[4]),
                             static_cast<double>(a[5]), static_cast<double>(a[2])}});
    }

    double r = 0.25;
    e.converged = false;
    while (e.iterations < max_iterations) {
        ++e.iterations;
        const Powers p(r);
        double recombinants = 0.0;
        for (const auto& c : seen) {
            // x / w is the expected number of recombinant chromosomes in an offspring of this
            // class at r; a class of weight 0 at r adds nothing. If all offspring fall in a class
            // with only the r s^3 term, x / w = 1 and next = n / 4n = 0.25, the start value, so
            // the loop ends after one iteration.
            const double w = c.w[0] * p.t0 + c.w[1] * p.t1 + c.w[2] * p.t2 + c.w[3] * p.t3 + c.w[4] * p.t4;
            const double x = c.w[1] * p.t1 + 2.0 * c.w[2] * p.t2 + 3.0 * c.w[3] * p.t3 + 4.0 * c.w[4] * p.t4;
            if (w > 0.0) recombinants += c.count * x / w;
        }
        const double next = recombinants / (4.0 * n);
        // The test is made before r takes the new value, so the returned r is the last update.
        const bool done = std::fabs(next - r) < kStopStep;
        r = next;
        if (done) {
            e.converged = true;
            break;
        }
    }
    e.r = r;

    const Powers at_r(r), at_half(0.5);
    for (int c = 0; c < classes.size(); ++c) {
        const auto& a = classes[c].columns;
        const int o = observed[static_cast<std::size_t>(c)];
        const double p = weight(a, at_r) / 144.0;
        // Classes without offspring are skipped here, so there is no 0 x log 0 term; they still
        // enter the chi-square below.
        if (o > 0) {
            e.l1 += o * std::log10(p);
            e.l0 += o * std::log10(weight(a, at_half) / 144.0);
        }
        const double expected = n * p;
        if (expected > 0.0) e.chi_square += (o - expected) * (o - expected) / expected;
    }
    e.lod = e.l1 - e.l0;
    return e;
}

}  // namespace pairwise
