// The pieces both permutation programs share: drawing the permutations, the
// value each keeps per permutation, the report and its percentage points.
#include "qtlperm/permutations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "../qtlmodel/scan_fixture.hpp"
#include "numerics/numerics.hpp"
#include "qtlperm/permutation_scan.hpp"

namespace {

using qtl_regression::FitStatistics;
using qtl_regression::FitStatus;
using qtlperm::PermutationLod;
using scan_fixture::Records;
using test_support::split_records;

Records report_of(const std::vector<PermutationLod>& lods) {
    std::ostringstream text;
    textio::RecordWriter out(text, textio::Dialect::Qtl);
    qtlperm::write_permutation_report(out, lods);
    out.flush();
    return split_records(text.str());
}

std::vector<PermutationLod> defined(const std::vector<double>& values) {
    std::vector<PermutationLod> lods;
    for (double v : values) lods.push_back({true, v});
    return lods;
}

// The LODs 1 to 100 in a shuffled order: the records keep that order, and
// the points are 0.1 X(90) + 0.9 X(91) = 90.90 and 0.05 X(95) + 0.95 X(96) =
// 95.95.
TEST(PermutationReport, ListsTheLodsInPermutationOrderWithTheirPercentagePoints) {
    std::vector<double> values(100);
    std::iota(values.begin(), values.end(), 1.0);
    std::mt19937 rng(7);
    std::shuffle(values.begin(), values.end(), rng);
    const Records report = report_of(defined(values));
    ASSERT_EQ(report.size(), 104u);
    EXPECT_EQ(report[0], " lod");
    for (std::size_t p = 0; p < 100; ++p)
        EXPECT_EQ(report[p + 1], textio::edit_integer(static_cast<long long>(values[p]), 4) + ".00");
    EXPECT_EQ(report[101], " **** Percentage points for lod score ****");
    EXPECT_EQ(report[102], "  90%    90.90");
    EXPECT_EQ(report[103], "  95%    95.95");
}

TEST(PermutationReport, EqualLodsGiveThatValueAtBothPoints) {
    const Records report = report_of(defined(std::vector<double>(100, -0.125)));
    EXPECT_EQ(report[1], "  -0.12");  // halfway, rounded to even
    EXPECT_EQ(report[102], "  90%    -0.12");
    EXPECT_EQ(report[103], "  95%    -0.12");
}

// The proportions are the single-precision 0.9 and 0.95. With X(90) = 0
// and X(91) = d the 90 per cent point is f d, f = 101 x 0.9f - 90 =
// 0.8999976, which for d = 0.0055555556 lies just below 0.005 (0.9 d would
// print 0.01); likewise f = 0.9499988 at 95 per cent with d = 0.005263158.
TEST(PermutationReport, TakesThePointsAtTheSinglePrecisionProportions) {
    std::vector<double> ninety(100, 0.0), ninety_five(100, 0.0);
    for (int k = 0; k < 10; ++k) ninety[static_cast<std::size_t>(k * 10)] = 0.0055555556;
    for (int k = 0; k < 5; ++k) ninety_five[static_cast<std::size_t>(k * 20 + 3)] = 0.005263158;
    const Records a = report_of(defined(ninety));
    EXPECT_EQ(a[102], "  90%     0.00");
    EXPECT_EQ(a[103], "  95%     0.01");  // X(95) = X(96) = d
    const Records b = report_of(defined(ninety_five));
    EXPECT_EQ(b[102], "  90%     0.00");
    EXPECT_EQ(b[103], "  95%     0.00");
}

// Permutations without a fit are written as text and left out of the
// points: with 50 LODs 1 to 50 the points are those of N = 50,
// m = 51 q: 0.1 X(45) + 0.9 X(46) = 45.90 and 0.55 X(48) + 0.45 X(49) = 48.45.
TEST(PermutationReport, PermutationsWithoutAFitAreLeftOutOfThePoints) {
    std::vector<PermutationLod> lods;
    for (int p = 0; p < 100; ++p) lods.push_back(p % 2 == 0 ? PermutationLod{true, p / 2 + 1.0} : PermutationLod{});
    const Records report = report_of(lods);
    ASSERT_EQ(report.size(), 104u);
    EXPECT_EQ(report[1], "   1.00");
    EXPECT_EQ(report[2], " No fit");
    EXPECT_EQ(report[100], " No fit");
    EXPECT_EQ(report[102], "  90%    45.90");
    EXPECT_EQ(report[103], "  95%    48.45");

    const Records none = report_of(std::vector<PermutationLod>(100));
    EXPECT_EQ(none[1], " No fit");
    EXPECT_EQ(none[102], "  90%   No fit");
    EXPECT_EQ(none[103], "  95%   No fit");
}

FitStatistics fit(double log_likelihood, double lod) {
    FitStatistics f;
    f.status = FitStatus::ok;
    f.log_likelihood = log_likelihood;
    f.lod = lod;
    return f;
}

FitStatistics no_fit() { return FitStatistics{}; }

// qtlperm keeps the LOD of the fit with the highest log-likelihood: not the
// largest LOD when that lies elsewhere, the earlier of two equal
// log-likelihoods, and never a fit without a result over one with.
TEST(PermutationBest, KeepsTheFitWithTheHighestLogLikelihood) {
    struct Case {
        std::string name;
        std::vector<FitStatistics> positions;
        bool defined;
        double lod;
    };
    const std::vector<Case> cases = {
        {"larger LOD at a lower log-likelihood", {fit(-10.0, 1.0), fit(-11.0, 3.0), fit(-9.0, 2.0)}, true, 2.0},
        {"a tie keeps the earlier position", {fit(-10.0, 1.0), fit(-10.0, 5.0)}, true, 1.0},
        {"no fit at 0 cM is replaced", {no_fit(), fit(-20.0, 0.5)}, true, 0.5},
        {"no fit never replaces a fit", {fit(-20.0, 0.5), no_fit()}, true, 0.5},
        {"no fit anywhere", {no_fit(), no_fit()}, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtlperm::PermutationBest best{true, 99.0, 99.0};  // left over: position 0 overwrites it
        for (std::size_t p = 0; p < c.positions.size(); ++p)
            qtlperm::keep_best_log_likelihood(best, p == 0, c.positions[p]);
        EXPECT_EQ(best.defined, c.defined);
        if (c.defined) {
            EXPECT_EQ(best.lod, c.lod);
        }
    }
}

// qtlpermall keeps the largest LOD wherever it lies, the first of equal ones.
TEST(PermutationLargestLod, KeepsTheLargestLodWhateverItsLogLikelihood) {
    PermutationLod largest;
    const std::vector<FitStatistics> fits = {fit(-10.0, 1.0), fit(-11.0, 3.0), fit(-9.0, 2.0), no_fit(),
                                             fit(-12.0, 3.0)};
    for (std::size_t k = 0; k < fits.size(); ++k) qtlperm::keep_largest_lod(largest, k == 0, qtlperm::lod_of(fits[k]));
    EXPECT_TRUE(largest.defined);
    EXPECT_EQ(largest.lod, 3.0);

    PermutationLod from_nothing;
    qtlperm::keep_largest_lod(from_nothing, true, PermutationLod{});
    qtlperm::keep_largest_lod(from_nothing, false, PermutationLod{true, -4.0});
    EXPECT_TRUE(from_nothing.defined);
    EXPECT_EQ(from_nothing.lod, -4.0);
}

// Each permutation rearranges the values as read (missing values too), and
// is RNPER's permutation applied by DPERMU, drawn one after another.
TEST(DrawPermutations, RearrangesTheValuesWithRnper) {
    const std::vector<double> values = {1.5, -99.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    numerics::set_random_seed(11);
    const qtlperm::PermutedTraits drawn = qtlperm::draw_permutations(values, 100);
    ASSERT_EQ(drawn.permutations, 100);
    ASSERT_EQ(drawn.offspring, 7);

    numerics::set_random_seed(11);
    std::vector<double> sorted_values = values;
    std::sort(sorted_values.begin(), sorted_values.end());
    int unchanged = 0;
    for (int p = 0; p < 100; ++p) {
        const std::vector<int> iper = numerics::RNPER(7);
        const auto row = drawn.permutation(p);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(row[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(iper[static_cast<std::size_t>(i)])]);
        std::vector<double> sorted_row(row.begin(), row.end());
        std::sort(sorted_row.begin(), sorted_row.end());
        EXPECT_EQ(sorted_row, sorted_values);
        if (std::equal(row.begin(), row.end(), values.begin())) ++unchanged;
    }
    EXPECT_LT(unchanged, 5);  // 1 in 5040 each
}

}  // namespace

// --- the number of threads --------------------------------------------------

namespace {

// cgroup quota contents: quota and period in microseconds; the CPUs allowed
// are quota / period rounded up, at least 1; no limit for "max" or -1.
TEST(FitThreads, QuotaContentsGiveWholeCpus) {
    struct Case {
        const char* cpu_max;
        std::optional<int> cpus;
    };
    const std::vector<Case> v2{
        {"max 100000\n", std::nullopt}, {"150000 100000\n", 2}, {"100000 100000", 1}, {"200000 100000", 2},
        {"200001 100000", 3},           {"1000 100000", 1},    {"400000 50000", 8},  {"", std::nullopt},
        {"150000", std::nullopt},       {"150000 0", std::nullopt}, {"0 100000", std::nullopt},
        {"1.5 1", std::nullopt},        {"9223372036854775807 1", std::numeric_limits<int>::max()},
    };
    for (const auto& c : v2) EXPECT_EQ(qtlperm::cpus_of_cpu_max(c.cpu_max), c.cpus) << '"' << c.cpu_max << '"';

    struct V1Case {
        const char* quota;
        const char* period;
        std::optional<int> cpus;
    };
    const std::vector<V1Case> v1{
        {"-1\n", "100000\n", std::nullopt}, {"300000\n", "100000\n", 3}, {"150000", "100000", 2},
        {"50000", "100000", 1},             {"x", "100000", std::nullopt}, {"100000", "", std::nullopt},
    };
    for (const auto& c : v1)
        EXPECT_EQ(qtlperm::cpus_of_cfs_quota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

#ifdef __linux__
// The CPUs of the calling thread's affinity mask, in order.
std::vector<int> allowed_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

// The thread count a run takes when its thread may use only the first
// `count` CPUs it is allowed now. The affinity is changed in a thread made
// for it alone (a thread's own mask), so neither this process's other
// threads nor other tests see it.
struct Limited {
    int usable = 0;
    int threads = 0;
    int requested_three = 0;
};
Limited under_affinity(const std::vector<int>& cpus, std::size_t count) {
    Limited seen;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t k = 0; k < count; ++k) CPU_SET(cpus[k], &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) return;
        seen.usable = qtlperm::usable_cpus();
        seen.threads = qtlperm::fit_threads(0, 100);
        seen.requested_three = qtlperm::fit_threads(3, 100);
    }).join();
    return seen;
}

TEST(FitThreads, NoMoreThreadsThanTheCpusOfTheAffinity) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    const Limited one = under_affinity(cpus, 1);
    EXPECT_EQ(one.usable, 1);
    EXPECT_EQ(one.threads, 1);
    EXPECT_EQ(one.requested_three, 3);  // a count asked for is kept (the tests' runs)
    if (cpus.size() < 3) GTEST_SKIP() << "fewer than 3 CPUs allowed";
    const Limited three = under_affinity(cpus, 3);
    const int expected = std::min(3, qtlperm::cgroup_cpu_limit().value_or(3));
    EXPECT_EQ(three.usable, expected);
    EXPECT_EQ(three.threads, expected);
    // One thread per permutation at most.
    EXPECT_EQ(qtlperm::fit_threads(0, 1), 1);
}
#endif

}  // namespace
