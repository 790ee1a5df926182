// Main routine of the linkage grouping program.
#include "linkgroups/linkgroups.hpp"

#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkgroups/class_reports.hpp"
#include "linkgroups/classification.hpp"
#include "linkgroups/clustering.hpp"
#include "linkgroups/linkage_tests.hpp"
#include "marker_model/marker_model.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace linkgroups {

namespace {

// Analyses every marker (silently), keeps its likely configurations and
// appends it to its class list, or to the store of Other markers.
void classify_all_markers(const segregation::MarkerScores& file, bool double_reduction, bool information,
                          ClassLists& lists, std::vector<OtherMarker>& other_store) {
    // The class lists hold one score per individual, so every buffer here is sized from the full
    // offspring count, not from the informative offspring only.
    const int individuals = file.offspring;
    marker_model::MarkerAnalysisInput analysis;
    analysis.double_reduction = double_reduction;
    analysis.information = information;
    // Reused for every marker: it takes all band-1 scores, missing 9s included, and append copies
    // them, so overwriting it on the next marker is harmless.
    std::vector<int> band1(static_cast<std::size_t>(individuals));
    for (int m = 0; m < file.markers; ++m) {
        analysis.phenotype_p1 = file.phenotype_p1[m];
        analysis.phenotype_p2 = file.phenotype_p2[m];
        // The analysis input is reused as well. Only individuals whose band-1 score is not 9 enter
        // the analysis, while band1 still keeps the 9 in place.
        analysis.offspring.clear();
        for (int i = 0; i < individuals; ++i) {
            const auto& scores = file.at(m, i);
            band1[i] = scores[0];
            if (scores[0] != 9) analysis.offspring.push_back(scores);
        }
        // The Linkgroups form makes the analysis drop both writers, so nothing is written and the
        // null report and console are never used.
        const marker_model::MarkerAnalysisResult result =
            marker_model::analyse_marker_configurations(analysis, marker_model::OutputForm::Linkgroups, nullptr,
                                                        nullptr);
        // A marker outside the model (a parent showing more than four
        // bands) has no configuration.
        KeptConfigurations kept;
        // Otherwise kept stays default-constructed, so the classification sees a marker without
        // configurations.
        if (result.analysed) kept = keep_configurations(result.configurations);

        // Every class but Other puts only band 1 into its list; Other markers keep all eight bands
        // in the store.
        const MarkerClass marker_class = classify_marker(kept);
        if (marker_class != MarkerClass::Other) {
            lists[marker_class].append(file.names[m], band1);
            continue;
        }
        OtherMarker other;
        other.name = file.names[m];
        other.band_count = file.band_counts[m];
        other.chi_square = kept.chi_square;
        other.phenotype_p1 = file.phenotype_p1[m];
        other.phenotype_p2 = file.phenotype_p2[m];
        // file.scores is marker-major with one row per individual, so marker m spans rows
        // m*individuals to (m+1)*individuals. With 50 individuals, marker 2 takes rows 100 to 149.
        other.scores.assign(file.scores.begin() + static_cast<std::ptrdiff_t>(m) * individuals,
                            file.scores.begin() + static_cast<std::ptrdiff_t>(m + 1) * individuals);
        other_store.push_back(std::move(other));
    }
}

}  // namespace

// The steps run in a fixed order: dialogue, files, reading and the Genstat block, classification,
// lists, clustering, parent lists and linkage tests, and last the commit of the outputs.
int marker_grouping_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    using textio::Dialect;
    using textio::RecordWriter;

    // Dialogue. Both answers reach the marker analysis but change nothing
    // that it returns to this program.
    textio::Console console(in, out, Dialect::Marker);
    console.prompt("Input file name (file.loc, max 8 characters)");
    const std::string stem = console.stem();
    console.prompt("Do you want to test for double reduction? (y/n)");
    const bool double_reduction = console.yes_no("answer on double reduction");
    console.prompt("Do you want information on all parental genotypes examined? (y/n)");
    const bool information = console.yes_no("answer on information");

    // Files: the input first, then the outputs (created or replaced).
    const std::string input_name = textio::file_name(stem, ".loc");
    textio::RunFiles files;
    const auto input = files.open_input(folder / input_name, input_name);
    std::vector<textio::OutputFile*> outputs;
    // The suffix order fixes the indices used below: 0 .nna, 1 .p1r, 2 .p2r, 3 .bpr, 4 .nam.
    for (const char* suffix : {".nna", ".p1r", ".p2r", ".bpr", ".nam"}) {
        const std::string name = textio::file_name(stem, suffix);
        outputs.push_back(&files.create_output(folder / name, name, Dialect::Marker));
    }
    // The ".p2r" file (outputs[2]) is created and left empty.
    RecordWriter& marker_report = outputs[0]->writer();
    RecordWriter& summary = outputs[1]->writer();
    RecordWriter& both_parents = outputs[3]->writer();
    RecordWriter& grouped_names = outputs[4]->writer();

    // The reader receives the .nna report first, so anything it writes comes before the Genstat
    // block.
    const segregation::MarkerScores file = segregation::read_marker_score_file(*input, marker_report);
    const int individuals = file.offspring;
    // One set of layouts, built from the offspring count, serves every list writer below.
    const ScoreLayouts layouts(individuals);
    write_genstat_block(marker_report, layouts, file);

    // Classification of every marker.
    ClassLists lists(individuals);
    std::vector<OtherMarker> other_store;
    classify_all_markers(file, double_reduction, information, lists, other_store);

    write_class_lists(marker_report, layouts, lists);
    write_other_markers(marker_report, layouts, other_store);
    // The configured subset of the Other store feeds both parent lists and the other-marker tests;
    // the full store goes to the both-parents file.
    const std::vector<OtherMarker> configured = select_configured_other_markers(other_store);
    write_band_counts(marker_report, lists);

    // Linkage groups of each parent with at least three simplex markers.
    for (int parent = 1; parent <= 2; ++parent) {
        SingleBandList& simplex = lists[parent == 1 ? MarkerClass::SimplexParent1 : MarkerClass::SimplexParent2];
        // A parent with two or fewer simplex markers gets no clustering and no heading.
        if (simplex.count() <= 2) continue;
        marker_report.empty();
        marker_report.free({parent == 1 ? "Single linkage clustering for parent 1"
                                        : "Single linkage clustering for parent 2"});
        marker_report.empty();
        // Clustering rewrites the list's names in place with group prefixes. That is why simplex
        // is non-const, and why clustering runs before the parent lists and linkage tests that
        // print those names.
        cluster_simplex_markers(simplex, parent, marker_report, console.out(), grouped_names);
    }

    const SingleBandList& simplex1 = lists[MarkerClass::SimplexParent1];
    const SingleBandList& simplex2 = lists[MarkerClass::SimplexParent2];
    const SingleBandList& duplex1 = lists[MarkerClass::DuplexParent1];
    const SingleBandList& duplex2 = lists[MarkerClass::DuplexParent2];
    const SingleBandList& three_to_one = lists[MarkerClass::ThreeToOne];
    write_parent_list(marker_report, layouts, simplex1, duplex1, kPhenotypeParent1, configured);
    write_parent_list(marker_report, layouts, simplex2, duplex2, kPhenotypeParent2, configured);
    write_both_parents_file(both_parents, layouts, three_to_one, other_store);

    // Linkage tests, each in its section of the linkage summary.
    auto section = [&](const char* heading) {
        summary.empty();
        summary.free({heading});
    };
    section("Simplex-duplex linkages for parent 1");
    test_two_by_two_linkage(summary, kDuplexPartners, simplex1, duplex1);
    section("Simplex-duplex linkages for parent 2");
    test_two_by_two_linkage(summary, kDuplexPartners, simplex2, duplex2);
    section("Simplex-3 to 1 linkages for parent 1");
    // Kind 3 makes the summary list only pairs of phase C. The same three-to-one list is tested
    // against both parents' simplex markers.
    test_two_by_two_linkage(summary, kThreeToOnePartners, simplex1, three_to_one);
    section("Simplex-3 to 1 linkages for parent 2");
    test_two_by_two_linkage(summary, kThreeToOnePartners, simplex2, three_to_one);
    section("Other linkages to simplex markers for parent 1");
    // Besides the summary, each other-marker test appends every pair's full table to the .nna
    // report, after the parent lists.
    test_other_marker_linkage(summary, marker_report, simplex1, configured);
    section("Other linkages to simplex markers for parent 2");
    test_other_marker_linkage(summary, marker_report, simplex2, configured);

    // Reached only when no earlier step threw; the program then always returns 0.
    files.commit(out);
    return 0;
}

}  // namespace linkgroups
