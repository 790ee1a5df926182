/*
 * Analyses one pair of markers. It lists the distinct phases of each parent from a permutation
 * table and derives each phase's two-locus gametes once. For every pairing of a parent-1 phase
 * with a parent-2 phase, a per-thread builder supplies the offspring class table. The offspring
 * score rows are tallied once into distinct patterns and presence masks, and these are matched
 * against each class table. Only pairings that place every offspring in a class are estimated;
 * they are then ranked by L1, and the first with r at most 0.5 is returned with its LOD. Records
 * go to the report as the work runs: the parent phases, each pairing, a summary, then the choice
 * or the reason none was made.
 */
#include "pairwise/marker_pair.hpp"

#include <algorithm>
#include <map>
#include <cmath>
#include <span>

#include "numerics/numerics.hpp"

namespace pairwise {

namespace {

// Record layouts in textio's edit-descriptor notation; each write below passes its values in the
// order its layout lists them.
const textio::Layout kPhaseCount("1X, A, I2");
const textio::Layout kPhaseRow("A, 1X, 4I1");
const textio::Layout kCombinationNumber("1X, A, I3");
const textio::Layout kCombinationRow("A, 1X, 4I1, 2X, 4I1");
const textio::Layout kText("1X, A");
const textio::Layout kEstimateRow("1X, F5.3, 3F8.2, I4, F7.2");
const textio::Layout kSummaryRow("10X, I3, 2X, F5.3, 3F8.2, F7.2");
// The same records of a pair without offspring scored at both markers: the
// reason text stands in place of r and of the chi-square, which have no value.
const textio::Layout kEstimateRowNoData("1X, A, 3F8.2, I4, 2X, A");
const textio::Layout kSummaryRowNoData("10X, I3, 2X, A, 3F8.2, 2X, A");
const textio::Layout kChoice("1X, A, I4");

// The upper limit for a usable recombination fraction: choose_summary_entry accepts only entries
// whose r is at most this value.
constexpr double kHalf = 0.5;

// The 16 scores of a pattern as a presence mask, or -1 when a value is
// neither 0 nor 1 (such a pattern matches no class).
int pattern_mask(const PairScores& scores) {
    // Bit i stands for score i. For example, scores 1, 0, 1 followed by zeros give mask 5.
    int mask = 0;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] == 1)
            mask |= 1 << i;
        else if (scores[i] != 0)
            return -1;
    }
    return mask;
}

// Class counts from the patterns' masks; true when every offspring fits.
bool match_masks(int n, const PairClassTable& classes, const PairPatternTable& patterns,
                 const std::vector<int>& masks, std::vector<int>& counts) {
    // The counts are reset to one zero per class, so the same vector can be reused from one
    // combination to the next.
    counts.assign(static_cast<std::size_t>(classes.size()), 0);
    int matched = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // A pattern holding a score other than 0 or 1 is never counted, so it keeps matched below
        // n and the combination incompatible.
        if (masks[i] < 0) continue;
        const int c = classes.find(static_cast<std::uint16_t>(masks[i]));
        if (c < 0) continue;
        counts[static_cast<std::size_t>(c)] += patterns[i].count;
        matched += patterns[i].count;
    }
    // In analyse_phase_combinations, n is the number of score rows, which equals the sum of the
    // pattern counts; equality then means every offspring found a class, and with n = 0 it always
    // holds.
    return matched == n;
}

// Phase with the canonical form of its (locus-1, locus-2) allele pairs: two
// phases are the same exactly when these sorted pairs are equal.
std::array<int, 4> phase_key(const Phase& p) {
    std::array<int, 4> k{};
    // Each haplotype's alleles are packed as locus-1 allele times 16 plus locus-2 allele, and the
    // four values are sorted so the key ignores haplotype order.
    for (std::size_t h = 0; h < 4; ++h) k[h] = p[h][0] * 16 + p[h][1];
    std::sort(k.begin(), k.end());
    return k;
}

void write_phase_alleles(textio::RecordWriter& report, std::string_view name, const Phase& p1, const Phase& p2,
                         std::size_t locus) {
    // One row per locus: the four alleles of phase p1, then the four of p2.
    report.fixed(kCombinationRow, {name, p1[0][locus], p1[1][locus], p1[2][locus], p1[3][locus], p2[0][locus],
                                   p2[1][locus], p2[2][locus], p2[3][locus]});
}

void write_parent_phases(textio::RecordWriter& report, std::string_view heading, const ParentPhases& phases,
                         std::string_view name1, std::string_view name2) {
    report.fixed(kPhaseCount, {heading, static_cast<int>(phases.size())});
    for (const auto& p : phases) {
        // Each phase takes two rows, the first with its locus-1 alleles and the second with its
        // locus-2 alleles.
        report.fixed(kPhaseRow, {name1, p[0][0], p[1][0], p[2][0], p[3][0]});
        report.fixed(kPhaseRow, {name2, p[0][1], p[1][1], p[2][1], p[3][1]});
    }
    report.empty();
}

void write_not_estimated(textio::RecordWriter& report, PairStatus status) {
    report.empty();
    report.free({pair_status_text(status)});
    report.empty();
}

}  // namespace

int phases_differ(const Phase& a, const Phase& b, const PermutationTable& table) {
    // Returns 0 as soon as some ordering in the table maps b's haplotypes onto a's one for one,
    // comparing both alleles of each haplotype, and 1 when no ordering does.
    for (const auto& ordering : table) {
        bool equal = true;
        for (std::size_t h = 0; h < 4 && equal; ++h)
            equal = a[h] == b[static_cast<std::size_t>(ordering[h])];
        if (equal) return 0;
    }
    return 1;
}

ParentPhases parent_phases(const ParentHalf& half, const PermutationTable& table) {
    ParentPhases phases;
    std::vector<std::array<int, 4>> keys;
    for (const auto& ordering : table) {
        Phase candidate{};
        // Locus-1 alleles keep their order while the locus-2 alleles are rearranged, so haplotype
        // h pairs with the ordering[h]-th locus-2 allele.
        for (std::size_t h = 0; h < 4; ++h) {
            candidate[h][0] = half[0][h];
            candidate[h][1] = half[1][static_cast<std::size_t>(ordering[h])];
        }
        const auto key = phase_key(candidate);
        // An ordering that yields a set of haplotypes already seen is dropped, so the phases keep
        // the order of their first appearance in the table.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        phases.push_back(candidate);
    }
    return phases;
}

std::array<ParentPhases, 2> enumerate_parent_phases(const PairConfiguration& configuration,
                                                    const PermutationTable& table) {
    return {parent_phases(configuration.parent1, table), parent_phases(configuration.parent2, table)};
}

PairPatternTable tally_pair_patterns(const PairScoreTable& scores) {
    PairPatternTable patterns;
    // Scores from 0 to 15 pack into one 64-bit key; other values (a file may
    // hold anything) go through an ordered map of whole patterns.
    std::size_t capacity = 16;
    while (capacity < 2 * scores.size()) capacity *= 2;
    std::vector<std::uint64_t> keys(capacity);
    std::vector<std::int32_t> slots(capacity, -1);
    std::map<PairScores, int> others;
    for (const auto& row : scores) {
        std::uint64_t key = 0;
        bool packed = true;
        for (std::size_t i = 0; i < row.size() && packed; ++i) {
            packed = row[i] >= 0 && row[i] <= 15;
            // Score i takes bits 4i to 4i+3, so 16 scores fill the 64-bit key exactly.
            key |= static_cast<std::uint64_t>(packed ? row[i] : 0) << (4 * i);
        }
        if (!packed) {
            // The map value is the pattern's index in the output, so both paths build one list in
            // order of first appearance.
            auto [it, inserted] = others.emplace(row, static_cast<int>(patterns.size()));
            if (inserted)
                patterns.push_back(PairPattern{row, 1});
            else
                ++patterns[static_cast<std::size_t>(it->second)].count;
            continue;
        }
        // Multiplicative hashing: bits 40 and up of the product, masked to the capacity, pick the
        // first slot, and probing then steps one slot at a time, wrapping around.
        std::size_t i = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 40) & (capacity - 1);
        while (slots[i] >= 0 && keys[i] != key) i = (i + 1) & (capacity - 1);
        // A slot is in use when its index is not -1; emptiness is tracked apart from the key
        // because any 64-bit value can be a key.
        if (slots[i] >= 0) {
            ++patterns[static_cast<std::size_t>(slots[i])].count;
        } else {
            keys[i] = key;
            slots[i] = static_cast<std::int32_t>(patterns.size());
            patterns.push_back(PairPattern{row, 1});
        }
    }
    return patterns;
}

// The masks are built here afresh, whereas analyse_phase_combinations builds its own once and
// reuses them for every combination.
ClassMatch match_pair_classes(int n, const PairClassTable& classes, const PairPatternTable& patterns) {
    std::vector<int> masks;
    masks.reserve(patterns.size());
    for (const auto& p : patterns) masks.push_back(pattern_mask(p.scores));
    ClassMatch m;
    m.compatible = match_masks(n, classes, patterns, masks, m.counts);
    return m;
}

std::vector<int> summary_order(const ConfigurationSummary& summary) {
    const std::size_t count = summary.size();
    std::vector<int> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
    // An empty summary returns at once, since DSVRGP needs at least one value.
    if (count == 0) return order;
    std::vector<double> negated(count), sorted(count);
    for (std::size_t i = 0; i < count; ++i) negated[i] = -summary[i].estimate.l1;
    // L1 is negated so that the stable ascending sort puts the largest L1 first, with equal values
    // in enumeration order.
    numerics::DSVRGP(negated, sorted, order);
    // Phases that mirror each other have the same L1 in exact arithmetic but
    // may differ in the last bits; entries whose L1 agree to rounding keep
    // their enumeration order, so the choice does not hang on rounding.
    constexpr double kRelativeTolerance = 1e-10;
    // A group extends while entries stay within tolerance of the group's first value. Example:
    // entry 0 has L1 -10.0000000000005 and entry 1 has -10.0. Sorted, they come 1 then 0; the gap
    // of 5e-13 is within 1e-10 * 10, so the group is re-sorted to 0, 1.
    std::size_t start = 0;
    while (start < count) {
        std::size_t end = start + 1;
        const double tolerance = kRelativeTolerance * std::max(1.0, std::fabs(sorted[start]));
        while (end < count && sorted[end] - sorted[start] <= tolerance) ++end;
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return order;
}

int choose_summary_entry(const ConfigurationSummary& summary, const std::vector<int>& order) {
    // Because order runs by decreasing L1, this is the most likely entry with r at most 0.5; the
    // result is -1 when no entry qualifies.
    for (int e : order)
        if (summary[static_cast<std::size_t>(e)].estimate.r <= kHalf) return e;
    return -1;
}

std::string_view pair_status_text(PairStatus status) {
    switch (status) {
        case PairStatus::NoOffspring:
            return "No offspring scored at both markers: pair not estimated";
        case PairStatus::NoCompatiblePhase:
            return "No compatible phase: pair not estimated";
        case PairStatus::NoPhaseAtMostHalf:
            return "No phase with r <= 0.5: pair not estimated";
        case PairStatus::Estimated:
            break;
    }
    return "";
}

PairResult analyse_phase_combinations(const std::array<ParentPhases, 2>& phases, std::string_view name1,
                                      std::string_view name2, const PairScoreTable& scores,
                                      const ClassSource& classes_of, textio::RecordWriter& report) {
    // With no offspring scored at both markers (n = 0) every combination fits
    // and keeps its records, with the reason text in place of r and the
    // chi-square (see estimate_recombination_fraction); no phase is chosen.
    const int n = static_cast<int>(scores.size());
    const std::string_view no_data = pair_status_text(PairStatus::NoOffspring);

    // The patterns and their masks are computed once and shared by every combination.
    const PairPatternTable patterns = tally_pair_patterns(scores);
    std::vector<int> masks;
    masks.reserve(patterns.size());
    for (const auto& p : patterns) masks.push_back(pattern_mask(p.scores));

    const ParentPhases& phases1 = phases[0];
    const ParentPhases& phases2 = phases[1];
    ConfigurationSummary summary;
    std::vector<int> counts;
    // k numbers every combination, compatible or not; an incompatible one shows only its number
    // and alleles.
    int k = 0;
    for (std::size_t p1 = 0; p1 < phases1.size(); ++p1) {
        for (std::size_t p2 = 0; p2 < phases2.size(); ++p2) {
            ++k;
            report.fixed(kCombinationNumber, {"The configuration: ", k});
            write_phase_alleles(report, name1, phases1[p1], phases2[p2], 0);
            write_phase_alleles(report, name2, phases1[p1], phases2[p2], 1);

            const PairClassTable& classes = classes_of(static_cast<int>(p1), static_cast<int>(p2));
            // A combination that leaves any offspring without a class is skipped before estimation
            // and gets no summary entry.
            if (!match_masks(n, classes, patterns, masks, counts)) continue;

            const RecombinationEstimate e = estimate_recombination_fraction(n, counts, classes);
            summary.push_back(SummaryEntry{static_cast<int>(p1), static_cast<int>(p2), e});
            report.empty();
            report.fixed(kText, {"MLE      L1      L0      LOD   DF   Chi^2"});
            // DF is the number of classes less one.
            if (n == 0)
                report.fixed(kEstimateRowNoData, {no_data, e.l1, e.l0, e.lod, classes.size() - 1, no_data});
            else
                report.fixed(kEstimateRow, {e.r, e.l1, e.l0, e.lod, classes.size() - 1, e.chi_square});
            report.empty();
        }
    }

    // Summary: the compatible combinations by L1, largest first; the sorted
    // statistics are carried along with the entry numbers.
    const std::vector<int> order = summary_order(summary);
    // The four statistics are permuted together, so sorted_*[i] belongs to entry order[i].
    const std::size_t count = summary.size();
    std::vector<double> r(count), lod(count), l0(count), chi(count);
    std::vector<double> sorted_r(count), sorted_lod(count), sorted_l0(count), sorted_chi(count);
    for (std::size_t i = 0; i < count; ++i) {
        r[i] = summary[i].estimate.r;
        lod[i] = summary[i].estimate.lod;
        l0[i] = summary[i].estimate.l0;
        chi[i] = summary[i].estimate.chi_square;
    }
    const std::span<const int> perm(order);
    numerics::DPERMU<double>(r, perm, sorted_r);
    numerics::DPERMU<double>(lod, perm, sorted_lod);
    numerics::DPERMU<double>(l0, perm, sorted_l0);
    numerics::DPERMU<double>(chi, perm, sorted_chi);

    report.free({"Summary of configurations"});
    report.fixed(kText, {"Configuration MLE      L1      L0      LOD   Chi^2"});
    // At most three entries, those with the largest L1, are listed; the first field is the entry's
    // 1-based position among the compatible combinations.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, count); ++i) {
        const int entry = order[i];
        const double l1 = summary[static_cast<std::size_t>(entry)].estimate.l1;
        if (n == 0)
            report.fixed(kSummaryRowNoData, {entry + 1, no_data, l1, sorted_l0[i], sorted_lod[i], no_data});
        else
            report.fixed(kSummaryRow, {entry + 1, sorted_r[i], l1, sorted_l0[i], sorted_lod[i], sorted_chi[i]});
    }

    const int chosen = choose_summary_entry(summary, order);
    if (chosen < 0) {
        // With no offspring that is the stated reason whatever the summary holds; otherwise an
        // empty summary means no combination fitted, and a non-empty one means no entry had r at
        // most 0.5.
        const PairStatus status = n == 0       ? PairStatus::NoOffspring
                                  : count == 0 ? PairStatus::NoCompatiblePhase
                                               : PairStatus::NoPhaseAtMostHalf;
        write_not_estimated(report, status);
        // A result that was not estimated carries r and LOD of 0.
        return PairResult{status, 0.0, 0.0};
    }
    const SummaryEntry& best = summary[static_cast<std::size_t>(chosen)];
    report.empty();
    report.fixed(kChoice, {"The most likely phase with r < 0.5: configuration ", chosen + 1});
    // best.phase1 and best.phase2 index the two phase lists, so the chosen phases are printed from
    // those lists.
    const Phase& b1 = phases1[static_cast<std::size_t>(best.phase1)];
    const Phase& b2 = phases2[static_cast<std::size_t>(best.phase2)];
    write_phase_alleles(report, name1, b1, b2, 0);
    write_phase_alleles(report, name2, b1, b2, 1);
    report.empty();
    return PairResult{PairStatus::Estimated, best.estimate.r, best.estimate.lod};
}

PairResult analyse_marker_pair(const PairConfiguration& configuration, std::string_view name1,
                               std::string_view name2, const PairScoreTable& scores,
                               textio::RecordWriter& report) {
    const auto phases = enumerate_parent_phases(configuration, kPermutationTable);
    // Both parents' phases are written before any combination is analysed.
    write_parent_phases(report, "The number of P1 phases: ", phases[0], name1, name2);
    write_parent_phases(report, "The number of P2 phases: ", phases[1], name1, name2);

    // Each phase's gametes are derived once and combined for every combination.
    std::array<std::vector<TwoLocusGameteTable>, 2> gametes;
    for (std::size_t parent = 0; parent < 2; ++parent)
        for (const auto& p : phases[parent]) gametes[parent].push_back(two_locus_gametes(p));
    // The builder's tables are large; one per thread is reused from pair to pair.
    static thread_local PairClassBuilder builder;
    // The lambda captures the local gametes and the builder by reference, so it must not outlive
    // this call; analyse_phase_combinations uses each returned table before it asks for the next.
    const ClassSource classes_of = [&](int p1, int p2) -> const PairClassTable& {
        return builder.combine_pair_gametes(gametes[0][static_cast<std::size_t>(p1)],
                                            gametes[1][static_cast<std::size_t>(p2)]);
    };
    return analyse_phase_combinations(phases, name1, name2, scores, classes_of, report);
}

}  // namespace pairwise
