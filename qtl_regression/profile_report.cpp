/*
 * Writes one trait's report block through a RecordWriter, with layouts built once as function
 * statics. coefficient_labels cuts the model's label row down to its p entries.
 * write_trait_profile writes the profile of every position, the best position and that label list
 * with the coefficients.
 */
#include "qtl_regression/profile_report.hpp"

#include <array>

#include "qtl_regression/map_scan.hpp"

namespace qtl_regression {

namespace {

// Models 1 to 10 fill only two of the six slots; coefficient_labels never exposes the empty rest.
constexpr std::array<std::array<std::string_view, 6>, kLastModel + 1> kLabels = {{
    {"Q12 ", "Q13 ", "Q14 ", "Q23 ", "Q24 ", "Q34 "},
    {"+c1 ", "-c1 "},
    {"+c2 ", "-c2 "},
    {"+c3 ", "-c3 "},
    {"+c4 ", "-c4 "},
    {"+Q12", "-Q12"},
    {"+Q13", "-Q13"},
    {"+Q14", "-Q14"},
    {"+Q23", "-Q23"},
    {"+Q24", "-Q24"},
    {"+Q34", "-Q34"},
}};

}  // namespace

std::span<const std::string_view> coefficient_labels(QtlModel model) {
    // at() throws std::out_of_range for a model past 10, and a negative model converts to a huge
    // index that also throws.
    const auto& labels = kLabels.at(static_cast<std::size_t>(model));
    return {labels.data(), static_cast<std::size_t>(model_regressors(model))};
}

bool write_trait_profile(textio::RecordWriter& report, int trait_number, std::string_view name,
                         std::span<const ProfilePoint> profile, int nsteps, double best_cm,
                         const FitStatistics& best, QtlModel model) {
    static const textio::Layout kTraitNumber("I4");
    static const textio::Layout kTraitName("A");
    static const textio::Layout kProfile("F7.2, 2X, F12.7, 2X, F7.2, 2X, F7.2");
    static const textio::Layout kProfileNoFit("F7.2, 2X, A");
    static const textio::Layout kBest("4(F12.6, 2X)");
    static const textio::Layout kCoefficient("A, 2X, 2(F8.3, 2X)");

    report.empty();
    // With no defined best fit, only the reason and the trait number follow the empty record. The
    // false return tells the caller that no profile was written.
    if (!best.defined()) {
        report.free({no_fit_reason(best.status), trait_number});
        return false;
    }
    report.free({"Profile for trait "});
    report.fixed(kTraitNumber, {trait_number});
    report.fixed(kTraitName, {name});
    // profile must hold at least nsteps points; the index is not checked.
    for (int p = 0; p < nsteps; ++p) {
        const ProfilePoint& point = profile[static_cast<std::size_t>(p)];
        const double cm = scan_position_cm(p);
        if (point.defined)
            report.fixed(kProfile, {cm, point.log_likelihood, point.lod, point.variance_explained});
        else
            report.fixed(kProfileNoFit, {cm, "No fit"});
    }
    report.free({"Best position with iteration"});
    report.fixed(kBest, {best_cm, best.variance_explained, best.error_mean_square, best.lod});
    const auto labels = coefficient_labels(model);
    // labels.size() is p, so coefficient slots past p are not written.
    for (std::size_t j = 0; j < labels.size(); ++j)
        report.fixed(kCoefficient, {labels[j], best.coefficients[j].estimate, best.coefficients[j].std_error});
    return true;
}

}  // namespace qtl_regression
