// DEQTIL: empirical quantiles by the (N + 1) q rule.
#include "numerics/numerics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace numerics {

std::vector<double> DEQTIL(std::span<const double> x, std::span<const double> proportions) {
    std::vector<double> v;
    v.reserve(x.size());
    for (double value : x)
        if (!std::isnan(value)) v.push_back(value);
    std::sort(v.begin(), v.end());
    const double eps = DMACH4();
    const auto N = static_cast<double>(v.size());
    std::vector<double> out(proportions.size(), std::numeric_limits<double>::quiet_NaN());
    if (v.empty()) return out;
    auto X = [&](double j) { return v[static_cast<std::size_t>(j) - 1]; };  // X(1) .. X(N)
    for (std::size_t i = 0; i < proportions.size(); ++i) {
        const double q = proportions[i];
        if (std::isnan(q)) continue;
        const double m = (N + 1.0) * q;
        // Adding eps * m before the floor turns an m that rounding left just below a whole number
        // into that number; f may then be slightly negative, which the test below treats as zero.
        double j = std::floor(m + eps * m);
        const double f = m - j;
        // j is clamped after f is taken. With N = 4 and q = 1.2: m = 6, j = 6 and f = 0; j clamps
        // to 4, so X(4) is returned.
        j = std::clamp(j, 0.0, N);
        if (j >= 1.0 && std::fabs(f) < j * eps)
            out[i] = X(j);
        else if (j < 1.0)
            out[i] = X(1.0);
        else if (j >= N)
            out[i] = X(N);
        else
            out[i] = (1.0 - f) * X(j) + f * X(j + 1.0);
    }
    return out;
}

}  // namespace numerics
