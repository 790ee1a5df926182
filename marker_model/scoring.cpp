// Scoring of parental configurations: multinomial likelihood, Pearson
// chi-square and posterior probability of every pair of parental genotypes,
// and the configuration table of the report.
#include <algorithm>
#include <cmath>
#include <vector>

#include "marker_model/marker_model_internal.hpp"

namespace marker_model {

namespace {

// ln k! as the running sum ln 1 + ln 2 + ... + ln k. The table holds the
// partial sums in that order, so every entry is exactly the sum the loop
// would give; it grows on demand.
double log_factorial(long long k) {
    // Each thread keeps its own table, so no locking is needed; entry k holds ln k!, and entry 0
    // is ln 0! = 0.
    thread_local std::vector<double> table{0.0};
    // Zero and negative k both give 0, the value of ln 0!.
    if (k <= 0) return 0.0;
    // The table grows until index k exists; with ln 0!, ln 1! and ln 2! held, k = 4 appends ln 3!
    // and then ln 4!.
    while (static_cast<long long>(table.size()) <= k) {
        // The table's size is the index being appended, so the new entry is the previous sum plus
        // ln of that index.
        const auto next = static_cast<double>(table.size());
        table.push_back(table.back() + std::log(next));
    }
    return table[static_cast<std::size_t>(k)];
}

// Runs through every configuration of the two parents at rate alpha, in
// enumeration order (parent 1's genotypes outer, parent 2's inner), calling
// visit(slots1, slots2, expected patterns, prior).
template <class Visit>
void enumerate_configurations(const ParentBandList& parent1, const ParentBandList& parent2, double alpha,
                              Visit&& visit) {
    const GenotypeDosageTable table1 = parent_genotype_table(parent1.count);
    const GenotypeDosageTable table2 = parent_genotype_table(parent2.count);
    // If either parent has no genotype, nothing is visited: scoring then returns no configuration
    // and the maximum likelihood stays 0.
    if (table1.genotypes == 0 || table2.genotypes == 0) return;
    // The prior is uniform over all pairs; 3 and 5 genotypes give 1/15 for each pair.
    const double prior = 1.0 / static_cast<double>(table1.genotypes * table2.genotypes);
    OffspringGenotypeTable genotypes;
    ExpectedPatternTable patterns;
    for (int j1 = 0; j1 < table1.genotypes; ++j1) {
        // Parent 1's slots and gametes are built once per outer genotype and reused for every
        // genotype of parent 2.
        const HomologueSlots slots1 = homologue_slots(parent1, table1.dosages[j1]);
        const GameteTable gametes1 = parent_gametes(alpha, slots1);
        for (int j2 = 0; j2 < table2.genotypes; ++j2) {
            const HomologueSlots slots2 = homologue_slots(parent2, table2.dosages[j2]);
            const GameteTable gametes2 = parent_gametes(alpha, slots2);
            // genotypes and patterns are reused buffers that each pair overwrites, so visit may
            // read patterns only during its own call.
            offspring_genotypes(gametes1, gametes2, genotypes);
            offspring_band_classes(genotypes, patterns);
            visit(slots1, slots2, patterns, prior);
        }
    }
}

// Writes a heading, the two parents' four slots with " X" between them, and then one line per
// expected pattern giving its eight presence scores and its probability.
void write_information_block(textio::RecordWriter& report, const HomologueSlots& slots1, const HomologueSlots& slots2,
                             const ExpectedPatternTable& patterns) {
    static const textio::Layout kGenotypes("4I2, A2, 4I2");
    static const textio::Layout kPattern("8I2, 2X, F6.4");
    report.free({"Test parental genotypes"});
    // Nine values fill the layout: four integers, the two-character separator and four more
    // integers.
    report.fixed(kGenotypes, {slots1[0], slots1[1], slots1[2], slots1[3], " X", slots2[0], slots2[1], slots2[2],
                              slots2[3]});
    for (int e = 0; e < patterns.count; ++e) {
        const ExpectedPattern& p = patterns.patterns[e];
        report.fixed(kPattern, {p.presence[0], p.presence[1], p.presence[2], p.presence[3], p.presence[4],
                                p.presence[5], p.presence[6], p.presence[7], p.probability});
    }
}

// The two forms differ in the count column: the segregation form prints expected_patterns - 1 as
// degrees of freedom, the other prints the number of expected patterns itself, with different
// spacing.
void write_row(textio::RecordWriter& report, OutputForm form, const MarkerConfiguration& c) {
    static const textio::Layout kSegregationRow("5X, 4(I1), 2X, 4(I1), 4X, F15.12, 4X, I2, 3X, F10.2");
    static const textio::Layout kPairwiseRow("5X, 4(I1), 2X, 4(I1), 4X, F15.12, 4X, I2, 5X, F8.2");
    const auto& s = c.slots;
    if (form == OutputForm::Segregation) {
        report.fixed(kSegregationRow, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], c.posterior,
                                       c.expected_patterns - 1, c.chi_square});
    } else {
        report.fixed(kPairwiseRow, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], c.posterior,
                                    c.expected_patterns, c.chi_square});
    }
}

}  // namespace

// Works in logs: ln(total!) minus the sum of ln O! plus the sum of O ln p, exponentiated once at
// the end, so large factorials do not overflow along the way.
double multinomial_probability(int n, std::span<const double> counts, std::span<const double> probabilities) {
    double total_count = 0.0;
    double total_probability = 0.0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        total_count += counts[c];
        total_probability += probabilities[c];
    }
    // If the classes hold fewer observations than n, the probability is 0.
    if (total_count < n) return 0.0;

    double log_classes = 0.0;  // sum of ln O!
    double log_powers = 0.0;   // sum of O ln p
    auto add_class = [&](double count, double probability) {
        // Empty classes are skipped, which also avoids ln 0 for a class whose probability is zero.
        if (count <= 0.0) return;  // 0! = 1 and p^0 = 1
        // Counts are truncated to whole numbers before the factorial is taken.
        log_classes += log_factorial(static_cast<long long>(count));
        log_powers += count * std::log(probability);
    };
    for (std::size_t c = 0; c < counts.size(); ++c) add_class(counts[c], probabilities[c]);
    // The remainder class gets count n - total_count; add_class skips it whenever that count is
    // zero or below.
    if (total_probability < 1.0) add_class(n - total_count, 1.0 - total_probability);

    // Example: counts {2, 1} with probabilities {0.5, 0.5} give ln 6 - ln 2 + 3 ln 0.5, that is 3
    // × 0.125 = 0.375.
    const double log_result = log_factorial(static_cast<long long>(total_count)) - log_classes + log_powers;
    return std::exp(log_result);  // 0 when below the range of a double
}

// Each observed pattern is matched to the first expected pattern with the same presence scores,
// and its count is added to that class; the chi-square and the likelihood are then taken over the
// expected classes.
ConfigurationFit fit_configuration(int n, const ObservedPatternTable& observed, const ExpectedPatternTable& expected) {
    std::array<double, kMaxOffspringGenotypes> counts{};
    std::array<double, kMaxOffspringGenotypes> probabilities{};
    for (const ObservedPattern& o : observed) {
        int match = -1;
        for (int e = 0; e < expected.count; ++e) {
            if (expected.patterns[e].presence == o.scores) {
                match = e;
                break;
            }
        }
        // Stops at the first observed pattern no expected pattern matches and returns a
        // value-initialised fit, without computing a chi-square or a likelihood.
        if (match < 0) return ConfigurationFit{};  // a pattern this configuration cannot produce
        // Observed patterns with the same scores add up in the same class.
        counts[match] += o.count;
    }

    ConfigurationFit fit;
    for (int e = 0; e < expected.count; ++e) {
        probabilities[e] = expected.patterns[e].probability;
        // Example: n = 20 and p = 0.25 give 5 expected; 3 observed add (5 - 3)² / 5 = 0.8.
        const double expected_count = n * probabilities[e];
        // Classes with zero expectation are left out, so there is no division by zero.
        if (expected_count > 0.0) {
            const double deviation = expected_count - counts[e];
            fit.chi_square += deviation * deviation / expected_count;
        }
    }
    // Only the first expected.count classes are passed on.
    fit.likelihood = multinomial_probability(
        n, std::span<const double>(counts.data(), static_cast<std::size_t>(expected.count)),
        std::span<const double>(probabilities.data(), static_cast<std::size_t>(expected.count)));
    return fit;
}

// Writes a heading, scores every configuration with its prior and likelihood while summing prior ×
// likelihood, then normalises by that sum. It returns, and prints in enumeration order, only those
// configurations whose posterior is positive.
std::vector<MarkerConfiguration> score_parental_configurations(int n, const ParentBandList& parent1,
                                                                const ParentBandList& parent2, bool information,
                                                                double alpha, const ObservedPatternTable& observed,
                                                                OutputForm form, textio::RecordWriter* report) {
    static const textio::Layout kHeading("1X, A, 2X, A");
    // The Linkgroups form suppresses all report output even when a writer is given, as a null
    // report does.
    textio::RecordWriter* out = form == OutputForm::Linkgroups ? nullptr : report;
    // Information blocks are written only in the segregation form.
    const bool show_information = out && information && form == OutputForm::Segregation;
    if (out) {
        out->fixed(kHeading, {"Parental genotypes", form == OutputForm::Segregation
                                                        ? "Probability     d.f.   chisquare"
                                                        : "Probability    # of bds  chi-2"});
    }

    struct Scored {
        MarkerConfiguration configuration;
        double prior = 0.0;
        double likelihood = 0.0;
    };
    // One entry per visited configuration, filled in enumeration order through examined.
    std::array<Scored, kMaxConfigurations> scored{};
    int examined = 0;
    double total = 0.0;
    enumerate_configurations(parent1, parent2, alpha,
                             [&](const HomologueSlots& slots1, const HomologueSlots& slots2,
                                 const ExpectedPatternTable& patterns, double prior) {
                                 Scored& s = scored[examined++];
                                 for (int h = 0; h < 4; ++h) {
                                     s.configuration.slots[h] = slots1[h];
                                     s.configuration.slots[4 + h] = slots2[h];
                                 }
                                 s.configuration.expected_patterns = patterns.count;
                                 if (show_information) write_information_block(*out, slots1, slots2, patterns);
                                 const ConfigurationFit fit = fit_configuration(n, observed, patterns);
                                 s.configuration.chi_square = fit.chi_square;
                                 s.likelihood = fit.likelihood;
                                 s.prior = prior;
                                 // total is the prior-weighted sum of likelihoods, the marginal
                                 // probability of the observations, and it becomes the denominator
                                 // of every posterior.
                                 total += prior * fit.likelihood;
                             });

    std::vector<MarkerConfiguration> returned;
    // When every likelihood is zero, nothing is returned and the report says that no configuration
    // was found.
    if (total != 0.0) {
        for (int c = 0; c < examined; ++c) {
            Scored& s = scored[c];
            // Example: two configurations with prior 0.5 and likelihoods 0.02 and 0.06 give total
            // 0.04 and posteriors 0.25 and 0.75.
            s.configuration.posterior = s.prior * s.likelihood / total;
            if (s.configuration.posterior > 0.0) {
                returned.push_back(s.configuration);
                if (out) write_row(*out, form, s.configuration);
            }
        }
    }
    if (out) {
        if (returned.empty()) out->free({"No configuration found!"});
        out->empty();
    }
    return returned;
}

// Gives the largest likelihood over all configurations at rate alpha, and 0 when there is no
// configuration or none of them fits the observations.
double max_configuration_likelihood(int n, const ParentBandList& parent1, const ParentBandList& parent2, double alpha,
                                    const ObservedPatternTable& observed) {
    double largest = 0.0;
    enumerate_configurations(parent1, parent2, alpha,
                             [&](const HomologueSlots&, const HomologueSlots&, const ExpectedPatternTable& patterns,
                                 double) {
                                 const double likelihood = fit_configuration(n, observed, patterns).likelihood;
                                 if (likelihood > largest) largest = likelihood;
                             });
    return largest;
}

int double_reduction_estimate(const std::array<double, 17>& likelihoods) {
    // Likelihoods that differ only by rounding (a marker whose likelihood
    // does not depend on the rate sums gamete probabilities that are 1 only
    // up to the last bit) count as equal; of the grid points with the largest
    // value the last one, the highest rate, gives the estimate, so that equal
    // values everywhere give the highest rate.
    constexpr double kRelativeTolerance = 1e-10;
    double largest = likelihoods[0];
    for (double g : likelihoods) largest = std::max(largest, g);
    // The tolerance scales with the largest value: a largest value of 1e-5 allows differences up
    // to 1e-15; if every value is 0, all of them count as equal and the last index wins.
    const double tolerance = kRelativeTolerance * largest;
    int best = 0;
    for (int s = 0; s < static_cast<int>(likelihoods.size()); ++s)
        if (largest - likelihoods[s] <= tolerance) best = s;
    return best;
}

DoubleReductionTest test_double_reduction(int n, const ParentBandList& parent1, const ParentBandList& parent2,
                                          const ObservedPatternTable& observed) {
    DoubleReductionTest test;
    const int points = static_cast<int>(test.rates.size());
    for (int s = 0; s < points; ++s) {
        // The grid rate is 0.01 × s, so s = 5 tests the rate 0.05.
        test.rates[s] = 0.01 * s;
        test.likelihoods[s] = max_configuration_likelihood(n, parent1, parent2, test.rates[s], observed);
    }

    const int best = double_reduction_estimate(test.likelihoods);
    test.alpha_hat = test.rates[best];

    const double at_zero = test.likelihoods[0];
    // The statistic is 2(ln L(best) − ln L(0)); when L(0) is zero its log is undefined and the
    // fixed value 3.85 is used instead.
    test.likelihood_ratio = at_zero > 0.0 ? 2.0 * (std::log(test.likelihoods[best]) - std::log(at_zero)) : 3.85;
    return test;
}

}  // namespace marker_model
