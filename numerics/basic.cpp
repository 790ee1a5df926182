// DMACH4, DSVRGP and ACHAR.
#include "numerics/numerics.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace numerics {

// Returns 2^-52, the gap between 1 and the next larger double.
double DMACH4() { return 0x1p-52; }

namespace {

// Ascending order with NaN after everything (a strict weak order).
inline bool before(double a, double b) {
    // A NaN comes before nothing, and any other number comes before a NaN, so NaNs sort last and
    // count as equal to each other.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

struct Keyed {
    double key;
    int perm;
};

// Stable insertion sort: fast for the short vectors the programs sort.
void insertion_sort(Keyed* v, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const Keyed item = v[i];
        std::size_t j = i;
        while (j > 0 && before(item.key, v[j - 1].key)) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = item;
    }
}

}  // namespace

void DSVRGP(std::span<const double> x, std::span<double> sorted, std::span<int> perm) {
    const std::size_t n = x.size();
    // Empty input is rejected.
    if (n < 1) throw TerminalError("DSVRGP: the number of values to sort must be at least 1");
    if (sorted.size() < n || perm.size() < n)
        throw TerminalError("DSVRGP: the sorted values and the permutation need room for " +
                            std::to_string(n) + " entries");
    constexpr std::size_t kSmall = 32;
    std::array<Keyed, kSmall> local;
    std::vector<Keyed> heap;
    Keyed* v = local.data();
    if (n > kSmall) {
        heap.resize(n);
        v = heap.data();
    }
    // perm is read as input: each entry travels with its key, so the caller must fill perm with
    // labels beforehand.
    for (std::size_t i = 0; i < n; ++i) v[i] = Keyed{x[i], perm[i]};
    // Up to 32 values are sorted in the stack buffer by insertion sort, larger inputs on the heap
    // by stable_sort; both keep equal keys in input order.
    if (n <= kSmall) {
        insertion_sort(v, n);
    } else {
        std::stable_sort(v, v + n, [](const Keyed& a, const Keyed& b) { return before(a.key, b.key); });
    }
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = v[i].key;
        perm[i] = v[i].perm;
    }
}

char ACHAR(int code) {
    if (code < 0 || code > 255)
        throw TerminalError("ACHAR: character code " + std::to_string(code) + " is outside 0..255");
    // Going through unsigned char maps codes 128 to 255 onto the byte with that value.
    return static_cast<char>(static_cast<unsigned char>(code));
}

}  // namespace numerics
