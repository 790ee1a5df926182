// The inputs of qtlmodel, qtlperm and qtlpermall: the trait file
// (stem followed by ".qua") and the configuration file tempqtl/test.txt that
// qtlprob left in the working folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "qtl_regression/configuration_store.hpp"
#include "qtl_regression/map_scan.hpp"
#include "textio/textio.hpp"

namespace qtlmodel {

struct ScanInputFiles {
    std::unique_ptr<textio::InputFile> traits;
    std::unique_ptr<textio::InputFile> configurations;
};

// Opens stem.qua and then tempqtl/test.txt as inputs of the run `files`, in
// that order; each must exist (textio::InputError naming the file otherwise).
ScanInputFiles open_scan_inputs(const std::filesystem::path& folder, const std::string& stem, textio::RunFiles& files);

// The scan of a store read from the configuration file. A store the scan
// cannot use (no locus, a map beyond the longest the scan takes) is a fault
// of that file: textio::InputError naming it.
qtl_regression::MapScan start_scan(qtl_regression::ConfigurationStore& store);

}  // namespace qtlmodel
