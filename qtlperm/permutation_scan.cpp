#include "qtlperm/permutation_scan.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "qtl_regression/scan_console.hpp"

namespace qtlperm {

namespace {

// The fits of one position, shared out among the threads: each thread takes
// the next permutation not yet taken. The calling thread works too; the
// other threads wait between positions.
class FitWorkers {
public:
    FitWorkers(int threads, int offspring, const PermutedTraits& traits, const PermutationFits& fits)
        : traits_(traits), fits_(fits), rows_(static_cast<std::size_t>(threads)) {
        regressions_.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) regressions_.emplace_back(offspring);
        // A thread that cannot be started leaves its share to the others.
        try {
            for (int t = 1; t < threads; ++t) threads_.emplace_back([this, t] { wait_and_work(t); });
        } catch (const std::system_error&) {
        }
    }

    ~FitWorkers() {
        {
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
        position_ = position;
        shared_rows_ = &rows;
        next_.store(0, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            pending_ = static_cast<int>(threads_.size());
        }
        start_.notify_all();
        work(0);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return pending_ == 0; });
        }
        if (error_) std::rethrow_exception(error_);
    }

private:
    void wait_and_work(int t) {
        long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
            }
            work(t);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--pending_ == 0) done_.notify_one();
            }
        }
    }

    void work(int t) {
        auto& rows = rows_[static_cast<std::size_t>(t)];
        auto& regression = regressions_[static_cast<std::size_t>(t)];
        try {
            rows = *shared_rows_;  // same sizes at every position: no allocation after the first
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
    std::atomic<int> next_{0};

    std::mutex mutex_;
    std::condition_variable start_, done_;
    long generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

}  // namespace

int fit_threads(int requested, int permutations) {
    int threads = requested > 0 ? requested : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(threads, 1, std::max(permutations, 1));
}

void scan_permutations(qtl_regression::MapScan& scan, const PermutedTraits& traits, int threads,
                       textio::RecordWriter& console, const PermutationFits& fits) {
    FitWorkers workers(fit_threads(threads, traits.permutations), scan.offspring(), traits, fits);
    scan.run([&](int position, double cm, qtl_regression::PositionRows& rows) {
        for (int p = 0; p < traits.permutations; ++p) qtl_regression::write_fit_announcement(console, p + 1, cm);
        console.flush();
        workers.run(position, rows);
    });
}

}  // namespace qtlperm
