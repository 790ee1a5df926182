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
// (stable), so all-equal values leave the permutation unchanged. +infinity
// sorts after every finite value; values that are not numbers come last, in
// their input order. `sorted` may be the same array as x.
// n = x.size() must be at least 1, and sorted and perm must hold n values
// (TerminalError otherwise).
void DSVRGP(std::span<const double> x, std::span<double> sorted, std::span<int> perm);

// y[i] = x[perm[i]].
template <class T>
void DPERMU(std::span<const T> x, std::span<const int> perm, std::span<T> y);

// Permutes the rows (by_rows) or columns of a row-major rows x cols matrix in
// place: rows: b(i, j) = a(perm[i], j); columns: b(i, j) = a(i, perm[j]).
template <class T>
void DPERMA(std::span<T> a, int rows, int cols, std::span<const int> perm, bool by_rows);

// Lower-tail chi-squared probability P(X <= statistic) for df degrees of
// freedom (df need not be whole). df below 0.5 (or not a number) is a
// TerminalError; a statistic <= 0 gives 0, +infinity gives 1 and a statistic
// that is not a number gives NaN.
double DCHIDF(double statistic, double df);

// Symmetric similarity table of n objects, stored as its lower triangle:
// entry (a, b) with a > b at index a (a - 1) / 2 + b, so the entries of one
// column against all earlier objects lie side by side. All entries start at 0.
// Indices outside 0..n-1 are a TerminalError; the diagonal plays no part
// (get(a, a) gives 0 and set(a, a, v) is ignored).
class SimilarityMatrix {
public:
    explicit SimilarityMatrix(int n = 0);
    int size() const { return n_; }
    double get(int a, int b) const;       // a != b
    void set(int a, int b, double value);  // sets (a, b) and (b, a)
    // The n (n - 1) / 2 stored entries in the order above.
    double* triangle() { return lower_.data(); }
    const double* triangle() const { return lower_.data(); }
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
// otherwise); the table is used as work space and left changed. Returns the
// n - 1 merges in order; their levels are similarities and never increase.
// Tie rules (they show in the merge list and decide group numbers):
//  - each column c >= 1 keeps its nearest earlier neighbour: of equal ones the
//    first when built at the start, the last when recomputed after a merge;
//  - the next merge joins the column nearest its neighbour with that neighbour:
//    of equal ones the first at the first merge, the last after each merge;
//  - sons: of two clusters the one formed at the higher similarity goes left
//    (equal: the later column's); a cluster goes left of an object; of two
//    objects the higher number goes left.
// The working in full, which fixes every tie: the columns are the positions
// 0..n-1, each holding one cluster (at first object k at position k). A merge
// of column c with its neighbour r < c puts the new cluster at position r and
// closes position c; the similarity of the new cluster to every other open
// position is the larger of the two old ones. After the merge, column r and
// every open column whose neighbour was r or c are recomputed (the last of the
// equal nearest); in any other column k > r the neighbour becomes r only when
// the new similarity of r exceeds the column's nearest similarity, and is kept
// otherwise. A similarity that is not a number counts as -infinity.
// O(n^2) memory; O(n) work per merge except when a recomputed column holds
// ties (then a scan over part of that column), O(n^2) time in practice.
std::vector<Merge> DCLINK(SimilarityMatrix& similarity);

// A text dendrogram of the merges (levels must rise strictly towards the root;
// merges[k].level is the print level) with `labels` at the leaves
// (labels.size() == merges.size() + 1; trailing blanks are not printed).
// Returns the lines to print (no line ends): a heading, one line per leaf in
// tree order (left son above right son) with horizontal bars drawn to the
// merge levels scaled over a fixed width, leaves at level 0 (or at the lowest
// level when a level is negative) and the root at the right, then a level
// scale. With more than 500 objects the first line is a warning that the
// output may be unreadable. A malformed merge list (a son out of range or used
// twice, a level not above its sons' levels) is a TerminalError.
// O(n x width).
std::vector<std::string> DTREEP(std::span<const Merge> merges, std::span<const std::string> labels);

// Cuts the tree into k groups (1 <= k <= n, merges.size() == n - 1;
// TerminalError otherwise). group_of[object] is 1..k,
// size[g-1] the number of objects of group g. The roots of the groups are the
// sons of the last k-1 merges taken in increasing merge order, left then
// right, skipping sons that are among those merges; k = 1 gives one group.
struct Groups {
    std::vector<int> group_of;
    std::vector<int> size;
};
Groups CNUMB(int n, std::span<const Merge> merges, int k);

// The character of an ASCII code (0..255; TerminalError otherwise).
char ACHAR(int code);

// A uniformly random permutation of 0..k-1 (k >= 0; negative k is a
// TerminalError): Fisher-Yates over a 64-bit Mersenne Twister, with unbiased
// bounded draws. The generator seeds itself from the clock at its first draw
// unless set_random_seed was called first; set_random_seed also restarts it.
// One generator serves the whole program (not for concurrent use).
std::vector<int> RNPER(int k);
void set_random_seed(std::uint64_t seed);

// Empirical quantiles of x (any order; values that are not numbers are left
// out) for each proportion q: with X(1) <= ... <= X(N), m = (N + 1) q,
// j = integer part of m (relative tolerance 2^-52), f = m - j: X(j) when f is
// zero to machine precision, X(1) when j = 0, X(N) when j = N, else
// (1 - f) X(j) + f X(j + 1). N = 0 gives NaN. A proportion that is not a
// number gives NaN; j below 0 counts as 0 and j above N as N.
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
// Each row is scaled by sqrt(w) and rotated into an upper-triangular R and a
// rotated response z; the part of the row that is rotated out adds to the
// SSE. After the last row solve() takes the regressors in order: regressor j
// is dependent when its squared residual norm after the earlier independent
// regressors, R(j, j)^2, is at most `tolerance` times its weighted sum of
// squares sum(w x_j^2) (that is 1 - R_j^2 <= tolerance, R_j^2 the uncentred
// squared multiple correlation with the earlier regressors; an all-zero column
// is always dependent). A dependent regressor gets coefficient 0 and is left
// out of the solution: its row of R is rotated into the later rows (the
// remainder adds to the SSE), so the other coefficients, the SSE and the
// standard errors are those of the fit without it.
//
// start(p) with p > max_p grows the work space once; otherwise nothing is
// allocated per fit (statistics() neither). add_row skips a row whose weight
// is not positive (or not a number). solve() ends a fit: call start() before
// the next one.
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
    // Error mean square s2 = sse / dfe and the coefficient table (p entries;
    // table.size() >= p), computed from the last solve. dfe is the caller's
    // (need not be whole). estimate = coefficient(j); std_error =
    // sqrt(s2 [(R'R)^-1]_jj) over the independent regressors; t = estimate /
    // std_error; p_value = two-sided Student t probability of |t| on dfe
    // degrees of freedom; vif = sum(w x_j^2) [(R'R)^-1]_jj (uncentred, as
    // without an intercept). A dependent regressor has estimate 0, std_error 0
    // and t, p_value, vif NaN. A dfe <= 0 gives s2 NaN and std_error, t,
    // p_value NaN for the independent regressors (estimate and vif stay).
    double statistics(double dfe, std::span<Coefficient> table) const;
    // s2 and the standard errors only (cheaper; no t distribution), with the
    // same rules; se.size() >= p.
    double standard_errors(double dfe, std::span<double> se) const;

private:
    int max_p_, p_ = 0, rank_ = 0, rows_ = 0;
    double sse_ = 0, wsum_ = 0;
    std::vector<double> r_;     // p x p upper triangle, row-major
    std::vector<double> z_;     // rotated response
    std::vector<double> colsq_; // weighted column sums of squares
    std::vector<double> coef_;
    std::vector<char> dependent_;
    mutable std::vector<double> work_;  // a row being rotated; (R'R)^-1 work
};

// Entry points under the names the rest of the code knows them by.
// DRGIVN: one weighted least-squares fit of y on the p columns of the
// row-major matrix x (n rows, leading dimension ldx) with weights w, no
// intercept. Rows whose weight is not positive are left out.
void DRGIVN(GivensLeastSquares& fit, int n, int p, const double* x, int ldx, const double* w,
            const double* y, double tolerance);
// The same with strided weights and responses: row i has weight w[i * incw]
// and response y[i * incy]. With a row-major design whose rows hold the p
// regressors, the weight and the response (ld values a row):
//   DRGIVN(fit, n, p, d, ld, d + p, ld, d + p + 1, ld, tolerance).
void DRGIVN(GivensLeastSquares& fit, int n, int p, const double* x, int ldx, const double* w,
            int incw, const double* y, int incy, double tolerance);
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
