#include "ipc/channel_scripts.hpp"

#include <nlohmann/json.hpp>

#include "ipc/call_text.hpp"
#include "ipc/channel_key.js.hpp"
#include "util/json_text.hpp"
#include "ipc/page_channel.js.hpp"
#include "ipc/shell_channel.js.hpp"
#include "platform/platform.hpp"

namespace brivane::ipc {
namespace {

// Calls a page may have waiting for an answer at once; a flood past it is
// refused in the page, before it costs the shell anything.
constexpr int kMaxOpenCalls = 256;

std::string settings_json() {
    const nlohmann::json settings = {
        {"transport", std::string(platform::kTransportGlobal)},
        {"keyFunction", "__BRIVANE_CHANNEL_KEY__"},
        {"pendingKey", "__BRIVANE_CHANNEL_PENDING_KEY__"},
        {"callEvent", "brivane-shell-call"},
        {"replyEvent", "brivane-shell-answer"},
        {"maxCallLength", kMaxCallBytes},
        {"maxCalls", kMaxOpenCalls},
    };
    return json_text(settings);
}

}  // namespace

ChannelScripts channel_scripts() {
    const std::string settings = settings_json();
    return {script_call(kPageChannelScript, settings),
            script_call(kShellChannelScript, settings)};
}

std::string key_delivery_script(std::string_view key) {
    return script_call(kChannelKeyScript, json_text_string(key) + ", " + settings_json());
}

}  // namespace brivane::ipc
