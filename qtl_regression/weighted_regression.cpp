#include "qtl_regression/weighted_regression.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "textio/textio.hpp"

namespace qtl_regression {

std::string_view no_fit_reason(FitStatus status) {
    switch (status) {
        case FitStatus::no_data: return "No individual with a value for trait";
        case FitStatus::too_few_individuals: return "Too few individuals with a value for trait";
        case FitStatus::no_residual_variance: return "No residual variation for trait";
        case FitStatus::not_a_number:
        case FitStatus::ok: break;
    }
    return "No finite fit for trait";
}

namespace {
constexpr double kLog10E = 0.4342944819032518;

// W adds up pattern probabilities that come to 1 for every offspring taking
// part, so W - p is a whole number up to the rounding of that sum (at most
// about one ulp of W per row: below 1e-12 of W for thousands of rows), while
// a whole W - p of 1 or more is at least 1/W. A W - p within this share of W
// is rounding of 0.
constexpr double kRoundingOfW = 1e-9;

FitStatistics undefined_fit(FitStatus status, int p, double weight_sum) {
    FitStatistics out;
    out.status = status;
    out.p = p;
    out.weight_sum = weight_sum;
    constexpr double nan = FitStatistics::kUndefined;
    for (auto& c : out.coefficients) c = {nan, nan, nan, nan, nan};
    return out;
}
}  // namespace

WeightedRegression::WeightedRegression(int offspring, Table table, int max_reweighted_fits)
    : table_(table), max_reweighted_fits_(std::max(max_reweighted_fits, 1)), tolerance_(100.0 * numerics::DMACH4()), fit_(kMaxRegressors), mean_fit_(1) {
    reserve(offspring);
}

void WeightedRegression::reserve(int offspring) {
    const std::size_t n = static_cast<std::size_t>(std::max(offspring, 0));
    const std::size_t rows = n * kMaxPatterns;
    if (design_.values.size() < rows * DesignMatrix::kColumns) design_.values.resize(rows * DesignMatrix::kColumns);
    if (design_.individual.size() < rows) design_.individual.resize(rows);
    if (prior_.size() < rows) {
        prior_.resize(rows);
        density_.resize(rows);
        posterior_.resize(rows);
    }
    if (group_start_.size() < n + 1) group_start_.resize(n + 1);
}

// One weighted least-squares fit of the design with the weights in its
// weight column. Gives s2 = SSE / dfe, or the reason why the fit has no
// positive error variance: residuals at the level of rounding (relative to
// the weighted sum of squares of the trait) count as none.
WeightedRegression::Variance WeightedRegression::solve(double dfe) {
    const int p = design_.p;
    fit_.start(p);
    double yy = 0.0;
    for (int r = 0; r < design_.rows; ++r) {
        const double w = design_.weight(r);
        if (!(w > 0.0)) continue;  // a posterior weight that underflowed
        const double y = design_.trait(r);
        fit_.add_row(&design_.values[static_cast<std::size_t>(r) * DesignMatrix::kColumns], w, y);
        yy += w * y * y;
    }
    fit_.solve(tolerance_);
    for (int j = 0; j < p; ++j) coefficient_[static_cast<std::size_t>(j)] = fit_.coefficient(j);
    const double sse = fit_.sse();
    if (!std::isfinite(sse) || !std::isfinite(yy)) return {FitStatus::not_a_number, 0.0};
    if (!(sse > tolerance_ * tolerance_ * yy)) return {FitStatus::no_residual_variance, 0.0};
    return {FitStatus::ok, sse / dfe};
}

// lnL = sum over the offspring taking part of ln sum_k pi_k f_k, f_k the
// normal density of y_k around fitted(r) with variance s2. With
// `posteriors`, also p_k = pi_k f_k / sum. An offspring whose weighted
// densities all underflow to 0 is taken in logarithms, so that its log-term
// and its posterior weights stay defined.
template <class Fitted>
double WeightedRegression::mixture_log_likelihood(const Fitted& fitted, double s2, bool posteriors) {
    const double root = std::sqrt(2.0 * numerics::PI * s2);
    const double log_root = std::log(root);
    double lnl = 0.0;
    for (int g = 0; g < groups_; ++g) {
        const int first = group_start_[static_cast<std::size_t>(g)];
        const int last = group_start_[static_cast<std::size_t>(g) + 1];
        if (last - first == 1) {
            // One row: ln(pi f) taken directly, and its posterior weight is 1.
            const double residual = design_.trait(first) - fitted(first);
            const double prior = prior_[static_cast<std::size_t>(first)];
            lnl += (prior == 1.0 ? 0.0 : std::log(prior)) - 0.5 * (residual * residual) / s2 - log_root;
            if (posteriors) posterior_[static_cast<std::size_t>(first)] = 1.0;
            continue;
        }
        double sum = 0.0;
        for (int r = first; r < last; ++r) {
            const double residual = design_.trait(r) - fitted(r);
            const double f = std::exp(-0.5 * (residual * residual) / s2) / root;
            const double weighted = prior_[static_cast<std::size_t>(r)] * f;
            density_[static_cast<std::size_t>(r)] = weighted;
            sum += weighted;
        }
        if (sum > 0.0 && std::isfinite(sum)) {
            lnl += std::log(sum);
            if (posteriors)
                for (int r = first; r < last; ++r)
                    posterior_[static_cast<std::size_t>(r)] = density_[static_cast<std::size_t>(r)] / sum;
            continue;
        }
        // The same sums in logarithms: ln(pi_k f_k) = ln pi_k - 0.5 e^2 / s2 - ln root.
        double top = -std::numeric_limits<double>::infinity();
        for (int r = first; r < last; ++r) {
            const double residual = design_.trait(r) - fitted(r);
            const double term = std::log(prior_[static_cast<std::size_t>(r)]) - 0.5 * (residual * residual) / s2;
            density_[static_cast<std::size_t>(r)] = term;
            top = std::max(top, term);
        }
        double scaled = 0.0;
        for (int r = first; r < last; ++r) scaled += std::exp(density_[static_cast<std::size_t>(r)] - top);
        lnl += top + std::log(scaled) - log_root;
        if (posteriors)
            for (int r = first; r < last; ++r)
                posterior_[static_cast<std::size_t>(r)] = std::exp(density_[static_cast<std::size_t>(r)] - top) / scaled;
    }
    return lnl;
}

FitStatistics WeightedRegression::weighted_regression_fit(const PositionRows& rows, QtlModel model) {
    reserve(rows.offspring);
    build_model_design(rows, model, design_);
    const int p = design_.p;
    const int n = design_.rows;

    // Prior weights, W and the offspring groups of the design rows.
    double w_sum = 0.0;
    groups_ = 0;
    for (int r = 0; r < n; ++r) {
        const double w = design_.weight(r);
        prior_[static_cast<std::size_t>(r)] = w;
        w_sum += w;
        if (r == 0 || design_.individual[static_cast<std::size_t>(r)] != design_.individual[static_cast<std::size_t>(r) - 1])
            group_start_[static_cast<std::size_t>(groups_++)] = r;
    }
    group_start_[static_cast<std::size_t>(groups_)] = n;

    if (n == 0) return undefined_fit(FitStatus::no_data, p, w_sum);
    const double dfe = w_sum - p;
    if (!(dfe > kRoundingOfW * w_sum)) return undefined_fit(FitStatus::too_few_individuals, p, w_sum);

    const auto fitted = [this, p](int r) {
        const double* x = &design_.values[static_cast<std::size_t>(r) * DesignMatrix::kColumns];
        double sum = 0.0;
        for (int j = 0; j < p; ++j) sum += coefficient_[static_cast<std::size_t>(j)] * x[j];
        return sum;
    };

    // First fit, with the pattern probabilities as weights.
    Variance v = solve(dfe);
    if (v.status != FitStatus::ok) return undefined_fit(v.status, p, w_sum);
    double lnl_old = mixture_log_likelihood(fitted, v.s2, true);
    if (!std::isfinite(lnl_old)) return undefined_fit(FitStatus::not_a_number, p, w_sum);

    // Reweighted fits with the posterior weights until lnL settles.
    const double settled = textio::single(0.001);
    double lnl = lnl_old;
    int fits = 0;
    bool converged = false;
    while (fits < max_reweighted_fits_) {
        for (int r = 0; r < n; ++r) design_.at(r, p) = posterior_[static_cast<std::size_t>(r)];
        v = solve(dfe);
        ++fits;
        if (v.status != FitStatus::ok) return undefined_fit(v.status, p, w_sum);
        lnl = mixture_log_likelihood(fitted, v.s2, true);
        if (!std::isfinite(lnl)) return undefined_fit(FitStatus::not_a_number, p, w_sum);
        if (std::abs(lnl - lnl_old) < settled) {
            converged = true;
            break;
        }
        lnl_old = lnl;
    }

    FitStatistics out;
    out.p = p;
    out.weight_sum = w_sum;
    out.reweighted_fits = fits;
    out.converged = converged;
    out.log_likelihood = lnl;
    std::span<numerics::GivensLeastSquares::Coefficient> table(out.coefficients.data(), static_cast<std::size_t>(p));
    if (table_ == Table::full) {
        out.error_mean_square = fit_.statistics(dfe, table);
    } else {
        std::array<double, kMaxRegressors> se{};
        out.error_mean_square = fit_.standard_errors(dfe, std::span<double>(se.data(), static_cast<std::size_t>(p)));
        for (int j = 0; j < p; ++j) {
            auto& c = out.coefficients[static_cast<std::size_t>(j)];
            c = {fit_.coefficient(j), se[static_cast<std::size_t>(j)], FitStatistics::kUndefined,
                 FitStatistics::kUndefined, FitStatistics::kUndefined};
        }
    }

    // Mean-only fit with the weights of the final fit.
    mean_fit_.start(1);
    const double one = 1.0;
    double yy = 0.0;
    for (int r = 0; r < n; ++r) {
        const double w = design_.weight(r);
        if (!(w > 0.0)) continue;
        mean_fit_.add_row(&one, w, design_.trait(r));
        yy += w * design_.trait(r) * design_.trait(r);
    }
    mean_fit_.solve(tolerance_);
    const double mean = mean_fit_.coefficient(0);
    const double sse0 = mean_fit_.sse();
    if (!std::isfinite(sse0)) return undefined_fit(FitStatus::not_a_number, p, w_sum);
    if (!(sse0 > tolerance_ * tolerance_ * yy)) return undefined_fit(FitStatus::no_residual_variance, p, w_sum);
    const double s0 = sse0 / (w_sum - 1.0);

    const double v_explained = 100.0 * (1.0 - out.error_mean_square / s0);
    out.variance_explained = v_explained >= 0.0 ? v_explained : 0.0;

    out.null_log_likelihood = mixture_log_likelihood([mean](int) { return mean; }, s0, false);
    if (!std::isfinite(out.null_log_likelihood)) return undefined_fit(FitStatus::not_a_number, p, w_sum);
    out.lod = (out.log_likelihood - out.null_log_likelihood) * kLog10E;
    out.status = FitStatus::ok;
    return out;
}

}  // namespace qtl_regression
