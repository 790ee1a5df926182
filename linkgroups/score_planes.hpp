// Band-1 scores of a one-band marker list held as bit planes, so that pair
// counts over all individuals take a few word operations: per marker one
// plane of the individuals scored 1 and one of those scored 0. Individuals
// with a missing score (9) are in neither plane; so are those with any other
// value, and a marker holding such values is flagged, because for it
// "scored" and "equal" cannot be read from the two planes alone.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "linkgroups/marker_lists.hpp"

namespace linkgroups {

class ScorePlanes {
public:
    explicit ScorePlanes(const SingleBandList& list)
        : words_((static_cast<std::size_t>(list.individuals()) + 63) / 64),
          one_(words_ * static_cast<std::size_t>(list.count())),
          zero_(words_ * static_cast<std::size_t>(list.count())),
          plain_(static_cast<std::size_t>(list.count()), 1) {
        for (int m = 0; m < list.count(); ++m) {
            const auto scores = list.scores_of(m);
            std::uint64_t* one = &one_[words_ * static_cast<std::size_t>(m)];
            std::uint64_t* zero = &zero_[words_ * static_cast<std::size_t>(m)];
            for (std::size_t i = 0; i < scores.size(); ++i) {
                const std::uint64_t bit = std::uint64_t{1} << (i % 64);
                if (scores[i] == 1)
                    one[i / 64] |= bit;
                else if (scores[i] == 0)
                    zero[i / 64] |= bit;
                else if (scores[i] != 9)
                    plain_[static_cast<std::size_t>(m)] = 0;
            }
        }
    }

    // True when every score of the marker is 0, 1 or 9.
    bool plain(int m) const { return plain_[static_cast<std::size_t>(m)] != 0; }

    // The 2 x 2 counts of two markers (of this list and of `other`):
    // n[x][y] = individuals scored x for marker a and y for marker b.
    void counts(int a, const ScorePlanes& other, int b, int n[2][2]) const {
        const std::uint64_t* one_a = &one_[words_ * static_cast<std::size_t>(a)];
        const std::uint64_t* zero_a = &zero_[words_ * static_cast<std::size_t>(a)];
        const std::uint64_t* one_b = &other.one_[words_ * static_cast<std::size_t>(b)];
        const std::uint64_t* zero_b = &other.zero_[words_ * static_cast<std::size_t>(b)];
        int n00 = 0, n01 = 0, n10 = 0, n11 = 0;
        for (std::size_t w = 0; w < words_; ++w) {
            n00 += std::popcount(zero_a[w] & zero_b[w]);
            n01 += std::popcount(zero_a[w] & one_b[w]);
            n10 += std::popcount(one_a[w] & zero_b[w]);
            n11 += std::popcount(one_a[w] & one_b[w]);
        }
        n[0][0] = n00;
        n[0][1] = n01;
        n[1][0] = n10;
        n[1][1] = n11;
    }

private:
    std::size_t words_;
    std::vector<std::uint64_t> one_;
    std::vector<std::uint64_t> zero_;
    std::vector<unsigned char> plain_;
};

}  // namespace linkgroups
