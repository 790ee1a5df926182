// The marker lists of the linkage grouping program: the five class lists of
// one-band markers (name and band-1 score of every individual) and the store
// of the markers of class other with all their bands.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace linkgroups {

// The dosage class of a marker, in the order of the class lists.
enum class MarkerClass {
    SimplexParent1,
    SimplexParent2,
    DuplexParent1,
    DuplexParent2,
    ThreeToOne,
    Other,
};

// One class list: the markers in file order, each with its name (20
// characters) and the band-1 score of every individual (0, 1, 9 missing).
// Scores are held marker by marker: scores_of(m)[i] is individual i's score.
class SingleBandList {
public:
    explicit SingleBandList(int individuals = 0) : individuals_(individuals) {}

    int individuals() const { return individuals_; }
    int count() const { return static_cast<int>(names.size()); }
    std::span<const int> scores_of(int marker) const {
        return {scores_.data() + static_cast<std::size_t>(marker) * individuals_,
                static_cast<std::size_t>(individuals_)};
    }
    void append(std::string name, std::span<const int> band1_scores) {
        names.push_back(std::move(name));
        scores_.insert(scores_.end(), band1_scores.begin(), band1_scores.end());
    }

    // The names are rewritten in place by the clustering (group prefixes).
    std::vector<std::string> names;

private:
    int individuals_;
    std::vector<int> scores_;  // count() x individuals, marker-major
};

// The five class lists, indexed by MarkerClass (Other excluded).
struct ClassLists {
    explicit ClassLists(int individuals)
        : lists{SingleBandList(individuals), SingleBandList(individuals), SingleBandList(individuals),
                SingleBandList(individuals), SingleBandList(individuals)} {}

    SingleBandList& operator[](MarkerClass c) { return lists[static_cast<std::size_t>(c)]; }
    const SingleBandList& operator[](MarkerClass c) const { return lists[static_cast<std::size_t>(c)]; }

    std::array<SingleBandList, 5> lists;
};

// The marker chi-square of a marker without kept configuration.
inline constexpr double kNoConfiguration = -99.0;

// A marker of class other (an entry of OtherMarkerStore and of
// ConfiguredOtherMarkers): all its bands, bands beyond the band count 0.
struct OtherMarker {
    std::string name;  // 20 characters
    int band_count = 0;
    double chi_square = kNoConfiguration;  // the marker chi-square
    std::array<int, 8> phenotype_p1{};
    std::array<int, 8> phenotype_p2{};
    std::vector<std::array<int, 8>> scores;  // per individual, bands 1..8
};

}  // namespace linkgroups
