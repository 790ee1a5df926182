#include "qtlprob/trait_file.hpp"

#include <sstream>
#include <string>
#include <vector>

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

bool is_blank(std::string_view record) { return record.find_first_not_of(" \t") == std::string_view::npos; }

// Called after the last offspring's read: refuses a file that holds further
// values, naming both counts. The rest of the file is read as offspring rows
// of the same shape (an identifier and `values` values, each row starting on
// a new record) and counted; a row cut short at the end counts as one.
// Blank records are no values.
void refuse_further_offspring(textio::InputFile& in, int offspring, int values, std::string_view count_source) {
    std::vector<std::string> rest;  // from the first record that is not blank
    long rest_start = 0;
    std::size_t last_value_record = 0;
    for (auto record = in.next_record(); record; record = in.next_record()) {
        if (rest.empty() && is_blank(*record)) continue;
        if (rest.empty()) rest_start = in.line();
        if (!is_blank(*record)) last_value_record = rest.size();
        rest.push_back(std::move(*record));
    }
    if (rest.empty()) return;

    std::string text;
    for (const auto& record : rest) (text += record) += '\n';
    std::istringstream stream(text);
    textio::InputFile remainder(stream, in.name());
    const long last_line = static_cast<long>(last_value_record) + 1;
    long rows = 0;
    while (remainder.line() < last_line) {
        ++rows;
        try {
            auto st = remainder.statement();
            std::string item;
            for (int k = 0; k <= values; ++k) st.get(item, 0, "a value after the last offspring");
        } catch (const textio::InputError&) {
            break;  // the last row is cut short
        }
    }
    throw textio::InputError(in.name(), rest_start - 1 + remainder.line(),
                             "the file holds " + std::to_string(offspring + rows) + " offspring but " +
                                 std::string(count_source) + " has " + std::to_string(offspring));
}

// Reads `names` names of `width` characters in one read, then per offspring
// one read of the identifier and `values` values, and refuses values after
// the last offspring. With `every_name_given` the names back the trait
// count: a slash or a null value among them ends the run at once, so that a
// short record cannot stand for a huge count.
TraitValues read_traits(textio::InputFile& in, int offspring, std::string_view count_source, int names, int values,
                        std::size_t width, bool every_name_given) {
    // Tables grow as values are read, so a damaged count ends the run at the
    // end of the file rather than in a huge allocation.
    TraitValues traits;
    {
        auto st = in.statement();
        for (int t = 0; t < names; ++t) {
            std::string name(width, ' ');
            if (!st.get(name, width, "name of trait " + std::to_string(t + 1)) && every_name_given)
                in.fail("the names stop before trait " + std::to_string(t + 1) + " of " + std::to_string(names) +
                        " (a slash or a null value): every trait must be named");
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
    refuse_further_offspring(in, offspring, values, count_source);
    return traits;
}

}  // namespace


TraitValues read_qtlprob_traits(textio::InputFile& in, int offspring, std::string_view count_source) {
    const int count = read_trait_count(in);
    return read_traits(in, offspring, count_source, count, count, 20, true);
}

SingleTraitReading read_qtlmodel_traits(textio::InputFile& in, int offspring, std::string_view count_source) {
    SingleTraitReading reading;
    reading.trait_count = read_trait_count(in);
    if (reading.trait_count > 1) {
        reading.more_than_one_trait = true;
        return reading;
    }
    // A file of no trait is read through like any other (its empty list of
    // names, then the identifiers) and gives no trait to scan.
    const int traits = reading.trait_count < 1 ? 0 : 1;
    reading.traits = read_traits(in, offspring, count_source, traits, traits, 10, false);
    return reading;
}

TraitValues read_qtlperm_traits(textio::InputFile& in, int offspring, std::string_view count_source) {
    read_trait_count(in);
    return read_traits(in, offspring, count_source, 1, 1, 10, false);
}

TraitValues read_qtlpermall_traits(textio::InputFile& in, int offspring, std::string_view count_source) {
    return read_qtlperm_traits(in, offspring, count_source);
}

}  // namespace qtlprob
