/*
 * Turns each offspring's configurations into homologue patterns at a map position.
 * prepare_scan_tables decodes every pairing label and stores the two representatives' presence at
 * every locus. It leaves the change flags 0, so set_flanking_pair must run before any position.
 * position_homologue_probabilities expands each configuration into up to four weighted
 * alternatives. It then merges them by pattern into the offspring's entries.
 */
#include "qtl_regression/homologue_patterns.hpp"

#include <algorithm>
#include <string>

namespace qtl_regression {

std::optional<std::array<std::uint8_t, 4>> pairing_slots(std::string_view label) {
    // Only the characters at indices 2, 4 and 6 are read; slot 1 is always homologue 0.
    if (label.size() < 7) return std::nullopt;
    std::array<int, 4> slot{0, -1, -1, -1};
    switch (label[4]) {
        case '2': slot[1] = 1; break;
        case '3': slot[1] = 2; break;
        default: break;
    }
    switch (label[2]) {
        case '2': slot[2] = 1; break;
        case '3': slot[2] = 2; break;
        case '4': slot[2] = 3; break;
        default: break;
    }
    switch (label[6]) {
        case '3': slot[3] = 2; break;
        case '4': slot[3] = 3; break;
        default: break;
    }
    // The four slots must name each homologue once.
    int seen = 0;
    // Each slot sets one bit, and the mask reaches 0xF only when all four homologues appear:
    // "1+2,2+4" puts homologue 1 in slots 2 and 3, the mask is 0xB and the label is refused.
    for (int s : slot) {
        if (s < 0) return std::nullopt;
        seen |= 1 << s;
    }
    if (seen != 0xF) return std::nullopt;
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(slot[0]), static_cast<std::uint8_t>(slot[1]),
                                       static_cast<std::uint8_t>(slot[2]), static_cast<std::uint8_t>(slot[3])};
}

void prepare_scan_tables(const ConfigurationStore& store, ScanTables& tables) {
    const int n = store.offspring;
    const int loci = store.loci;
    if (n < 0 || loci < 0 || static_cast<int>(store.configurations.size()) != n)
        throw ScanError("the configurations do not match the number of offspring");
    tables.loci = loci;
    tables.slots.assign(static_cast<std::size_t>(n), {});
    tables.representative.assign(static_cast<std::size_t>(n), {});
    tables.flags.assign(static_cast<std::size_t>(n), {});
    for (int i = 0; i < n; ++i) {
        const auto& list = store.configurations[static_cast<std::size_t>(i)];
        auto& slots = tables.slots[static_cast<std::size_t>(i)];
        auto& rep = tables.representative[static_cast<std::size_t>(i)];
        slots.resize(list.size());
        rep.assign(list.size() * static_cast<std::size_t>(loci) * 2, 0);
        // Flags stay 0 here until set_flanking_pair gives them values.
        tables.flags[static_cast<std::size_t>(i)].assign(list.size() * 2, 0);
        for (std::size_t c = 0; c < list.size(); ++c) {
            const auto decoded = pairing_slots(list[c].label);
            if (!decoded)
                throw ScanError("offspring " + std::to_string(i + 1) + ", configuration " + std::to_string(c + 1) +
                                ": pairing label \"" + list[c].label + "\" names no bivalent pairing");
            if (static_cast<int>(list[c].presence.size()) != loci)
                throw ScanError("offspring " + std::to_string(i + 1) + ", configuration " + std::to_string(c + 1) +
                                ": presence flags do not cover the " + std::to_string(loci) + " loci");
            slots[c] = *decoded;
            for (int m = 0; m < loci; ++m) {
                const auto& present = list[c].presence[static_cast<std::size_t>(m)];
                const std::size_t at = (c * static_cast<std::size_t>(loci) + static_cast<std::size_t>(m)) * 2;
                // Presence is read at the homologues in slots 1 and 2, the representatives; any
                // nonzero entry counts as present.
                rep[at] = present[(*decoded)[0]] != 0 ? 1 : 0;
                rep[at + 1] = present[(*decoded)[1]] != 0 ? 1 : 0;
            }
        }
    }
}

void set_flanking_pair(ScanTables& tables, FlankingPair pair) {
    tables.flanking = pair;
    const auto loci = static_cast<std::size_t>(tables.loci);
    const auto left = static_cast<std::size_t>(pair.left);
    const auto right = static_cast<std::size_t>(pair.right);
    for (std::size_t i = 0; i < tables.flags.size(); ++i) {
        auto& flags = tables.flags[i];
        const auto& rep = tables.representative[i];
        const std::size_t configurations = flags.size() / 2;
        for (std::size_t c = 0; c < configurations; ++c)
            for (std::size_t s = 0; s < 2; ++s)
                flags[c * 2 + s] = rep[(c * loci + right) * 2 + s] != rep[(c * loci + left) * 2 + s] ? 1 : 0;
    }
}

double left_weight(double left_cm, double right_cm, double x) {
    const double length = right_cm - left_cm;
    // A zero, negative or NaN length gives 1. With loci at 10 and 20 cM, x = 14 gives Q = 0.6; x =
    // 8 gives 1.2, clamped to 1; x = 22 gives -0.2, clamped to 0.
    if (!(length > 0.0)) return 1.0;
    const double q = (right_cm - x) / length;
    if (!(q < 1.0)) return 1.0;
    if (!(q > 0.0)) return 0.0;
    return q;
}

void merge_homologue_patterns(std::span<const PatternAlternative> alternatives, int offspring,
                              HomologuePatterns& out) {
    // Each offspring owns kMaxPatterns entries from base; entries past count keep what they held
    // before.
    const std::size_t base = static_cast<std::size_t>(offspring) * kMaxPatterns;
    int count = 0;
    for (const auto& a : alternatives) {
        int j = 0;
        while (j < count && out.pattern[base + static_cast<std::size_t>(j)] != a.pattern) ++j;
        if (j < count) {
            out.probability[base + static_cast<std::size_t>(j)] += a.probability;
        } else if (count < kMaxPatterns) {
            out.pattern[base + static_cast<std::size_t>(count)] = a.pattern;
            out.probability[base + static_cast<std::size_t>(count)] = a.probability;
            ++count;
        }
        // Every pattern holds one homologue of each bivalent, so a seventh
        // distinct pattern cannot arise from decoded slots.
    }
    out.count[static_cast<std::size_t>(offspring)] = count;
}

void position_homologue_probabilities(const ConfigurationStore& store, const ScanTables& tables,
                                      std::span<const double> positions_cm, double x,
                                      HomologuePatterns& out, std::vector<PatternAlternative>& work) {
    const int n = store.offspring;
    if (static_cast<int>(out.count.size()) != n) out.resize(n);
    // One Q serves every offspring, since x and the flanking pair are shared.
    const double q = left_weight(positions_cm[static_cast<std::size_t>(tables.flanking.left)],
                                 positions_cm[static_cast<std::size_t>(tables.flanking.right)], x);
    const double q1 = 1.0 - q;
    const auto loci = static_cast<std::size_t>(tables.loci);
    const auto left = static_cast<std::size_t>(tables.flanking.left);

    for (int i = 0; i < n; ++i) {
        const auto& list = store.configurations[static_cast<std::size_t>(i)];
        if (list.empty()) {
            out.count[static_cast<std::size_t>(i)] = 0;
            continue;
        }
        const auto& slots = tables.slots[static_cast<std::size_t>(i)];
        const auto& rep = tables.representative[static_cast<std::size_t>(i)];
        const auto& flags = tables.flags[static_cast<std::size_t>(i)];
        // A configuration yields at most four alternatives, which bounds `used`.
        work.resize(list.size() * 4);
        std::size_t used = 0;
        for (std::size_t c = 0; c < list.size(); ++c) {
            const double p = list[c].probability;
            // States of representatives 1 and 2 per alternative, built in the
            // order: left state first (weight Q), then the right state (1 - Q);
            // the second representative doubles the list after the first.
            std::array<std::uint8_t, 4> s1{}, s2{};
            std::array<double, 4> prob{};
            int m = 1;
            prob[0] = p;
            for (std::size_t s = 0; s < 2; ++s) {
                const std::uint8_t state = rep[(c * loci + left) * 2 + s];
                auto& states = s == 0 ? s1 : s2;
                // Unflagged, every alternative so far takes the left state. Flagged, alternative a
                // keeps the left state with weight Q and its copy m + a takes the other state, the
                // right one, with 1 - Q; s1 is copied so the copy keeps representative 1's state.
                if (flags[c * 2 + s] == 0) {
                    for (int a = 0; a < m; ++a) states[static_cast<std::size_t>(a)] = state;
                } else {
                    for (int a = 0; a < m; ++a) {
                        const auto from = static_cast<std::size_t>(a);
                        const auto to = static_cast<std::size_t>(m + a);
                        if (to >= s1.size()) break;  // never: at most two doublings
                        s1[to] = s1[from];
                        prob[to] = prob[from] * q1;
                        states[to] = static_cast<std::uint8_t>(1 - state);
                        prob[from] = prob[from] * q;
                        states[from] = state;
                    }
                    // With both flags set the four alternatives are (left, left) p Q^2, (right,
                    // left) p (1-Q) Q, (left, right) p Q (1-Q) and (right, right) p (1-Q)^2,
                    // summing to p.
                    m *= 2;
                }
            }
            const auto& slot = slots[c];
            for (int a = 0; a < m; ++a) {
                const auto e = static_cast<std::size_t>(a);
                // A present representative means its own homologue is carried, otherwise its
                // partner: slots {0,2,1,3} with s1 = 1 and s2 = 0 give homologues 0 and 3, mask
                // 0b1001.
                const int h1 = s1[e] ? slot[0] : slot[2];
                const int h2 = s2[e] ? slot[1] : slot[3];
                work[used++] = {static_cast<PatternMask>((1u << h1) | (1u << h2)), prob[e]};
            }
        }
        merge_homologue_patterns(std::span<const PatternAlternative>(work.data(), used), i, out);
    }
}

}  // namespace qtl_regression
