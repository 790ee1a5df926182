// Numerical operations used by the programs: sorting with a permutation,
// permuting, the chi-squared distribution, single-linkage clustering with its
// tree print and group cut, random permutations, empirical quantiles and
// weighted least squares by Givens rotations.
//
// Indices are 0-based throughout (markers 0..n-1, clusters n..2n-2).
// A terminal error (an argument outside an operation's domain) throws
// TerminalError; the program ends with its message.
#pragma once

#include <cstdint>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace numerics {

class TerminalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Relative spacing of doubles, 2^-52.
double DMACH4();
// pi.
constexpr double PI = std::numbers::pi;

// Ascending sort of x. `perm` comes in preset by the caller (usually
// 0..n-1) and leaves carrying the same rearrangement as `sorted`:
// sorted[i] = x[k], perm_out[i] = perm_in[k]. Equal values keep their order
// (stable), so all-equal values leave the permutation unchanged.
// n = x.size() must be at least 1 (TerminalError otherwise).
void DSVRGP(std::span<const double> x, std::span<double> sorted, std::span<int> perm);

// y[i] = x[perm[i]].
template <class T>
void DPERMU(std::span<const T> x, std::span<const int> perm, std::span<T> y);

// Permutes the rows (by_rows) or columns of a row-major rows x cols matrix in
// place: rows: b(i, j) = a(perm[i], j); columns: b(i, j) = a(i, perm[j]).
template <class T>
void DPERMA(std::span<T> a, int rows, int cols, std::span<const int> perm, bool by_rows);

// Lower-tail chi-squared probability P(X <= statistic) for df degrees of
// freedom. df below 0.5 is a TerminalError.
double DCHIDF(double statistic, double df);

// Symmetric similarity table of n objects, stored as its lower triangle.
class SimilarityMatrix {
public:
    explicit SimilarityMatrix(int n = 0);
    int size() const { return n_; }
    double get(int a, int b) const;       // a != b
    void set(int a, int b, double value);  // sets (a, b) and (b, a)
private:
    int n_;
    std::vector<double> lower_;
};

// One merge of the clustering: its similarity level and its two sons.
// Sons 0..n-1 are objects; n + j is the cluster formed by merge j.
struct Merge {
    double level;
    int left;
    int right;
};

// Single-linkage clustering of a similarity table (n >= 3, TerminalError
// otherwise); the table is used as work space and left changed.
// Tie rules (they show in the merge list and decide group numbers):
//  - each column c >= 1 keeps its nearest earlier neighbour: of equal ones the
//    first when built at the start, the last when recomputed after a merge;
//  - the next merge joins the column nearest its neighbour with that neighbour:
//    of equal ones the first at the first merge, the last after each merge;
//  - sons: of two clusters the one formed at the higher similarity goes left
//    (equal: the later column's); a cluster goes left of an object; of two
//    objects the higher number goes left.
// O(n^2) time and memory.
std::vector<Merge> DCLINK(SimilarityMatrix& similarity);

// A text dendrogram of the merges (levels must rise strictly towards the root;
// merges[k].level is the print level) with `labels` at the leaves. Returns
// the lines to print (no line ends). With more than 500 objects the first line
// is a warning that the output may be unreadable.
std::vector<std::string> DTREEP(std::span<const Merge> merges, std::span<const std::string> labels);

// Cuts the tree into k groups (1 <= k <= n). group_of[object] is 1..k,
// size[g-1] the number of objects of group g. The roots of the groups are the
// sons of the last k-1 merges taken in increasing merge order, left then
// right, skipping sons that are among those merges; k = 1 gives one group.
struct Groups {
    std::vector<int> group_of;
    std::vector<int> size;
};
Groups CNUMB(int n, std::span<const Merge> merges, int k);

// The character of an ASCII code.
char ACHAR(int code);

// A uniformly random permutation of 0..k-1. The generator seeds itself from
// the clock at its first draw unless set_random_seed was called first.
std::vector<int> RNPER(int k);
void set_random_seed(std::uint64_t seed);

// Empirical quantiles of x (any order; values that are not numbers are left
// out) for each proportion q: with X(1) <= ... <= X(N), m = (N + 1) q,
// j = integer part of m (relative tolerance 2^-52), f = m - j: X(j) when f is
// zero to machine precision, X(1) when j = 0, X(N) when j = N, else
// (1 - f) X(j) + f X(j + 1). N = 0 gives NaN.
std::vector<double> DEQTIL(std::span<const double> x, std::span<const double> proportions);

// Weighted least squares by Givens rotations, row by row, with work space
// kept between fits (no allocation per fit once sized).
//
//   fit.start(p);                 // p regressors, no intercept
//   fit.add_row(x, w, y);         // for each row: x has p values, w > 0
//   fit.solve(tolerance);         // e.g. 100 * DMACH4()
//   fit.coefficient(j), fit.sse()
//   fit.statistics(dfe)           // DRSTAT: s2, standard errors, t, p, VIF
//
// A regressor whose weighted column is linearly dependent on the earlier
// ones within `tolerance` (relative to its own weighted norm) gets
// coefficient 0 and is left out of the solution (its standard error is 0).
class GivensLeastSquares {
public:
    explicit GivensLeastSquares(int max_p = 6);
    void start(int p);
    void add_row(const double* x, double w, double y);
    void solve(double tolerance);

    int p() const { return p_; }
    int rank() const { return rank_; }
    bool dependent(int j) const { return dependent_[j] != 0; }
    double coefficient(int j) const { return coef_[j]; }
    double sse() const { return sse_; }
    double weight_sum() const { return wsum_; }
    int rows() const { return rows_; }

    struct Coefficient {
        double estimate, std_error, t, p_value, vif;
    };
    // Error mean square s2 = sse / dfe and the coefficient table, computed from
    // the last solve. A dfe <= 0 gives s2 and the table entries as NaN.
    double statistics(double dfe, std::span<Coefficient> table) const;
    // s2 and the standard errors only (cheaper; no t distribution).
    double standard_errors(double dfe, std::span<double> se) const;

private:
    int max_p_, p_ = 0, rank_ = 0, rows_ = 0;
    double sse_ = 0, wsum_ = 0;
    std::vector<double> r_;     // p x p upper triangle, row-major
    std::vector<double> z_;     // rotated response
    std::vector<double> colsq_; // weighted column sums of squares
    std::vector<double> coef_;
    std::vector<char> dependent_;
    std::vector<double> work_;
};

// Entry points under the names the rest of the code knows them by.
// DRGIVN: one weighted least-squares fit of y on the p columns of the
// row-major matrix x (n rows, leading dimension ldx) with weights w, no
// intercept. Rows whose weight is not positive are left out.
void DRGIVN(GivensLeastSquares& fit, int n, int p, const double* x, int ldx, const double* w,
            const double* y, double tolerance);
// DRSTAT: the statistics of the last DRGIVN fit with dfe error degrees of
// freedom; returns s2.
double DRSTAT(const GivensLeastSquares& fit, double dfe,
              std::span<GivensLeastSquares::Coefficient> table);

// ---------------------------------------------------------------------------
template <class T>
void DPERMU(std::span<const T> x, std::span<const int> perm, std::span<T> y) {
    for (std::size_t i = 0; i < perm.size(); ++i) y[i] = x[static_cast<std::size_t>(perm[i])];
}

template <class T>
void DPERMA(std::span<T> a, int rows, int cols, std::span<const int> perm, bool by_rows) {
    std::vector<T> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(rows) * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const int si = by_rows ? perm[i] : i;
            const int sj = by_rows ? j : perm[j];
            a[static_cast<std::size_t>(i) * cols + j] = copy[static_cast<std::size_t>(si) * cols + sj];
        }
}

}  // namespace numerics
