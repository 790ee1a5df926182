/*
 * Checks that the linkage map and the marker score file name the same markers, then copies the
 * scores into map order. check_map_matches_scores collects every problem (the marker count,
 * duplicates on either side, names missing in either direction) and throws them together as one
 * InputError. scores_in_map_order leaves unmatched map markers at zero scores, so it relies on
 * that check having passed. Names are compared after trailing blanks are trimmed.
 */
#include "qtlprob/map_scores.hpp"

#include <map>
#include <string_view>

namespace qtlprob {

namespace {

// "A, B and C"
std::string name_list(const std::vector<std::string>& names) {
    // For example, {"M1", "M2", "M3"} gives "M1, M2 and M3"; a single name gives itself, and an
    // empty list gives an empty string.
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) out += (k + 1 == names.size()) ? " and " : ", ";
        out += names[k];
    }
    return out;
}

}  // namespace

void check_map_matches_scores(const LinkageMap& map, const segregation::MarkerScores& scores,
                              const std::string& map_name, const std::string& score_name) {
    std::vector<std::string> problems;
    auto duplicates = [](const std::vector<std::string>& names) {
        std::map<std::string, int> seen;
        std::vector<std::string> twice;
        for (const auto& n : names)
            if (++seen[std::string(textio::rtrim(n))] == 2) twice.emplace_back(textio::rtrim(n));
        return twice;
    };
    auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
        std::map<std::string, int> present;
        for (const auto& n : in) present[std::string(textio::rtrim(n))] = 1;
        std::vector<std::string> lacking;
        // Names of `from` absent from `in` are listed in `from`'s order, once per occurrence.
        for (const auto& n : from)
            if (!present.count(std::string(textio::rtrim(n)))) lacking.emplace_back(textio::rtrim(n));
        return lacking;
    };

    // A count mismatch does not stop the name checks, so the message can also name the markers
    // that differ.
    if (map.markers() != scores.markers)
        problems.push_back("the map lists " + std::to_string(map.markers()) + " markers, " + score_name +
                           " " + std::to_string(scores.markers));
    if (auto twice = duplicates(map.names); !twice.empty())
        problems.push_back("listed more than once in the map: " + name_list(twice));
    if (auto twice = duplicates(scores.names); !twice.empty())
        problems.push_back("listed more than once in " + score_name + ": " + name_list(twice));
    if (auto lacking = missing(map.names, scores.names); !lacking.empty())
        problems.push_back("map markers missing from " + score_name + ": " + name_list(lacking));
    if (auto lacking = missing(scores.names, map.names); !lacking.empty())
        problems.push_back("markers of " + score_name + " missing from the map: " + name_list(lacking));
    if (problems.empty()) return;

    std::string reason = "the map and " + score_name + " do not list the same markers: ";
    // The problems follow the heading, separated by "; ", e.g. "...markers: the map lists 10
    // markers, scores 9; map markers missing from scores: M7".
    for (std::size_t k = 0; k < problems.size(); ++k) reason += (k ? "; " : "") + problems[k];
    throw textio::InputError(map_name, 0, reason);
}

MapScoreTable scores_in_map_order(const LinkageMap& map, const segregation::MarkerScores& scores) {
    MapScoreTable table;
    table.offspring = scores.offspring;
    table.loci = map.markers();
    // The table is zero-filled and laid out locus by locus, with the offspring index varying
    // fastest.
    table.scores.assign(static_cast<std::size_t>(table.loci) * table.offspring, std::array<int, 8>{});
    // Score-file marker of each name; of equal names the later one counts.
    std::map<std::string_view, int> marker_of;
    // Keys are views into scores.names, which stays alive for the whole call. Of two equal names,
    // the later index overwrites the earlier.
    for (int f = 0; f < scores.markers; ++f) marker_of[textio::rtrim(scores.names[f])] = f;
    for (int m = 0; m < table.loci; ++m) {
        const auto found = marker_of.find(textio::rtrim(map.names[m]));
        if (found == marker_of.end()) continue;
        for (int i = 0; i < scores.offspring; ++i)
            table.scores[static_cast<std::size_t>(m) * table.offspring + i] = scores.at(found->second, i);
    }
    return table;
}

}  // namespace qtlprob
