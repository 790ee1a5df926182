// The configuration search of qtlprob on 300 offspring x 50 loci with
// missing scores (data/qtlbig.*), and the whole run up to the configuration
// file.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>

#include <benchmark/benchmark.h>

#include "qtlprob/configuration_search.hpp"
#include "qtlprob/linkage_map.hpp"
#include "qtlprob/locus_tables.hpp"
#include "qtlprob/map_scores.hpp"
#include "qtlprob/qtl_probabilities.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace {

// The data folder that the compile-time definition QTLPROB_BENCH_DATA names.
const std::filesystem::path kData = QTLPROB_BENCH_DATA;

// Formats every record but keeps none.
class NullBuffer : public std::streambuf {
protected:
    // Returning c instead of EOF keeps the stream from failing, so every record is still formatted
    // before it is dropped.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Prepared {
    qtlprob::LinkageMap map;
    // Entry i holds offspring i's compatibility flags for every map marker.
    std::vector<qtlprob::GameteCompatibility> flags;  // per offspring
};

// Reads both files and checks that the map matches the scores. It then orders the scores as in the
// map, builds one pattern table per marker and works out each offspring's compatible genotypes at
// every marker. Any messages go to the discarding stream.
Prepared prepare() {
    NullBuffer null_buffer;
    std::ostream null(&null_buffer);
    textio::RecordWriter sink(null, textio::Dialect::Qtl);
    auto loc = textio::InputFile::open(kData / "qtlbig.loc", "qtlbig.loc");
    auto map_file = textio::InputFile::open(kData / "qtlbig.map", "qtlbig.map");
    const auto scores = segregation::read_marker_score_file(*loc, sink);
    Prepared p;
    p.map = qtlprob::read_linkage_map(*map_file);
    qtlprob::check_map_matches_scores(p.map, scores, "qtlbig.map", "qtlbig.loc");
    const auto map_scores = qtlprob::scores_in_map_order(p.map, scores);
    std::vector<qtlprob::GenotypePatternTable> patterns;
    for (int m = 0; m < p.map.markers(); ++m)
        patterns.push_back(qtlprob::build_locus_tables(p.map.parent1[m], p.map.parent2[m], sink));
    for (int i = 0; i < scores.offspring; ++i) {
        qtlprob::GameteCompatibility flags(p.map.markers());
        for (int m = 0; m < p.map.markers(); ++m)
            flags[m] = qtlprob::find_compatible_genotypes(map_scores.at(m, i), patterns[m], sink);
        p.flags.push_back(flags);
    }
    return p;
}

void BM_SearchAllOffspring(benchmark::State& state) {
    // All the preparation runs once, before the timed loop.
    const Prepared p = prepare();
    NullBuffer null_buffer;
    std::ostream null(&null_buffer);
    textio::RecordWriter trace(null, textio::Dialect::Qtl);
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const auto& offspring : p.flags) {
            // Each offspring's flags are copied, so every iteration starts from the prepared
            // values whatever the search calls do to their own copy.
            qtlprob::GameteCompatibility flags = offspring;
            const auto order = qtlprob::order_gametes_by_compatibility(flags, trace);
            // An offspring with any locus lacking a compatible gamete is skipped without a search
            // and adds nothing to kept.
            if (!qtlprob::loci_without_compatible_gamete(flags).empty()) continue;
            const auto outcome = qtlprob::find_optimal_configurations(order, flags, p.map.recombination, trace);
            // kept sums the configurations kept over all searched offspring of one pass.
            kept += static_cast<long>(outcome.kept.size());
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["offspring"] = static_cast<double>(p.flags.size());
    // Since kept is reset at the start of each pass, the counter reports the total of the last
    // pass.
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SearchAllOffspring)->Unit(benchmark::kMillisecond);

void BM_QtlprobRun(benchmark::State& state) {
    // A random suffix keeps separate runs apart, since copy_file without overwrite options throws
    // on an existing target.
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("qtlprob_bench_" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    for (const char* suffix : {".loc", ".map", ".qua"})
        std::filesystem::copy_file(kData / (std::string("qtlbig") + suffix), folder / (std::string("qtlbig") + suffix));
    for (auto _ : state) {
        // The answers are the base name qtlbig and then 1. The stream is rebuilt each iteration so
        // that it starts unread.
        std::istringstream in("qtlbig\n1\n");
        NullBuffer null_buffer;
        std::ostream console(&null_buffer);
        benchmark::DoNotOptimize(qtlprob::qtl_probabilities_main(in, console, folder));
    }
    // Removes the folder together with the files the runs wrote there.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_QtlprobRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
