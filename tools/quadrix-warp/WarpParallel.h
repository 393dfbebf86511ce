// SPDX-License-Identifier: MIT
// Work that splits into independent pieces, spread over the machine's cores.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace warp {

/// Threads worth starting for work that splits: the machine's cores, at most 16 (1 when
/// the count is unknown).
unsigned workerCount();

/**
 * Tasks run by a fixed set of threads in the order they were given. Each task receives the
 * index of the thread running it (0 to threads() - 1), so that it can use that thread's own
 * state. Tasks must not throw. The destructor waits for the tasks given and stops the
 * threads. With one thread, submit runs the task at once on the caller's thread.
 */
class TaskPool {
public:
    explicit TaskPool(unsigned threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    unsigned threads() const { return threads_; }
    void submit(std::function<void(unsigned)> task);
    /// Blocks until done() holds; done is checked under the pool's lock after each task, so
    /// it may read what tasks write under markDone.
    void waitUntil(const std::function<bool()>& done);
    /// Runs f under the pool's lock and wakes waitUntil: how a task reports being finished.
    void markDone(const std::function<void()>& f);

private:
    void run(unsigned index);

    unsigned threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void(unsigned)>> tasks_;
    bool stop_ = false;
};

/// task(i) for every i in [0, n), spread over up to threads threads (the caller's among
/// them), in no fixed order. Tasks must not throw.
void parallelFor(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace warp
