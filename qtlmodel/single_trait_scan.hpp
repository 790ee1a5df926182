// qtlmodel: one trait scanned along the map under one model chosen by the
// user, with its profile, best position and the model's coefficients.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

#include "qtl_regression/map_scan.hpp"
#include "qtl_regression/model_design.hpp"
#include "qtl_regression/profile_report.hpp"
#include "qtl_regression/weighted_regression.hpp"
#include "textio/textio.hpp"

namespace qtlmodel {

using qtl_regression::coefficient_labels;
using qtl_regression::ProfilePoint;

struct SingleTraitScan {
    int steps = 0;                      // nsteps: the positions the report lists
    std::vector<ProfilePoint> profile;  // every fitted position (at least position 0)
    double best_cm = 0.0;
    qtl_regression::FitStatistics best;  // the fit at the best position
};

// Scans one trait (`values`, one per offspring of the scan) with `model`,
// announcing every fit on `console` with trait number 1 and `name`.
// Position 0 holds the best position first; a later position replaces it
// only with a defined fit whose log-likelihood is strictly greater (a tie
// keeps the earlier position), or when the position held has no fit.
SingleTraitScan scan_single_trait(qtl_regression::MapScan& scan, std::span<const double> values,
                                  qtl_regression::QtlModel model, std::string_view name,
                                  textio::RecordWriter& console);

// The report stem + "altQTL.out": a blank record, "Profile for trait ", the
// trait number 1, the name, one record per profile position, "Best position
// with iteration", the best position's record and one record per
// coefficient. A profile position without a fit reads "No fit" after its
// position. When no position has a fit, the report holds the blank record
// and in place of the rest the reason with the trait number, e.g.
// " No individual with a value for trait           1".
void write_single_trait_report(textio::RecordWriter& report, const SingleTraitScan& scan, std::string_view name,
                               qtl_regression::QtlModel model);

// The program: asks for the trait file's stem and the model (again while the
// model is outside 0 to 10), reads tempqtl/test.txt and stem.qua; a trait
// file of more than one trait gives "This program is for one trait at a
// time.", leaves the report of that stem created and empty, and the dialogue
// starts again. Then scans and, only after the scan, writes stem +
// "altQTL.out". Returns 0; input problems throw textio::InputError, and no
// report is created then.
int single_trait_scan_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);

}  // namespace qtlmodel
