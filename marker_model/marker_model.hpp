// The marker segregation model: for one marker, the parental genotype
// configurations that fit the observed offspring band patterns, scored by
// likelihood, chi-square and posterior probability, with an optional grid
// estimate and test of the double-reduction rate.
#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "textio/textio.hpp"

namespace marker_model {

// Which program's output form the analysis writes.
enum class OutputForm {
    Segregation,  // full report, both yes/no answers honoured
    Pairwise,     // short observed-pattern block, rate-0 table in pairwise form
    Linkgroups,   // writes nothing; also returns chi-squares
};

// One configuration: slots 0..3 parent 1's homologues, 4..7 parent 2's
// (band index 1..8 or 0 for a null homologue).
struct MarkerConfiguration {
    std::array<int, 8> slots{};
    double posterior = 0.0;
    double chi_square = 0.0;
    int expected_patterns = 0;  // number of expected offspring band patterns
};

struct MarkerAnalysisInput {
    // Scores of bands 1..8 of the informative offspring (band-1 score not 9).
    std::vector<std::array<int, 8>> offspring;
    std::array<int, 8> phenotype_p1{};  // ParentPhenotypes rows
    std::array<int, 8> phenotype_p2{};
    bool information = false;      // "information on all parental genotypes"
    bool double_reduction = false; // "test for double reduction"
};

struct MarkerAnalysisResult {
    // The configurations of the analysis without double reduction with a
    // positive posterior, in enumeration order.
    std::vector<MarkerConfiguration> configurations;
    // False when the marker lies outside the model (a parent showing more
    // than 4 bands, ...); the report then holds a record saying so.
    bool analysed = true;
    // The double-reduction grid estimate and its likelihood-ratio statistic,
    // set only when the test was run (double_reduction answered yes, and
    // not in the Pairwise form).
    bool double_reduction_tested = false;
    double alpha_hat = 0.0;
    double likelihood_ratio = 0.0;
};

// Analyses one marker. `report` may be null for the Linkgroups form;
// `console` receives the double-reduction line of the Segregation form.
MarkerAnalysisResult analyse_marker_configurations(const MarkerAnalysisInput& input, OutputForm form,
                                                   textio::RecordWriter* report,
                                                   textio::RecordWriter* console);

}  // namespace marker_model
