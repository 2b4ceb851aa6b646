// Start-up with its seams for tests: where the generated context comes from.
#pragma once

#include <functional>

#include "app/app.hpp"
#include "app/context.hpp"

namespace brivane {

struct StartupOptions {
    // Builds the generated context on the context thread; the program's own
    // context when empty.
    std::function<Result<Context>()> build_context;
};

// run_application with explicit options.
int run_application(platform::Backend& backend, platform::Process& process,
                    StartupOptions options);

}  // namespace brivane
