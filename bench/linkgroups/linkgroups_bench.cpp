// Benchmarks of the linkage grouping program on a large cross: 300
// individuals, 4500 markers, about 2000 simplex markers per parent
// (data/lgbig.loc). The whole run, and its three pair-wise parts on lists
// taken straight from the file by phenotype.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "linkgroups/clustering.hpp"
#include "linkgroups/linkage_tests.hpp"
#include "linkgroups/linkgroups.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace {

namespace fs = std::filesystem;

// The cross file that every benchmark here reads, found in the folder that the compile-time
// definition LINKGROUPS_BENCH_DATA names.
const fs::path kData = fs::path(LINKGROUPS_BENCH_DATA) / "lgbig.loc";

// A stream that drops everything written to it.
class NullBuffer : public std::streambuf {
protected:
    // Returning c rather than EOF tells the stream that the write worked, so it never enters a
    // failed state and goes on formatting every record while the characters are dropped.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// simplex1 and three_to_one hold the first-band scores of one-band markers. multi_band holds every
// band of the markers with more than one band.
struct Lists {
    linkgroups::SingleBandList simplex1, three_to_one;
    std::vector<linkgroups::OtherMarker> multi_band;
};

// One-band markers present in parent 1 only, one-band markers present in
// both parents, and all multi-band markers.
const Lists& lists() {
    // A function-local static is built once, on the first call, so the file is parsed a single
    // time and the three pair-wise benchmarks share it. Each of them calls lists() before its
    // timed loop, so the parsing is never timed.
    static const Lists lists = [] {
        std::ifstream in(kData);
        textio::InputFile file(in, "lgbig.loc");
        NullBuffer null;
        std::ostream sink(&null);
        // Any notes that the score reader writes go to the discarding stream.
        textio::RecordWriter notes(sink, textio::Dialect::Marker);
        const segregation::MarkerScores scores = segregation::read_marker_score_file(file, notes);
        // Both single-band lists are sized by the offspring count, and the multi-band list starts
        // empty.
        Lists l{linkgroups::SingleBandList(scores.offspring), linkgroups::SingleBandList(scores.offspring), {}};
        // Reused for every marker: slot i takes offspring i's score for the marker's first band.
        std::vector<int> band1(static_cast<std::size_t>(scores.offspring));
        for (int m = 0; m < scores.markers; ++m) {
            for (int i = 0; i < scores.offspring; ++i) band1[i] = scores.at(m, i)[0];
            const int p1 = scores.phenotype_p1[m][0], p2 = scores.phenotype_p2[m][0];
            // The two one-band tests need the first band present in parent 1. Only p2 decides the
            // list: 0 puts the marker in simplex1 and 1 in three_to_one. A one-band marker with p1
            // equal to 0 is in neither list.
            if (scores.band_counts[m] == 1 && p1 == 1 && p2 == 0) l.simplex1.append(scores.names[m], band1);
            if (scores.band_counts[m] == 1 && p1 == 1 && p2 == 1) l.three_to_one.append(scores.names[m], band1);
            if (scores.band_counts[m] > 1) {
                linkgroups::OtherMarker o;
                o.name = scores.names[m];
                o.band_count = scores.band_counts[m];
                // chi_square is set to a fixed 1.0 for every multi-band marker rather than
                // computed from the scores.
                o.chi_square = 1.0;
                for (int i = 0; i < scores.offspring; ++i) o.scores.push_back(scores.at(m, i));
                l.multi_band.push_back(std::move(o));
            }
        }
        return l;
    }();
    return lists;
}

void BM_WholeRun(benchmark::State& state) {
    std::random_device rd;
    // A random suffix keeps separate runs apart, since copy_file without overwrite options throws
    // if the target already exists.
    const fs::path folder = fs::temp_directory_path() / ("linkgroups_bench_" + std::to_string(rd()));
    fs::create_directories(folder);
    fs::copy_file(kData, folder / "lgbig.loc");
    NullBuffer null;
    std::ostream console(&null);
    for (auto _ : state) {
        // The answers are rebuilt in every iteration because a consumed istringstream would give
        // the next run nothing to read. They are the base name lgbig followed by two "n" answers.
        std::istringstream answers("lgbig\nn\nn\n");
        benchmark::DoNotOptimize(linkgroups::marker_grouping_main(answers, console, folder));
    }
    // Removes the folder together with whatever the runs wrote into it.
    fs::remove_all(folder);
}
// MinTime(5.0) keeps the benchmark repeating whole runs for at least five seconds.
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_SimplexClustering(benchmark::State& state) {
    const Lists& l = lists();
    NullBuffer null;
    std::ostream sink(&null);
    textio::RecordWriter report(sink, textio::Dialect::Marker), console(sink, textio::Dialect::Marker),
        names(sink, textio::Dialect::Marker);
    for (auto _ : state) {
        // Each iteration gets its own copy of the list. The copy sits inside the timed loop, so
        // its cost is counted as well.
        linkgroups::SingleBandList simplex = l.simplex1;
        linkgroups::cluster_simplex_markers(simplex, 1, report, console, names);
    }
    state.counters["markers"] = l.simplex1.count();
}
BENCHMARK(BM_SimplexClustering)->Unit(benchmark::kMillisecond);

void BM_TwoByTwoTests(benchmark::State& state) {
    const Lists& l = lists();
    NullBuffer null;
    std::ostream sink(&null);
    textio::RecordWriter report(sink, textio::Dialect::Marker);
    for (auto _ : state)
        linkgroups::test_two_by_two_linkage(report, linkgroups::kThreeToOnePartners, l.simplex1, l.three_to_one);
    // Each simplex marker is tested against each three-to-one marker, so the pair count is the
    // product, e.g. 2000 × 500 gives 1,000,000.
    state.counters["pairs"] = static_cast<double>(l.simplex1.count()) * l.three_to_one.count();
}
BENCHMARK(BM_TwoByTwoTests)->Unit(benchmark::kMillisecond);

void BM_OtherMarkerTests(benchmark::State& state) {
    const Lists& l = lists();
    NullBuffer null;
    std::ostream sink(&null);
    textio::RecordWriter report(sink, textio::Dialect::Marker), marker_report(sink, textio::Dialect::Marker);
    for (auto _ : state) linkgroups::test_other_marker_linkage(report, marker_report, l.simplex1, l.multi_band);
    // Both factors are turned into double before multiplying, so the product cannot overflow int.
    state.counters["pairs"] = static_cast<double>(l.simplex1.count()) * static_cast<double>(l.multi_band.size());
}
BENCHMARK(BM_OtherMarkerTests)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to a main() that runs every registered benchmark.
BENCHMARK_MAIN();
