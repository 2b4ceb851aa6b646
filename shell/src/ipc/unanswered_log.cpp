/*
 * Keeps, for each cause, the time of its last line and a count of the repeats since then. There is
 * no timer: a count is written only when the same cause comes again after the interval.
 */
#include "ipc/unanswered_log.hpp"

#include <utility>

namespace brivane::ipc {

UnansweredLog::UnansweredLog(std::function<void(std::string_view)> write, std::chrono::seconds interval,
                 Clock now)
    : write_(std::move(write)), interval_(interval), now_(std::move(now)) {}

void UnansweredLog::note(std::string_view cause) {
    const auto now = now_();
    auto it = causes_.find(cause);
    if (it != causes_.end() && now - it->second.written < interval_) {
        ++it->second.quiet;
        return;
    }
    // With ten seconds between lines, calls at 0, 3, 6 and 12 seconds give a line at 0 and one at
    // 12 that ends "(and 2 more since the last such line)".
    std::string line = "ipc: dropped a call " + std::string(cause);
    if (it != causes_.end() && it->second.quiet > 0) {
        line += " (and " + std::to_string(it->second.quiet) + " more since the last such line)";
    }
    if (it == causes_.end()) it = causes_.emplace(std::string(cause), Cause{}).first;
    it->second = Cause{now, 0};
    if (write_) write_(line);
}

}  // namespace brivane::ipc
