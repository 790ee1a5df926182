// Benchmarks of the numerical layer: single linkage on marker-like similarity
// tables of 2000 and 5000 objects, and the Givens weighted least-squares fit
// (rows per second) on designs shaped like those of the QTL scan.
#include "numerics/numerics.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>

namespace {

using numerics::SimilarityMatrix;

// Simplex-like markers on 12 chromosomes of 100 cM scored in 300 individuals,
// in a shuffled list; 1 % of the markers duplicate an earlier one (identical
// scores), and the similarity is the share of equal scores (no missing
// scores here), so ties are as frequent as in real data.
SimilarityMatrix marker_table(int n, unsigned seed) {
    constexpr int kInd = 300, kWords = (kInd + 63) / 64;
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(n) * kWords, 0);
    const int per_chrom = (n + 11) / 12;
    int m = 0;
    for (int c = 0; c < 12 && m < n; ++c) {
        std::vector<int> state(kInd);
        for (auto& s : state) s = static_cast<int>(gen() & 1);
        for (int k = 0; k < per_chrom && m < n; ++k, ++m) {
            const double r = 100.0 / per_chrom / 100.0;
            for (int i = 0; i < kInd; ++i) {
                if (u(gen) < r) state[static_cast<std::size_t>(i)] ^= 1;
                if (state[static_cast<std::size_t>(i)])
                    bits[static_cast<std::size_t>(m) * kWords + static_cast<std::size_t>(i / 64)] |= 1ULL << (i % 64);
            }
        }
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), gen);
    for (int i = 1; i < n; ++i)
        if (u(gen) < 0.01) order[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(gen() % static_cast<unsigned>(i))];
    SimilarityMatrix s(n);
    double* t = s.triangle();
    std::size_t idx = 0;
    for (int a = 1; a < n; ++a) {
        const std::uint64_t* A = &bits[static_cast<std::size_t>(order[static_cast<std::size_t>(a)]) * kWords];
        for (int b = 0; b < a; ++b) {
            const std::uint64_t* B = &bits[static_cast<std::size_t>(order[static_cast<std::size_t>(b)]) * kWords];
            int diff = 0;
            for (int w = 0; w < kWords; ++w) diff += std::popcount(A[w] ^ B[w]);
            t[idx++] = static_cast<double>(kInd - diff) / kInd;
        }
    }
    return s;
}

// Times the clustering alone: each run works on a fresh copy of the table.
void time_dclink(benchmark::State& state, const SimilarityMatrix& table) {
    for (auto _ : state) {
        state.PauseTiming();
        SimilarityMatrix work = table;
        state.ResumeTiming();
        auto merges = numerics::DCLINK(work);
        benchmark::DoNotOptimize(merges.data());
    }
}

void BM_Dclink_Markers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const SimilarityMatrix table = marker_table(n, 17);
    time_dclink(state, table);
}
BENCHMARK(BM_Dclink_Markers)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Dclink_AllEqual(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SimilarityMatrix table(n);
    time_dclink(state, table);
}
BENCHMARK(BM_Dclink_AllEqual)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Dclink_Uniform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SimilarityMatrix table(n);
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::size_t entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
    for (std::size_t i = 0; i < entries; ++i) table.triangle()[i] = u(gen);
    time_dclink(state, table);
}
BENCHMARK(BM_Dclink_Uniform)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A design as the scan builds it: 300 individuals with 1 to 6 rows each,
// 0/1 indicator regressors (p = 2: presence and absence of a homologue; p = 6:
// the six pair classes), weights that are pattern probabilities.
struct Design {
    int rows = 0;
    std::vector<double> x, w, y;
};

Design scan_design(int p, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> trait(50.0, 8.0);
    Design d;
    for (int ind = 0; ind < 300; ++ind) {
        const int k = 1 + static_cast<int>(gen() % 6);
        const double y = trait(gen);
        for (int r = 0; r < k; ++r) {
            const int cls = static_cast<int>(gen() % (p == 2 ? 2 : 6));
            for (int j = 0; j < p; ++j) d.x.push_back(p == 2 ? (j == 0 ? cls : 1 - cls) : (j == cls ? 1.0 : 0.0));
            d.w.push_back(1.0 / k + 0.01 * u(gen));
            d.y.push_back(y);
            ++d.rows;
        }
    }
    return d;
}

void BM_GivensFit(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const Design d = scan_design(p, 3);
    numerics::GivensLeastSquares fit(6);
    numerics::GivensLeastSquares::Coefficient table[6];
    const double tol = 100.0 * numerics::DMACH4();
    for (auto _ : state) {
        numerics::DRGIVN(fit, d.rows, p, d.x.data(), p, d.w.data(), d.y.data(), tol);
        benchmark::DoNotOptimize(numerics::DRSTAT(fit, fit.weight_sum() - p, table));
    }
    state.SetItemsProcessed(state.iterations() * d.rows);
    state.counters["rows_per_fit"] = d.rows;
}
BENCHMARK(BM_GivensFit)->Arg(2)->Arg(6);

// Dense real-valued regressors (every rotation does full work).
void BM_GivensFitDense(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    std::mt19937_64 gen(8);
    std::normal_distribution<double> z(0.0, 1.0);
    const int n = 1800;
    std::vector<double> x(static_cast<std::size_t>(n * p)), w(n, 1.0), y(n);
    for (auto& v : x) v = z(gen);
    for (auto& v : y) v = z(gen);
    numerics::GivensLeastSquares fit(6);
    const double tol = 100.0 * numerics::DMACH4();
    for (auto _ : state) {
        numerics::DRGIVN(fit, n, p, x.data(), p, w.data(), y.data(), tol);
        benchmark::DoNotOptimize(fit.sse());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GivensFitDense)->Arg(2)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
