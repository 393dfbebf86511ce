// SPDX-License-Identifier: MIT
#include "WarpParallel.h"

#include <algorithm>
#include <atomic>

namespace warp {

// Spreads independent work over threads, through a lasting pool or a one-off loop. The pool's
// workers take tasks from one queue, and a single mutex guards that queue, the stop flag and
// whatever callers change through markDone. One condition variable wakes idle workers, the other
// wakes waitUntil.
unsigned workerCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 16u);
}

TaskPool::TaskPool(unsigned threads)
    : threads_(std::max(threads, 1u)) {
    if (threads_ > 1) {
        workers_.reserve(threads_);
        for (unsigned i = 0; i < threads_; ++i) {
            workers_.emplace_back([this, i] { run(i); });
        }
    }
}

TaskPool::~TaskPool() {
    {
        // Without the lock, a worker could miss the wake-up between testing the flag and going to
        // sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

void TaskPool::submit(std::function<void(unsigned)> task) {
    if (workers_.empty()) {
        task(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TaskPool::waitUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    // done runs with the mutex held, so it must not call markDone, which would lock it again.
    finished_.wait(lock, done);
}

void TaskPool::markDone(const std::function<void()>& f) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        f();
    }
    finished_.notify_all();
}

void TaskPool::run(unsigned index) {
    for (;;) {
        std::function<void(unsigned)> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            if (tasks_.empty()) {
                return;  // stopping, and every task given has run
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs unlocked, so that other workers can fetch tasks and this one can call markDone.
        task(index);
    }
}

void parallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& task) {
    // The caller works too: 8 threads and n = 3 give 2 helpers. Testing for 0 keeps the
    // subtraction from wrapping.
    const std::size_t helpers =
        std::min<std::size_t>(threads, n) > 0 ? std::min<std::size_t>(threads, n) - 1 : 0;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to one thread only.
        for (std::size_t i = next++; i < n; i = next++) {
            task(i);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
}

}  // namespace warp
