// The per-trait block that qtlprob and qtlmodel write alike: the profile of
// the scan, the best position and the coefficients of the fit there.
#pragma once

#include <span>
#include <string_view>

#include "qtl_regression/model_design.hpp"
#include "qtl_regression/weighted_regression.hpp"
#include "textio/textio.hpp"

namespace qtl_regression {

// The coefficient labels of a model (0 to 10), one per coefficient in the
// order of its regressors: "Q12 " to "Q34 " for model 0; "+c1 ", "-c1 " to
// "+c4 ", "-c4 " for models 1 to 4; "+Q12", "-Q12" to "+Q34", "-Q34" for
// models 5 to 10 ("+" the rows with the homologue or pair, "-" without).
std::span<const std::string_view> coefficient_labels(QtlModel model);

// One position of a profile: the fit's final log-likelihood, LOD and
// percentage of variance explained, or no fit.
struct ProfilePoint {
    bool defined = false;
    double log_likelihood = 0.0;
    double lod = 0.0;
    double variance_explained = 0.0;

    static ProfilePoint of(const FitStatistics& fit) {
        return {fit.defined(), fit.log_likelihood, fit.lod, fit.variance_explained};
    }
};

// Writes an empty free-format record, then "Profile for trait ", the trait
// number (I4), its name (A), one record per profile position p < nsteps
// (F7.2, 2X, F12.7, 2X, F7.2, 2X, F7.2: 2p cM, log-likelihood, LOD, variance
// explained; "No fit" after the position when it has no fit), "Best position
// with iteration", the best position's record (4(F12.6, 2X): position,
// variance explained, error mean square, LOD) and one record per coefficient
// (A, 2X, 2(F8.3, 2X): label, estimate, standard error). When the best fit is
// undefined (no position gave a fit) the empty record is followed by the
// reason and the trait number only, and false is returned.
bool write_trait_profile(textio::RecordWriter& report, int trait_number, std::string_view name,
                         std::span<const ProfilePoint> profile, int nsteps, double best_cm,
                         const FitStatistics& best, QtlModel model);

}  // namespace qtl_regression
