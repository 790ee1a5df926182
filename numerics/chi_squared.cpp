// DCHIDF: the chi-squared distribution function, from Boost.Math.
#include "numerics/numerics.hpp"
#include "numerics/quiet_policy.hpp"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <limits>
#include <sstream>

namespace numerics {

namespace {
namespace bm = boost::math;
using detail::QuietPolicy;
}  // namespace

double DCHIDF(double statistic, double df) {
    // The negated test also rejects NaN degrees of freedom.
    if (!(df >= 0.5)) {
        std::ostringstream msg;
        msg << "DCHIDF: the degrees of freedom, " << df << ", are below 0.5";
        throw TerminalError(msg.str());
    }
    if (std::isnan(statistic)) return std::numeric_limits<double>::quiet_NaN();
    // Non-positive and infinite statistics are answered before Boost is called, with 0 and 1, so
    // the distribution only ever sees finite positive values.
    if (statistic <= 0.0) return 0.0;
    if (std::isinf(statistic)) return 1.0;
    const bm::chi_squared_distribution<double, QuietPolicy> dist(df);
    return bm::cdf(dist, statistic);
}

}  // namespace numerics
