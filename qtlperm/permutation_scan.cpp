/*
 * Fits every permutation at each map position on a pool of threads, and works out how many threads
 * the process may use. scan_permutations builds one FitWorkers for the whole scan and writes the
 * console records of a position. It then calls FitWorkers::run, which wakes the pool, works
 * alongside it and waits until every permutation of that position is fitted. fit_threads picks the
 * thread count, falling back to usable_cpus. usable_cpus lowers the CPU affinity count to the
 * smallest quota read from cgroup v2 cpu.max or the cgroup v1 CFS files.
 */
#include "qtlperm/permutation_scan.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "qtl_regression/scan_console.hpp"

namespace qtlperm {

namespace {

// The fits of one position, shared out among the threads: each thread takes
// the next permutation not yet taken. The calling thread works too; the
// other threads wait between positions.
class FitWorkers {
public:
    // rows_ and regressions_ hold one slot per requested thread: slot 0 belongs to the calling
    // thread and slots from 1 on to the pool threads.
    FitWorkers(int threads, int offspring, const PermutedTraits& traits, const PermutationFits& fits)
        : traits_(traits), fits_(fits), rows_(static_cast<std::size_t>(threads)) {
        regressions_.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) regressions_.emplace_back(offspring);
        // A thread that cannot be started leaves its share to the others.
        try {
            // If starting thread t fails, threads 1 to t-1 keep running and no more are made.
            // threads_.size() then counts only the started threads, and run() sets pending_ from
            // that count.
            for (int t = 1; t < threads; ++t) threads_.emplace_back([this, t] { wait_and_work(t); });
        } catch (const std::system_error&) {
        }
    }

    ~FitWorkers() {
        {
            // stop_ is set under the mutex so that a pool thread cannot miss it between checking
            // its wait predicate and waiting; each join then waits for that thread to leave its
            // loop.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (auto& t : threads_) t.join();
    }

    FitWorkers(const FitWorkers&) = delete;
    FitWorkers& operator=(const FitWorkers&) = delete;

    // Fits every permutation at `position` to `rows` and returns when all
    // are done.
    void run(int position, const qtl_regression::PositionRows& rows) {
        // These are written without the lock before generation_ is bumped under it. Pool threads
        // read them only after they see the new generation under the same mutex, which orders the
        // writes before their reads.
        position_ = position;
        shared_rows_ = &rows;
        // The counter must be reset before any thread wakes; otherwise it would still be past the
        // end from the previous position and no permutation would be fitted.
        next_.store(0, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            // pending_ counts pool threads only; the calling thread's share is done inline by
            // work(0).
            pending_ = static_cast<int>(threads_.size());
        }
        start_.notify_all();
        work(0);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Waiting for pending_ to reach 0 means no pool thread still reads shared_rows_ or
            // position_ when run returns and the scan moves to its next position.
            done_.wait(lock, [this] { return pending_ == 0; });
        }
        // The first exception caught by any thread, the caller included, is rethrown only once
        // every thread has stopped working.
        if (error_) std::rethrow_exception(error_);
    }

private:
    void wait_and_work(int t) {
        // Both seen and generation_ start at 0, so a new thread waits for the first run() instead
        // of working at once.
        long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The predicate covers spurious wakeups and a notify sent before this thread began
                // to wait.
                start_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
            }
            work(t);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Only the thread that brings pending_ to 0 notifies; the decrement happens under
                // the mutex that run() waits with.
                if (--pending_ == 0) done_.notify_one();
            }
        }
    }

    void work(int t) {
        auto& rows = rows_[static_cast<std::size_t>(t)];
        auto& regression = regressions_[static_cast<std::size_t>(t)];
        try {
            rows = *shared_rows_;  // same sizes at every position: no allocation after the first
            // fetch_add hands out each permutation index exactly once across all threads. With 3
            // threads and 5 permutations, indices 0 to 4 go to whichever thread asks first, and
            // each thread stops once it draws 5 or more.
            for (int p = next_.fetch_add(1); p < traits_.permutations; p = next_.fetch_add(1)) {
                qtl_regression::assign_trait(rows, traits_.permutation(p));
                fits_(p, position_, regression, rows);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = std::current_exception();
            next_.store(traits_.permutations);  // the others stop at their next permutation
        }
    }

    const PermutedTraits& traits_;
    const PermutationFits& fits_;
    std::vector<qtl_regression::PositionRows> rows_;
    std::vector<qtl_regression::WeightedRegression> regressions_;
    std::vector<std::thread> threads_;

    // Set by run() before the threads are started on a position.
    int position_ = 0;
    const qtl_regression::PositionRows* shared_rows_ = nullptr;
    // The only shared field that threads touch without the mutex while they work.
    std::atomic<int> next_{0};

    std::mutex mutex_;
    std::condition_variable start_, done_;
    // Increases once per run(); a pool thread works once for each change it sees.
    long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

}  // namespace

namespace {

// A whole number in decimal, blanks and a line end around it allowed.
std::optional<long long> whole_number(std::string_view text) {
    // All-blank text reads as none. Otherwise blanks are trimmed at both ends, so " 100000\n"
    // reads as 100000 and "max" reads as none.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left after the digits, as in "12x", and values beyond long long are rejected.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> cpus_of_quota(std::optional<long long> quota, std::optional<long long> period) {
    // A quota or period that is missing or not positive, such as cgroup v1's -1, means no limit.
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounds up: a quota of 150000 per 100000 gives 1 + 1 = 2 CPUs, and 50000 per 100000 gives 0 +
    // 1 = 1.
    const long long cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    // Keeps the count within 1 and the largest int.
    return static_cast<int>(std::clamp<long long>(cpus, 1, std::numeric_limits<int>::max()));
}

// Reads only the first line. A file that cannot be opened yields none, and an empty file yields an
// empty string.
std::optional<std::string> small_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    return text;
}

// True when the comma-separated `list` holds `name`.
bool lists(std::string_view list, std::string_view name) {
    // at may reach list.size(), so an empty last item is still compared: "cpu,cpuacct" holds "cpu"
    // but not "cp", and an empty list holds only the empty name.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (list.substr(at, comma - at) == name) return true;
        at = comma + 1;
    }
    return false;
}

// The cgroup of the process (a path such as "/a/b") in the hierarchy of
// /proc/self/cgroup whose controller list holds `controller`, or in the
// cgroup v2 hierarchy (empty controller list) when `controller` is empty.
std::optional<std::string> own_cgroup(std::string_view controller) {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        // Lines of /proc/self/cgroup have the form id:controllers:path; a line without two colons
        // is skipped.
        if (second == std::string::npos) continue;
        const std::string_view list = std::string_view(line).substr(first + 1, second - first - 1);
        // The path is everything after the second colon, so colons inside the path are kept. No
        // matching line, or an unreadable file, gives none.
        if (controller.empty() ? list.empty() : lists(list, controller)) return line.substr(second + 1);
    }
    return std::nullopt;
}

// `mount` and the folders of `cgroup` (a path such as "/a/b") below it that
// exist: mount/a/b, mount/a and mount. A cgroup outside the mount's view
// (inside a container) leaves the mount itself.
std::vector<std::filesystem::path> cgroup_folders(const std::filesystem::path& mount,
                                                  const std::optional<std::string>& cgroup) {
    std::vector<std::filesystem::path> folders;
    std::error_code ignored;
    // A mount that is not a folder yields no folders, so no quota file under it is read.
    if (!std::filesystem::is_directory(mount, ignored)) return folders;
    if (cgroup) {
        // relative_path drops the leading "/" so that mount / p stays below the mount; the loop
        // walks upward through the parents.
        for (std::filesystem::path p = std::filesystem::path(*cgroup).relative_path(); !p.empty(); p = p.parent_path())
            if (std::filesystem::is_directory(mount / p, ignored)) folders.push_back(mount / p);
    }
    folders.push_back(mount);
    return folders;
}

int affinity_cpus() {
#ifdef __linux__
    // The set starts at 1024 CPUs and doubles, up to 1 << 20, for as long as sched_getaffinity
    // fails with EINVAL, which it returns when the set is smaller than the kernel's CPU mask.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool read = sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        // errno is read before CPU_FREE, which could change it.
        const bool too_small = !read && errno == EINVAL;
        CPU_FREE(set);
        if (read) return count;
        if (!too_small) break;
    }
#endif
    // The fallback when affinity cannot be read, or off Linux; hardware_concurrency may return 0,
    // which usable_cpus raises to 1.
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

std::optional<int> cpus_of_cpu_max(std::string_view cpu_max) {
    // Splits at the first blank: "max 100000" fails on "max" and yields none, while "200000
    // 100000" yields 2.
    const auto blank = cpu_max.find_first_of(" \t");
    if (blank == std::string_view::npos) return std::nullopt;
    return cpus_of_quota(whole_number(cpu_max.substr(0, blank)), whole_number(cpu_max.substr(blank + 1)));
}

std::optional<int> cpus_of_cfs_quota(std::string_view quota_us, std::string_view period_us) {
    return cpus_of_quota(whole_number(quota_us), whole_number(period_us));
}

std::optional<int> cgroup_cpu_limit() {
    std::optional<int> limit;
    // Keeps the smallest limit found across every folder and hierarchy.
    auto take = [&](std::optional<int> cpus) {
        if (cpus && (!limit || *cpus < *limit)) limit = cpus;
    };
    // cgroup v2: the process's own cgroup, each cgroup above it, and the mount root.
    for (const auto& folder : cgroup_folders("/sys/fs/cgroup", own_cgroup("")))
        if (auto text = small_file(folder / "cpu.max")) take(cpus_of_cpu_max(*text));
    // A cgroup v1 CPU hierarchy may be mounted under any of these names; each one that exists is
    // searched.
    for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"})
        for (const auto& folder : cgroup_folders(mount, own_cgroup("cpu"))) {
            const auto quota = small_file(folder / "cpu.cfs_quota_us");
            const auto period = small_file(folder / "cpu.cfs_period_us");
            if (quota && period) take(cpus_of_cfs_quota(*quota, *period));
        }
    return limit;
}

int usable_cpus() {
    int cpus = affinity_cpus();
    // The limit replaces the affinity count when it is smaller, or when the count is below 1. For
    // example, 8 CPUs of affinity under a 2.5 CPU quota give 3.
    if (const auto limit = cgroup_cpu_limit(); limit && (cpus < 1 || *limit < cpus)) cpus = *limit;
    return std::max(cpus, 1);
}

int fit_threads(int requested, int permutations) {
    const int threads = requested > 0 ? requested : usable_cpus();
    // Requesting 16 threads for 4 permutations gives 4; with 0 permutations the upper bound is
    // still 1.
    return std::clamp(threads, 1, std::max(permutations, 1));
}

void scan_permutations(qtl_regression::MapScan& scan, const PermutedTraits& traits, int threads,
                       textio::RecordWriter& console, const PermutationFits& fits) {
    FitWorkers workers(fit_threads(threads, traits.permutations), scan.offspring(), traits, fits);
    scan.run([&](int position, double cm, qtl_regression::PositionRows& rows) {
        // Every console record of a position is written and flushed before any fit of that
        // position starts, so the record order never depends on the threads.
        for (int p = 0; p < traits.permutations; ++p) qtl_regression::write_fit_announcement(console, p + 1, cm);
        console.flush();
        workers.run(position, rows);
    });
}

}  // namespace qtlperm
