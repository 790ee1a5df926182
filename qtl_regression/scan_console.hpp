// The console records that announce every fit of a scan.
#pragma once

#include <string_view>

#include "textio/textio.hpp"

namespace qtl_regression {

// "Call weighted regression for trait ", the trait number and its name
// (laid out as A, I4, 2X, A), then " CL " and the position in cM (A, F7.1).
void write_fit_announcement(textio::RecordWriter& console, int trait_number, std::string_view name, double cm);

// The same for a permutation: "Call weighted regression for trait " and the
// permutation number (A, I4), then " CL " and the position (A, F7.1).
void write_fit_announcement(textio::RecordWriter& console, int permutation_number, double cm);

}  // namespace qtl_regression
