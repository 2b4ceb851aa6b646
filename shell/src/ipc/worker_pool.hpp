// A small fixed pool of worker threads for the application's asynchronous
// commands, so that a slow network task never holds up the event loop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brivane::ipc {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    // Lets running tasks finish; tasks that have not started are dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task` and returns at once; false once the pool is stopping.
    bool submit(std::function<void()> task);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace brivane::ipc
