// Helpers for the tests of qtlmodel, qtlperm and qtlpermall: the inputs of a
// scan written into a temporary working folder. The folder itself and the
// records of what the programs write come from support/test_support.hpp.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "../qtl_regression/store_builder.hpp"
#include "qtlprob/configuration_file.hpp"
#include "support/test_support.hpp"

namespace scan_fixture {

using Records = std::vector<std::string>;

// tempqtl/test.txt as qtlprob writes it.
inline void write_store(const test_support::TempFolder& folder, const qtl_regression::ConfigurationStore& store) {
    qtlprob::write_configuration_file(store, folder.path());
}

// A trait file of one trait: the count, the name, and per offspring its
// number and value.
inline void write_one_trait(const test_support::TempFolder& folder, const std::string& stem, const std::string& name,
                            const std::vector<double>& values) {
    std::ostringstream s;
    s << "1\r\n" << name << "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) s << i + 1 << ' ' << values[i] << "\r\n";
    folder.write(stem + ".qua", s.str());
}

}  // namespace scan_fixture
