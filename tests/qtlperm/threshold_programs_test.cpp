// qtlperm and qtlpermall run in a temporary folder with a fixed seed, against
// LODs worked out by hand and against scans of the same permutations made
// one by one.
#include "qtlperm/threshold_programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "../qtlmodel/scan_fixture.hpp"
#include "numerics/numerics.hpp"
#include "qtlmodel/single_trait_scan.hpp"

namespace {

using qtl_regression::ConfigurationStore;
using qtl_regression::testing::make_store;
using qtl_regression::testing::steady;
using scan_fixture::Records;
using scan_fixture::write_one_trait;
using scan_fixture::write_store;
using test_support::crlf;
using test_support::read_file;
using test_support::split_records;
using test_support::TempFolder;

constexpr std::uint64_t kSeed = 20240611;
constexpr int kPermutations = 100;

enum class Program { perm, permall };

struct ProgramRun {
    int status = -1;
    std::string console;
    std::string report;
};

ProgramRun run_program(Program program, const TempFolder& folder, const std::string& answers, int threads = 1,
                       const std::string& stem = "fixture") {
    std::istringstream in(answers);
    std::ostringstream out;
    qtlperm::RunOptions options;
    options.seed = kSeed;
    options.threads = threads;
    ProgramRun run;
    run.status = program == Program::perm ? qtlperm::permutation_threshold_main(in, out, folder.path(), options)
                                          : qtlperm::all_models_threshold_main(in, out, folder.path(), options);
    run.console = out.str();
    run.report = read_file(folder / (stem + "QTL.out"));
    return run;
}

// The permutations the programs draw for kSeed: IPER of each, 0-based.
std::vector<std::vector<int>> drawn_permutations(int offspring) {
    numerics::set_random_seed(kSeed);
    std::vector<std::vector<int>> out;
    for (int p = 0; p < kPermutations; ++p) out.push_back(numerics::RNPER(offspring));
    return out;
}

// The percentage point for proportion q of the values, by the (N + 1) q
// rule with linear interpolation between neighbouring order statistics.
double percentage_point(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double m = (static_cast<double>(values.size()) + 1.0) * textio::single(q);
    const auto j = static_cast<std::size_t>(m);
    const double f = m - static_cast<double>(j);
    return (1.0 - f) * values[j - 1] + f * values[j];
}

Records report_tail(const std::vector<double>& lods) {
    const auto point = [&](double q) { return textio::edit_fixed(percentage_point(lods, q), 7, 2, textio::Rounding::HalfEven); };
    return {" **** Percentage points for lod score ****", "  90%  " + point(0.9), "  95%  " + point(0.95)};
}

// --- four offspring, each with one pattern at every position ---------------
//
// Loci at 0 and 6 cM (positions 0, 2 and 4 cM, all with the same rows):
// offspring 1 to 4 carry the pairs 12, 13, 23 and 24, and the trait values
// 1, 2, 10 and 11. Model 1 (homologue 1) splits offspring {1, 2} from
// {3, 4}; model 3 splits {2, 3} from {1, 4}. With W = 4, p = 2, SSE0 = 82,
// s0^2 = 82 / 3 and LOD = log10(e) (0.5 - 2 ln(s2 / s0^2)), s2 = SSE / 2:
//   values 1, 2 together (SSE 1):            LOD  3.6925924
//   1 with 10, 2 with 11 (SSE 81):           LOD -0.1243776
//   1 with 11, 2 with 10 (SSE 82):           LOD -0.1350353
//   one value alone (1 or 11: SSE 146 / 3):  LOD  0.3181292
//   (2 or 10 alone: SSE 182 / 3,             LOD  0.1266922)
// Models 2, 4, 5, 6, 8 and 9 set each offspring alone; models 7 and 10
// (pairs 14 and 34) have an empty class (LOD -0.1350353).
ConfigurationStore four_offspring() {
    return make_store({0.0, 6.0}, {{steady("1+3,2+4", 1.0, "1100", 2)},
                                   {steady("1+2,3+4", 1.0, "1010", 2)},
                                   {steady("1+2,3+4", 1.0, "0110", 2)},
                                   {steady("1+2,3+4", 1.0, "0101", 2)}});
}
const std::vector<double> kFourValues = {1, 2, 10, 11};

struct HandLod {
    double value;
    std::string record;
};
const HandLod kTogether{3.6925924, "   3.69"};
const HandLod kWithTen{-0.1243776, "  -0.12"};
const HandLod kWithEleven{-0.1350353, "  -0.14"};
const HandLod kOneAlone{0.3181292, "   0.32"};

// The value that offspring i carries in permutation iper, and the offspring
// that carries value v.
double carried(const std::vector<int>& iper, int i) { return kFourValues[static_cast<std::size_t>(iper[static_cast<std::size_t>(i)])]; }
int carrier(const std::vector<int>& iper, double v) {
    for (int i = 0; i < 4; ++i)
        if (carried(iper, i) == v) return i;
    return -1;
}

void write_four_offspring(const TempFolder& folder) {
    write_store(folder, four_offspring());
    write_one_trait(folder, "fixture", "T", kFourValues);
}

// qtlperm, model 1: every position ties, so each permutation's LOD is that
// of its model-1 split, by the value that shares a class with value 1.
// A QTL report of qtlprob under the same stem is replaced.
TEST(Qtlperm, WritesTheLodOfEveryPermutationAndItsPercentagePoints) {
    TempFolder folder;
    write_four_offspring(folder);
    folder.write("fixtureQTL.out", "a longer report of an earlier qtlprob run\r\n" + std::string(5000, 'x'));
    const ProgramRun run = run_program(Program::perm, folder, "fixture\n1\n");
    EXPECT_EQ(run.status, 0);

    Records expected{" lod"};
    std::vector<double> values;
    for (const auto& iper : drawn_permutations(4)) {
        const double partner = carried(iper, carrier(iper, 1.0) ^ 1);  // classes {0, 1} and {2, 3}
        const HandLod& lod = partner == 2.0 ? kTogether : partner == 10.0 ? kWithTen : kWithEleven;
        expected.push_back(lod.record);
        values.push_back(lod.value);
    }
    for (const auto& r : report_tail(values)) expected.push_back(r);
    EXPECT_EQ(run.report, crlf(expected));

    // Two console records per permutation and position, in that order.
    const Records console = split_records(run.console);
    ASSERT_EQ(console.size(), 2u + 3u * 2u * kPermutations);
    EXPECT_EQ(console[0], " Input trait file name (.qua),max 8 characters");
    EXPECT_EQ(console[1], " Which model (0-10)?");
    for (int position = 0; position < 3; ++position)
        for (int p = 0; p < kPermutations; ++p) {
            const std::size_t at = 2u + static_cast<std::size_t>(position * kPermutations + p) * 2u;
            EXPECT_EQ(console[at], "Call weighted regression for trait " + textio::edit_integer(p + 1, 4));
            EXPECT_EQ(console[at + 1], " CL " + textio::edit_fixed(2.0 * position, 7, 1, textio::Rounding::HalfEven));
        }
}

// qtlpermall: the largest LOD over models 1 to 10, that of values 1 and 2
// sharing a class under model 1 or model 3, otherwise that of value 1 or 11
// alone.
TEST(Qtlpermall, WritesTheLargestLodOverAllModelsOfEveryPermutation) {
    TempFolder folder;
    write_four_offspring(folder);
    const ProgramRun run = run_program(Program::permall, folder, "fixture\n");
    EXPECT_EQ(run.status, 0);

    Records expected{" lod"};
    std::vector<double> values;
    for (const auto& iper : drawn_permutations(4)) {
        const int one = carrier(iper, 1.0);
        const bool together = carried(iper, one ^ 1) == 2.0 || carried(iper, 3 - one) == 2.0;
        const HandLod& lod = together ? kTogether : kOneAlone;
        expected.push_back(lod.record);
        values.push_back(lod.value);
    }
    for (const auto& r : report_tail(values)) expected.push_back(r);
    EXPECT_EQ(run.report, crlf(expected));

    const Records console = split_records(run.console);
    ASSERT_EQ(console.size(), 1u + 3u * 2u * kPermutations);  // one pair per permutation, not per model
    EXPECT_EQ(console[1], "Call weighted regression for trait    1");
    EXPECT_EQ(console[2], " CL     0.0");
}

// Offspring 5 has no configuration but its value is rearranged with the
// others. When it draws the 9, the four that take part all carry 5: no fit
// has a residual variance, and the permutation has no LOD. Otherwise 9 shares
// a class with a 5 under model 1: SSE = 8, s2 = 4, s0^2 = 12 / 3, LOD =
// log10(e) / 2 = 0.22; under every other model the LOD is lower, or there is
// no fit (9 alone leaves no residual).
TEST(PermutationPrograms, APermutationWithoutAnyFitIsWrittenAsSuchAndLeftOut) {
    TempFolder folder;
    auto store = four_offspring();
    store.offspring = 5;
    store.configurations.emplace_back();
    write_store(folder, store);
    const std::vector<double> five = {5, 5, 9, 5, 5};
    write_one_trait(folder, "fixture", "T", five);

    Records expected{" lod"};
    int without = 0;
    numerics::set_random_seed(kSeed);
    for (int p = 0; p < kPermutations; ++p) {
        const bool nine_left_out = five[static_cast<std::size_t>(numerics::RNPER(5)[4])] == 9.0;
        expected.push_back(nine_left_out ? " No fit" : "   0.22");
        without += nine_left_out ? 1 : 0;
    }
    ASSERT_GT(without, 0);
    ASSERT_LT(without, kPermutations);
    for (const auto& r : {" **** Percentage points for lod score ****", "  90%     0.22", "  95%     0.22"})
        expected.push_back(r);

    EXPECT_EQ(run_program(Program::perm, folder, "fixture\n1\n").report, crlf(expected));
    EXPECT_EQ(run_program(Program::permall, folder, "fixture\n").report, crlf(expected));
}

// --- recombinant offspring: threads and scans made one by one ---------------

// 24 offspring over loci at 0, 4 and 9 cM (positions 0, 2, 4, 6) with one
// to three configurations each and crossovers drawn at random; offspring 8
// has none, offspring 3 a missing value; the trait follows homologue 2.
ConfigurationStore recombinant_offspring(std::vector<double>& values) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pairing(0, 2), extra(0, 2), coin(0, 1), locus(1, 2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    const std::array<const char*, 3> labels = {"1+2,3+4", "1+3,2+4", "1+4,2+3"};
    const std::array<std::array<int, 4>, 3> bivalents = {{{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}}};
    ConfigurationStore store = make_store({0.0, 4.0, 9.0}, {});
    store.offspring = 24;
    store.configurations.resize(24);
    values.clear();
    for (int i = 0; i < 24; ++i) {
        const int k = pairing(rng);
        std::array<std::array<int, 3>, 2> states{};
        for (auto& s : states) {
            s[0] = coin(rng);
            for (int m = 1; m < 3; ++m) s[static_cast<std::size_t>(m)] = unit(rng) < 0.3 ? 1 - s[static_cast<std::size_t>(m) - 1] : s[static_cast<std::size_t>(m) - 1];
        }
        const int count = i == 7 ? 0 : 1 + extra(rng);
        for (int c = 0; c < count; ++c) {
            auto s = states;
            if (c > 0)
                for (int m = locus(rng); m < 3; ++m) s[static_cast<std::size_t>(c % 2)][static_cast<std::size_t>(m)] ^= 1;
            qtl_regression::Configuration conf;
            conf.label = labels[static_cast<std::size_t>(k)];
            conf.probability = 0.2 + unit(rng);
            for (int m = 0; m < 3; ++m) {
                std::array<std::uint8_t, 4> present{};
                for (std::size_t v = 0; v < 2; ++v)
                    present[static_cast<std::size_t>(bivalents[static_cast<std::size_t>(k)][v * 2 + static_cast<std::size_t>(s[v][static_cast<std::size_t>(m)])])] = 1;
                conf.presence.push_back(present);
            }
            store.configurations[static_cast<std::size_t>(i)].push_back(conf);
        }
        const bool h2 = count > 0 && store.configurations[static_cast<std::size_t>(i)][0].presence[1][1] == 1;
        values.push_back(i == 2 ? -99.0 : 10.0 + (h2 ? 1.5 : 0.0) + noise(rng));
    }
    return store;
}

// The LOD record of each permutation from scans made one permutation (and
// model) at a time with qtlmodel's scan: for qtlperm the LOD at the best
// log-likelihood, for qtlpermall the largest over every position and model.
Records one_by_one(Program program, const ConfigurationStore& store, const std::vector<double>& values, int model) {
    Records out;
    std::ostringstream ignored;
    textio::RecordWriter console(ignored, textio::Dialect::Qtl);
    const auto scan = [&](const std::vector<double>& permuted, int m) {
        ConfigurationStore copy = store;
        qtl_regression::MapScan map_scan(copy);
        return qtlmodel::scan_single_trait(map_scan, permuted, m, "T", console);
    };
    for (const auto& iper : drawn_permutations(static_cast<int>(values.size()))) {
        std::vector<double> permuted;
        for (int k : iper) permuted.push_back(values[static_cast<std::size_t>(k)]);
        bool defined = false;
        double lod = 0.0;
        if (program == Program::perm) {
            const auto result = scan(permuted, model);
            defined = result.best.defined();
            lod = result.best.lod;
        } else {
            for (int m = 1; m <= 10; ++m)
                for (const auto& point : scan(permuted, m).profile)
                    if (point.defined && (!defined || point.lod > lod)) {
                        defined = true;
                        lod = point.lod;
                    }
        }
        out.push_back(defined ? textio::edit_fixed(lod, 7, 2, textio::Rounding::HalfEven) : " No fit");
    }
    return out;
}

TEST(PermutationPrograms, GiveTheSameOutputOnAnyNumberOfThreadsAsScansOneByOne) {
    TempFolder folder;
    std::vector<double> values;
    write_store(folder, recombinant_offspring(values));
    write_one_trait(folder, "fixture", "T", values);
    const ConfigurationStore store = qtlprob::read_configuration_file(folder.path());  // as the programs read it

    for (Program program : {Program::perm, Program::permall}) {
        SCOPED_TRACE(program == Program::perm ? "qtlperm" : "qtlpermall");
        const std::string answers = program == Program::perm ? "fixture\n2\n" : "fixture\n";
        const ProgramRun single = run_program(program, folder, answers, 1);
        const Records report = split_records(single.report);
        ASSERT_EQ(report.size(), 104u);
        EXPECT_EQ(Records(report.begin() + 1, report.begin() + 101), one_by_one(program, store, values, 2));
        for (int threads : {3, 8}) {
            const ProgramRun parallel = run_program(program, folder, answers, threads);
            EXPECT_EQ(parallel.report, single.report) << threads << " threads";
            EXPECT_EQ(parallel.console, single.console) << threads << " threads";
        }
    }
}

// --- dialogue, trait reader and refused input --------------------------------

TEST(Qtlperm, AsksAgainForAModelOutsideZeroToTen) {
    TempFolder folder;
    write_four_offspring(folder);
    const ProgramRun run = run_program(Program::perm, folder, "fixture\n12\n1\n");
    const Records console = split_records(run.console);
    EXPECT_EQ(Records(console.begin(), console.begin() + 5),
              (Records{" Input trait file name (.qua),max 8 characters", " Which model (0-10)?", " Model must be 0 to 10",
                       " Which model (0-10)?", "Call weighted regression for trait    1"}));
    EXPECT_EQ(run.report, run_program(Program::perm, folder, "fixture\n1\n").report);
}

// Both programs analyse the first trait of a file of several: one name
// record, and per offspring one record whose other values are passed over.
TEST(PermutationPrograms, ReadTheFirstTraitOfAFileOfSeveral) {
    TempFolder folder;
    write_four_offspring(folder);
    folder.write("three.qua", "3\r\nFirst Second Third\r\n1 1 7 7\r\n2 2 8 8\r\n3 10 9 9\r\n4 11 6 6\r\n");
    EXPECT_EQ(run_program(Program::perm, folder, "three\n1\n", 1, "three").report,
              run_program(Program::perm, folder, "fixture\n1\n").report);
    EXPECT_EQ(run_program(Program::permall, folder, "three\n", 1, "three").report,
              run_program(Program::permall, folder, "fixture\n").report);
}

// A map whose last locus lies below 4 cM is scanned at 0 cM only.
TEST(PermutationPrograms, AShortMapIsScannedAtZeroOnly) {
    TempFolder folder;
    auto store = four_offspring();
    store.positions = {0.0, 3.9};
    write_store(folder, store);
    write_one_trait(folder, "fixture", "T", kFourValues);
    const Records console = split_records(run_program(Program::permall, folder, "fixture\n").console);
    ASSERT_EQ(console.size(), 1u + 2u * kPermutations);
    EXPECT_EQ(console.back(), " CL     0.0");
}

// Missing or unreadable input ends the run before the report is created: a
// report of an earlier run under the same name stays as it was.
TEST(PermutationPrograms, RefuseMissingAndShortInputsWithoutTouchingTheReport) {
    struct Case {
        std::string name;
        bool store;
        std::string trait_text;  // empty: no trait file
        std::string file_in_message;
    };
    const std::vector<Case> cases = {
        {"no trait file, no configuration file", false, "", "fixture.qua"},
        {"no configuration file", false, "1\nT\n1 1\n", "test.txt"},
        {"too few offspring", true, "1\nT\n1 1\n2 2\n", "fixture.qua"},
        {"a value that is not a number", true, "1\nT\n1 1\n2 2\n3 x\n4 4\n", "fixture.qua"},
        {"more offspring than the configuration file", true, "1\nT\n1 1\n2 2\n3 3\n4 4\n5 5\n",
         "fixture.qua: line 7: the file holds 5 offspring but tempqtl/test.txt has 4"},
    };
    for (Program program : {Program::perm, Program::permall}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TempFolder folder;
            if (c.store) write_store(folder, four_offspring());
            if (!c.trait_text.empty()) folder.write("fixture.qua", c.trait_text);
            folder.write("fixtureQTL.out", "earlier report\r\n");
            try {
                run_program(program, folder, program == Program::perm ? "fixture\n1\n" : "fixture\n");
                ADD_FAILURE() << "no error";
            } catch (const textio::InputError& e) {
                EXPECT_NE(std::string(e.what()).find(c.file_in_message), std::string::npos) << e.what();
            }
            EXPECT_EQ(read_file(folder / "fixtureQTL.out"), "earlier report\r\n");
        }
    }
}

}  // namespace
