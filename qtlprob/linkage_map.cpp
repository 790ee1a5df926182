/*
 * Reads the map file into a LinkageMap: a free-format marker count, then one fixed-column record
 * per marker whose name, position and eight allele codes are checked and appended in file order.
 * Once all records are in, it fills each marker's distance and Haldane recombination fraction,
 * leaving entry 0 of both at zero.
 */
#include "qtlprob/linkage_map.hpp"

#include <cmath>
#include <string_view>
#include <variant>

namespace qtlprob {

namespace {

// Leading blanks are cut here and trailing ones by textio::rtrim; an all-blank input returns an
// empty string instead of calling substr with npos.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(textio::rtrim(text.substr(first)));
}

// Formats a position for messages: the 12-wide F12.1 field is trimmed, so 37.0 becomes "37.0 cM".
std::string cm_text(double cm) {
    return trimmed(textio::edit_fixed(cm, 12, 1, textio::Rounding::HalfEven)) + " cM";
}

}  // namespace

// For example, 10 cM gives 0.5 * (1 - e^-0.2), about 0.0906; 0 cM gives 0, and the fraction
// approaches 0.5 as the distance grows.
double haldane_fraction(double distance_cm) {
    return 0.5 * (1.0 - std::exp(-2.0 * distance_cm / 100.0));
}

LinkageMap read_linkage_map(textio::InputFile& in) {
    int count = 0;
    {
        auto st = in.statement();
        st.get(count, "number of map markers");
    }
    if (count < 1) in.fail("the number of map markers must be at least 1");

    static const textio::Layout kMarker("A20, F6.1, 5X, 4I1, 2X, 4I1");
    LinkageMap map;  // grown record by record: a damaged count ends at the end of the file
    for (int m = 0; m < count; ++m) {
        const auto fields = in.read_fixed(kMarker, "record of map marker " + std::to_string(m + 1));
        const std::string name = textio::pad(std::get<std::string>(fields[0]), 20);
        const double position = std::get<double>(fields[1]);
        ParentHomologueCodes codes[2];
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 4; ++k) {
                const long long code = std::get<long long>(fields[2 + 4 * p + k]);
                // The code is checked while still a long long, before it is narrowed to int.
                if (code < 0 || code > 8)
                    in.fail("marker " + std::string(textio::rtrim(name)) + ": allele code " +
                            std::to_string(code) + " on homologue " + std::to_string(k + 1) +
                            " of parent " + std::to_string(p + 1) + " (codes are 0 to 8)");
                codes[p][k] = static_cast<int>(code);
            }
        // Equal positions pass and only a decrease is refused, so every distance computed below is
        // zero or positive.
        if (m > 0 && position < map.positions.back())
            in.fail("marker " + std::string(textio::rtrim(name)) + " at " + cm_text(position) +
                    " lies before the previous marker at " + cm_text(map.positions.back()) +
                    " (map positions must not decrease)");
        map.names.push_back(name);
        map.positions.push_back(position);
        map.parent1.push_back(codes[0]);
        map.parent2.push_back(codes[1]);
    }

    // Entry 0 stays 0 because the first marker has no predecessor.
    map.distances.assign(count, 0.0);
    map.recombination.assign(count, 0.0);
    for (int m = 1; m < count; ++m) {
        map.distances[m] = map.positions[m] - map.positions[m - 1];
        map.recombination[m] = haldane_fraction(map.distances[m]);
    }
    return map;
}

}  // namespace qtlprob
