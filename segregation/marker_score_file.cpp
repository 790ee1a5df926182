// Reader of the marker score file.
#include "segregation/marker_score_file.hpp"

#include <cstdlib>
#include <new>
#include <string>

namespace segregation {

namespace {

constexpr int kMaxBands = 8;

// A number as text for messages: the free-format integer without its blanks.
std::string text_of(long long value) {
    const std::string s = textio::free_integer(value);
    return s.substr(s.find_first_not_of(' '));
}

// Zeroes the scores of band `band` when they equal those of an earlier band
// (offspring with a 9 in either band left aside), with a note per match.
// The comparison goes on against the band's scores as they stand.
void check_duplicate_band(std::vector<std::array<int, 8>>& block, int marker, int band, textio::RecordWriter& notes) {
    for (int earlier = 0; earlier < band; ++earlier) {
        long long difference = 0;
        for (const auto& scores : block) {
            if (scores[band] != 9 && scores[earlier] != 9)
                difference += std::llabs(static_cast<long long>(scores[band]) - scores[earlier]);
        }
        if (difference == 0) {
            notes.free({"For locus ", marker + 1, " band ", band + 1, " is the same as band ", earlier + 1});
            for (auto& scores : block) scores[band] = 0;
        }
    }
}

// Reads the scores of the file's first band, which back the offspring count:
// each of the `n` offspring must get a value from the file (a repeat count
// gives several). A slash or a null value leaves an offspring without one
// and ends the read at once, so that a short record cannot stand for a huge
// count.
void read_backing_scores(textio::InputFile& in, textio::InputFile::Statement& group, int n, const std::string& what,
                         const std::string& band, std::vector<int>& values) {
    for (int i = 0; i < n; ++i) {
        int score = 0;
        if (!group.get(score, what))
            in.fail("the scores of " + band + " stop before offspring " + text_of(i + 1) + " of " + text_of(n) +
                    " (a slash or a null value): the first band of the file must score every offspring");
        values.push_back(score);
    }
}

}  // namespace

MarkerScores read_marker_score_file(textio::InputFile& in, textio::RecordWriter& notes) {
    MarkerScores file;
    {
        auto counts = in.statement();
        counts.get(file.offspring, "number of offspring");
        counts.get(file.markers, "number of markers");
        counts.end();
    }
    if (file.offspring < 0) in.fail("negative number of offspring: " + text_of(file.offspring));
    if (file.markers < 0) in.fail("negative number of markers: " + text_of(file.markers));
    const int n = file.offspring;

    // The offspring count is taken on trust only once a band has given every
    // offspring a score: the first band of the file must do so. Until then
    // nothing is sized from the count, and markers without bands wait
    // without their (all-zero) blocks.
    bool backed = n == 0;
    try {
        std::vector<int> values;
        for (int m = 0; m < file.markers; ++m) {
            const std::string marker = "marker " + text_of(m + 1);
            std::string name;
            int bands = 0;
            {
                auto head = in.statement();
                head.get(name, 20, "name of " + marker);
                head.get(bands, "number of bands of " + marker);
                head.end();
            }
            const std::string named = marker + " (" + std::string(textio::rtrim(name)) + ")";
            if (bands > kMaxBands)
                in.fail(named + ": " + text_of(bands) + " bands; at most " + text_of(kMaxBands) + " can be held");
            if (bands < 0) in.fail(named + ": negative number of bands: " + text_of(bands));

            std::array<int, 8> phenotype1{};
            std::array<int, 8> phenotype2{};
            // The marker's scores, grown as they are read so that the tables
            // never outgrow the file's contents.
            std::vector<std::array<int, 8>> block;
            for (int b = 0; b < bands; ++b) {
                const std::string band = "band " + text_of(b + 1) + " of " + named;
                values.clear();
                {
                    auto group = in.statement();
                    group.get(phenotype1[b], "phenotype of parent 1 for " + band);
                    group.get(phenotype2[b], "phenotype of parent 2 for " + band);
                    const std::string what = "offspring score for " + band;
                    if (backed) {
                        for (int i = 0; i < n; ++i) {
                            int score = 0;
                            group.get(score, what);
                            values.push_back(score);
                        }
                    } else {
                        read_backing_scores(in, group, n, what, band, values);
                    }
                    group.end();
                }
                if (!backed) {
                    // The markers before this one have no band: their blocks
                    // hold only zeros.
                    file.scores.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
                    backed = true;
                }
                if (block.empty()) block.resize(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) block[i][b] = values[i];
                if (b > 0) check_duplicate_band(block, m, b, notes);
            }
            if (backed && block.empty()) block.resize(static_cast<std::size_t>(n));

            file.names.push_back(textio::pad(name, 20));
            file.band_counts.push_back(bands);
            file.phenotype_p1.push_back(phenotype1);
            file.phenotype_p2.push_back(phenotype2);
            file.scores.insert(file.scores.end(), block.begin(), block.end());
        }
    } catch (const std::bad_alloc&) {
        in.fail("too many offspring (" + text_of(n) + ") and markers (" + text_of(file.markers) +
                ") to hold in memory");
    }
    if (!backed)
        in.fail("the file ends before the scores of its " + text_of(n) + " offspring (" +
                (file.markers == 0 ? "it holds no marker" : "no marker has a band") + ")");
    return file;
}

void write_phenotype_block(textio::RecordWriter& report, const MarkerScores& file) {
    static const textio::Layout kRow("I3, 2X, A20, 2X, 8I1, 4X, 8I1");
    report.free({"Parental phenotypes"});
    report.empty();
    for (int m = 0; m < file.markers; ++m) {
        const auto& p1 = file.phenotype_p1[m];
        const auto& p2 = file.phenotype_p2[m];
        report.fixed(kRow, {m + 1, file.names[m], p1[0], p1[1], p1[2], p1[3], p1[4], p1[5], p1[6], p1[7], p2[0],
                            p2[1], p2[2], p2[3], p2[4], p2[5], p2[6], p2[7]});
    }
}

}  // namespace segregation
