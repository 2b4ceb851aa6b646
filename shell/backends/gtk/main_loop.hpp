// Posting work to the GTK main loop from any thread, and knowing whether the
// loop can still take it.
#pragma once

#include <functional>

namespace brivane::gtk {

// Queues `work` on the default main context; it runs on the main thread on a
// later iteration, never inside this call. False once the loop has ended.
bool post_to_main(std::function<void()> work);

// Marks the loop as gone: later posts fail instead of queueing work that
// would never run.
void close_main_loop();

}  // namespace brivane::gtk
