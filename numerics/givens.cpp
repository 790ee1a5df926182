// Weighted least squares by Givens rotations (DRGIVN) and its statistics
// (DRSTAT).
#include "numerics/numerics.hpp"
#include "numerics/quiet_policy.hpp"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

namespace numerics {

namespace {

namespace bm = boost::math;
using detail::QuietPolicy;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rotates the row (a[from..p-1], b) into the rows from..p-1 of the p x p
// upper triangle R (row-major) and the rotated response z; returns what is
// left of b, the row's residual part. a is used as work space.
inline double rotate_in(double* R, double* z, int p, double* a, double b, int from) {
    // Entries before from are taken to be zero already; each step zeroes a[j] against row j of R.
    for (int j = from; j < p; ++j) {
        const double aj = a[j];
        // A zero entry needs no rotation.
        if (aj == 0.0) continue;
        double* Rj = R + static_cast<std::ptrdiff_t>(j) * p;
        const double rjj = Rj[j];
        if (rjj == 0.0) {
            // An empty row of R takes the row over whole (sign chosen so
            // that the diagonal is positive); nothing is left over.
            const double sign = aj > 0.0 ? 1.0 : -1.0;
            Rj[j] = sign * aj;
            for (int k = j + 1; k < p; ++k) Rj[k] = sign * a[k];
            z[j] = sign * b;
            return 0.0;
        }
        // Example: rjj = 3 and aj = 4 give rr = 5, c = 0.6 and s = 0.8; the rotated a[j] would be
        // 0.6 × 4 − 0.8 × 3 = 0.
        const double rr = std::sqrt(rjj * rjj + aj * aj);
        const double c = rjj / rr, s = aj / rr;
        Rj[j] = rr;
        for (int k = j + 1; k < p; ++k) {
            const double t = Rj[k];
            Rj[k] = c * t + s * a[k];
            a[k] = c * a[k] - s * t;
        }
        const double t = z[j];
        z[j] = c * t + s * b;
        // The response is rotated alongside the row; whatever is left after the last column is
        // this row's residual.
        b = c * b - s * t;
    }
    return b;
}

}  // namespace

// work_ holds m × m + m values: the row buffer uses its start, and the standard errors use it for
// the inverse of R followed by its diagonal.
GivensLeastSquares::GivensLeastSquares(int max_p) : max_p_(max_p) {
    if (max_p < 0) throw TerminalError("GivensLeastSquares: negative number of regressors");
    const auto m = static_cast<std::size_t>(max_p);
    r_.assign(m * m, 0.0);
    z_.assign(m, 0.0);
    colsq_.assign(m, 0.0);
    coef_.assign(m, 0.0);
    dependent_.assign(m, 0);
    work_.assign(m * m + m, 0.0);
}

void GivensLeastSquares::start(int p) {
    if (p < 0) throw TerminalError("GivensLeastSquares: negative number of regressors");
    // Growing replaces the whole object with a larger one, so max_p_ rises to p.
    if (p > max_p_) {
        *this = GivensLeastSquares(p);
    }
    p_ = p;
    rank_ = 0;
    rows_ = 0;
    sse_ = 0.0;
    wsum_ = 0.0;
    const auto m = static_cast<std::size_t>(p);
    // Only the leading p × p block is cleared, because R is stored row-major with stride p.
    std::fill(r_.begin(), r_.begin() + static_cast<std::ptrdiff_t>(m * m), 0.0);
    for (std::size_t j = 0; j < m; ++j) {
        z_[j] = 0.0;
        colsq_[j] = 0.0;
        coef_[j] = 0.0;
        dependent_[j] = 0;
    }
}

void GivensLeastSquares::add_row(const double* x, double w, double y) {
    // Non-positive or NaN weights are ignored and are counted in neither rows_ nor wsum_.
    if (!(w > 0.0)) return;
    // Scaling the row and the response by √w turns weighted least squares into ordinary least
    // squares on the scaled rows.
    const double sw = std::sqrt(w);
    double* a = work_.data();
    for (int j = 0; j < p_; ++j) {
        a[j] = sw * x[j];
        // colsq_ accumulates each scaled column's sum of squares, the scale for the dependence
        // test and for the VIF.
        colsq_[static_cast<std::size_t>(j)] += a[j] * a[j];
    }
    const double rest = rotate_in(r_.data(), z_.data(), p_, a, sw * y, 0);
    // The squared leftover of each row adds to the residual sum of squares.
    sse_ += rest * rest;
    wsum_ += w;
    ++rows_;
}

void GivensLeastSquares::solve(double tolerance) {
    const int p = p_;
    double* R = r_.data();
    double* z = z_.data();
    double* a = work_.data();
    const double tol = tolerance > 0.0 ? tolerance : 0.0;
    rank_ = 0;
    for (int j = 0; j < p; ++j) {
        double* Rj = R + static_cast<std::ptrdiff_t>(j) * p;
        const double rjj = Rj[j];
        // A column counts as dependent when rjj² ≤ tol × its sum of squares; with colsq 100 and
        // tol 1e-8, |rjj| must exceed 1e-3, and with tol 0 only a zero diagonal fails.
        if (rjj * rjj > tol * colsq_[static_cast<std::size_t>(j)]) {
            dependent_[static_cast<std::size_t>(j)] = 0;
            ++rank_;
            continue;
        }
        // Dependent: take the column out and fold its row of R into the
        // later rows, as if it were one more observation of them.
        dependent_[static_cast<std::size_t>(j)] = 1;
        for (int k = j + 1; k < p; ++k) a[k] = Rj[k];
        const double b = z[j];
        // The row is cleared before being rotated back in, so the rows after j absorb it; its
        // leftover adds to sse_.
        for (int k = j; k < p; ++k) Rj[k] = 0.0;
        z[j] = 0.0;
        const double rest = rotate_in(R, z, p, a, b, j + 1);
        sse_ += rest * rest;
    }
    // Back-substitution from the last row upwards; dependent coefficients are set to 0, so later
    // terms contribute nothing to earlier rows.
    for (int j = p - 1; j >= 0; --j) {
        if (dependent_[static_cast<std::size_t>(j)]) {
            coef_[static_cast<std::size_t>(j)] = 0.0;
            continue;
        }
        const double* Rj = R + static_cast<std::ptrdiff_t>(j) * p;
        double s = z[j];
        for (int k = j + 1; k < p; ++k) s -= Rj[k] * coef_[static_cast<std::size_t>(k)];
        coef_[static_cast<std::size_t>(j)] = s / Rj[j];
    }
}

namespace {

// diag[j] = [(R'R)^-1]_jj over the independent regressors (R restricted to
// them is upper triangular with a nonzero diagonal); 0 for dependent ones.
// T (p x p) is work space for the inverse of R.
void inverse_diagonal(const double* R, const std::vector<char>& dependent, int p, double* T, double* diag) {
    // Columns of T = R^-1, by back-substitution; dependent rows and columns
    // are left out (kept 0).
    for (int i = 0; i < p * p; ++i) T[i] = 0.0;
    // Column col of R⁻¹ is solved upwards from the diagonal, using only independent rows.
    for (int col = 0; col < p; ++col) {
        if (dependent[static_cast<std::size_t>(col)]) continue;
        for (int i = col; i >= 0; --i) {
            if (dependent[static_cast<std::size_t>(i)]) continue;
            const double* Ri = R + static_cast<std::ptrdiff_t>(i) * p;
            double s = i == col ? 1.0 : 0.0;
            for (int k = i + 1; k <= col; ++k) s -= Ri[k] * T[k * p + col];
            T[i * p + col] = s / Ri[i];
        }
    }
    for (int j = 0; j < p; ++j) {
        double s = 0.0;
        // Because (R'R)⁻¹ = R⁻¹R⁻ᵀ, its jth diagonal entry is the squared norm of row j of R⁻¹.
        for (int k = j; k < p; ++k) s += T[j * p + k] * T[j * p + k];
        diag[j] = s;
    }
}

}  // namespace

double GivensLeastSquares::standard_errors(double dfe, std::span<double> se) const {
    if (se.size() < static_cast<std::size_t>(p_))
        throw TerminalError("GivensLeastSquares: the standard error table needs " + std::to_string(p_) + " entries");
    // When dfe ≤ 0 the variance is NaN, so every independent standard error is NaN and dependent
    // ones stay 0.
    const double s2 = dfe > 0.0 ? sse_ / dfe : kNaN;
    double* T = work_.data();
    double* diag = T + static_cast<std::ptrdiff_t>(p_) * p_;
    inverse_diagonal(r_.data(), dependent_, p_, T, diag);
    for (int j = 0; j < p_; ++j)
        se[static_cast<std::size_t>(j)] = dependent_[static_cast<std::size_t>(j)] ? 0.0 : std::sqrt(s2 * diag[j]);
    return s2;
}

double GivensLeastSquares::statistics(double dfe, std::span<Coefficient> table) const {
    if (table.size() < static_cast<std::size_t>(p_))
        throw TerminalError("GivensLeastSquares: the coefficient table needs " + std::to_string(p_) + " entries");
    const double s2 = dfe > 0.0 ? sse_ / dfe : kNaN;
    double* T = work_.data();
    double* diag = T + static_cast<std::ptrdiff_t>(p_) * p_;
    inverse_diagonal(r_.data(), dependent_, p_, T, diag);
    for (int j = 0; j < p_; ++j) {
        Coefficient& c = table[static_cast<std::size_t>(j)];
        c.estimate = coef_[static_cast<std::size_t>(j)];
        if (dependent_[static_cast<std::size_t>(j)]) {
            c.std_error = 0.0;
            c.t = c.p_value = c.vif = kNaN;
            continue;
        }
        c.std_error = std::sqrt(s2 * diag[j]);
        c.t = c.estimate / c.std_error;
        // The VIF is the column's scaled sum of squares times its diagonal entry of (R'R)⁻¹.
        c.vif = colsq_[static_cast<std::size_t>(j)] * diag[j];
        if (dfe > 0.0 && !std::isnan(c.t)) {
            const bm::students_t_distribution<double, QuietPolicy> dist(dfe);
            // The two-sided p-value doubles the upper tail beyond |t|.
            c.p_value = 2.0 * bm::cdf(bm::complement(dist, std::fabs(c.t)));
        } else {
            c.p_value = kNaN;
        }
    }
    return s2;
}

void DRGIVN(GivensLeastSquares& fit, int n, int p, const double* x, int ldx, const double* w, int incw,
            const double* y, int incy, double tolerance) {
    // ldx is the row stride of x and must cover all p regressors.
    if (n < 0 || p < 0 || ldx < p)
        throw TerminalError("DRGIVN: invalid dimensions (n " + std::to_string(n) + ", p " + std::to_string(p) +
                            ", leading dimension " + std::to_string(ldx) + ")");
    fit.start(p);
    for (int i = 0; i < n; ++i) {
        // Weights and responses are read with strides incw and incy.
        const double wi = w[static_cast<std::ptrdiff_t>(i) * incw];
        if (!(wi > 0.0)) continue;
        fit.add_row(x + static_cast<std::ptrdiff_t>(i) * ldx, wi, y[static_cast<std::ptrdiff_t>(i) * incy]);
    }
    // solve runs once, after every row has been added; it sets the rank, the dependent flags and
    // the coefficients that the statistics read.
    fit.solve(tolerance);
}

void DRGIVN(GivensLeastSquares& fit, int n, int p, const double* x, int ldx, const double* w, const double* y,
            double tolerance) {
    // Contiguous weights and responses use stride 1.
    DRGIVN(fit, n, p, x, ldx, w, 1, y, 1, tolerance);
}

double DRSTAT(const GivensLeastSquares& fit, double dfe, std::span<GivensLeastSquares::Coefficient> table) {
    return fit.statistics(dfe, table);
}

}  // namespace numerics
