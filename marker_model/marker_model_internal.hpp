// The routines behind analyse_marker_configurations, exposed for tests:
// parental genotypes and gametes, offspring genotypes and band patterns,
// the fit of one configuration and the enumeration of all configurations.
//
// Band indices are 1..8 (0 a null homologue); presence vectors and score
// patterns hold bands 1..8 at indices 0..7. The tables of one configuration
// have fixed capacities set by the model itself (10 gametes per parent, so
// at most 100 offspring genotypes and patterns); nothing in the enumeration
// allocates.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "marker_model/marker_model.hpp"
#include "textio/textio.hpp"

namespace marker_model {

constexpr int kBands = 8;
constexpr int kMaxBandsShown = 4;   // a tetraploid genotype holds at most 4 bands
constexpr int kMaxGenotypes = 6;    // genotypes of one parent
constexpr int kMaxConfigurations = kMaxGenotypes * kMaxGenotypes;
constexpr int kMaxGametes = 10;     // 6 pairs + 4 double-reduction gametes
constexpr int kMaxOffspringGenotypes = kMaxGametes * kMaxGametes;

using BandPattern = std::array<int, kBands>;  // presence (0/1) or scores of bands 1..8
using HomologueSlots = std::array<int, 4>;    // band index per homologue, 0 for null

// The bands (1..8) a parent shows: those with phenotype exactly 1, ascending.
// `count` may exceed 4; such a parent lies outside the model.
struct ParentBandList {
    int count = 0;
    std::array<int, kBands> bands{};
};
ParentBandList parent_band_list(const std::array<int, kBands>& phenotype);

// The genotypes of a parent showing `columns` bands: per genotype the dosage
// of each shown band, in band-list order.
struct GenotypeDosageTable {
    int genotypes = 0;  // 0 when the parent shows more than 4 bands
    int columns = 0;
    std::array<std::array<int, kMaxBandsShown>, kMaxGenotypes> dosages{};
};
GenotypeDosageTable parent_genotype_table(int bands_shown);

// Slots of one genotype: each band of the list repeated by its dosage,
// nulls last. Example: bands 2, 5 with dosages (1, 2) give (2, 5, 5, 0).
HomologueSlots homologue_slots(const ParentBandList& bands, const std::array<int, kMaxBandsShown>& dosages);

struct Gamete {
    int first = 0;
    int second = 0;
    double probability = 0.0;
};
struct GameteTable {
    int count = 0;
    std::array<Gamete, kMaxGametes> gametes{};
};
// Gametes of a parent with slots h1..h4 at double-reduction rate alpha:
// (h1,h2), (h3,h4), (h1,h3), (h2,h4), (h2,h3), (h1,h4) at (1 - alpha)/6 and,
// when alpha > 0, (h1,h1) .. (h4,h4) at alpha/4; equal pairs merged in
// order of first occurrence.
GameteTable parent_gametes(double alpha, const HomologueSlots& slots);

struct OffspringGenotype {
    std::array<int, 4> slots{};  // parent 1's gamete, then parent 2's
    double probability = 0.0;
};
struct OffspringGenotypeTable {
    int count = 0;
    std::array<OffspringGenotype, kMaxOffspringGenotypes> genotypes{};
};
// Every gamete of parent 1 (outer) with every gamete of parent 2 (inner);
// a genotype equal to an earlier one, or to it with the two gametes
// swapped, adds its probability to the earlier entry.
void offspring_genotypes(const GameteTable& parent1, const GameteTable& parent2, OffspringGenotypeTable& out);

// Presence vector of four homologues: 1 at every band carried.
BandPattern homologues_to_bands(const std::array<int, 4>& homologues);

struct ExpectedPattern {
    BandPattern presence{};
    double probability = 0.0;
};
struct ExpectedPatternTable {
    int count = 0;
    std::array<ExpectedPattern, kMaxOffspringGenotypes> patterns{};
};
// Distinct presence vectors of the genotypes, in order of first occurrence,
// with summed probabilities.
void offspring_band_classes(const OffspringGenotypeTable& genotypes, ExpectedPatternTable& out);

// Distinct score patterns of the informative offspring in order of first
// occurrence, with counts. Sized from the data.
struct ObservedPattern {
    BandPattern scores{};
    double count = 0.0;
};
using ObservedPatternTable = std::vector<ObservedPattern>;
ObservedPatternTable observed_patterns(const std::vector<std::array<int, kBands>>& offspring);

// Multinomial probability of `counts` under `probabilities` for n trials,
// computed in logs; 0 when the counts add up to less than n; a class for
// the remaining probability is added when the probabilities add up to less
// than 1. A result below the range of a double is 0.
double multinomial_probability(int n, std::span<const double> counts, std::span<const double> probabilities);

struct ConfigurationFit {
    double likelihood = 0.0;
    double chi_square = 0.0;  // not computed (0) when the likelihood is 0 by an impossible pattern
};
// Fit of one configuration's expected patterns to the observed patterns of
// n offspring: 0 when an observed pattern is not among the expected ones;
// otherwise the multinomial likelihood and Pearson's chi-square over all
// expected patterns. With n = 0 every expected count is 0 and the
// chi-square is taken as 0 (no deviation).
ConfigurationFit fit_configuration(int n, const ObservedPatternTable& observed, const ExpectedPatternTable& expected);

// Scores every configuration of the two parents at rate alpha, writes the
// configuration table in `form` (nothing for Linkgroups or a null report),
// and returns the configurations with a positive posterior, in enumeration
// order. Both parents must show at most 4 bands.
std::vector<MarkerConfiguration> score_parental_configurations(int n, const ParentBandList& parent1,
                                                                const ParentBandList& parent2, bool information,
                                                                double alpha, const ObservedPatternTable& observed,
                                                                OutputForm form, textio::RecordWriter* report);

// The largest likelihood over all configurations at rate alpha.
double max_configuration_likelihood(int n, const ParentBandList& parent1, const ParentBandList& parent2, double alpha,
                                    const ObservedPatternTable& observed);

// The double-reduction grid: rates 0, 0.01 .. 0.16 with their largest
// likelihoods, the estimate and the likelihood-ratio statistic.
struct DoubleReductionTest {
    std::array<double, 17> rates{};
    std::array<double, 17> likelihoods{};
    double alpha_hat = 0.0;
    double likelihood_ratio = 0.0;
};
// The statistic is 2 (ln Lmax - ln L(0)), or 3.85 when L(0) is 0; for the
// estimate see double_reduction_estimate.
DoubleReductionTest test_double_reduction(int n, const ParentBandList& parent1, const ParentBandList& parent2,
                                          const ObservedPatternTable& observed);

// The grid point of the estimate: the highest rate with the largest
// likelihood (values equal up to rounding count as equal), so that equal
// likelihoods at every rate give the highest rate.
int double_reduction_estimate(const std::array<double, 17>& likelihoods);

}  // namespace marker_model
