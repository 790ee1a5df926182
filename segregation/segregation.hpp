// The segregation program: for every marker of a marker score file, the
// observed offspring band patterns, the parental genotype configurations
// with their posterior probabilities and, on request, the double-reduction
// test and the expected patterns of every configuration examined.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace segregation {

// Runs the dialogue on `in`/`out` and reads and writes the files in
// `folder`. Returns the exit status; input problems throw textio::InputError.
int segregation_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);

}  // namespace segregation
