/*
 * Maps one parent's homologues through the offspring and scans the traits against them. The
 * program reads the marker scores, trait values and linkage map named by one stem. It lists the
 * map and the scores in map order in the report and builds one genotype pattern table per map
 * locus. Then, for each offspring, it finds the gametes compatible at each locus and searches for
 * the configurations with the fewest crossovers, keeping them in a store indexed by offspring. The
 * store feeds the trait scan and then the configuration file, and the run's files are committed
 * last.
 */
#include "qtlprob/qtl_probabilities.hpp"

#include <istream>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "qtlprob/configuration_file.hpp"
#include "qtlprob/configuration_search.hpp"
#include "qtlprob/linkage_map.hpp"
#include "qtlprob/locus_tables.hpp"
#include "qtlprob/map_scores.hpp"
#include "qtl_regression/homologue_patterns.hpp"
#include "qtlprob/qprob.hpp"
#include "qtlprob/trait_file.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace qtlprob {

namespace {

// The map records of the report head: position, distance and recombination
// fraction from the previous marker.
void write_map_records(const LinkageMap& map, textio::RecordWriter& report) {
    // Position and distance take F8.2, and the recombination fraction from the previous marker
    // takes F7.4.
    static const textio::Layout kRecord("2F8.2, F7.4");
    for (int m = 0; m < map.markers(); ++m)
        report.fixed(kRecord, {map.positions[m], map.distances[m], map.recombination[m]});
}

// The scores in map order, offspring in blocks of ten: a header of offspring
// numbers, one record per map marker, and a blank record after each full block.
void write_score_listing(const LinkageMap& map, const MapScoreTable& scores, int parent,
                         textio::RecordWriter& report) {
    // The 32 skipped columns are the marker fields of kMarker: A20 (20), F6.1 (6), 2X and 4I1 (4).
    static const textio::Layout kHeader("32X, 10I5");
    // Each offspring of a block adds a blank and its 8 band scores after the marker's name,
    // position and the mapped parent's codes.
    static const textio::Layout kMarker("A20, F6.1, 2X, 4I1, 10(1X, 8I1)");
    std::vector<textio::Item> items;
    for (int first = 0; first < scores.offspring; first += 10) {
        // The last block may be short: with 23 offspring the blocks are 1-10, 11-20 and 21-23.
        const int last = std::min(first + 10, scores.offspring);
        items.clear();
        for (int i = first; i < last; ++i) items.emplace_back(i + 1);
        report.fixed(kHeader, items);
        for (int m = 0; m < map.markers(); ++m) {
            items.clear();
            items.emplace_back(map.names[m]);
            items.emplace_back(map.positions[m]);
            // Only the mapped parent's codes are listed here; the other parent's codes are used
            // only when the pattern tables are built.
            for (int code : map.codes(parent, m)) items.emplace_back(code);
            for (int i = first; i < last; ++i)
                for (int s : scores.at(m, i)) items.emplace_back(s);
            report.fixed(kMarker, items);
        }
        // Only a full block of ten gets the trailing blank record, so a short last block such as
        // 21-23 ends without one.
        if (last - first == 10) report.empty();
    }
}

}  // namespace

int qtl_probabilities_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    textio::Console console(in, out, textio::Dialect::Qtl);
    console.prompt("Input file name (.loc),max 8 characters");
    const std::string stem = console.stem();
    console.prompt("Map parent 1 or parent 2  (1,2)");
    const int parent = console.integer("parent to map");
    // This check runs before any file is opened, so a wrong answer leaves nothing behind.
    if (parent != 1 && parent != 2) {
        console.out().free({"Problem with parent"});
        console.out().flush();
        return 1;
    }
    // This is the parent not being mapped: 1 gives 2 and 2 gives 1.
    const int other = 3 - parent;

    const std::string loc_name = textio::file_name(stem, ".loc");
    const std::string map_name = textio::file_name(stem, ".map");
    const std::string qua_name = textio::file_name(stem, ".qua");
    const std::string report_name = textio::file_name(stem, "QTL.out");
    const std::string trace_name = textio::file_name(stem, ".rec");
    textio::RunFiles files;
    auto loc_file = files.open_input(folder / loc_name, loc_name);
    auto map_file = files.open_input(folder / map_name, map_name);
    auto qua_file = files.open_input(folder / qua_name, qua_name);
    textio::OutputFile& report_file = files.create_output(folder / report_name, report_name, textio::Dialect::Qtl);
    textio::OutputFile& trace_file = files.create_output(folder / trace_name, trace_name, textio::Dialect::Qtl);
    textio::RecordWriter& report = report_file.writer();
    textio::RecordWriter& trace = trace_file.writer();

    // The reader writes its duplicate-band notes to the report, so they come before the map
    // records.
    const segregation::MarkerScores scores = segregation::read_marker_score_file(*loc_file, report);
    // The trait file must hold exactly as many offspring as the score file, and its messages name
    // the .loc file as the source of the count.
    const TraitValues traits = read_qtlprob_traits(*qua_file, scores.offspring, loc_name);
    const LinkageMap map = read_linkage_map(*map_file);
    // This check runs before any listing, so map and scores agree on the markers before the marker
    // index m is used on both.
    check_map_matches_scores(map, scores, map_name, loc_name);

    write_map_records(map, report);
    // From here on, scores are indexed by map position (m) and offspring (i), not by their order
    // in the .loc file.
    const MapScoreTable map_scores = scores_in_map_order(map, scores);
    write_score_listing(map, map_scores, parent, report);

    const int nloc = map.markers();
    const int nind = scores.offspring;
    // Entry m of this vector belongs to map locus m and is looked up again for every offspring.
    std::vector<GenotypePatternTable> patterns;
    patterns.reserve(nloc);
    for (int m = 0; m < nloc; ++m) {
        trace.free({"Locus", m + 1});
        patterns.push_back(build_locus_tables(map.codes(parent, m), map.codes(other, m), trace));
    }

    qtl_regression::ConfigurationStore store;
    store.offspring = nind;
    store.loci = nloc;
    store.positions = map.positions;
    // Each offspring gets an entry at its own index. One that has no path through the map, or
    // whose search overflows, keeps an empty entry.
    store.configurations.resize(nind);

    static const textio::Layout kClosing("A, 2X, I4, A, 2X, I5, A, 2X, I3");
    // The flags are reused for each offspring; every locus entry is overwritten before the order
    // is built.
    GameteCompatibility flags(nloc);
    for (int i = 0; i < nind; ++i) {
        console.out().free({"Individual", i + 1});
        for (int m = 0; m < nloc; ++m) {
            trace.free({"Locus", m + 1});
            flags[m] = find_compatible_genotypes(map_scores.at(m, i), patterns[m], trace);
        }
        const GameteOrder order = order_gametes_by_compatibility(flags, trace);

        // A locus where the scores fit no gamete leaves no path through the
        // map: the offspring gets no configuration.
        const std::vector<int> empty_loci = loci_without_compatible_gamete(flags);
        // The offspring skips the search and keeps its empty configuration entry.
        if (!empty_loci.empty()) {
            for (int m : empty_loci) trace.free({"No compatible gamete at locus", m + 1, "for individual", i + 1});
            continue;
        }

        SearchOutcome outcome = find_optimal_configurations(order, flags, map.recombination, trace);
        // Only the default case stores configurations; both overflow statuses record a trace line
        // and leave the entry empty.
        switch (outcome.status) {
        case kTooManyIntermediateConfigurations:
            trace.free({"Too many intermediate configurations for ", "\t", "individual ", i + 1});
            break;
        case kTooManyCompatibleConfigurations:
            trace.free({"Too many compatible configurations for ", "\t", "individual ", i + 1});
            break;
        default:
            trace.fixed(kClosing, {"Individual ", i + 1, "Compatible configurations: ",
                                   static_cast<int>(outcome.kept.size()), "Crossovers: ", outcome.min_crossovers});
            // The outcome is not used again after this, so its kept configurations are moved into
            // the store.
            store.configurations[i] = std::move(outcome.kept);
            break;
        }
    }

    console.out().free({"Start QTL analysis - call qprob"});
    try {
        qprob(store, traits, report, console.out());
    } catch (const qtl_regression::ScanError& e) {
        // The configurations come from the search and are sound; what the
        // scan can refuse is the map.
        throw textio::InputError(map_name, 0, e.what());
    }

    // The configuration file is written only after the scan has succeeded, and the files are
    // committed after that.
    write_configuration_file(store, folder, files);
    files.commit(out);
    return 0;
}

}  // namespace qtlprob
