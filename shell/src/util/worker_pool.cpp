/*
 * Runs queued tasks in order of arrival on detached threads that are never joined. Submitting
 * pushes a task under the mutex and wakes one thread, which takes the oldest task and runs it with
 * the mutex released. Destruction sets the stop flag under the same mutex and wakes all the
 * threads.
 */
#include "util/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace brivane {

// Owned jointly by the pool and its threads, so a thread that outlives the
// pool still has its queue to look at.
struct WorkerPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
};


WorkerPool::WorkerPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
    for (std::size_t i = 0; i < threads; ++i) {
        std::thread([shared = shared_] {
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock lock(shared->mutex);
                    shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
                    if (shared->stopping) return;
                    task = std::move(shared->tasks.front());
                    shared->tasks.pop_front();
                }
                // Runs outside the lock, so a task may itself submit another; it must not throw,
                // as that would end the process.
                task();
            }
        }).detach();
    }
}

WorkerPool::~WorkerPool() {
    // Declared outside the locked block so that the dropped tasks are destroyed after the mutex is
    // released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->tasks);
    }
    shared_->wake.notify_all();
}

bool WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return false;
        shared_->tasks.push_back(std::move(task));
    }
    shared_->wake.notify_one();
    return true;
}

}  // namespace brivane
