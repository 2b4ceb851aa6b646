/*
 * Workers share one queue under mutex_ and sleep on wake_ until there is a task or the pool stops.
 * Tasks are started in the order they were submitted.
 */
#include "ipc/worker_pool.hpp"

namespace brivane::ipc {

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        // Set under the lock, so a worker about to sleep can't miss the change and leave join()
        // waiting forever.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released, so submit() and the other workers go on meanwhile. A task
        // must not let an exception out: that would end the process.
        task();
    }
}

}  // namespace brivane::ipc
