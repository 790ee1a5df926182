// Boost.Math error policy of the numerical layer: domain, overflow,
// evaluation and pole errors give a value (NaN or infinity) that the caller
// checks, never an exception or a message.
#pragma once

#include <boost/math/policies/policy.hpp>

namespace numerics::detail {

namespace bm = boost::math;
using QuietPolicy = bm::policies::policy<bm::policies::domain_error<bm::policies::ignore_error>,
                                         bm::policies::overflow_error<bm::policies::ignore_error>,
                                         bm::policies::evaluation_error<bm::policies::ignore_error>,
                                         bm::policies::pole_error<bm::policies::ignore_error>>;

}  // namespace numerics::detail
