// Small builders shared by the marker model tests.
#pragma once

#include <array>
#include <initializer_list>
#include <vector>

#include "marker_model/marker_model_internal.hpp"

namespace marker_model::fixtures {

using Offspring = std::vector<std::array<int, 8>>;

// n offspring: `present` with band 1, the rest without.
inline Offspring one_band(int present, int absent) {
    Offspring o;
    for (int i = 0; i < present; ++i) o.push_back({1, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < absent; ++i) o.push_back({0, 0, 0, 0, 0, 0, 0, 0});
    return o;
}

// A parent's band list.
inline ParentBandList bands(std::initializer_list<int> list) {
    ParentBandList b;
    for (int band : list) b.bands[b.count++] = band;
    return b;
}

}  // namespace marker_model::fixtures
