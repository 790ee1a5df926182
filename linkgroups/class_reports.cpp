// Writing of the class lists and the other marker blocks.
#include "linkgroups/class_reports.hpp"

#include <vector>

#include "linkgroups/classification.hpp"

namespace linkgroups {

namespace {

// Builds a repeat-count prefix for a layout text. For example, repeated(5, "I2") gives "5I2", so
// the score layouts grow with the number of individuals.
std::string repeated(int count, std::string_view code) { return std::to_string(count) + std::string(code); }

// Writes the markers of a one-band list in list order. Each marker gets a name record and one
// score record, and every entry carries the list's fixed phenotype text.
void write_single_band_list(textio::RecordWriter& out, const ScoreLayouts& layouts, const SingleBandList& list,
                            std::string_view phenotype) {
    for (int m = 0; m < list.count(); ++m)
        write_single_band_entry(out, layouts, list.names[m], phenotype, list.scores_of(m));
}

// The band records of a multi-band entry: per band its phenotypes in both
// parents and the score of every individual.
void write_band_records(textio::RecordWriter& out, const ScoreLayouts& layouts, const OtherMarker& marker) {
    std::vector<textio::Item> items;
    // The buffer is reused for every band. Its size is two parental phenotypes plus one score per
    // individual.
    items.reserve(static_cast<std::size_t>(layouts.individuals) + 2);
    for (int b = 0; b < marker.band_count; ++b) {
        // Clearing at the start of each band keeps the previous band's items out of this record.
        items.clear();
        items.emplace_back(marker.phenotype_p1[b]);
        items.emplace_back(marker.phenotype_p2[b]);
        // Each element of marker.scores is one individual's array indexed by band. Taking element
        // b across all individuals gives this band's row of scores.
        for (const auto& scores : marker.scores) items.emplace_back(scores[b]);
        out.fixed(layouts.band, items);
    }
}

}  // namespace

// The three layouts are parsed once here and shared by all writers of the run. For example, n = 3
// gives "3I2, A", "A, 3I2" and "2I2, 3I2".
ScoreLayouts::ScoreLayouts(int n)
    : individuals(n),
      genstat_scores(repeated(n, "I2, A")),
      single_band("A, " + repeated(n, "I2")),
      band("2I2, " + repeated(n, "I2")) {}

void write_genstat_block(textio::RecordWriter& out, const ScoreLayouts& layouts,
                         const segregation::MarkerScores& file) {
    static const textio::Layout kName("A20, A");
    static const textio::Layout kPhenotypes("2I3, A");
    out.free({"AFLP Data for Genstat"});
    out.empty();
    std::vector<textio::Item> items;
    // Room for one band-1 score per offspring plus the trailing ":".
    items.reserve(static_cast<std::size_t>(file.offspring) + 1);
    for (int m = 0; m < file.markers; ++m) {
        // Only markers with exactly one band are written. Multi-band markers are skipped whatever
        // their class.
        if (file.band_counts[m] != 1) continue;
        out.fixed(kName, {file.names[m], ":"});
        out.fixed(kPhenotypes, {file.phenotype_p1[m][0], file.phenotype_p2[m][0], ":"});
        items.clear();
        // Takes the band-1 score of offspring i for marker m.
        for (int i = 0; i < file.offspring; ++i) items.emplace_back(file.at(m, i)[0]);
        // The closing ":" fills the A field that follows the repeated I2 fields.
        items.emplace_back(":");
        out.fixed(layouts.genstat_scores, items);
    }
    out.empty();
}

void write_single_band_entry(textio::RecordWriter& out, const ScoreLayouts& layouts, const std::string& name,
                             std::string_view phenotype, std::span<const int> scores) {
    // The name record gives the band count as the text "   1" rather than as a number.
    out.free({name, "   1"});
    std::vector<textio::Item> items;
    items.reserve(scores.size() + 1);
    items.emplace_back(phenotype);
    for (int s : scores) items.emplace_back(s);
    out.fixed(layouts.single_band, items);
}

void write_class_lists(textio::RecordWriter& out, const ScoreLayouts& layouts, const ClassLists& lists) {
    struct Section {
        MarkerClass list;
        const char* heading;
        std::string_view phenotype;
    };
    // The table order is the output order. Each heading is paired with the phenotype text written
    // for every entry of its list. The three-to-one heading, trailing space included, is the same
    // text that write_both_parents_file writes.
    static const Section kSections[] = {
        {MarkerClass::SimplexParent1, "Simplex markers from parent 1", kPhenotypeParent1},
        {MarkerClass::SimplexParent2, "Simplex markers from parent 2", kPhenotypeParent2},
        {MarkerClass::DuplexParent1, "Duplex markers from parent 1", kPhenotypeParent1},
        {MarkerClass::DuplexParent2, "Duplex markers from parent 2", kPhenotypeParent2},
        {MarkerClass::ThreeToOne, "Three to one markers ", kPhenotypeBothParents},
    };
    for (const auto& section : kSections) {
        const SingleBandList& list = lists[section.list];
        out.empty();
        out.free({section.heading});
        // The count record is individuals, then markers in this list. An empty list still gets its
        // heading and a count of 0.
        out.free({layouts.individuals, list.count()});
        write_single_band_list(out, layouts, list, section.phenotype);
    }
}

void write_other_markers(textio::RecordWriter& out, const ScoreLayouts& layouts,
                         std::span<const OtherMarker> store) {
    out.empty();
    out.free({"Other markers"});
    // The count covers every marker in the store, configured or not.
    out.free({layouts.individuals, static_cast<int>(store.size())});
    for (const auto& marker : store) {
        // A negative chi-square stands for "no configuration". In that case the text is written in
        // place of the number.
        if (marker.chi_square >= 0.0)
            out.free({marker.name, marker.band_count, marker.chi_square});
        else
            out.free({marker.name, marker.band_count, " No configuration found "});
        write_band_records(out, layouts, marker);
    }
}

// Copies the configured markers in store order. The result can be passed as the configured span of
// write_parent_list.
std::vector<OtherMarker> select_configured_other_markers(std::span<const OtherMarker> store) {
    std::vector<OtherMarker> configured;
    for (const auto& marker : store)
        if (is_configured_other(marker.chi_square)) configured.push_back(marker);
    return configured;
}

BandCount count_bands(const SingleBandList& simplex, int individual) {
    BandCount count;
    for (int m = 0; m < simplex.count(); ++m) {
        // Reads the band-1 score of this individual for simplex marker m.
        const int score = simplex.scores_of(m)[individual];
        // A score of 1 counts as present. Any score below 2 counts as scored, so 2 and above, such
        // as 9, count in neither. For example, scores 1, 0, 9, 1 give present 2, scored 3 and
        // share 0.67.
        if (score == 1) ++count.present;
        if (score < 2) ++count.scored;
    }
    // Guards the division. With nothing scored, the share keeps its default of 0.
    if (count.scored > 0) count.share = static_cast<double>(count.present) / count.scored;
    return count;
}

void write_band_counts(textio::RecordWriter& out, const ClassLists& lists) {
    // Each row holds the individual's number, then present, scored and share for parent 1 and
    // again for parent 2.
    static const textio::Layout kRow("I4, 2(2X, I4, 2X, I4, F5.2)");
    const SingleBandList& parent1 = lists[MarkerClass::SimplexParent1];
    const SingleBandList& parent2 = lists[MarkerClass::SimplexParent2];
    out.empty();
    out.free({"Number of bands present for each individual"});
    out.free({"Ind      Parent 1         Parent2"});
    // The row count comes from the parent 1 list. The parent 2 list is read at the same individual
    // indices.
    for (int i = 0; i < parent1.individuals(); ++i) {
        const BandCount c1 = count_bands(parent1, i);
        const BandCount c2 = count_bands(parent2, i);
        out.fixed(kRow, {i + 1, c1.present, c1.scored, c1.share, c2.present, c2.scored, c2.share});
    }
}

void write_parent_list(textio::RecordWriter& out, const ScoreLayouts& layouts, const SingleBandList& simplex,
                       const SingleBandList& duplex, std::string_view phenotype,
                       std::span<const OtherMarker> configured) {
    static const textio::Layout kName("A, I3");
    // The count adds the three sources, so it matches the number of entries written below.
    out.free({layouts.individuals, simplex.count() + duplex.count() + static_cast<int>(configured.size())});
    write_single_band_list(out, layouts, simplex, phenotype);
    write_single_band_list(out, layouts, duplex, phenotype);
    // Configured markers get a fixed name and band-count record with no chi-square, unlike the
    // entries of write_other_markers.
    for (const auto& marker : configured) {
        out.fixed(kName, {marker.name, marker.band_count});
        write_band_records(out, layouts, marker);
    }
}

void write_both_parents_file(textio::RecordWriter& out, const ScoreLayouts& layouts,
                             const SingleBandList& three_to_one, std::span<const OtherMarker> store) {
    // Unlike write_class_lists, no empty record comes before this heading. The Other markers block
    // then adds its own empty record, heading and count.
    out.free({"Three to one markers "});
    out.free({layouts.individuals, three_to_one.count()});
    write_single_band_list(out, layouts, three_to_one, kPhenotypeBothParents);
    write_other_markers(out, layouts, store);
}

}  // namespace linkgroups
