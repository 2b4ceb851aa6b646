// The generated context: what start-up materialises from build-time data (the
// settings record, the packaged pages) before the application is created. The
// permission tables are built with the channel that reads them.
#pragma once

#include <functional>

#include "pages/assets.hpp"
#include "settings/settings.hpp"
#include "util/result.hpp"

namespace brivane {

struct Context {
    const Settings* settings = nullptr;  // never null once built
    pages::AssetTable pages;
};

// Builds the context of this program. Runs on the context thread; its stack is
// the reason that thread exists, since the literal data can be large.
Result<Context> build_context();

// Runs `build` on a thread of its own with an 8 MiB stack and waits for it.
// Fails with "unable to create thread with 8MiB stack" when the thread cannot
// be made, and with a line naming the failure when building fails or faults.
Result<Context> build_context_on_own_thread(const std::function<Result<Context>()>& build);

}  // namespace brivane
