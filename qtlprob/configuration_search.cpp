/*
 * Finds the gamete sequences along the map that need the fewest crossovers and fit a bivalent
 * pairing. order_gametes_by_compatibility first reorders the six gametes by how many loci they are
 * compatible at, and permutes the flags, pairs and crossover table to match;
 * find_optimal_configurations then runs ConfigurationSearch. The search takes the first compatible
 * path, enumerates the others by a bounded depth-first walk, keeps the cheapest in a PathStore,
 * and turns those passing classify_bivalent_pairing into configurations with a probability. When
 * none pass, passes with a growing crossover tolerance follow, every step traced through the
 * RecordWriter.
 */
#include "qtlprob/configuration_search.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "numerics/numerics.hpp"
#include "qtlprob/bivalent_pairing.hpp"

namespace qtlprob {

namespace {

// Crossovers between gametes a and b are 2 minus the homologues they share: 1+2 to 1+3 gives 1,
// 1+2 to 3+4 gives 2, and a gamete to itself gives 0, so one interval costs at most 2.
CrossoverCountTable initial_crossovers() {
    CrossoverCountTable table{};
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            int shared = 0;
            for (int x : kGameteHomologues[a])
                for (int y : kGameteHomologues[b]) shared += x == y;
            table[a][b] = 2 - shared;
        }
    return table;
}

// Layouts that depend on the number of loci, parsed once per count.
struct LocusLayouts {
    textio::Layout gamete;   // T1
    textio::Layout numbers;  // T2
};

const LocusLayouts& locus_layouts(int nloc) {
    // One cache per thread, so no lock is needed; std::map keeps the returned reference valid as
    // later counts are added.
    thread_local std::map<int, LocusLayouts> cache;
    auto it = cache.find(nloc);
    if (it == cache.end()) {
        const std::string n = std::to_string(nloc);
        it = cache.emplace(nloc, LocusLayouts{textio::Layout("2I2, 6X, " + n + "I2, 6X, I5"),
                                              textio::Layout("10X, " + n + "I2")})
                 .first;
    }
    return it->second;
}

void trace_gamete(textio::RecordWriter& trace, const textio::Layout& layout, const std::array<int, 2>& pair,
                  const GameteCompatibility& flags, int g, int count, std::vector<textio::Item>& items) {
    // items is a buffer reused across calls; it holds the pair, the gamete's flag at every locus,
    // then its count.
    items.clear();
    items.emplace_back(pair[0]);
    items.emplace_back(pair[1]);
    for (const auto& f : flags) items.emplace_back(static_cast<int>(f[g]));
    items.emplace_back(count);
    trace.fixed(layout, items);
}

const textio::Layout kFirstPathRecord("I3, 4X, 2I2, 4X, I2");  // T3
const textio::Layout kRunningCount("I4");                      // T4
const textio::Layout kPathGamete("I3, 4X, 2I2");               // T5
const textio::Layout kKeptRecord("A, I5, 4X, A, 4X, F9.6");    // T6
const textio::Layout kPresenceRecord("4I2");                   // T7

// The paths of one pass: per row the gamete (position) at every locus.
class PathStore {
public:
    explicit PathStore(int nloc) : nloc_(nloc) {}
    int rows() const { return rows_; }
    void clear() { rows_ = 0; }
    void add(const std::vector<int>& path) {
        // Rows are flat, nloc gametes each; clear only resets the row count, so later passes
        // overwrite memory already held. Gamete indices 0 to 5 fit a byte.
        const std::size_t at = static_cast<std::size_t>(rows_) * nloc_;
        if (gametes_.size() < at + nloc_) gametes_.resize(at + nloc_);
        for (int m = 0; m < nloc_; ++m) gametes_[at + m] = static_cast<std::uint8_t>(path[m]);
        ++rows_;
    }
    int gamete(int row, int m) const { return gametes_[static_cast<std::size_t>(row) * nloc_ + m]; }

private:
    int nloc_;
    int rows_ = 0;
    std::vector<std::uint8_t> gametes_;
};

class ConfigurationSearch {
public:
    ConfigurationSearch(const GameteOrder& order, const GameteCompatibility& flags,
                        std::span<const double> recombination, textio::RecordWriter& trace)
        : order_(order), flags_(flags), recombination_(recombination), trace_(trace),
          nloc_(static_cast<int>(flags.size())), path_(nloc_, 0), prefix_(nloc_, 0), next_(nloc_, 0),
          remaining_(nloc_), store_(nloc_) {
        compute_remaining();
    }

    SearchOutcome run();

private:
    const GameteOrder& order_;
    const GameteCompatibility& flags_;
    std::span<const double> recombination_;
    textio::RecordWriter& trace_;
    int nloc_;
    std::vector<int> path_;    // gamete position at every locus
    std::vector<int> prefix_;  // crossovers of the path through each locus
    std::vector<int> next_;    // next gamete to try at each locus of the walk
    // Fewest crossovers from gamete g at locus m to the last locus over
    // compatible gametes (kUnreachable when g is not compatible at m).
    std::vector<std::array<int, 6>> remaining_;
    PathStore store_;
    int best_ = 0;
    bool restart_ = false;
    bool stop_ = false;
    int row_count_ = 0;        // rows claimed, may pass the limit by one
    SearchOutcome outcome_;

    static constexpr int kUnreachable = 1 << 20;
    void compute_remaining();
    int build_first_path();
    void trace_running_counts();
    void branch_and_bound_paths(int tolerance, int q);
    bool enumerate_after_first_path(int tolerance);
    void process_stored_paths(bool optimal);
    void find_suboptimal_configurations(int tolerance);
};

void ConfigurationSearch::compute_remaining() {
    // Filled from the last locus back, each entry taking the cheapest step to a gamete at the next
    // locus plus that gamete's own remainder; incompatible gametes carry kUnreachable, so they
    // lose every min unless nothing is reachable. E.g. g compatible at the second-last locus, one
    // crossover from a compatible last gamete, gets 1.
    for (int m = nloc_ - 1; m >= 0; --m)
        for (int g = 0; g < 6; ++g) {
            int low = kUnreachable;
            if (flags_[m][g]) {
                if (m == nloc_ - 1) low = 0;
                for (int h = 0; m < nloc_ - 1 && h < 6; ++h)
                    low = std::min(low, order_.crossovers[g][h] + remaining_[m + 1][h]);
            }
            remaining_[m][g] = low;
        }
}

// The first compatible gamete at every locus; T3 records. Returns its count.
int ConfigurationSearch::build_first_path() {
    for (int m = 0; m < nloc_; ++m) {
        for (int g = 0; g < 6; ++g) {
            // Every locus needs a compatible gamete here; find_optimal_configurations refuses maps
            // that lack one.
            if (!flags_[m][g]) continue;
            path_[m] = g;
            trace_.fixed(kFirstPathRecord, {g + 1, order_.pairs[g][0], order_.pairs[g][1], int{flags_[m][g]}});
            break;
        }
        // prefix_ accumulates the crossover table along the path, so the entry at the last locus
        // is the path's total.
        prefix_[m] = m == 0 ? 0 : prefix_[m - 1] + order_.crossovers[path_[m - 1]][path_[m]];
    }
    return prefix_[nloc_ - 1];
}

void ConfigurationSearch::trace_running_counts() {
    // Starts at the second locus because prefix_[0] is always 0.
    for (int m = 1; m < nloc_; ++m) trace_.fixed(kRunningCount, {prefix_[m]});
}

// Extends the path from locus q on with every compatible gamete whose running
// count stays within best + tolerance; with the restart flag, the gametes at
// q start after the one the path holds there. A prefix is also left when even
// its cheapest completion would exceed best + tolerance: nothing in it could
// be stored, so the paths stored and their order are those of the plain
// enumeration, found without walking hopeless subtrees.
// The depth-first walk keeps the next gamete to try at every locus, so a
// long map needs no deep call stack.
void ConfigurationSearch::branch_and_bound_paths(int tolerance, int q) {
    if (stop_) return;
    // The walk never goes below top, so path_ and prefix_ at loci before q keep the values the
    // caller left, and prefix_[q - 1] is valid.
    const int top = q;
    next_[q] = restart_ ? path_[q] + 1 : 0;
    restart_ = false;
    while (q >= top) {
        if (next_[q] >= 6) {  // every gamete at q tried: back to the locus before
            --q;
            continue;
        }
        const int g = next_[q]++;
        if (!flags_[q][g]) continue;
        path_[q] = g;
        const int count = q == 0 ? 0 : prefix_[q - 1] + order_.crossovers[path_[q - 1]][g];
        prefix_[q] = count;
        // Pruned on the count so far and on that count plus the cheapest completion; with
        // tolerance 0 and best 3, a prefix at 2 whose completion needs 2 more is left.
        if (count > best_ + tolerance || count + remaining_[q][g] > best_ + tolerance) continue;
        if (q < nloc_ - 1) {
            ++q;
            next_[q] = 0;
        } else if (count < best_) {
            store_.clear();
            best_ = count;
            store_.add(path_);
            row_count_ = 1;
            trace_.free({"New minimum", count});
        } else {
            // stop_ stays set, so every later call returns at once and the caller reports the
            // overflow.
            if (++row_count_ > kMaxStoredPaths) {
                trace_.free({"Exit B and B: > 5000 configurations"});
                stop_ = true;
                return;
            }
            store_.add(path_);
        }
    }
}

// Every compatible path after the first one, in lexicographic order.
bool ConfigurationSearch::enumerate_after_first_path(int tolerance) {
    // Restarting from the last locus back to the first tries in turn the paths that first differ
    // from the first path at locus L, then L - 1, and so on, which is lexicographic order; each
    // restart leaves the loci before q as the first path has them.
    for (int q = nloc_ - 1; q >= 0; --q) {
        restart_ = true;
        branch_and_bound_paths(tolerance, q);
        if (stop_) return false;
    }
    return true;
}

void ConfigurationSearch::process_stored_paths(bool optimal) {
    HomologueIndicators indicators(nloc_);
    // Paths failing the pairing test (flag 99) are dropped; the rest become configurations,
    // numbered from 1 in the order stored.
    for (int c = 0; c < store_.rows(); ++c) {
        trace_.free({"Configuration", c + 1});
        for (int m = 0; m < nloc_; ++m) {
            const int g = store_.gamete(c, m);
            trace_.fixed(kPathGamete, {g + 1, order_.pairs[g][0], order_.pairs[g][1]});
            indicators[m] = gamete_indicators(order_.pairs[g]);
        }
        const PairingTest test = classify_bivalent_pairing(indicators, trace_);
        if (test.flag != 0) continue;
        const int number = static_cast<int>(outcome_.kept.size()) + 1;
        // Checked before adding, so at most kMaxKeptConfigurations are kept; run then clears them
        // because the status is no longer kSearchDone.
        if (number > kMaxKeptConfigurations) {
            trace_.free({"Too many compatible configurations"});
            outcome_.status = kTooManyCompatibleConfigurations;
            return;
        }
        qtl_regression::Configuration kept;
        kept.presence = indicators;
        kept.label = test.label;
        kept.probability = configuration_probability(indicators, recombination_);
        if (optimal)
            trace_.fixed(kKeptRecord, {"Compatible configuration no.", number, kept.label, kept.probability});
        else
            trace_.free({"Compatible configuration no. ", number, kept.label, kept.probability});
        for (const auto& row : indicators)
            trace_.fixed(kPresenceRecord, {int{row[0]}, int{row[1]}, int{row[2]}, int{row[3]}});
        outcome_.kept.push_back(std::move(kept));
    }
}

// Passes with tolerance t, t + 1, ... until one keeps a configuration or
// best + t reaches the largest crossover count a path can have.
void ConfigurationSearch::find_suboptimal_configurations(int tolerance) {
    for (;;) {
        outcome_.kept.clear();
        store_.clear();
        row_count_ = 0;
        trace_.free({"First order from non-optimal routine"});
        // Each pass starts over from the first path; its stored paths include the optimal ones,
        // which fail the pairing test again.
        const int count = build_first_path();
        trace_running_counts();
        if (count <= best_ + tolerance) {
            store_.add(path_);
            row_count_ = 1;
        }
        if (!enumerate_after_first_path(tolerance)) {
            trace_.free({"Too many non-optimal configurations"});
            outcome_.status = kTooManyIntermediateConfigurations;
            return;
        }
        trace_.free({"Number of sub-optimal configurations", store_.rows()});
        process_stored_paths(false);
        if (outcome_.status != kSearchDone || !outcome_.kept.empty()) return;
        trace_.free({"No non-optimal configs without bivalent problems"});
        // A step costs at most 2 crossovers, so no path exceeds 2 (L - 1); e.g. with L = 3 and
        // best 1, tolerances 1, 2 and 3 are tried, and the search ends with nothing kept once best
        // + 3 reaches 4.
        if (best_ + tolerance >= 2 * (nloc_ - 1)) return;
        ++tolerance;
    }
}

SearchOutcome ConfigurationSearch::run() {
    trace_.free({"First order"});
    best_ = build_first_path();
    trace_.free({"Number of crossovers"});
    trace_running_counts();
    // The first path is stored here because enumerate_after_first_path visits only the paths after
    // it.
    store_.add(path_);
    row_count_ = 1;
    const bool complete = enumerate_after_first_path(0);
    // Taken after the walk, which may have lowered best_ below the first path's count.
    outcome_.min_crossovers = best_;
    if (!complete) {
        trace_.free({"Too many optimal configurations"});
        outcome_.status = kTooManyIntermediateConfigurations;
    } else {
        trace_.free({"Number of optimal configurations", store_.rows()});
        process_stored_paths(true);
        if (outcome_.status == kSearchDone && outcome_.kept.empty()) {
            trace_.free({"No optimal configurations without bivalent problems"});
            find_suboptimal_configurations(1);
        }
    }
    // A failed search returns no configurations, not even those kept before the limit was hit.
    if (outcome_.status != kSearchDone) outcome_.kept.clear();
    return std::move(outcome_);
}

}  // namespace

GameteOrder order_gametes_by_compatibility(GameteCompatibility& flags, textio::RecordWriter& trace) {
    const int nloc = static_cast<int>(flags.size());
    const LocusLayouts& layouts = locus_layouts(nloc);
    std::vector<textio::Item> items;
    items.reserve(nloc + 3);

    GameteOrder order;
    std::array<double, 6> keys{};
    for (int g = 0; g < 6; ++g) {
        // initial starts as the identity and is rearranged by the sort along with the keys, then
        // serves as the permutation for every table below.
        order.initial[g] = g;
        order.pairs[g] = kGameteHomologues[g];
        for (const auto& f : flags) order.counts[g] += f[g];
        trace_gamete(trace, layouts.gamete, order.pairs[g], flags, g, order.counts[g], items);
        // Sorting ascending by 1/count puts the gametes compatible at most loci first and those
        // compatible nowhere (key infinity) last; counts 5, 2 and 0 give keys 0.2, 0.5 and
        // infinity.
        keys[g] = order.counts[g] == 0 ? std::numeric_limits<double>::infinity() : 1.0 / order.counts[g];
    }

    std::array<double, 6> sorted{};
    numerics::DSVRGP(keys, sorted, order.initial);
    const std::span<const int> perm(order.initial);

    // Flags as a loci x 6 matrix: permute its columns.
    std::vector<std::uint8_t> matrix(static_cast<std::size_t>(nloc) * 6);
    for (int m = 0; m < nloc; ++m)
        for (int g = 0; g < 6; ++g) matrix[static_cast<std::size_t>(m) * 6 + g] = flags[m][g];
    // Skipped without loci, when the matrix has no rows.
    if (nloc > 0) numerics::DPERMA<std::uint8_t>(matrix, nloc, 6, perm, false);
    for (int m = 0; m < nloc; ++m)
        for (int g = 0; g < 6; ++g) flags[m][g] = matrix[static_cast<std::size_t>(m) * 6 + g];

    std::array<int, 12> pairs{};
    for (int g = 0; g < 6; ++g) {
        pairs[2 * g] = kGameteHomologues[g][0];
        pairs[2 * g + 1] = kGameteHomologues[g][1];
    }
    numerics::DPERMA<int>(pairs, 6, 2, perm, true);
    for (int g = 0; g < 6; ++g) order.pairs[g] = {pairs[2 * g], pairs[2 * g + 1]};

    const CrossoverCountTable initial = initial_crossovers();
    std::array<int, 36> crossovers{};
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) crossovers[6 * a + b] = initial[a][b];
    // Rows and then columns move by the same permutation, so crossovers[a][b] stays the cost
    // between the gametes now at positions a and b.
    numerics::DPERMA<int>(crossovers, 6, 6, perm, true);
    numerics::DPERMA<int>(crossovers, 6, 6, perm, false);
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) order.crossovers[a][b] = crossovers[6 * a + b];

    const std::array<int, 6> counts = order.counts;
    // The copy keeps the input apart from order.counts, which DPERMU overwrites; entry g becomes
    // the count of gamete perm[g].
    numerics::DPERMU<int>(counts, perm, order.counts);

    trace.empty();
    items.clear();
    for (int m = 0; m < nloc; ++m) items.emplace_back(m + 1);
    trace.fixed(layouts.numbers, items);
    for (int g = 0; g < 6; ++g) trace_gamete(trace, layouts.gamete, order.pairs[g], flags, g, order.counts[g], items);
    return order;
}

std::vector<int> loci_without_compatible_gamete(const GameteCompatibility& flags) {
    std::vector<int> loci;
    for (int m = 0; m < static_cast<int>(flags.size()); ++m) {
        bool any = false;
        for (auto f : flags[m]) any = any || f;
        if (!any) loci.push_back(m);
    }
    return loci;
}

SearchOutcome find_optimal_configurations(const GameteOrder& order, const GameteCompatibility& flags,
                                          std::span<const double> recombination, textio::RecordWriter& trace) {
    // The search needs a compatible gamete at every locus for its first path and bounds;
    // otherwise, or with no loci, an empty default outcome is returned.
    if (flags.empty() || !loci_without_compatible_gamete(flags).empty()) return {};
    return ConfigurationSearch(order, flags, recombination, trace).run();
}

}  // namespace qtlprob
