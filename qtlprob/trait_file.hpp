// The trait file (stem followed by ".qua"): the number of traits, the trait
// names, then for every offspring an integer identifier (read, not used) and
// its trait values. Each of the three kinds of read starts on a new record
// and runs over as many records as its items need; what is left of its last
// record is passed over.
//
// The four QTL programs read it differently:
//   qtlprob                 T names of 20 characters, T values per offspring
//   qtlmodel                one trait only: a file of more than one is reported
//                           back, names of 10 characters
//   qtlperm, qtlpermall     the first name (10 characters) and the first value
//                           per offspring
// The number of offspring comes from the marker score file (qtlprob) or from
// the configuration file (the other three); `count_source` names that file in
// messages. A file that holds values after the last offspring read (values
// on the same record as the last offspring's read excepted, blank records
// aside) is refused: the message gives the number of offspring rows the file
// holds and the count of `count_source`.
#pragma once

#include <string_view>

#include "qtlprob/qprob.hpp"
#include "textio/textio.hpp"

namespace qtlprob {

// qtlprob: every trait, names of 20 characters. Refuses a negative count,
// and names left out by a slash or a null value: the names back the count
// that sizes the tables.
TraitValues read_qtlprob_traits(textio::InputFile& in, int offspring, std::string_view count_source);

// qtlmodel: when the file holds more than one trait, only the count has been
// read and `more_than_one_trait` is set (the caller says "This program is for
// one trait at a time." and asks again). Names of 10 characters. A file of
// no trait gives `traits` without names or values.
struct SingleTraitReading {
    bool more_than_one_trait = false;
    int trait_count = 0;
    TraitValues traits;  // one trait (none for a file of no trait) when more_than_one_trait is false
};
SingleTraitReading read_qtlmodel_traits(textio::InputFile& in, int offspring, std::string_view count_source);

// qtlperm and qtlpermall: the count (not used), one name of 10 characters,
// then per offspring the identifier and one value; the rest of each record
// is passed over.
TraitValues read_qtlperm_traits(textio::InputFile& in, int offspring, std::string_view count_source);
TraitValues read_qtlpermall_traits(textio::InputFile& in, int offspring, std::string_view count_source);

}  // namespace qtlprob
