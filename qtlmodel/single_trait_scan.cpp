#include "qtlmodel/single_trait_scan.hpp"

#include <array>
#include <istream>
#include <ostream>
#include <string>

#include "qtl_regression/position_rows.hpp"
#include "qtl_regression/scan_console.hpp"
#include "qtlmodel/model_question.hpp"
#include "qtlmodel/scan_inputs.hpp"
#include "qtlprob/configuration_file.hpp"
#include "qtlprob/trait_file.hpp"

namespace qtlmodel {

namespace {

using qtl_regression::FitStatistics;
using qtl_regression::FitStatus;

const textio::Layout kTraitNumber("I4");
const textio::Layout kTraitName("A");
const textio::Layout kProfile("F7.2, 2X, F12.7, 2X, F7.2, 2X, F7.2");
const textio::Layout kProfileNoFit("F7.2, 2X, A");
const textio::Layout kBest("4(F12.6, 2X)");
const textio::Layout kCoefficient("A, 2X, 2(F8.3, 2X)");

constexpr std::string_view kNoFit = "No fit";

constexpr std::array<std::array<std::string_view, 6>, qtl_regression::kLastModel + 1> kLabels = {{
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

std::span<const std::string_view> coefficient_labels(qtl_regression::QtlModel model) {
    const auto& labels = kLabels.at(static_cast<std::size_t>(model));
    return {labels.data(), static_cast<std::size_t>(qtl_regression::model_regressors(model))};
}

SingleTraitScan scan_single_trait(qtl_regression::MapScan& scan, std::span<const double> values,
                                  qtl_regression::QtlModel model, std::string_view name,
                                  textio::RecordWriter& console) {
    SingleTraitScan result;
    result.steps = scan.steps();
    result.profile.resize(static_cast<std::size_t>(scan.positions()));
    qtl_regression::WeightedRegression regression(scan.offspring());
    scan.run([&](int p, double cm, qtl_regression::PositionRows& rows) {
        qtl_regression::assign_trait(rows, values);
        qtl_regression::write_fit_announcement(console, 1, name, cm);
        const FitStatistics fit = regression.weighted_regression_fit(rows, model);
        result.profile[static_cast<std::size_t>(p)] = {fit.defined(), fit.log_likelihood, fit.lod,
                                                       fit.variance_explained};
        if (qtl_regression::replaces_best(p == 0, result.best.defined(), result.best.log_likelihood, fit)) {
            result.best_cm = cm;
            result.best = fit;
        }
    });
    return result;
}

void write_single_trait_report(textio::RecordWriter& report, const SingleTraitScan& scan, std::string_view name,
                               qtl_regression::QtlModel model) {
    constexpr int kTrait = 1;
    report.empty();
    if (!scan.best.defined()) {
        report.free({no_fit_reason(scan.best.status), kTrait});
        return;
    }
    report.free({"Profile for trait "});
    report.fixed(kTraitNumber, {kTrait});
    report.fixed(kTraitName, {name});
    for (int p = 0; p < scan.steps; ++p) {
        const auto& point = scan.profile[static_cast<std::size_t>(p)];
        const double cm = qtl_regression::scan_position_cm(p);
        if (point.defined)
            report.fixed(kProfile, {cm, point.log_likelihood, point.lod, point.variance_explained});
        else
            report.fixed(kProfileNoFit, {cm, kNoFit});
    }
    const FitStatistics& b = scan.best;
    report.free({"Best position with iteration"});
    report.fixed(kBest, {scan.best_cm, b.variance_explained, b.error_mean_square, b.lod});
    const auto labels = coefficient_labels(model);
    for (std::size_t j = 0; j < labels.size(); ++j)
        report.fixed(kCoefficient, {labels[j], b.coefficients[j].estimate, b.coefficients[j].std_error});
}

int single_trait_scan_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    textio::Console console(in, out, textio::Dialect::Qtl);
    std::string stem;
    qtl_regression::QtlModel model = 0;
    qtl_regression::ConfigurationStore store;
    qtlprob::TraitValues traits;
    for (;;) {
        console.prompt("Input trait file name (.qua),max 8 characters");
        stem = console.stem();
        model = ask_model(console);
        ScanInputFiles files = open_scan_inputs(folder, stem);
        store = qtlprob::read_configuration_file(*files.configurations);
        qtlprob::SingleTraitReading reading = qtlprob::read_qtlmodel_traits(*files.traits, store.offspring);
        if (!reading.more_than_one_trait) {
            traits = std::move(reading.traits);
            break;
        }
        // The refused stem's report is created with its inputs open, as in
        // every run, and stays empty.
        const std::string refused_name = textio::file_name(stem, "altQTL.out");
        textio::OutputFile(folder / refused_name, refused_name, textio::Dialect::Qtl).finish();
        console.prompt("This program is for one trait at a time.");
    }

    qtl_regression::MapScan scan = start_scan(store);
    const std::string& name = traits.names.front();
    const SingleTraitScan result = scan_single_trait(scan, traits.values.front(), model, name, console.out());
    console.out().flush();

    const std::string report_name = textio::file_name(stem, "altQTL.out");
    textio::OutputFile report(folder / report_name, report_name, textio::Dialect::Qtl);
    write_single_trait_report(report.writer(), result, name, model);
    report.finish();
    return 0;
}

}  // namespace qtlmodel
