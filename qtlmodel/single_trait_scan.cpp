/*
 * Runs the qtlmodel program: a dialogue picks a trait file and a model, the one trait is fitted at
 * every map position, and its profile becomes the report. single_trait_scan_main reads the
 * configuration store and the traits, builds the MapScan from the store and passes it to
 * scan_single_trait. That function fills a SingleTraitScan position by position while it announces
 * each fit on the console. The result goes to write_single_trait_report, and the RunFiles holding
 * every output is committed to `out` only after that.
 */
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

}  // namespace

SingleTraitScan scan_single_trait(qtl_regression::MapScan& scan, std::span<const double> values,
                                  qtl_regression::QtlModel model, std::string_view name,
                                  textio::RecordWriter& console) {
    SingleTraitScan result;
    result.steps = scan.steps();
    // The profile has one slot per scan position, indexed by the position number p that the scan
    // passes in, so each position writes only its own slot.
    result.profile.resize(static_cast<std::size_t>(scan.positions()));
    // One regression object, sized from the scan's offspring count, serves every position.
    qtl_regression::WeightedRegression regression(scan.offspring());
    scan.run([&](int p, double cm, qtl_regression::PositionRows& rows) {
        // The trait values are put into this position's rows before the fit reads them.
        qtl_regression::assign_trait(rows, values);
        qtl_regression::write_fit_announcement(console, 1, name, cm);
        const FitStatistics fit = regression.weighted_regression_fit(rows, model);
        result.profile[static_cast<std::size_t>(p)] = ProfilePoint::of(fit);
        // Position 0 takes the best slot whatever its fit. A later position wins only under
        // replaces_best: for example, log-likelihoods -10, -8 and -8 at positions 0, 1 and 2 leave
        // the best at position 1.
        if (qtl_regression::replaces_best(p == 0, result.best.defined(), result.best.log_likelihood, fit)) {
            result.best_cm = cm;
            result.best = fit;
        }
    });
    return result;
}

void write_single_trait_report(textio::RecordWriter& report, const SingleTraitScan& scan, std::string_view name,
                               qtl_regression::QtlModel model) {
    qtl_regression::write_trait_profile(report, 1, name, scan.profile, scan.steps, scan.best_cm, scan.best, model);
}

int single_trait_scan_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    textio::Console console(in, out, textio::Dialect::Qtl);
    textio::RunFiles run;
    std::string stem;
    // The 0 only initialises the variable: the loop leaves only through the break, after ask_model
    // has assigned it.
    qtl_regression::QtlModel model = 0;
    qtl_regression::ConfigurationStore store;
    qtlprob::TraitValues traits;
    // The dialogue starts again from the stem question while the trait file holds more than one
    // trait; an input error thrown inside propagates out of this function.
    for (;;) {
        console.prompt("Input trait file name (.qua),max 8 characters");
        stem = console.stem();
        // Stem and model are both asked before any file is opened, so a missing file is reported
        // only after the whole dialogue.
        model = ask_model(console);
        ScanInputFiles files = open_scan_inputs(folder, stem, run);
        // The configuration file is read first because its store's offspring count is passed to
        // the trait reader.
        store = qtlprob::read_configuration_file(*files.configurations);
        qtlprob::SingleTraitReading reading = qtlprob::read_qtlmodel_traits(
            *files.traits, store.offspring, qtlprob::configuration_file_display_name());
        if (!reading.more_than_one_trait) {
            traits = std::move(reading.traits);
            break;
        }
        // The refused stem's report is created with its inputs open, as in
        // every run, and stays empty.
        const std::string refused_name = textio::file_name(stem, "altQTL.out");
        run.create_output(folder / refused_name, refused_name, textio::Dialect::Qtl);
        console.prompt("This program is for one trait at a time.");
    }

    const std::string report_name = textio::file_name(stem, "altQTL.out");
    if (traits.names.empty()) {
        // A file of no trait: nothing to fit, and the report stays empty.
        run.create_output(folder / report_name, report_name, textio::Dialect::Qtl);
        run.commit(out);
        return 0;
    }

    // This is reached only with at least one trait, so the store of an empty trait file is never
    // checked by the scan.
    qtl_regression::MapScan scan = start_scan(store);
    // The first trait supplies both the name in the console records and report and the values that
    // are fitted.
    const std::string& name = traits.names.front();
    const SingleTraitScan result = scan_single_trait(scan, traits.values.front(), model, name, console.out());
    // The report is created only after the scan returns, so a scan that throws leaves no report
    // for this stem.
    write_single_trait_report(run.create_output(folder / report_name, report_name, textio::Dialect::Qtl).writer(),
                              result, name, model);
    run.commit(out);
    return 0;
}

}  // namespace qtlmodel
