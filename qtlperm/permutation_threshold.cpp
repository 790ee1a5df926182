// qtlperm: permutation thresholds for one model.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/numerics.hpp"
#include "qtlmodel/model_question.hpp"
#include "qtlmodel/scan_inputs.hpp"
#include "qtlperm/permutation_scan.hpp"
#include "qtlperm/threshold_programs.hpp"
#include "qtlprob/trait_file.hpp"

namespace qtlperm {

// Delegates to the full overload with a default-constructed RunOptions.
int permutation_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    return permutation_threshold_main(in, out, folder, RunOptions{});
}

int permutation_threshold_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder,
                               const RunOptions& options) {
    textio::Console console(in, out, textio::Dialect::Qtl);
    console.prompt("Input trait file name (.qua),max 8 characters");
    const std::string stem = console.stem();
    // The model is asked before any file is opened, so a missing file is reported after the whole
    // dialogue.
    const qtl_regression::QtlModel model = qtlmodel::ask_model(console);

    textio::RunFiles files;
    // The qtlperm trait reader decides what the trait file may hold; only the first trait's values
    // are kept.
    PermutationInput input = read_permutation_input(folder, stem, qtlprob::read_qtlperm_traits, files);
    // The seed is set after the inputs are read and before the permutations are drawn, so a given
    // seed fixes the permutations of the run.
    if (options.seed) numerics::set_random_seed(*options.seed);
    const PermutedTraits permuted = draw_permutations(input.values);

    qtl_regression::MapScan scan = qtlmodel::start_scan(input.store);
    // One best fit per permutation, touched only by the thread that is fitting that permutation.
    std::vector<PermutationBest> best(static_cast<std::size_t>(permuted.permutations));
    scan_permutations(scan, permuted, options.threads, console.out(),
                      [&](int p, int position, qtl_regression::WeightedRegression& regression,
                          const qtl_regression::PositionRows& rows) {
                          // At position 0 the fit takes the slot whatever it is. Later positions
                          // replace it only as replaces_best decides on log-likelihood, the same
                          // rule the single-trait scan uses.
                          keep_best_log_likelihood(best[static_cast<std::size_t>(p)], position == 0,
                                                   regression.weighted_regression_fit(rows, model));
                      });

    std::vector<PermutationLod> lods;
    lods.reserve(best.size());
    // Only defined and lod reach the report; the log-likelihood served only to choose the best
    // position, so the reported LOD is not always the largest.
    for (const auto& b : best) lods.push_back({b.defined, b.lod});
    write_permutation_report_file(folder, stem, lods, files);
    files.commit(out);
    return 0;
}

}  // namespace qtlperm
