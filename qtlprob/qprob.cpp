/*
 * Runs the interval-mapping stage. MapScan walks the map positions; at each one every trait is
 * fitted with model 0, its profile point is stored, and its best position is kept together with a
 * copy of the design and the position rows. The report then gets the heading and one summary per
 * trait. After that, for each trait, it gets the profile, the design rows, the tests of models 1
 * to kLastModel refitted on the saved rows against model 0, and a log-likelihood summary. With no
 * traits, the store's probabilities are only normalised and the heading is written.
 */
#include "qtlprob/qprob.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numerics/numerics.hpp"
#include "qtl_regression/map_scan.hpp"
#include "qtl_regression/model_design.hpp"
#include "qtl_regression/position_rows.hpp"
#include "qtl_regression/profile_report.hpp"
#include "qtl_regression/scan_console.hpp"
#include "qtl_regression/weighted_regression.hpp"

namespace qtlprob {

namespace {

using qtl_regression::DesignMatrix;
using qtl_regression::FitStatistics;
using qtl_regression::FitStatus;
using qtl_regression::PositionRows;

// Fields: trait number, padded name, best position in cM, the six coefficient estimates, lod,
// error mean square and variance explained.
const textio::Layout kSummary("I4, 2X, A20, 2X, F5.1, 2X, 6(F9.4, 2X), 2X, F7.2, 4X, F8.3, 4X, F7.2");
const textio::Layout kSummaryNoFit("I4, 2X, A20, 2X, A");
// Fields: row number, then eight values of the saved design row, six of them in F4.1 and two in
// F9.3.
const textio::Layout kDesignRow("I4, 6(F4.1, 2X), 2(F9.3, 2X)");
const textio::Layout kModel("A, I3");
const textio::Layout kModelTest("I2, 2X, F7.5, 2X, 2(F7.3, 2X), 2(2F9.4, 2X)");
const textio::Layout kModelNoFit("I2, 2X, A");
const textio::Layout kModelSummary("I2, 2X, F9.4, 2X, F7.5");

constexpr std::string_view kHeading =
    "Position, coefficients, lod and error \t  mean square for each trait, with iteration";
constexpr std::string_view kNoFit = "No fit";
// Degrees of freedom of the chi-square used in every test of a model against model 0.
constexpr int kModelTestDf = 4;

using qtl_regression::ProfilePoint;

// The model-0 fit at a trait's best position, with its design (weights of
// the final fit) and the rows that the model tests refit.
struct BestPositionRecord {
    double cm = 0.0;
    FitStatistics fit;
    int design_rows = 0;
    std::vector<double> design;  // design_rows x DesignMatrix::kColumns
    PositionRows rows;
};

// Only the first rows * kColumns values are copied, so `design` holds exactly design_rows rows.
// Design and rows are captured here because the report prints b.design and refits b.rows after the
// scan has moved on to other positions.
void keep_best(BestPositionRecord& best, double cm, const FitStatistics& fit, const DesignMatrix& design,
               const PositionRows& rows) {
    best.cm = cm;
    best.fit = fit;
    best.design_rows = design.rows;
    const auto values = static_cast<std::size_t>(design.rows) * DesignMatrix::kColumns;
    best.design.assign(design.values.begin(), design.values.begin() + static_cast<std::ptrdiff_t>(values));
    best.rows = rows;
}

}  // namespace

void qprob(qtl_regression::ConfigurationStore& store, const TraitValues& traits, textio::RecordWriter& report,
           textio::RecordWriter& console) {
    const int ntrait = static_cast<int>(traits.names.size());
    // With no traits there is no scan; the probabilities are normalised here and only the heading
    // is written.
    if (ntrait == 0) {
        qtl_regression::normalise_probabilities(store);
        report.free({kHeading});
        return;
    }
    // The shapes are checked before anything is written to the report.
    if (static_cast<int>(traits.values.size()) != ntrait)
        throw std::runtime_error("qprob: the trait values do not match the trait names");
    for (const auto& v : traits.values)
        if (static_cast<int>(v.size()) != store.offspring)
            throw std::runtime_error("qprob: the trait values do not match the number of offspring");

    std::vector<std::string> names;
    names.reserve(traits.names.size());
    // The names are padded to 20 characters to fill the A20 fields of the records.
    for (const auto& name : traits.names) names.push_back(textio::pad(name, 20));

    // Scan every trait along the map with model 0.
    qtl_regression::MapScan scan(store);
    qtl_regression::WeightedRegression regression(store.offspring);
    const int nsteps = scan.steps();
    std::vector<std::vector<ProfilePoint>> profile(static_cast<std::size_t>(ntrait),
                                                   std::vector<ProfilePoint>(static_cast<std::size_t>(scan.positions())));
    std::vector<BestPositionRecord> best(static_cast<std::size_t>(ntrait));

    // Called for each position p (0-based) at map position cm. assign_trait puts trait t's values
    // into the shared rows before each fit, so rows copied by keep_best hold the values of the
    // trait that won.
    scan.run([&](int p, double cm, PositionRows& rows) {
        for (int t = 0; t < ntrait; ++t) {
            const auto tt = static_cast<std::size_t>(t);
            qtl_regression::assign_trait(rows, traits.values[tt]);
            qtl_regression::write_fit_announcement(console, t + 1, names[tt], cm);
            const FitStatistics fit = regression.weighted_regression_fit(rows, 0);
            profile[tt][static_cast<std::size_t>(p)] = ProfilePoint::of(fit);
            auto& b = best[tt];
            // Passes whether this is the first position, whether a best fit already exists, and
            // its log-likelihood; per the header, a position with a fit always replaces one
            // without.
            if (qtl_regression::replaces_best(p == 0, b.fit.defined(), b.fit.log_likelihood, fit))
                keep_best(b, cm, fit, regression.design(), rows);
        }
    });

    // a. Heading (83 characters, over two records).
    report.free({kHeading});

    // b. One summary record per trait.
    for (int t = 0; t < ntrait; ++t) {
        const auto& b = best[static_cast<std::size_t>(t)];
        const auto& name = names[static_cast<std::size_t>(t)];
        // A trait with no fit at any position gets only its number, name and the reason from
        // no_fit_reason.
        if (!b.fit.defined()) {
            report.fixed(kSummaryNoFit, {t + 1, name, no_fit_reason(b.fit.status)});
            continue;
        }
        const auto& c = b.fit.coefficients;
        report.fixed(kSummary, {t + 1, name, b.cm, c[0].estimate, c[1].estimate, c[2].estimate, c[3].estimate,
                                c[4].estimate, c[5].estimate, b.fit.lod, b.fit.error_mean_square,
                                b.fit.variance_explained});
    }

    // c to e. Per trait: profile, best position, design, model tests.
    for (int t = 0; t < ntrait; ++t) {
        const auto tt = static_cast<std::size_t>(t);
        const auto& b = best[tt];
        // When write_trait_profile returns false, the trait's design rows and model tests are
        // skipped.
        if (!qtl_regression::write_trait_profile(report, t + 1, names[tt], profile[tt], nsteps, b.cm, b.fit, 0))
            continue;
        for (int r = 0; r < b.design_rows; ++r) {
            const double* row = &b.design[static_cast<std::size_t>(r) * DesignMatrix::kColumns];
            report.fixed(kDesignRow, {r + 1, row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]});
        }

        // d. Models 1 to 10 at the best position, each against model 0.
        std::array<FitStatistics, qtl_regression::kLastModel> tests;
        // Zero-filled; entries of models without a fit stay 0 and are never printed.
        std::array<double, qtl_regression::kLastModel> significance{};
        for (int m = 1; m <= qtl_regression::kLastModel; ++m) {
            const auto mm = static_cast<std::size_t>(m - 1);
            tests[mm] = regression.weighted_regression_fit(b.rows, m);
            report.fixed(kModel, {"Model ", m});
            if (!tests[mm].defined()) {
                report.fixed(kModelNoFit, {m, kNoFit});
                continue;
            }
            // Likelihood-ratio statistic: a log-likelihood difference of 1.5 gives 3.0, whose
            // chi-square(4) distribution value is about 0.442, so the significance is about 0.558.
            const double statistic = 2.0 * std::abs(tests[mm].log_likelihood - b.fit.log_likelihood);
            significance[mm] = 1.0 - numerics::DCHIDF(statistic, kModelTestDf);
            const auto& c = tests[mm].coefficients;
            report.fixed(kModelTest, {m, significance[mm], tests[mm].lod, tests[mm].variance_explained, c[0].estimate,
                                      c[0].std_error, c[1].estimate, c[1].std_error});
        }

        // e. Log-likelihood and probability of every model.
        for (int m = 1; m <= qtl_regression::kLastModel; ++m) {
            const auto mm = static_cast<std::size_t>(m - 1);
            // Record e repeats, for each model, the log-likelihood and significance already
            // computed in d, with "No fit" where d had none.
            if (tests[mm].defined())
                report.fixed(kModelSummary, {m, tests[mm].log_likelihood, significance[mm]});
            else
                report.fixed(kModelNoFit, {m, kNoFit});
        }
    }
}

}  // namespace qtlprob
