// The events service: pages listen for named events and emit them to every
// listening page or to one webview. Delivery uses the channel the shell
// already has into pages (evaluate in page): a `brivane:event` DOM event on
// the listening document's window, whose detail carries the event's name,
// the listener's id and the payload. A listener lives as long as its
// document; one of a replaced document is never called.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/service_call.hpp"

namespace brivane::services {

class Events {
public:
    explicit Events(platform::Backend& backend) : backend_(backend) {}

    // Enters "event|listen", "event|unlisten", "event|emit", "event|emit_to"
    // and the application-level listeners "app|add_listener",
    // "app|remove_listener"; they run on the event-loop thread and use this
    // object, which outlives the command table.
    void add_commands(const AddCommand& add);

    // The script that hands one event to a listener.
    static std::string delivery_script(std::string_view event, std::uint32_t listener,
                                       const nlohmann::json& payload);

private:
    struct Listener {
        std::uint32_t id;
        std::string event;
        bool application;  // an application-level listener
        Caller owner;
    };

    Result<std::string> listen(const nlohmann::json& args, const Caller& caller, bool application);
    Result<std::string> unlisten(const nlohmann::json& args, bool application);
    Result<std::string> emit(const nlohmann::json& args, const std::optional<std::string>& target);
    bool current(const Listener& listener) const;

    platform::Backend& backend_;
    std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::vector<Listener> listeners_;
};

}  // namespace brivane::services
