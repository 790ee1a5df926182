// Helpers of the qtlprob tests only; those that every test shares are in
// support/test_support.hpp.
#pragma once

#include <cstddef>
#include <string>

namespace qtlprob_test {

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace qtlprob_test
