// The linkage grouping program: classifies every marker of a marker score
// file by its dosage in each parent, writes the class lists and a data block
// for Genstat, clusters each parent's simplex markers into linkage groups and
// tests simplex markers for linkage with the duplex, three-to-one and
// configured other markers.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace linkgroups {

// Runs the dialogue on `in`/`out` and reads and writes the files in
// `folder`. Returns the exit status; input problems throw textio::InputError.
int marker_grouping_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);

}  // namespace linkgroups
