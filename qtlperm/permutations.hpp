// What qtlperm and qtlpermall share: the options of a run, the drawing of
// the permutations, the value each permutation contributes, the report and
// its percentage points.
//
// A permutation's value is a LOD, or none when no fit of its scan had a
// result (no individual with a value, W - p <= 0, no residual variance, see
// qtl_regression::FitStatus). A fit without a result never becomes a
// permutation's value while any of its fits has one. A permutation without
// a value is written as " No fit" in its record of the report and is left out
// of the percentage points, which are taken over the permutations that have
// one; when none has one, the two point records read "No fit" too.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qtl_regression/configuration_store.hpp"
#include "qtl_regression/weighted_regression.hpp"
#include "qtlprob/qprob.hpp"
#include "textio/textio.hpp"

namespace qtlperm {

inline constexpr int kPermutations = 100;

// What a run takes besides the console answers.
struct RunOptions {
    // The seed of the random generator, given just before the permutations
    // are drawn; none (the programs' own runs): the generator seeds itself
    // from the clock, so every run draws other permutations.
    std::optional<std::uint64_t> seed;
    // Threads for the fits: 0 one per CPU the process may use (see
    // fit_threads). The output does not depend on it.
    int threads = 0;
};

// PermutedTraits: entry (p, i) is the trait value that offspring i carries
// in permutation p, drawn once before the scan.
struct PermutedTraits {
    int permutations = 0;
    int offspring = 0;
    std::vector<double> values;  // permutations x offspring, row-major

    std::span<const double> permutation(int p) const {
        return {values.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(offspring),
                static_cast<std::size_t>(offspring)};
    }
};

// Draws `count` permutations of `values` (missing values move with the
// others): for each, RNPER gives a uniformly random permutation IPER and
// DPERMU the rearranged values, entry i = values[IPER[i]].
PermutedTraits draw_permutations(std::span<const double> values, int count = kPermutations);

// The LOD a permutation contributes, or none.
struct PermutationLod {
    bool defined = false;
    double lod = 0.0;
};

// qtlperm: the fit at the position with the highest final log-likelihood.
struct PermutationBest {
    bool defined = false;
    double log_likelihood = 0.0;
    double lod = 0.0;
};

// The fit at the first position fills `best`; a later fit replaces it only
// when it has a result and either `best` has none or the fit's final
// log-likelihood is strictly greater (a tie keeps the earlier position).
void keep_best_log_likelihood(PermutationBest& best, bool first_position,
                              const qtl_regression::FitStatistics& fit);

// qtlpermall: the first candidate fills `largest`; a later one replaces it
// only when it has a value and either `largest` has none or its LOD is
// strictly greater. Serves both over the positions of one model and over
// the models of one permutation.
void keep_largest_lod(PermutationLod& largest, bool first, const PermutationLod& candidate);
PermutationLod lod_of(const qtl_regression::FitStatistics& fit);

// The 90 and 95 per cent points of the LODs that have a value (the values
// as computed), by DEQTIL's (N + 1) q rule; none when no LOD has a value.
std::array<std::optional<double>, 2> lod_percentage_points(std::span<const PermutationLod> lods);

// The 104 records of the report (stem + "QTL.out"): " lod", one F7.2 record
// per permutation in permutation order, " **** Percentage points for lod
// score ****", and the two points laid out as I4, A1, 2X, F7.2.
void write_permutation_report(textio::RecordWriter& report, std::span<const PermutationLod> lods);

// The inputs of a run, read in the programs' order: stem.qua and
// tempqtl/test.txt are opened (in that order; both must exist), the
// configuration file is read whole, then the trait file with `read_traits`.
struct PermutationInput {
    qtl_regression::ConfigurationStore store;
    std::vector<double> values;  // the first trait, one value per offspring
};
using TraitReader = qtlprob::TraitValues (*)(textio::InputFile&, int, std::string_view);
PermutationInput read_permutation_input(const std::filesystem::path& folder, const std::string& stem,
                                        TraitReader read_traits, textio::RunFiles& files);
// The same, outside a program run (benchmarks).
PermutationInput read_permutation_input(const std::filesystem::path& folder, const std::string& stem,
                                        TraitReader read_traits);

// The report folder / stem + "QTL.out" as an output of the run `files`
// (it replaces an earlier report when the run commits).
void write_permutation_report_file(const std::filesystem::path& folder, const std::string& stem,
                                   std::span<const PermutationLod> lods, textio::RunFiles& files);

}  // namespace qtlperm
