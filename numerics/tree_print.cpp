// DTREEP: a text dendrogram, one line per leaf.
//
//   Dendrogram of 4 objects: level 0 at the leaves, 0.7 at the root
//   M1  --------------+
//   M2  --------------+---------------+
//   M3  ------------------------------+----------------------------+--
//   M4  -----------------------------------------------------------+
//       +---------+---------+---------+---------+---------+---------+
//       0                   0.2333              0.4667              0.7
//
// Each leaf line starts with its label; a node's horizontal bar runs on the
// line of its anchor (a leaf's own line; for a merge the line halfway between
// its sons' anchors) from the node's level to its parent's level, where the
// parent's vertical bar joins its two sons. Levels are scaled linearly over a
// fixed width; the root gets a short stub to its right.
#include "numerics/numerics.hpp"
#include "textio/textio.hpp"

#include <algorithm>
#include <cmath>

namespace numerics {

namespace {

constexpr int kWidth = 60;  // columns between the lowest level and the root (a multiple of 6)
constexpr int kStub = 2;    // the root's stub

// A level as it is shown: four decimals, without leading blanks.
std::string format_level(double v) {
    const std::string s = textio::edit_fixed(v, 16, 4, textio::Rounding::HalfEven);
    return s.substr(s.find_first_not_of(' '));
}

std::string trim_right(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

std::vector<std::string> DTREEP(std::span<const Merge> merges, std::span<const std::string> labels) {
    const int n = static_cast<int>(merges.size()) + 1;
    if (labels.size() != static_cast<std::size_t>(n))
        throw TerminalError("DTREEP: " + std::to_string(merges.size()) + " merges need " + std::to_string(n) +
                            " labels, got " + std::to_string(labels.size()));
    const int nodes = 2 * n - 1;
    std::vector<int> parent(static_cast<std::size_t>(nodes), -1);
    std::vector<double> level(static_cast<std::size_t>(nodes), 0.0);
    double lo = 0.0;
    for (int j = 0; j < n - 1; ++j) {
        const Merge& m = merges[static_cast<std::size_t>(j)];
        const int self = n + j;
        level[static_cast<std::size_t>(self)] = m.level;
        if (!std::isfinite(m.level))
            throw TerminalError("DTREEP: merge " + std::to_string(j + 1) + " has a level that is not finite");
        lo = std::min(lo, m.level);
        for (int son : {m.left, m.right}) {
            if (son < 0 || son >= self || parent[static_cast<std::size_t>(son)] >= 0 || m.left == m.right)
                throw TerminalError("DTREEP: merge " + std::to_string(j + 1) + " has an invalid son");
            parent[static_cast<std::size_t>(son)] = self;
            if (son >= n && !(m.level > level[static_cast<std::size_t>(son)]))
                throw TerminalError("DTREEP: levels must rise strictly towards the root (merge " +
                                    std::to_string(j + 1) + ")");
        }
    }
    const int root = nodes - 1;
    for (int i = 0; i < n; ++i) level[static_cast<std::size_t>(i)] = lo;
    const double hi = level[static_cast<std::size_t>(root)];
    auto column = [&](int node) {
        if (!(hi > lo)) return node < n ? 0 : kWidth;
        const double t = (level[static_cast<std::size_t>(node)] - lo) / (hi - lo);
        return std::clamp(static_cast<int>(std::lround(t * kWidth)), 0, kWidth);
    };

    // Leaves in tree order (left son first) and the anchor row of every node.
    std::vector<int> row_of_leaf;
    row_of_leaf.reserve(static_cast<std::size_t>(n));
    std::vector<int> anchor(static_cast<std::size_t>(nodes), 0);
    {
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            if (v < n) {
                anchor[static_cast<std::size_t>(v)] = static_cast<int>(row_of_leaf.size());
                row_of_leaf.push_back(v);
            } else {
                const Merge& m = merges[static_cast<std::size_t>(v - n)];
                stack.push_back(m.right);
                stack.push_back(m.left);
            }
        }
        for (int j = 0; j < n - 1; ++j) {  // sons come before their parent
            const Merge& m = merges[static_cast<std::size_t>(j)];
            anchor[static_cast<std::size_t>(n + j)] =
                (anchor[static_cast<std::size_t>(m.left)] + anchor[static_cast<std::size_t>(m.right)]) / 2;
        }
    }

    const int width = kWidth + kStub + 1;
    std::vector<std::string> grid(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(width), ' '));
    // Horizontal bars.
    for (int v = 0; v < nodes; ++v) {
        const int from = column(v);
        const int to = v == root ? std::min(width - 1, from + kStub) : column(parent[static_cast<std::size_t>(v)]);
        std::string& line = grid[static_cast<std::size_t>(anchor[static_cast<std::size_t>(v)])];
        for (int x = from; x <= to; ++x) line[static_cast<std::size_t>(x)] = '-';
    }
    // Vertical bars, painted per column from difference counts so that nested
    // bars in one column cost O(n) together.
    {
        std::vector<int> diff(static_cast<std::size_t>(width) * static_cast<std::size_t>(n + 1), 0);
        auto at = [&](int x, int row) -> int& {
            return diff[static_cast<std::size_t>(x) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(row)];
        };
        for (int j = 0; j < n - 1; ++j) {
            const Merge& m = merges[static_cast<std::size_t>(j)];
            const int x = column(n + j);
            const int a = std::min(anchor[static_cast<std::size_t>(m.left)], anchor[static_cast<std::size_t>(m.right)]);
            const int b = std::max(anchor[static_cast<std::size_t>(m.left)], anchor[static_cast<std::size_t>(m.right)]);
            ++at(x, a);
            --at(x, b + 1);
        }
        for (int x = 0; x < width; ++x) {
            int depth = 0;
            for (int row = 0; row < n; ++row) {
                depth += at(x, row);
                if (depth > 0) grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = '|';
            }
        }
        for (int j = 0; j < n - 1; ++j) {  // joints where bars meet
            const Merge& m = merges[static_cast<std::size_t>(j)];
            const int x = column(n + j);
            for (int node : {m.left, m.right, n + j})
                grid[static_cast<std::size_t>(anchor[static_cast<std::size_t>(node)])][static_cast<std::size_t>(x)] = '+';
        }
    }

    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::size_t label_width = 1;
    for (int i = 0; i < n; ++i) {
        names[static_cast<std::size_t>(i)] = trim_right(labels[static_cast<std::size_t>(i)]);
        label_width = std::max(label_width, names[static_cast<std::size_t>(i)].size());
    }
    const std::string pad(label_width + 2, ' ');

    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n) + 5);
    if (n > 500)
        out.push_back("Warning: the tree has " + std::to_string(n) +
                      " objects; the printed dendrogram may be unreadable.");
    out.push_back("Dendrogram of " + std::to_string(n) + " objects: level " + format_level(lo) +
                  " at the leaves, " + format_level(hi) + " at the root");
    for (int row = 0; row < n; ++row) {
        std::string line = names[static_cast<std::size_t>(row_of_leaf[static_cast<std::size_t>(row)])];
        line.resize(label_width + 2, ' ');
        line += trim_right(grid[static_cast<std::size_t>(row)]);
        out.push_back(std::move(line));
    }
    // Level scale: a tick every sixth of the width, a value at every other tick.
    std::string ticks(static_cast<std::size_t>(kWidth) + 1, '-');
    std::string values;
    for (int i = 0; i <= 6; ++i) {
        const int x = i * kWidth / 6;
        ticks[static_cast<std::size_t>(x)] = '+';
        if (i % 2 == 0) {
            const std::string v = format_level(lo + (hi - lo) * static_cast<double>(x) / kWidth);
            if (values.size() < static_cast<std::size_t>(x)) values.resize(static_cast<std::size_t>(x), ' ');
            if (values.size() == static_cast<std::size_t>(x)) values += v;
        }
    }
    out.push_back(pad + ticks);
    out.push_back(pad + values);
    return out;
}

}  // namespace numerics
