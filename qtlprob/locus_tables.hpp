// Genotype tables of one locus and the gamete compatibility of an offspring.
//
// A parent's allele at a homologue is written as a two-character letter:
// " O" for a null allele, " A" to " H" for bands 1 to 8. A parent's six
// gametes are its homologue pairs 12, 13, 14, 23, 24, 34 (gametes 0..5 here).
// The 36 offspring genotypes of a locus pair gamete g1 of the mapped parent
// with gamete g2 of the other parent as genotype g1 + 6 * g2, so the mapped
// parent's gamete varies fastest. All routines write their trace records.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textio/textio.hpp"

namespace qtlprob {

using Letter = std::string_view;  // " O", " A" .. " H"
using ParentLetters = std::array<Letter, 4>;             // homologues 1..4
using ParentGametes = std::array<std::array<Letter, 2>, 6>;
using OffspringGenotypes = std::array<std::array<Letter, 4>, 36>;
// GenotypePatternTable: per genotype the presence (0/1) of bands 1..8.
using GenotypePatternTable = std::array<std::array<std::uint8_t, 8>, 36>;
// The six gamete flags of the mapped parent at one locus (1 compatible).
using GameteFlags = std::array<std::uint8_t, 6>;
// GameteCompatibility of one offspring: the flags at every locus.
using GameteCompatibility = std::vector<GameteFlags>;

// The homologue numbers (1..4) of gametes 12, 13, 14, 23, 24, 34.
inline constexpr std::array<std::array<int, 2>, 6> kGameteHomologues{
    {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}};

// Letter of an allele code 0..8.
Letter allele_letter(int code);
// Band index of a letter: 0 for " O", 1..8 for " A".." H".
int letter_to_band_index(Letter letter);

// Records: the four letters (4(A2)), then the six gametes (2(A2) each).
ParentGametes make_parent_gametes(const ParentLetters& letters, textio::RecordWriter& trace);
// Records: per gamete r of the mapped parent the six genotypes it forms with
// the other parent's gametes (6(4A2, 3X)).
OffspringGenotypes make_offspring_genotypes(const ParentGametes& mapped, const ParentGametes& other,
                                            textio::RecordWriter& trace);
// Records: the expected patterns in the same arrangement (6(8I1, 3X)).
GenotypePatternTable make_band_patterns(const OffspringGenotypes& genotypes, textio::RecordWriter& trace);

// Which of the mapped parent's gametes fit the observed scores (0, 1, 9) of
// one offspring at one locus: all when band 1 is missing (9), otherwise those
// that form, with some gamete of the other parent, a genotype whose pattern
// equals the scores in all eight bands. Record: the scores (8I1).
GameteFlags find_compatible_genotypes(const std::array<int, 8>& observed, const GenotypePatternTable& patterns,
                                      textio::RecordWriter& trace);

// The whole table of one locus, built from both parents' codes: the letters,
// make_parent_gametes for the mapped and for the other parent,
// make_offspring_genotypes and make_band_patterns.
GenotypePatternTable build_locus_tables(const std::array<int, 4>& mapped_codes,
                                        const std::array<int, 4>& other_codes, textio::RecordWriter& trace);

}  // namespace qtlprob
