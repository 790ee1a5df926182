// SimilarityMatrix, DCLINK (single linkage) and CNUMB (cutting the tree).
#include "numerics/numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace numerics {

namespace {

inline std::size_t tri(int a, int b) {  // a > b
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(a - 1) / 2 + static_cast<std::size_t>(b);
}

}  // namespace

SimilarityMatrix::SimilarityMatrix(int n) : n_(n) {
    if (n < 0) throw TerminalError("SimilarityMatrix: negative number of objects");
    lower_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n > 0 ? n - 1 : 0) / 2, 0.0);
}

double SimilarityMatrix::get(int a, int b) const {
    if (a < 0 || b < 0 || a >= n_ || b >= n_)
        throw TerminalError("SimilarityMatrix: index outside 0.." + std::to_string(n_ - 1));
    if (a == b) return 0.0;
    return a > b ? lower_[tri(a, b)] : lower_[tri(b, a)];
}

void SimilarityMatrix::set(int a, int b, double value) {
    if (a < 0 || b < 0 || a >= n_ || b >= n_)
        throw TerminalError("SimilarityMatrix: index outside 0.." + std::to_string(n_ - 1));
    if (a == b) return;
    if (a > b)
        lower_[tri(a, b)] = value;
    else
        lower_[tri(b, a)] = value;
}

// Positions 0..n-1 are the columns; position k holds cluster cl[k]. Open
// positions form a doubly linked list in increasing order. For every open
// column k above the first open position:
//   M[k]  the largest similarity to an earlier open position (the nearest),
//   C[k]  how many earlier open positions have that similarity,
//   L[k]  the last (highest) of them,
//   nn[k] the column's neighbour as the tie rules keep it (one of them).
// With the new cluster kept at the lower position r, the set of objects at the
// open positions below any column k only grows, so M[k] never decreases and
// the update of M, C and L is O(1) per column; L needs a partial scan only
// when the last nearest position of a column is the closed one and other
// equal ones remain.
std::vector<Merge> DCLINK(SimilarityMatrix& similarity) {
    const int n = similarity.size();
    if (n < 3)
        throw TerminalError("DCLINK: single linkage needs at least 3 objects, got " + std::to_string(n));
    double* S = similarity.triangle();
    const std::size_t entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
    constexpr double kLowest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < entries; ++i)
        if (std::isnan(S[i])) S[i] = kLowest;

    std::vector<int> next(static_cast<std::size_t>(n) + 1), prev(static_cast<std::size_t>(n));
    std::vector<int> cl(static_cast<std::size_t>(n)), nn(static_cast<std::size_t>(n), -1),
        L(static_cast<std::size_t>(n), -1), C(static_cast<std::size_t>(n), 0);
    std::vector<double> M(static_cast<std::size_t>(n), kLowest);
    std::vector<double> cluster_level(2 * static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
        next[k] = k + 1;  // n ends the list
        prev[k] = k - 1;  // -1 before the head
        cl[k] = k;
    }
    int head = 0;

    // Build: first and last nearest earlier neighbour of every column.
    for (int k = 1; k < n; ++k) {
        const double* col = S + tri(k, 0);
        double m = col[0];
        int first = 0, last = 0, count = 1;
        for (int p = 1; p < k; ++p) {
            const double v = col[p];
            if (v > m) {
                m = v;
                first = last = p;
                count = 1;
            } else if (v == m) {
                last = p;
                ++count;
            }
        }
        M[k] = m;
        nn[k] = first;
        L[k] = last;
        C[k] = count;
    }

    std::vector<Merge> merges(static_cast<std::size_t>(n - 1));
    for (int step = 0; step < n - 1; ++step) {
        // The column nearest its neighbour: the first at the first merge, the
        // last after that.
        int c = -1;
        double best = kLowest;
        for (int k = next[head]; k < n; k = next[k]) {
            if (c < 0 || (step == 0 ? M[k] > best : M[k] >= best)) {
                c = k;
                best = M[k];
            }
        }
        const int r = nn[c];

        // Sons.
        const int a = cl[c], b = cl[r];  // a from the later column
        int left, right;
        if (a >= n && b >= n)
            left = cluster_level[b] > cluster_level[a] ? b : a;
        else if (a >= n)
            left = a;
        else if (b >= n)
            left = b;
        else
            left = std::max(a, b);
        right = left == a ? b : a;
        merges[step] = Merge{best, left, right};
        cluster_level[static_cast<std::size_t>(n + step)] = best;

        // Close position c; the new cluster sits at r.
        next[prev[c]] = next[c];
        if (next[c] < n) prev[next[c]] = prev[c];
        cl[r] = n + step;
        if (r == head && next[head] == n) break;  // last merge

        double mr = kLowest;
        int lr = -1, cr = 0;
        for (int x = head; x < n; x = next[x]) {
            if (x == r) continue;
            double& sr = x < r ? S[tri(r, x)] : S[tri(x, r)];
            const double sc = x < c ? S[tri(c, x)] : S[tri(x, c)];
            const double old_r = sr;
            const double v = std::max(old_r, sc);
            sr = v;
            if (x < r) {  // an entry of column r
                if (lr < 0 || v > mr) {
                    mr = v;
                    lr = x;
                    cr = 1;
                } else if (v == mr) {
                    lr = x;
                    ++cr;
                }
            } else if (x < c) {  // column x keeps c out of its candidates
                const bool recompute = nn[x] == r;
                if (v > M[x]) {
                    M[x] = v;
                    C[x] = 1;
                    L[x] = r;
                    nn[x] = r;
                } else if (v == M[x] && old_r != M[x]) {
                    ++C[x];
                    if (r > L[x]) L[x] = r;
                }
                if (recompute) nn[x] = L[x];
            } else {  // x > c: c leaves, r takes the larger similarity
                const double m = M[x];
                const bool rin = old_r == m, cin = sc == m, vin = v == m;
                C[x] += static_cast<int>(vin) - static_cast<int>(rin) - static_cast<int>(cin);
                if (L[x] == c) {
                    int last = r;
                    if (C[x] > 1) {
                        for (int q = prev[c]; q > r; q = prev[q]) {
                            if (S[tri(x, q)] == m) {
                                last = q;
                                break;
                            }
                        }
                    }
                    L[x] = last;
                }
                // Otherwise L[x] stays: when r is among the nearest now, it
                // was before or c was, and either way L[x] >= r already.
                if (nn[x] == r || nn[x] == c) nn[x] = L[x];
            }
        }
        if (lr >= 0) {
            M[r] = mr;
            C[r] = cr;
            L[r] = lr;
            nn[r] = lr;
        }
    }
    return merges;
}

Groups CNUMB(int n, std::span<const Merge> merges, int k) {
    if (n < 1 || merges.size() != static_cast<std::size_t>(n - 1))
        throw TerminalError("CNUMB: the merge list must hold n - 1 = " + std::to_string(n - 1) + " merges");
    if (k < 1 || k > n)
        throw TerminalError("CNUMB: the number of groups, " + std::to_string(k) + ", is outside 1.." +
                            std::to_string(n));
    const int nodes = 2 * n - 1;
    std::vector<int> group(static_cast<std::size_t>(nodes), 0);
    const int first_top = n - k;  // merges first_top..n-2 are cut away
    int g = 0;
    if (k == 1) {
        group[static_cast<std::size_t>(nodes - 1)] = ++g;
    } else {
        for (int j = first_top; j <= n - 2; ++j) {
            for (int son : {merges[static_cast<std::size_t>(j)].left, merges[static_cast<std::size_t>(j)].right}) {
                if (son < 0 || son >= n + j)
                    throw TerminalError("CNUMB: merge " + std::to_string(j + 1) + " has an invalid son");
                if (son >= n && son - n >= first_top) continue;  // one of the cut merges
                if (group[static_cast<std::size_t>(son)] != 0)
                    throw TerminalError("CNUMB: a son appears twice in the merge list");
                group[static_cast<std::size_t>(son)] = ++g;
            }
        }
    }
    if (g != k) throw TerminalError("CNUMB: the merge list is not a tree");
    for (int j = first_top - 1; j >= 0; --j) {
        const Merge& m = merges[static_cast<std::size_t>(j)];
        const int gj = group[static_cast<std::size_t>(n + j)];
        if (m.left < 0 || m.left >= n + j || m.right < 0 || m.right >= n + j || gj == 0)
            throw TerminalError("CNUMB: the merge list is not a tree");
        group[static_cast<std::size_t>(m.left)] = gj;
        group[static_cast<std::size_t>(m.right)] = gj;
    }
    Groups out;
    out.group_of.assign(static_cast<std::size_t>(n), 0);
    out.size.assign(static_cast<std::size_t>(k), 0);
    for (int i = 0; i < n; ++i) {
        const int gi = group[static_cast<std::size_t>(i)];
        if (gi == 0) throw TerminalError("CNUMB: the merge list is not a tree");
        out.group_of[static_cast<std::size_t>(i)] = gi;
        ++out.size[static_cast<std::size_t>(gi - 1)];
    }
    return out;
}

}  // namespace numerics
