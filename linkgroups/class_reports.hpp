// The blocks that the linkage grouping program writes itself: the data
// block for Genstat, the class lists, the Other markers, the band counts per
// individual, the two parent lists and the file of three-to-one and Other
// markers. Every list of markers is laid out like a marker score file: a
// count record (individuals, markers), then per marker a name record and one
// record per band (parental phenotypes, then the scores).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "linkgroups/marker_lists.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace linkgroups {

// Phenotype texts of the one-band lists, fixed by the list.
inline constexpr std::string_view kPhenotypeParent1 = " 1 0";
inline constexpr std::string_view kPhenotypeParent2 = " 0 1";
inline constexpr std::string_view kPhenotypeBothParents = " 1 1";

// The score layouts of one run, whose length follows the number of
// individuals; parsed once per run.
struct ScoreLayouts {
    explicit ScoreLayouts(int individuals);
    int individuals;
    textio::Layout genstat_scores;  // nI2, A: scores and ":"
    textio::Layout single_band;     // A, nI2: phenotype text and scores
    textio::Layout band;            // 2I2, nI2: phenotypes and scores
};

// The data block for Genstat: every one-band marker of the file, whatever
// its class, as name, phenotypes and scores, each followed by ":".
void write_genstat_block(textio::RecordWriter& out, const ScoreLayouts& layouts,
                         const segregation::MarkerScores& file);

// A one-band entry: name and "   1", then the phenotype text and the scores.
void write_single_band_entry(textio::RecordWriter& out, const ScoreLayouts& layouts, const std::string& name,
                             std::string_view phenotype, std::span<const int> scores);

// The five class lists with their headings and counts.
void write_class_lists(textio::RecordWriter& out, const ScoreLayouts& layouts, const ClassLists& lists);

// An empty record, "Other markers", the count and one multi-band entry per marker (name, band
// count and chi-square, or " No configuration found " without configuration).
void write_other_markers(textio::RecordWriter& out, const ScoreLayouts& layouts,
                         std::span<const OtherMarker> store);

// The Other markers whose chi-square is at least 0 and below 6.6, in order.
std::vector<OtherMarker> select_configured_other_markers(std::span<const OtherMarker> store);

// One individual's counts over a parent's simplex list: markers with band-1
// score 1, markers scored 0 or 1, and their share. The share is 0 when no
// marker of the list is scored for the individual (no marker shows the band).
struct BandCount {
    int present = 0;
    int scored = 0;
    double share = 0.0;
};
BandCount count_bands(const SingleBandList& simplex, int individual);

// "Number of bands present for each individual" and one record per individual.
void write_band_counts(textio::RecordWriter& out, const ClassLists& lists);

// A parent list: the count record, then the parent's simplex and duplex
// markers as one-band entries and the configured other markers with all
// their bands.
void write_parent_list(textio::RecordWriter& out, const ScoreLayouts& layouts, const SingleBandList& simplex,
                       const SingleBandList& duplex, std::string_view phenotype,
                       std::span<const OtherMarker> configured);

// The file of markers segregating from both parents: the three-to-one list
// and the Other markers.
void write_both_parents_file(textio::RecordWriter& out, const ScoreLayouts& layouts,
                             const SingleBandList& three_to_one, std::span<const OtherMarker> store);

}  // namespace linkgroups
