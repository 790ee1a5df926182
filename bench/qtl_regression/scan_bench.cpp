// The trait scan on a synthetic problem of the size the programs meet:
// 300 offspring, 50 loci over 200 cM, 20 traits (100 positions, so 2000
// model-0 fits per scan).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>

#include "qtl_regression/map_scan.hpp"
#include "qtl_regression/weighted_regression.hpp"
#include "qtlprob/qprob.hpp"

namespace {

using qtl_regression::ConfigurationStore;

constexpr int kOffspring = 300;
constexpr int kLoci = 50;
constexpr double kLength = 200.0;
constexpr int kTraits = 20;

// One offspring's inheritance: a pairing of the four homologues and, along
// the map, which homologue of each bivalent it carries (crossovers drawn
// with Haldane's recombination fractions). Alternatives to the true
// configuration move a crossover, as an uninformative stretch of markers
// would let the search do, and share the probability with it.
ConfigurationStore synthetic_store(std::mt19937& rng) {
    ConfigurationStore store;
    store.offspring = kOffspring;
    store.loci = kLoci;
    for (int m = 0; m < kLoci; ++m) store.positions.push_back(kLength * m / (kLoci - 1));
    const std::array<const char*, 3> labels = {"1+2,3+4", "1+3,2+4", "1+4,2+3"};
    const std::array<std::array<int, 4>, 3> bivalents = {{{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}}};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 2), extra(0, 3), locus(1, kLoci - 1), coin(0, 1);
    store.configurations.resize(kOffspring);
    for (auto& list : store.configurations) {
        const int pairing = pick(rng);
        const auto& b = bivalents[static_cast<std::size_t>(pairing)];
        std::array<std::vector<int>, 2> carried;  // per bivalent: 0 first homologue, 1 second
        for (int v = 0; v < 2; ++v) {
            int state = coin(rng);
            for (int m = 0; m < kLoci; ++m) {
                if (m > 0) {
                    const double d = (store.positions[static_cast<std::size_t>(m)] - store.positions[static_cast<std::size_t>(m) - 1]) / 100.0;
                    if (unit(rng) < 0.5 * (1.0 - std::exp(-2.0 * d))) state = 1 - state;
                }
                carried[static_cast<std::size_t>(v)].push_back(state);
            }
        }
        const int alternatives = 1 + extra(rng);
        for (int a = 0; a < alternatives; ++a) {
            auto states = carried;
            if (a > 0) {
                const int v = coin(rng);
                for (int m = locus(rng); m < kLoci; ++m) states[static_cast<std::size_t>(v)][static_cast<std::size_t>(m)] ^= 1;
            }
            qtl_regression::Configuration c;
            c.label = labels[static_cast<std::size_t>(pairing)];
            c.probability = a == 0 ? 1.0 : 0.1 + unit(rng);
            for (int m = 0; m < kLoci; ++m) {
                std::array<std::uint8_t, 4> present{};
                for (std::size_t v = 0; v < 2; ++v)
                    present[static_cast<std::size_t>(b[v * 2 + static_cast<std::size_t>(states[v][static_cast<std::size_t>(m)])])] = 1;
                c.presence.push_back(present);
            }
            list.push_back(c);
        }
    }
    return store;
}

// Traits with a QTL on homologue 2 near 80 cM for the first ten and noise
// for the rest; about 2% missing.
qtlprob::TraitValues synthetic_traits(const ConfigurationStore& store, std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    qtlprob::TraitValues traits;
    for (int t = 0; t < kTraits; ++t) {
        traits.names.push_back("Trait" + std::to_string(t + 1));
        std::vector<double> values;
        for (int i = 0; i < kOffspring; ++i) {
            const auto& first = store.configurations[static_cast<std::size_t>(i)].front();
            const double effect = t < 10 && first.presence[20][1] ? 1.0 : 0.0;
            values.push_back(unit(rng) < 0.02 ? -99.0 : 10.0 + effect + noise(rng));
        }
        traits.values.push_back(values);
    }
    return traits;
}

struct Problem {
    ConfigurationStore store;
    qtlprob::TraitValues traits;
    Problem() {
        std::mt19937 rng(20240611);
        store = synthetic_store(rng);
        traits = synthetic_traits(store, rng);
    }
};

const Problem& problem() {
    static const Problem p;
    return p;
}

// The scan engine with the model-0 fit of every trait at every position.
void BM_ScanModel0(benchmark::State& state) {
    std::int64_t fits = 0;
    for (auto _ : state) {
        ConfigurationStore store = problem().store;
        qtl_regression::MapScan scan(store);
        qtl_regression::WeightedRegression regression(store.offspring);
        double sum = 0.0;
        scan.run([&](int, double, qtl_regression::PositionRows& rows) {
            for (const auto& values : problem().traits.values) {
                qtl_regression::assign_trait(rows, values);
                sum += regression.weighted_regression_fit(rows, 0).log_likelihood;
                ++fits;
            }
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["fits/s"] = benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanModel0)->Unit(benchmark::kMillisecond);

// All of qprob: the scan, the model tests and the report.
void BM_Qprob(benchmark::State& state) {
    for (auto _ : state) {
        ConfigurationStore store = problem().store;
        std::ostringstream report_text, console_text;
        textio::RecordWriter report(report_text, textio::Dialect::Qtl);
        textio::RecordWriter console(console_text, textio::Dialect::Qtl);
        qtlprob::qprob(store, problem().traits, report, console);
        benchmark::DoNotOptimize(report_text.str().size());
    }
}
BENCHMARK(BM_Qprob)->Unit(benchmark::kMillisecond);

// The patterns and rows of every position alone.
void BM_ScanPatternsOnly(benchmark::State& state) {
    for (auto _ : state) {
        ConfigurationStore store = problem().store;
        qtl_regression::MapScan scan(store);
        std::size_t rows = 0;
        scan.run([&](int, double, qtl_regression::PositionRows& r) { rows += static_cast<std::size_t>(r.count[0]); });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ScanPatternsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
