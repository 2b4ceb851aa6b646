// The application's asynchronous commands, as the command handler serves
// them: each runs on the worker pool with the application handle and yields
// the reply's JSON text or a failure text.
#pragma once

#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace brivane {
class App;
}

namespace brivane::ipc {

struct AppCommand {
    std::string_view name;
    Result<std::string> (*run)(App& app);
};

const std::vector<AppCommand>& app_async_commands();

}  // namespace brivane::ipc
