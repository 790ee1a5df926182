// The weighted regression fit of one QTL model to one trait at one scan
// position.
//
// Every offspring's trait is a mixture of normal distributions, one per
// homologue pattern, with the pattern probabilities as mixing proportions and
// one common error variance. The model is fitted by weighted least squares
// with the pattern probabilities as weights, then refitted with every row
// reweighted by its posterior probability given the trait value, until the
// mixture log-likelihood changes by less than 0.001 (single precision).
// The mean-only model is fitted with the final weights; the LOD compares the
// two mixture log-likelihoods.
//
// Definitions (rows k of the design, prior weight pi_k = pattern
// probability, W = sum of pi_k, p regressors):
//   s2 = SSE / (W - p)                     error mean square of a fit
//   lnL = sum_i ln sum_{k of i} pi_k f_k   f_k normal density of y_k
//   V = 100 (1 - s2 / s0^2), at least 0    percentage of variance explained
//   LOD = (lnL - lnL0) log10(e)
#pragma once

#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "numerics/numerics.hpp"
#include "qtl_regression/model_design.hpp"
#include "qtl_regression/position_rows.hpp"

namespace qtl_regression {

// Whether a fit has a result, and why not.
enum class FitStatus {
    ok,
    no_data,               // no row of positive weight: nobody takes part
    too_few_individuals,   // W - p <= 0, rounding counted as 0: no degrees of freedom for the error
    no_residual_variance,  // the error variance of a fit is 0 (a constant trait, a perfect fit)
    not_a_number,          // a variance or log-likelihood that is not a finite number
};

// The text a report writes, followed by the trait number, in place of the
// numbers of a trait for which no position gave a fit.
std::string_view no_fit_reason(FitStatus status);

struct FitStatistics {
    static constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

    FitStatus status = FitStatus::no_data;
    int p = 0;                                // coefficients of the model
    double weight_sum = 0.0;                  // W: the offspring taking part
    double variance_explained = kUndefined;   // percent, 0 or more
    double error_mean_square = kUndefined;    // s2 of the final fit
    double log_likelihood = kUndefined;       // lnL of the final fit (natural log)
    double null_log_likelihood = kUndefined;  // lnL0 of the mean-only fit
    double lod = kUndefined;                  // base 10
    int reweighted_fits = 0;                  // fits after the first
    bool converged = false;                   // false: stopped at kMaxReweightedFits
    // Per coefficient of the final fit: estimate, standard error, and (only
    // when the full table is asked for) t, its two-sided probability and the
    // variance inflation factor. A linearly dependent regressor has
    // estimate 0 and standard error 0.
    std::array<numerics::GivensLeastSquares::Coefficient, kMaxRegressors> coefficients{};

    // Every value above is a number only when the status is ok; otherwise
    // they are kUndefined and callers write the fit as undefined.
    bool defined() const { return status == FitStatus::ok; }
};

// The best-position rule of every scan: the first position always fills the
// record; a later one replaces it only with a strictly greater final
// log-likelihood (a tie keeps the earlier position). A fit without a
// log-likelihood never replaces one, and any fit replaces a record that has none.
inline bool replaces_best(bool first_position, bool held_defined, double held_log_likelihood,
                          const FitStatistics& fit) {
    return first_position || (fit.defined() && (!held_defined || fit.log_likelihood > held_log_likelihood));
}

// The fit with its work storage, which is kept between calls: after the
// first call for a given number of offspring no fit allocates.
class WeightedRegression {
public:
    // The reweighted fits made at most before the iteration stops (the values
    // of the last fit are returned, with converged = false). A smaller bound
    // (at least 1) may be given to the constructor.
    static constexpr int kMaxReweightedFits = 1000;

    enum class Table { estimates_and_errors, full };

    explicit WeightedRegression(int offspring = 0, Table table = Table::estimates_and_errors,
                                int max_reweighted_fits = kMaxReweightedFits);

    // weighted_regression_fit: fits `model` (0..10) to the rows' trait values.
    FitStatistics weighted_regression_fit(const PositionRows& rows, QtlModel model);

    // The design of the last call, kept until the next one; its weight column
    // holds the weights of the final fit (the posterior weights).
    const DesignMatrix& design() const { return design_; }

private:
    struct Variance {
        FitStatus status;
        double s2;
    };
    Variance solve(double dfe);
    template <class Fitted>
    double mixture_log_likelihood(const Fitted& fitted, double s2, bool posteriors);
    void reserve(int offspring);

    Table table_;
    int max_reweighted_fits_;
    double tolerance_;
    DesignMatrix design_;
    int groups_ = 0;                  // offspring taking part
    std::vector<int> group_start_;    // first design row of each of them, then the row count
    std::vector<double> prior_;       // pattern probabilities of the design rows
    std::vector<double> density_;     // weighted densities, then log-terms where they underflow
    std::vector<double> posterior_;   // posterior weights from the last densities
    std::array<double, kMaxRegressors> coefficient_{};
    numerics::GivensLeastSquares fit_;
    numerics::GivensLeastSquares mean_fit_;
};

}  // namespace qtl_regression
