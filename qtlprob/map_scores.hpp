// The marker scores in map order: the map must list exactly the markers of
// the marker score file, and locus m of the analysis is map marker m.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "qtlprob/linkage_map.hpp"
#include "segregation/marker_score_file.hpp"

namespace qtlprob {

// Refuses a map that does not list exactly the markers of the marker score
// file, each name once (names compared over 20 characters, trailing blanks
// ignored). The message names the markers concerned. `map_name` and
// `score_name` are the two files' names as messages call them.
void check_map_matches_scores(const LinkageMap& map, const segregation::MarkerScores& scores,
                              const std::string& map_name, const std::string& score_name);

// MapScoreTable: the band scores in map order, (locus, offspring) -> 8 scores.
struct MapScoreTable {
    int offspring = 0;
    int loci = 0;
    std::vector<std::array<int, 8>> scores;  // loci * offspring entries

    const std::array<int, 8>& at(int locus, int offspring_index) const {
        return scores[static_cast<std::size_t>(locus) * offspring + offspring_index];
    }
};

// Copies the scores of every score-file marker to the map marker of the same
// name. Map markers without a match keep scores of 0 (check_map_matches_scores
// refuses such maps before this is called).
MapScoreTable scores_in_map_order(const LinkageMap& map, const segregation::MarkerScores& scores);

}  // namespace qtlprob
