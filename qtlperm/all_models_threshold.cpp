// qtlpermall: permutation thresholds of the largest LOD over models 1 to 10.
#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/numerics.hpp"
#include "qtlmodel/scan_inputs.hpp"
#include "qtlperm/permutation_scan.hpp"
#include "qtlperm/threshold_programs.hpp"
#include "qtlprob/trait_file.hpp"

namespace qtlperm {

// Delegates to the full overload with a default-constructed RunOptions.
int all_models_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    return all_models_threshold_main(in, out, folder, RunOptions{});
}

int all_models_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder,
                              const RunOptions& options) {
    textio::Console console(in, out, textio::Dialect::Qtl);
    console.prompt("Input trait file name (.qua),max 8 characters");
    const std::string stem = console.stem();

    textio::RunFiles files;
    // The qtlpermall trait reader decides what the trait file may hold; read_permutation_input
    // keeps only the first trait's values.
    PermutationInput input = read_permutation_input(folder, stem, qtlprob::read_qtlpermall_traits, files);
    // The seed is set after the inputs are read and before the permutations are drawn, so a given
    // seed fixes the permutations of the run.
    if (options.seed) numerics::set_random_seed(*options.seed);
    const PermutedTraits permuted = draw_permutations(input.values);

    // ModelLodMaxima: per permutation and model 1 to 10 the largest LOD so far.
    using ModelLodMaxima = std::array<PermutationLod, qtl_regression::kLastModel>;
    qtl_regression::MapScan scan = qtlmodel::start_scan(input.store);
    // One set of ten maxima per permutation. Each set is touched only by the thread that is
    // fitting that permutation, so no lock guards it.
    std::vector<ModelLodMaxima> maxima(static_cast<std::size_t>(permuted.permutations));
    scan_permutations(scan, permuted, options.threads, console.out(),
                      [&](int p, int position, qtl_regression::WeightedRegression& regression,
                          const qtl_regression::PositionRows& rows) {
                          auto& held = maxima[static_cast<std::size_t>(p)];
                          // Model m is kept at index m - 1. At position 0 every held maximum is
                          // reset to that position's fit, whether defined or not.
                          for (int m = 1; m <= qtl_regression::kLastModel; ++m)
                              keep_largest_lod(held[static_cast<std::size_t>(m - 1)], position == 0,
                                               lod_of(regression.weighted_regression_fit(rows, m)));
                      });

    // Reduces each permutation's ten maxima to the largest defined LOD over all models: for
    // example, LODs 1.2, No fit and 3.4 give 3.4. With no defined LOD the entry stays undefined.
    std::vector<PermutationLod> lods(maxima.size());
    for (std::size_t p = 0; p < maxima.size(); ++p)
        for (std::size_t m = 0; m < maxima[p].size(); ++m) keep_largest_lod(lods[p], m == 0, maxima[p][m]);
    // The report is created only after the whole scan, so a fit that throws leaves no report
    // behind.
    write_permutation_report_file(folder, stem, lods, files);
    files.commit(out);
    return 0;
}

}  // namespace qtlperm
