// qtlprob: the inheritance configurations of the mapped parent's homologues
// in every offspring, the trait scan, and the configuration file for
// qtlmodel, qtlperm and qtlpermall.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace qtlprob {

// Asks for the file-name stem and the parent to map, reads stem.loc,
// stem.qua and stem.map, writes stemQTL.out and the search trace stem.rec,
// and last tempqtl/test.txt, all in `folder`. Returns 0 when done and 1 when
// the parent answer is neither 1 nor 2 ("Problem with parent"; no file is
// created). Input problems throw textio::InputError.
int qtl_probabilities_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder);

}  // namespace qtlprob
