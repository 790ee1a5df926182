// One marker with two bands in each parent (36 configurations), 300
// offspring drawn from parental slots (1,2,0,0) x (3,4,4,0).
#include <benchmark/benchmark.h>

#include <random>

#include "marker_model/marker_model.hpp"

namespace {

// Bands 1 and 2 belong to parent 1 and bands 3 and 4 to parent 2. Each offspring takes two of
// parent 1's four slots and two of parent 2's four slots.
marker_model::MarkerAnalysisInput two_by_two_marker() {
    marker_model::MarkerAnalysisInput input;
    input.phenotype_p1 = {1, 1, 0, 0, 0, 0, 0, 0};
    input.phenotype_p2 = {0, 0, 1, 1, 0, 0, 0, 0};
    const int p1[4] = {1, 2, 0, 0};
    const int p2[4] = {3, 4, 4, 0};
    // The six ways to choose two of four slots; a slot value of 0 carries no band.
    const int pairs[6][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}, {0, 3}};
    // The fixed seed 7 gives the same 300 offspring on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int i = 0; i < 300; ++i) {
        std::array<int, 8> scores{};
        const auto* a = pairs[pick(random)];
        const auto* b = pairs[pick(random)];
        // For example, a={0,1} and b={2,3} give bands 1 and 2 from parent 1 and bands 4 and 0 from
        // parent 2, which sets scores[0], scores[1] and scores[3].
        for (int band : {p1[a[0]], p1[a[1]], p2[b[0]], p2[b[1]]})
            if (band > 0) scores[band - 1] = 1;
        input.offspring.push_back(scores);
    }
    return input;
}

void BM_AnalyseMarker(benchmark::State& state) {
    auto input = two_by_two_marker();
    // Argument 0 runs without double reduction and argument 1 runs with it.
    input.double_reduction = state.range(0) != 0;
    for (auto _ : state) {
        auto result = marker_model::analyse_marker_configurations(input, marker_model::OutputForm::Linkgroups,
                                                                  nullptr, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AnalyseMarker)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
