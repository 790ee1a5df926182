// The permutation programs on the benchmark problem: 300 offspring, 50 loci
// over 200 cM (100 scan positions), the configuration file made by qtlprob
// from data/qtlbig.*. qtlpermall makes 100 x 10 fits per position (100,000
// in all), qtlperm 100 per position (10,000).
//
// Arguments: the number of threads (1 = single-threaded). Counter fits/s:
// the fits of the run over its wall-clock time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "qtlmodel/scan_inputs.hpp"
#include "qtlperm/permutation_scan.hpp"
#include "qtlperm/threshold_programs.hpp"
#include "qtlprob/configuration_file.hpp"
#include "qtlprob/qtl_probabilities.hpp"
#include "qtlprob/trait_file.hpp"

namespace {

namespace fs = std::filesystem;

// A working folder with the data and tempqtl/test.txt from a qtlprob run
// (mapping parent 1), made once and removed at the end.
struct Problem {
    fs::path folder;
    qtl_regression::ConfigurationStore store;
    std::vector<double> values;

    Problem() {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("qtlperm_bench_" + std::to_string(rd()));
        fs::create_directories(folder);
        for (const char* name : {"qtlbig.loc", "qtlbig.map", "qtlbig.qua"})
            fs::copy_file(fs::path(QTLPERM_BENCH_DATA) / name, folder / name);
        std::istringstream in("qtlbig\n1\n");
        std::ostringstream out;
        qtlprob::qtl_probabilities_main(in, out, folder);
        const auto input = qtlperm::read_permutation_input(folder, "qtlbig  ", qtlprob::read_qtlperm_traits);
        store = input.store;
        values = input.values;
    }
    ~Problem() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Problem& problem() {
    static const Problem p;
    return p;
}

int scan_positions() {
    return qtl_regression::scan_steps(problem().store.positions.back());
}

// The whole program, with a fixed seed: dialogue, reading both files,
// drawing, scan, report.
void BM_QtlpermallProgram(benchmark::State& state) {
    const Problem& p = problem();
    qtlperm::RunOptions options;
    options.seed = 1;
    options.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::istringstream in("qtlbig\n");
        std::ostringstream out;
        qtlperm::all_models_threshold_main(in, out, p.folder, options);
        benchmark::DoNotOptimize(out.str().size());
    }
    const double fits = 1000.0 * scan_positions() * static_cast<double>(state.iterations());
    state.counters["fits/s"] = benchmark::Counter(fits, benchmark::Counter::kIsRate);
}

void BM_QtlpermProgram(benchmark::State& state) {
    const Problem& p = problem();
    qtlperm::RunOptions options;
    options.seed = 1;
    options.threads = static_cast<int>(state.range(0));
    const std::string answers = "qtlbig\n" + std::to_string(state.range(1)) + "\n";
    for (auto _ : state) {
        std::istringstream in(answers);
        std::ostringstream out;
        qtlperm::permutation_threshold_main(in, out, p.folder, options);
        benchmark::DoNotOptimize(out.str().size());
    }
    const double fits = 100.0 * scan_positions() * static_cast<double>(state.iterations());
    state.counters["fits/s"] = benchmark::Counter(fits, benchmark::Counter::kIsRate);
}

// The scan of all permutations with models 1 to 10 alone, without reading
// the files or writing the report.
void BM_AllModelsScan(benchmark::State& state) {
    const Problem& p = problem();
    numerics::set_random_seed(1);
    const qtlperm::PermutedTraits permuted = qtlperm::draw_permutations(p.values);
    std::int64_t fits = 0;
    for (auto _ : state) {
        auto store = p.store;
        auto scan = qtlmodel::start_scan(store);
        std::ostringstream console_text;
        textio::RecordWriter console(console_text, textio::Dialect::Qtl);
        std::vector<double> sum(static_cast<std::size_t>(permuted.permutations));
        qtlperm::scan_permutations(scan, permuted, static_cast<int>(state.range(0)), console,
                                   [&](int perm, int, qtl_regression::WeightedRegression& regression,
                                       const qtl_regression::PositionRows& rows) {
                                       for (int m = 1; m <= 10; ++m)
                                           sum[static_cast<std::size_t>(perm)] += regression.weighted_regression_fit(rows, m).lod;
                                   });
        benchmark::DoNotOptimize(sum.data());
        fits += 1000LL * scan.positions();
    }
    state.counters["fits/s"] = benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
}

// What the fits leave: moving along the map, the patterns and rows of every
// position, the console records and the trait values of every permutation.
void BM_ScanWithoutFits(benchmark::State& state) {
    const Problem& p = problem();
    numerics::set_random_seed(1);
    const qtlperm::PermutedTraits permuted = qtlperm::draw_permutations(p.values);
    for (auto _ : state) {
        auto store = p.store;
        auto scan = qtlmodel::start_scan(store);
        std::ostringstream console_text;
        textio::RecordWriter console(console_text, textio::Dialect::Qtl);
        double sum = 0.0;
        qtlperm::scan_permutations(scan, permuted, 1, console,
                                   [&](int, int, qtl_regression::WeightedRegression&,
                                       const qtl_regression::PositionRows& rows) { sum += rows.weight[0]; });
        benchmark::DoNotOptimize(sum);
    }
}

// Reading tempqtl/test.txt and the trait file.
void BM_ReadInputs(benchmark::State& state) {
    const Problem& p = problem();
    for (auto _ : state) {
        const auto input = qtlperm::read_permutation_input(p.folder, "qtlbig  ", qtlprob::read_qtlperm_traits);
        benchmark::DoNotOptimize(input.values.data());
    }
}

void thread_counts(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t : {1, 2, 4})
        if (t < cores) b->Arg(t);
    b->Arg(cores);
}

}  // namespace

BENCHMARK(BM_QtlpermallProgram)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AllModelsScan)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanWithoutFits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadInputs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtlpermProgram)
    ->ArgsProduct({{1, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
