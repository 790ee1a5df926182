/*
 * Draws the permuted trait values, keeps each permutation's best fit or largest LOD, and writes
 * the permutation report with its two percentage points. Input reading goes through qtlmodel's
 * scan inputs, and the report is created through the caller's RunFiles as stem + "QTL.out".
 */
#include "qtlperm/permutations.hpp"

#include "numerics/numerics.hpp"
#include "qtlmodel/scan_inputs.hpp"
#include "qtlprob/configuration_file.hpp"

namespace qtlperm {

namespace {

const textio::Layout kHeading("A");
const textio::Layout kLod("F7.2");
const textio::Layout kLodNoFit("A7");
const textio::Layout kPoint("I4, A1, 2X, F7.2");
const textio::Layout kPointNoFit("I4, A1, 2X, A7");

constexpr std::string_view kNoFit = "No fit";
// These proportions serve both as the quantile proportions and, times 100 and rounded, as the
// printed percents 90 and 95.
const std::array<double, 2> kProportions = {textio::single(0.9), textio::single(0.95)};

}  // namespace

PermutedTraits draw_permutations(std::span<const double> values, int count) {
    PermutedTraits out;
    out.permutations = count;
    out.offspring = static_cast<int>(values.size());
    // All permutations share one flat buffer: with 3 offspring, permutation 2 starts at index 6.
    out.values.resize(static_cast<std::size_t>(count) * values.size());
    for (int p = 0; p < count; ++p) {
        // A fresh index permutation is drawn for each permutation from numerics' generator, so the
        // result depends on any seed set beforehand.
        const std::vector<int> iper = numerics::RNPER(out.offspring);
        numerics::DPERMU<double>(values, iper,
                                 {out.values.data() + static_cast<std::size_t>(p) * values.size(), values.size()});
    }
    return out;
}

void keep_best_log_likelihood(PermutationBest& best, bool first_position, const qtl_regression::FitStatistics& fit) {
    if (qtl_regression::replaces_best(first_position, best.defined, best.log_likelihood, fit))
        best = {fit.defined(), fit.log_likelihood, fit.lod};
}

void keep_largest_lod(PermutationLod& largest, bool first, const PermutationLod& candidate) {
    // first lets the candidate win even when it is undefined. Otherwise an undefined candidate
    // never wins, and a defined one replaces an undefined holder or a strictly smaller LOD.
    if (first || (candidate.defined && (!largest.defined || candidate.lod > largest.lod))) largest = candidate;
}

PermutationLod lod_of(const qtl_regression::FitStatistics& fit) { return {fit.defined(), fit.lod}; }

std::array<std::optional<double>, 2> lod_percentage_points(std::span<const PermutationLod> lods) {
    std::vector<double> values;
    values.reserve(lods.size());
    for (const auto& l : lods)
        if (l.defined) values.push_back(l.lod);
    std::array<std::optional<double>, 2> points;
    // With no defined LOD both points stay empty, and the report prints "No fit" for each.
    if (values.empty()) return points;
    // Quantiles are taken over the defined LODs only, so permutations without a fit do not move
    // the thresholds.
    const std::vector<double> q = numerics::DEQTIL(values, kProportions);
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = q[k];
    return points;
}

void write_permutation_report(textio::RecordWriter& report, std::span<const PermutationLod> lods) {
    report.fixed(kHeading, {" lod"});
    for (const auto& l : lods) {
        if (l.defined)
            report.fixed(kLod, {l.lod});
        else
            report.fixed(kLodNoFit, {kNoFit});
    }
    report.free({"**** Percentage points for lod score ****"});
    const auto points = lod_percentage_points(lods);
    for (std::size_t k = 0; k < points.size(); ++k) {
        // For example, 100 times 0.9 rounds to the printed 90.
        const int percent = static_cast<int>(textio::nearest_integer(100.0 * kProportions[k]));
        if (points[k])
            report.fixed(kPoint, {percent, "%", *points[k]});
        else
            report.fixed(kPointNoFit, {percent, "%", kNoFit});
    }
}

PermutationInput read_permutation_input(const std::filesystem::path& folder, const std::string& stem,
                                        TraitReader read_traits) {
    // Reads through a local RunFiles that is never committed here.
    textio::RunFiles run;
    return read_permutation_input(folder, stem, read_traits, run);
}

PermutationInput read_permutation_input(const std::filesystem::path& folder, const std::string& stem,
                                        TraitReader read_traits, textio::RunFiles& run) {
    qtlmodel::ScanInputFiles files = qtlmodel::open_scan_inputs(folder, stem, run);
    PermutationInput input;
    input.store = qtlprob::read_configuration_file(*files.configurations);
    qtlprob::TraitValues traits = read_traits(*files.traits, input.store.offspring,
                                                 qtlprob::configuration_file_display_name());
    // Keeps the values of the first trait only.
    input.values = std::move(traits.values.front());
    return input;
}

void write_permutation_report_file(const std::filesystem::path& folder, const std::string& stem,
                                   std::span<const PermutationLod> lods, textio::RunFiles& files) {
    const std::string name = textio::file_name(stem, "QTL.out");
    // The output is created through the caller's RunFiles, which the caller commits.
    write_permutation_report(files.create_output(folder / name, name, textio::Dialect::Qtl).writer(), lods);
}

}  // namespace qtlperm
