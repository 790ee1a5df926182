/*
 * Runs the pairwise program on a console and a folder. It reads the scores from stem.loc and
 * analyses each marker on the offspring scored there. It keeps that marker's likely
 * configurations, then visits every marker pair i < j. For each pair it builds a table of the
 * offspring scored at both markers and writes both kept lists to the report. It then either omits
 * the pair or analyses each combination of kept entries. The first loop fills the kept lists and
 * the second only reads them. Both outputs go through one RunFiles, committed after the last pair.
 */
#include "pairwise/pairwise_main.hpp"

#include <istream>
#include <ostream>

#include "marker_model/marker_model.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace pairwise {

namespace {

const textio::Layout kLocusRow("A, 2X, I4, 2X, A");
const textio::Layout kPairNames("A, 3X, A");
const textio::Layout kKeptHeading("A4, 18X, A4, 2X, A4, 2X, A6");
// Name, then the eight slots as single digits (parent 1's four, then parent 2's four), then the
// posterior; write_kept passes its ten values in this order.
const textio::Layout kKeptRow("A20, 2X, 4I1, 2X, 4I1, 2X, F8.5");
const textio::Layout kResultRow("1X, A, 2X, A, 2X, F7.4, 2X, F10.2");
const textio::Layout kResultNote("1X, A, 2X, A, 2X, A");

constexpr std::string_view kPairRule = "-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+";

// One row per kept entry, each headed by the marker name; an empty list writes no row.
void write_kept(textio::RecordWriter& report, const std::string& name, const KeptConfigurations& kept) {
    for (const auto& e : kept) {
        const auto& s = e.slots;
        report.fixed(kKeptRow, {name, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], e.posterior});
    }
}

}  // namespace

KeptConfigurations keep_configurations(const std::vector<marker_model::MarkerConfiguration>& configurations) {
    KeptConfigurations kept;
    for (const auto& c : configurations)
        if (c.posterior >= kKeepThreshold) kept.push_back(KeptEntry{c.slots, c.posterior});
    return kept;
}

bool alleles_from_different_parents(const KeptConfigurations& first, const KeptConfigurations& second) {
    // A marker with no kept entry reads as all slots 0. Only slots 0 and 4 of each first entry are
    // compared: first {1,0,0,0,0,0,0,0} with second {0,0,0,0,1,0,0,0} has b[0] = 0 and a[4] = 0,
    // so the pair is omitted. Two markers with no kept entry are always omitted.
    const std::array<int, 8> none{};
    const auto& a = first.empty() ? none : first.front().slots;
    const auto& b = second.empty() ? none : second.front().slots;
    return (a[0] == 0 && b[4] == 0) || (b[0] == 0 && a[4] == 0);
}

PairConfiguration make_pair_configuration(const KeptEntry& first, const KeptEntry& second) {
    PairConfiguration c;
    for (std::size_t h = 0; h < 4; ++h) {
        // Index 0 of parent1 and parent2 holds the first marker, index 1 the second.
        c.parent1[0][h] = first.slots[h];
        c.parent1[1][h] = second.slots[h];
        c.parent2[0][h] = first.slots[4 + h];
        c.parent2[1][h] = second.slots[4 + h];
    }
    return c;
}

void analyse_kept_combinations(const KeptConfigurations& first, const KeptConfigurations& second,
                               const std::string& name1, const std::string& name2, const PairScoreTable& scores,
                               textio::RecordWriter& report, textio::RecordWriter& results) {
    for (const auto& e1 : first) {
        for (const auto& e2 : second) {
            const PairResult result =
                analyse_marker_pair(make_pair_configuration(e1, e2), name1, name2, scores, report);
            // Lists of 3 and 2 kept entries give 6 analyses and 6 records in results.
            if (result.status == PairStatus::Estimated)
                results.fixed(kResultRow, {name1, name2, result.r, result.lod});
            else
                results.fixed(kResultNote, {name1, name2, pair_status_text(result.status)});
        }
    }
}

int pairwise_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    textio::Console console(in, out, textio::Dialect::Marker);
    console.prompt("Input file name (.loc),max 8 characters");
    const std::string stem = console.stem();

    const std::string loc_name = textio::file_name(stem, ".loc");
    const std::string out_name = textio::file_name(stem, ".out");
    const std::string pwd_name = textio::file_name(stem, ".pwd");
    textio::RunFiles files;
    // Every file is opened or created through `files`, which is given the console stream at commit
    // once all pairs are written.
    const auto loc = files.open_input(folder / loc_name, loc_name);
    textio::OutputFile& out_file = files.create_output(folder / out_name, out_name, textio::Dialect::Marker);
    textio::OutputFile& pwd_file = files.create_output(folder / pwd_name, pwd_name, textio::Dialect::Marker);
    textio::RecordWriter& report = out_file.writer();
    textio::RecordWriter& results = pwd_file.writer();

    const segregation::MarkerScores scores = segregation::read_marker_score_file(*loc, report);
    const int n_all = scores.offspring;
    const int markers = scores.markers;

    segregation::write_phenotype_block(report, scores);

    // Every marker's analysis and its kept configurations.
    std::vector<KeptConfigurations> kept(static_cast<std::size_t>(markers));
    for (int m = 0; m < markers; ++m) {
        report.fixed(kLocusRow, {"Locus ", m + 1, scores.names[static_cast<std::size_t>(m)]});
        marker_model::MarkerAnalysisInput input;
        // A first band of 9 marks the offspring as unscored at this marker; it is left out, so
        // each marker is analysed on its own count of scored offspring, not on n_all.
        for (int i = 0; i < n_all; ++i)
            if (scores.at(m, i)[0] != 9) input.offspring.push_back(scores.at(m, i));
        input.phenotype_p1 = scores.phenotype_p1[static_cast<std::size_t>(m)];
        input.phenotype_p2 = scores.phenotype_p2[static_cast<std::size_t>(m)];
        const auto analysis = marker_model::analyse_marker_configurations(input, marker_model::OutputForm::Pairwise,
                                                                          &report, &console.out());
        kept[static_cast<std::size_t>(m)] = keep_configurations(analysis.configurations);
    }

    report.empty();
    report.free({"Pairwise analyses"});
    results.free({"Name = ", stem});

    PairScoreTable pair_scores;  // grows with the first pair's rows, then keeps its room
    for (int i = 0; i < markers; ++i) {
        const auto& name_i = scores.names[static_cast<std::size_t>(i)];
        const auto& kept_i = kept[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < markers; ++j) {
            const auto& name_j = scores.names[static_cast<std::size_t>(j)];
            const auto& kept_j = kept[static_cast<std::size_t>(j)];

            pair_scores.clear();
            for (int o = 0; o < n_all; ++o) {
                const auto& a = scores.at(i, o);
                const auto& b = scores.at(j, o);
                // An offspring unscored at either marker is dropped for this pair only; each row
                // holds marker i's kBands scores, then marker j's.
                if (a[0] == 9 || b[0] == 9) continue;
                PairScores row{};
                std::copy(a.begin(), a.end(), row.begin());
                std::copy(b.begin(), b.end(), row.begin() + kBands);
                pair_scores.push_back(row);
            }

            report.free({kPairRule});
            report.empty();
            report.fixed(kPairNames, {name_i, name_j});
            console.out().free({"L1 ", name_i});
            console.out().free({"L2 ", name_j});

            report.empty();
            report.fixed(kKeptHeading, {"Name", "P1", "P2", "Prob."});
            write_kept(report, name_i, kept_i);
            write_kept(report, name_j, kept_j);
            report.empty();

            // The kept tables are already written, so an omitted pair still shows them in the
            // report but adds no record to stem.pwd.
            if (alleles_from_different_parents(kept_i, kept_j)) {
                report.free({"Alleles come from different parents: pair omitted"});
                report.empty();
                continue;
            }
            analyse_kept_combinations(kept_i, kept_j, name_i, name_j, pair_scores, report, results);
        }
    }
    files.commit(out);
    return 0;
}

}  // namespace pairwise
