// The map scan of every permutation, shared by qtlperm and qtlpermall.
//
// At each position the homologue patterns and the rows are built once (by
// the MapScan) and serve every permutation: for each, only the trait values
// and the weights of the rows change. The console records of a position (two
// per permutation, in permutation order) are written first; the fits follow,
// spread over worker threads, each with its own copy of the rows and its own
// WeightedRegression. A permutation's fits depend only on the rows and its
// own trait values, never on the thread or on other permutations, so the
// results are the same for any number of threads.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "qtl_regression/map_scan.hpp"
#include "qtl_regression/position_rows.hpp"
#include "qtl_regression/weighted_regression.hpp"
#include "qtlperm/permutations.hpp"
#include "textio/textio.hpp"

namespace qtlperm {

// What a program does for permutation `permutation` (0-based) at scan
// position `position` (0-based, positions in increasing order): fit with
// `regression` to `rows`, which carry the permutation's trait values and
// weights, and keep what it needs in state of that permutation alone. Calls
// for different permutations run at once on different threads; one
// permutation is never visited by two threads at once, and every call at a
// position ends before the next position begins.
using PermutationFits = std::function<void(int permutation, int position, qtl_regression::WeightedRegression& regression,
                                           const qtl_regression::PositionRows& rows)>;

// The number of threads a run uses: `requested`, or when it is 0 one per CPU
// the process may use (usable_cpus), at least 1 and at most one per
// permutation.
int fit_threads(int requested, int permutations);

// The CPUs the process may use: those of its CPU affinity, and no more than
// its cgroup CPU quota allows (cgroup_cpu_limit); at least 1.
int usable_cpus();

// The CPUs the cgroup CPU quota of the process allows, from the cgroup v2
// file cpu.max or the cgroup v1 files cpu.cfs_quota_us and cpu.cfs_period_us
// of its cgroup and of the cgroups above it (the smallest); none when no
// quota is set or none can be read.
std::optional<int> cgroup_cpu_limit();

// The CPUs a quota of `quota` microseconds of CPU time per `period`
// microseconds allows, rounded up to whole CPUs, at least 1. The contents of
// cpu.max ("<quota> <period>", or "max <period>" for no limit), and of
// cpu.cfs_quota_us ("-1" for no limit) and cpu.cfs_period_us. None for no
// limit and for contents that do not read as a quota.
std::optional<int> cpus_of_cpu_max(std::string_view cpu_max);
std::optional<int> cpus_of_cfs_quota(std::string_view quota_us, std::string_view period_us);

// Scans `scan` for every permutation of `traits`, with `threads` threads
// (see fit_threads). Console: per position and permutation the records
// "Call weighted regression for trait " and the permutation number, then
// " CL " and the position. An exception thrown by a fit ends the scan and is
// thrown again here.
void scan_permutations(qtl_regression::MapScan& scan, const PermutedTraits& traits, int threads,
                       textio::RecordWriter& console, const PermutationFits& fits);

}  // namespace qtlperm
