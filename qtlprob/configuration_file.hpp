// The configuration file, tempqtl/test.txt in the working folder: written by
// qtlprob as its last act, read by qtlmodel, qtlperm and qtlpermall.
//
// Five blocks: N and L (free format); the L positions (free format, one per
// record); the N configuration counts (free format, one per record); every
// presence flag as I2, homologue outermost, then locus, offspring and
// configuration innermost; per configuration the quoted pairing label and the
// probability, laid out as A1, A7, A1, 3X, F20.18.
#pragma once

#include <filesystem>
#include <string>

#include "qtl_regression/configuration_store.hpp"
#include "textio/textio.hpp"

namespace qtlprob {

// folder / "tempqtl" / "test.txt"
std::filesystem::path configuration_file_path(const std::filesystem::path& folder);
// The name messages give the file: tempqtl/test.txt (with the platform's separator).
std::string configuration_file_display_name();

// Writes the five blocks.
void write_configuration_file(const qtl_regression::ConfigurationStore& store, textio::RecordWriter& out);

// The file as an output of a run: folder/tempqtl/test.txt, the folder
// tempqtl made when missing; put in place with the run's other outputs.
void write_configuration_file(const qtl_regression::ConfigurationStore& store, const std::filesystem::path& folder,
                              textio::RunFiles& files);
// Writes the file and puts it in place at once, replacing an earlier one.
void write_configuration_file(const qtl_regression::ConfigurationStore& store,
                              const std::filesystem::path& folder);

// Reads the file back record for record. Refuses negative counts, presence
// flags other than 0 and 1, and labels other than the three bivalent
// pairings. Memory grows with the records actually read.
qtl_regression::ConfigurationStore read_configuration_file(textio::InputFile& in);

// Opens folder/tempqtl/test.txt (it must exist) and reads it.
qtl_regression::ConfigurationStore read_configuration_file(const std::filesystem::path& folder);

}  // namespace qtlprob
