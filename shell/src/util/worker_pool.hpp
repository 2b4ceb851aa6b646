// A small fixed pool of worker threads for the application's asynchronous
// commands, so that a slow network task never holds up the event loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace brivane {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    // Drops tasks that have not started and returns at once: a task still in
    // a network request must not hold up the end of the program. Its thread
    // finishes that task on its own and then leaves.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task` and returns at once; false once the pool is stopping.
    bool submit(std::function<void()> task);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace brivane
