// The application's own commands: exact-name dispatch of brivane_restart
// (synchronous, on the event loop) and of the asynchronous commands, which
// run on the worker pool and answer through the call's reply.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/worker_pool.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane::ipc {

inline constexpr std::string_view kRestartCommand = "brivane_restart";

// Runs on a worker thread; yields the reply's JSON text or a failure text.
using AsyncCommand = std::function<Result<std::string>()>;

struct AsyncEntry {
    std::string name;
    AsyncCommand run;
};

class CommandHandler {
public:
    CommandHandler(std::vector<AsyncEntry> async_commands, std::function<void()> restart,
                   WorkerPool& pool)
        : async_(std::move(async_commands)), restart_(std::move(restart)), pool_(pool) {}

    // Event-loop thread. False when the name is none of the application's
    // commands (compared whole, case and length exact); the caller answers.
    bool handle(std::string_view name, std::shared_ptr<platform::Reply> reply);

private:
    std::vector<AsyncEntry> async_;
    std::function<void()> restart_;
    WorkerPool& pool_;
};

}  // namespace brivane::ipc
