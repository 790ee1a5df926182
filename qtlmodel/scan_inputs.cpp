/*
 * Opens the two files a scan reads, and turns a store that the map scan rejects into an input
 * error of the configuration file.
 */
#include "qtlmodel/scan_inputs.hpp"

#include "qtlprob/configuration_file.hpp"

namespace qtlmodel {

ScanInputFiles open_scan_inputs(const std::filesystem::path& folder, const std::string& stem, textio::RunFiles& run) {
    ScanInputFiles files;
    const std::string trait_name = textio::file_name(stem, ".qua");
    // The trait file is opened before the configuration file, so when both are missing the error
    // names the trait file.
    files.traits = run.open_input(folder / trait_name, trait_name);
    files.configurations =
        run.open_input(qtlprob::configuration_file_path(folder), qtlprob::configuration_file_display_name());
    return files;
}

qtl_regression::MapScan start_scan(qtl_regression::ConfigurationStore& store) {
    try {
        return qtl_regression::MapScan(store);
    } catch (const qtl_regression::ScanError& e) {
        // The scan's message is kept, but the error is charged to the configuration file by its
        // display name.
        throw textio::InputError(qtlprob::configuration_file_display_name(), 0, e.what());
    }
}

}  // namespace qtlmodel
