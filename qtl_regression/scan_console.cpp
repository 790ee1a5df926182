/*
 * Writes the console records that announce a fit: one overload for a named trait, one for a
 * permutation number, each followed by the same " CL " position record. The layouts sit at
 * namespace scope, so each is built only once.
 */
#include "qtl_regression/scan_console.hpp"

namespace qtl_regression {

namespace {
const textio::Layout kTraitLine("A, I4, 2X, A");
const textio::Layout kNumberLine("A, I4");
const textio::Layout kPositionLine("A, F7.1");
constexpr std::string_view kCall = "Call weighted regression for trait ";
}  // namespace

void write_fit_announcement(textio::RecordWriter& console, int trait_number, std::string_view name, double cm) {
    console.fixed(kTraitLine, {kCall, trait_number, name});
    console.fixed(kPositionLine, {" CL ", cm});
}

void write_fit_announcement(textio::RecordWriter& console, int permutation_number, double cm) {
    console.fixed(kNumberLine, {kCall, permutation_number});
    console.fixed(kPositionLine, {" CL ", cm});
}

}  // namespace qtl_regression
