// Single-linkage clustering of simplex markers into linkage groups.
#include "linkgroups/clustering.hpp"

#include <vector>

#include "linkgroups/class_reports.hpp"
#include "linkgroups/score_planes.hpp"

namespace linkgroups {

namespace {

// Prefixed names are cut and padded to this width.
constexpr int kNameWidth = 20;

// Share of equal scores of two markers, for markers holding values other
// than 0, 1 and 9.
double similarity_by_scores(std::span<const int> x, std::span<const int> y) {
    int scored = 0, equal = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A 9 in either marker leaves the individual out of both counts.
        if (x[i] == 9 || y[i] == 9) continue;
        ++scored;
        if (x[i] == y[i]) ++equal;
    }
    return scored > 0 ? static_cast<double>(equal) / scored : 0.0;
}

}  // namespace

numerics::SimilarityMatrix simplex_similarity(const SingleBandList& simplex) {
    const int n = simplex.count();
    numerics::SimilarityMatrix similarity(n);
    // The score planes are built once for the whole list and queried per pair.
    const ScorePlanes planes(simplex);
    int counts[2][2];
    // Each unordered pair is filled once, with a < b.
    for (int b = 1; b < n; ++b) {
        for (int a = 0; a < b; ++a) {
            double share;
            // Pairs where both markers are reported plain use the counted 2 x 2 table. Any other
            // pair falls back to comparing scores individual by individual.
            if (planes.plain(a) && planes.plain(b)) {
                planes.counts(a, planes, b, counts);
                const int scored = counts[0][0] + counts[0][1] + counts[1][0] + counts[1][1];
                // Equal scores are the diagonal cells. For example, counts 10, 2, 3, 5 give 15
                // equal out of 20, a share of 0.75.
                const int equal = counts[0][0] + counts[1][1];
                share = scored > 0 ? static_cast<double>(equal) / scored : 0.0;
            } else {
                share = similarity_by_scores(simplex.scores_of(a), simplex.scores_of(b));
            }
            similarity.set(a, b, share);
        }
    }
    return similarity;
}

// Level 3 gives about 0.35, level 2 about 0.30 and level 1 about 0.25.
double group_threshold(int level) { return textio::single(0.2) + textio::single(0.05) * level; }

std::string group_code(int group) {
    if (group >= 1 && group <= 26) return std::string(1, numerics::ACHAR(64 + group));
    // Group 27 gives 38 + 27 = 65, the same code as group 1 (64 + 1), written twice. Group 53
    // gives 12 + 53 = 65, written three times.
    if (group >= 27 && group <= 52) return std::string(2, numerics::ACHAR(38 + group));
    if (group >= 53 && group <= 78) return std::string(3, numerics::ACHAR(12 + group));
    return {};
}

std::string prefixed_name(const std::string& name, int group) {
    const std::string code = group_code(group);
    if (code.empty()) return name;
    // The room left for the name is the width minus the code and "_". A two-character code leaves
    // 17 characters, and longer names are cut there.
    const std::size_t room = kNameWidth - code.size() - 1;
    return textio::pad(code + "_" + name.substr(0, room), kNameWidth);
}

void cluster_simplex_markers(SingleBandList& simplex, int parent, textio::RecordWriter& report,
                             textio::RecordWriter& console, textio::RecordWriter& names) {
    const int n = simplex.count();
    const int individuals = simplex.individuals();

    // Similarity and single linkage; merge levels become distances.
    numerics::SimilarityMatrix similarity = simplex_similarity(simplex);
    // Each merge level is a similarity, and it becomes a distance as 1 - level. A merge at 0.8
    // becomes distance 0.2.
    std::vector<numerics::Merge> merges = numerics::DCLINK(similarity);
    std::vector<double> distance(merges.size());
    for (std::size_t k = 0; k < merges.size(); ++k) distance[k] = 1.0 - merges[k].level;

    // Merge report; sons are numbered from 1 (clusters from n + 1).
    report.empty();
    report.free({"Single linkage clustering"});
    report.empty();
    for (std::size_t k = 0; k < merges.size(); ++k)
        report.free({static_cast<int>(k + 1), distance[k], merges[k].left + 1, merges[k].right + 1});

    // Dendrogram: the levels get 0.001 per merge added, so that they rise
    // strictly towards the root even when merges tie.
    std::vector<numerics::Merge> tree = merges;
    for (std::size_t k = 0; k < tree.size(); ++k)
        tree[k].level = distance[k] + textio::single(0.001) * static_cast<double>(k + 1);
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(n));
    for (const auto& name : simplex.names) labels.emplace_back(textio::rtrim(name));
    for (const auto& line : numerics::DTREEP(tree, labels)) console.record(line);
    // Flushes the console so the dendrogram is out before the group blocks follow.
    console.flush();

    static const textio::Layout kThreshold("A, F5.2, A, I4");
    static const textio::Layout kParent("A, I2");
    const std::string_view phenotype = parent == 1 ? kPhenotypeParent1 : kPhenotypeParent2;
    const ScoreLayouts layouts(individuals);
    // Runs from the loosest cut to the tightest. The 0.25 pass rewrites the names last, so its
    // code ends up in front.
    for (int level = 3; level >= 1; --level) {
        const double threshold = group_threshold(level);
        int within = 0;
        for (double d : distance)
            if (d <= threshold) ++within;
        // Every merge at or below the cut joins two groups into one. For example, 10 markers with
        // 7 such merges leave 3 groups.
        const int groups = n - within;
        report.empty();
        report.fixed(kThreshold, {"Number of groups at threshold ", threshold, " is ", groups});

        const numerics::Groups membership = numerics::CNUMB(n, merges, groups);
        std::vector<std::vector<int>> members(static_cast<std::size_t>(groups));
        // CNUMB's group numbers start at 1, hence the - 1 when filing marker m.
        for (int m = 0; m < n; ++m) members[static_cast<std::size_t>(membership.group_of[m] - 1)].push_back(m);

        report.empty();
        report.fixed(kParent, {"Linkage groups from parent ", parent});
        for (int g = 0; g < groups; ++g) {
            report.empty();
            report.free({"Linkage group ", g + 1});
            report.free({individuals, static_cast<int>(members[g].size())});
            for (int m : members[g]) {
                // The prefix goes in front of the name as the previous level left it. The
                // 20-character cut can drop the tail of earlier codes or of the name.
                simplex.names[m] = prefixed_name(simplex.names[m], g + 1);
                write_single_band_entry(report, layouts, simplex.names[m], phenotype, simplex.scores_of(m));
            }
        }
    }
    // Writes the names after all three levels have prefixed them.
    for (const auto& name : simplex.names) names.free({name});
}

}  // namespace linkgroups
