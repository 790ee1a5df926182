// Timings of the pairwise analysis: one pair of four-band markers (24 phases
// per parent, 576 phase combinations), and a whole marker score file of 250
// markers and 300 offspring.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "pairwise/marker_pair.hpp"
#include "pairwise/pairwise_main.hpp"

namespace {

using namespace pairwise;
namespace fs = std::filesystem;

// Offspring of two parents carrying bands 1..4 (parent 1) and 5..8 (parent 2)
// on their homologues at both loci, by random bivalent pairing with
// recombination fraction r between the loci.
PairScoreTable simulated_offspring(int n, double r) {
    // The fixed seed 12345 makes every run simulate the same offspring.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pick(0, 2), coin(0, 1);
    std::bernoulli_distribution recombine(r);
    // The three ways to pair four homologues into two bivalents.
    static const int pairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    PairScoreTable table;
    for (int i = 0; i < n; ++i) {
        PairScores s{};
        for (int parent = 0; parent < 2; ++parent) {
            const int* p = pairings[pick(rng)];
            for (int bivalent = 0; bivalent < 2; ++bivalent) {
                // a is the homologue passed on at the first locus. With recombination, b becomes
                // a's partner in the same bivalent. For example, with p={0,2,1,3}, bivalent 0 and
                // a=2, a equals p[1], so b=p[0]=0.
                const int a = p[2 * bivalent + coin(rng)];
                const int b = recombine(rng) ? p[2 * bivalent + 1 - (a == p[2 * bivalent + 1] ? 1 : 0)] : a;
                // Entries 0 to 7 of the score row hold the first locus and entries 8 to 15 the
                // second. The offset of 4 gives parent 2 bands 5 to 8.
                const int band1 = 4 * parent + a, band2 = 4 * parent + b;  // 0-based bands
                s[static_cast<std::size_t>(band1)] = 1;
                s[static_cast<std::size_t>(8 + band2)] = 1;
            }
        }
        table.push_back(s);
    }
    return table;
}

void BM_FourBandPair(benchmark::State& state) {
    PairConfiguration c;
    for (std::size_t h = 0; h < 4; ++h) {
        // Both loci get the same band numbers: 1 to 4 for parent 1 and 5 to 8 for parent 2.
        c.parent1[0][h] = c.parent1[1][h] = static_cast<int>(h) + 1;
        c.parent2[0][h] = c.parent2[1][h] = static_cast<int>(h) + 5;
    }
    const PairScoreTable scores = simulated_offspring(300, 0.1);
    // Both names are padded with spaces to a fixed width of 20 characters.
    const std::string name1 = "four1               ", name2 = "four2               ";
    for (auto _ : state) {
        std::ostringstream out;
        textio::RecordWriter report(out, textio::Dialect::Marker);
        const PairResult result = analyse_marker_pair(c, name1, name2, scores, report);
        benchmark::DoNotOptimize(result);
        // Any status other than Estimated marks the benchmark as failed.
        if (result.status != PairStatus::Estimated) state.SkipWithError("pair not estimated");
    }
    state.SetLabel("576 phase combinations, 300 offspring");
}
BENCHMARK(BM_FourBandPair)->Unit(benchmark::kMillisecond);

void BM_WholeFile(benchmark::State& state) {
    // The folder name is fixed, and overwrite_existing lets a copy left behind by an earlier run
    // be replaced instead of throwing.
    const fs::path folder = fs::temp_directory_path() / "pairwise_bench_run";
    fs::create_directories(folder);
    fs::copy_file(fs::path(PAIRWISE_BENCH_DATA) / "pwbig.loc", folder / "pwbig.loc",
                  fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        // The only answer given is the base name pwbig. It is recreated in every iteration so that
        // the stream is unread.
        std::istringstream in("pwbig\n");
        std::ostringstream out;
        benchmark::DoNotOptimize(pairwise_main(in, out, folder));
    }
    fs::remove_all(folder);
    state.SetLabel("250 markers, 300 offspring");
}
// A whole-file run is costly, so the iteration count is fixed at three.
BENCHMARK(BM_WholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
