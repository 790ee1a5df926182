// RNPER: uniformly random permutations.
#include "numerics/numerics.hpp"

#include <chrono>
#include <random>
#include <utility>

namespace numerics {

namespace {

// The generator state is shared by engine() and set_random_seed; once either has set it, seeded
// stops engine() from reseeding from the clock.
struct Generator {
    std::mt19937_64 engine;
    bool seeded = false;
};

Generator& generator() {
    static Generator g;
    return g;
}

// splitmix64: spreads the clock reading over all 64 bits of the seed.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::mt19937_64& engine() {
    Generator& g = generator();
    if (!g.seeded) {
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        // Both clock readings go into the seed, each passed through mix.
        g.engine.seed(mix(static_cast<std::uint64_t>(now) ^ mix(static_cast<std::uint64_t>(tick))));
        g.seeded = true;
    }
    return g.engine;
}

// A uniform integer in 0..bound-1 (bound >= 1), without bias (Lemire).
std::uint64_t below(std::mt19937_64& eng, std::uint64_t bound) {
    unsigned __int128 m = static_cast<unsigned __int128>(eng()) * bound;
    auto low = static_cast<std::uint64_t>(m);
    if (low < bound) {
        // (0 - bound) % bound is 2^64 mod bound. Only draws whose low half falls below it are
        // redrawn, which removes the bias, and the division is skipped unless low < bound.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            m = static_cast<unsigned __int128>(eng()) * bound;
            low = static_cast<std::uint64_t>(m);
        }
    }
    // The high 64 bits of the product lie in 0..bound-1.
    return static_cast<std::uint64_t>(m >> 64);
}

}  // namespace

void set_random_seed(std::uint64_t seed) {
    Generator& g = generator();
    g.engine.seed(seed);
    g.seeded = true;
}

std::vector<int> RNPER(int k) {
    if (k < 0) throw TerminalError("RNPER: the permutation length, " + std::to_string(k) + ", is negative");
    std::vector<int> perm(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) perm[static_cast<std::size_t>(i)] = i;
    // Lengths 0 and 1 return without touching the generator, so it is neither seeded nor advanced.
    if (k < 2) return perm;
    std::mt19937_64& eng = engine();
    // Going from the end, each position i swaps with a uniform j in 0..i, which gives each of the
    // k! orders an equal chance.
    for (int i = k - 1; i > 0; --i) {
        const auto j = static_cast<std::size_t>(below(eng, static_cast<std::uint64_t>(i) + 1));
        std::swap(perm[static_cast<std::size_t>(i)], perm[j]);
    }
    return perm;
}

}  // namespace numerics
