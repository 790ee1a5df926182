/*
 * Builds the genotype tables of one locus from both parents' allele codes, and matches one
 * offspring's scores against them. Codes become letters, the letters become each parent's six
 * gametes, the gamete pairs become 36 four-letter genotypes, and those become 8-band presence
 * patterns. find_compatible_genotypes then flags every mapped-parent gamete that takes part in a
 * genotype whose pattern equals the observed scores. Each step writes its table to the trace, in
 * the order build_locus_tables calls them.
 */
#include "qtlprob/locus_tables.hpp"

namespace qtlprob {

namespace {

// Indexed by allele code, 0 for null and 1..8 for bands. letter_to_band_index searches this same
// table, so it undoes allele_letter for codes 0..8.
constexpr std::array<Letter, 9> kLetters{" O", " A", " B", " C", " D", " E", " F", " G", " H"};

}  // namespace

// at() throws std::out_of_range for a code outside 0..8.
Letter allele_letter(int code) { return kLetters.at(static_cast<std::size_t>(code)); }

int letter_to_band_index(Letter letter) {
    for (int b = 0; b < 9; ++b)
        if (kLetters[b] == letter) return b;
    // A letter not found in the table counts as band 0, the same as a null allele.
    return 0;
}

ParentGametes make_parent_gametes(const ParentLetters& letters, textio::RecordWriter& trace) {
    static const textio::Layout kLetterRecord("4(A2)");
    static const textio::Layout kGameteRecord("2(A2)");
    ParentGametes gametes;
    for (int g = 0; g < 6; ++g)
        gametes[g] = {letters[kGameteHomologues[g][0] - 1], letters[kGameteHomologues[g][1] - 1]};
    trace.fixed(kLetterRecord, {letters[0], letters[1], letters[2], letters[3]});
    for (const auto& g : gametes) trace.fixed(kGameteRecord, {g[0], g[1]});
    return gametes;
}

OffspringGenotypes make_offspring_genotypes(const ParentGametes& mapped, const ParentGametes& other,
                                            textio::RecordWriter& trace) {
    static const textio::Layout kRecord("6(4A2, 3X)");
    OffspringGenotypes genotypes;
    for (int g2 = 0; g2 < 6; ++g2)
        for (int g1 = 0; g1 < 6; ++g1)
            genotypes[g1 + 6 * g2] = {mapped[g1][0], mapped[g1][1], other[g2][0], other[g2][1]};
    std::vector<textio::Item> items;
    for (int r = 0; r < 6; ++r) {
        items.clear();
        for (int g2 = 0; g2 < 6; ++g2)
            for (Letter l : genotypes[r + 6 * g2]) items.emplace_back(l);
        trace.fixed(kRecord, items);
    }
    return genotypes;
}

GenotypePatternTable make_band_patterns(const OffspringGenotypes& genotypes, textio::RecordWriter& trace) {
    static const textio::Layout kRecord("6(8I1, 3X)");
    GenotypePatternTable patterns{};
    for (int j = 0; j < 36; ++j)
        for (Letter l : genotypes[j]) {
            const int band = letter_to_band_index(l);
            // A null allele sets no band, and a letter repeated in a genotype sets its band once,
            // so " A A B O" gives 11000000.
            if (band >= 1 && band <= 8) patterns[j][band - 1] = 1;
        }
    std::vector<textio::Item> items;
    for (int r = 0; r < 6; ++r) {
        items.clear();
        for (int g2 = 0; g2 < 6; ++g2)
            for (std::uint8_t v : patterns[r + 6 * g2]) items.emplace_back(static_cast<int>(v));
        trace.fixed(kRecord, items);
    }
    return patterns;
}

GameteFlags find_compatible_genotypes(const std::array<int, 8>& observed, const GenotypePatternTable& patterns,
                                      textio::RecordWriter& trace) {
    static const textio::Layout kRecord("8I1");
    trace.fixed(kRecord, {observed[0], observed[1], observed[2], observed[3], observed[4], observed[5],
                          observed[6], observed[7]});
    GameteFlags flags{};
    // A 9 in band 1 marks missing scores: all six gametes are flagged and no pattern is compared.
    if (observed[0] == 9) {
        flags.fill(1);
        return flags;
    }
    for (int j = 0; j < 36; ++j) {
        bool equal = true;
        for (int b = 0; b < 8 && equal; ++b) equal = observed[b] == patterns[j][b];
        // j % 6 is the mapped gamete of genotype j, and several genotypes may set the same flag.
        // Scores matching no pattern leave all six flags at 0.
        if (equal) flags[j % 6] = 1;
    }
    return flags;
}

GenotypePatternTable build_locus_tables(const std::array<int, 4>& mapped_codes,
                                        const std::array<int, 4>& other_codes, textio::RecordWriter& trace) {
    ParentLetters mapped_letters, other_letters;
    for (int k = 0; k < 4; ++k) {
        mapped_letters[k] = allele_letter(mapped_codes[k]);
        other_letters[k] = allele_letter(other_codes[k]);
    }
    const ParentGametes mapped = make_parent_gametes(mapped_letters, trace);
    const ParentGametes other = make_parent_gametes(other_letters, trace);
    const OffspringGenotypes genotypes = make_offspring_genotypes(mapped, other, trace);
    return make_band_patterns(genotypes, trace);
}

}  // namespace qtlprob
