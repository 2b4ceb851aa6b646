// Lines about calls the channel leaves unanswered: one line per cause
// per interval, the next one with the count of those it kept quiet, so a page
// that floods the channel costs a counter instead of a log line a call.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace brivane::ipc {

class UnansweredLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit UnansweredLog(std::function<void(std::string_view)> write,
                     std::chrono::seconds interval = std::chrono::seconds(10),
                     Clock now = [] { return std::chrono::steady_clock::now(); });

    // `cause` is one of the channel's own texts, never a page's.
    void note(std::string_view cause);

private:
    struct Cause {
        std::chrono::steady_clock::time_point written;
        std::size_t quiet = 0;  // dropped since that line
    };
    std::function<void(std::string_view)> write_;
    std::chrono::seconds interval_;
    Clock now_;
    std::map<std::string, Cause, std::less<>> causes_;
};

}  // namespace brivane::ipc
