#include "qtlprob/trait_file.hpp"

#include <string>

namespace qtlprob {

namespace {

int read_trait_count(textio::InputFile& in) {
    int count = 0;
    auto st = in.statement();
    st.get(count, "number of traits");
    st.end();
    if (count < 0) in.fail("the number of traits must not be negative");
    return count;
}

// Reads `names` names of `width` characters in one read, then per offspring
// one read of the identifier and `values` values.
TraitValues read_traits(textio::InputFile& in, int offspring, int names, int values, std::size_t width) {
    // Tables grow as values are read, so a damaged count ends the run at the
    // end of the file rather than in a huge allocation.
    TraitValues traits;
    {
        auto st = in.statement();
        for (int t = 0; t < names; ++t) {
            std::string name(width, ' ');
            st.get(name, width, "name of trait " + std::to_string(t + 1));
            traits.names.push_back(std::move(name));
        }
    }
    traits.values.resize(values);
    for (int i = 0; i < offspring; ++i) {
        auto st = in.statement();
        int identifier = 0;
        st.get(identifier, "identifier of offspring " + std::to_string(i + 1));
        for (int t = 0; t < values; ++t) {
            double value = 0.0;
            st.get(value, "value of trait " + std::to_string(t + 1) + " for offspring " + std::to_string(i + 1));
            traits.values[t].push_back(value);
        }
    }
    return traits;
}

}  // namespace


TraitValues read_qtlprob_traits(textio::InputFile& in, int offspring) {
    const int count = read_trait_count(in);
    return read_traits(in, offspring, count, count, 20);
}

SingleTraitReading read_qtlmodel_traits(textio::InputFile& in, int offspring) {
    SingleTraitReading reading;
    reading.trait_count = read_trait_count(in);
    if (reading.trait_count > 1) {
        reading.more_than_one_trait = true;
        return reading;
    }
    // A file of no trait is read through like any other (its empty list of
    // names, then the identifiers) and gives no trait to scan.
    const int traits = reading.trait_count < 1 ? 0 : 1;
    reading.traits = read_traits(in, offspring, traits, traits, 10);
    return reading;
}

TraitValues read_qtlperm_traits(textio::InputFile& in, int offspring) {
    read_trait_count(in);
    return read_traits(in, offspring, 1, 1, 10);
}

TraitValues read_qtlpermall_traits(textio::InputFile& in, int offspring) {
    return read_qtlperm_traits(in, offspring);
}

}  // namespace qtlprob
