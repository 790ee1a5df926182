// The marker score file: number of offspring and markers, then per marker its
// name and band count, and per band the two parental phenotypes and the score
// of every offspring. Shared by segregation, linkgroups, pairwise and qtlprob.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace segregation {

// Everything read from one marker score file. Tables are sized from the file.
// Bands are 0-based here (band b of the reports is index b-1); bands beyond a
// marker's band count hold score 0 and phenotype 0.
struct MarkerScores {
    int offspring = 0;  // n
    int markers = 0;    // M
    std::vector<std::string> names;                 // M names, 20 characters
    std::vector<int> band_counts;                   // M
    std::vector<std::array<int, 8>> phenotype_p1;   // M x 8 (ParentPhenotypes)
    std::vector<std::array<int, 8>> phenotype_p2;   // M x 8
    // LocusScoreTable, (marker, offspring) -> the 8 band scores (0, 1, 9).
    std::vector<std::array<int, 8>> scores;         // M * n entries

    std::array<int, 8>& at(int marker, int offspring_index) {
        return scores[static_cast<std::size_t>(marker) * offspring + offspring_index];
    }
    const std::array<int, 8>& at(int marker, int offspring_index) const {
        return scores[static_cast<std::size_t>(marker) * offspring + offspring_index];
    }
};

// Reads the whole file. Duplicate-band notes ("For locus ", m, " band ", b,
// " is the same as band ", b') go to `notes` as free-format records in the
// writer's dialect. Throws textio::InputError on a short or malformed file
// and on a marker with more than 8 bands (the tables hold 8). A positive
// offspring count must be backed by the scores: the first band of the file
// gives every offspring a value (a slash or a null value among its scores is
// refused), and a file without any band is refused at its end. Nothing is
// sized from the count before that first band has been read.
MarkerScores read_marker_score_file(textio::InputFile& in, textio::RecordWriter& notes);

// The "Parental phenotypes" block: its heading, an empty record and one
// record per marker with its number, name and the phenotypes of bands 1 to 8
// of parent 1 and of parent 2.
void write_phenotype_block(textio::RecordWriter& report, const MarkerScores& file);

}  // namespace segregation
