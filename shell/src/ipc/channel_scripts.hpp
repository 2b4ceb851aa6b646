// The page side of the page-to-shell channel: the document-start scripts of
// its two script worlds, and the script that hands a committed document its
// key. The scripts themselves are .js files beside this one, compiled in;
// their settings are passed to them as JSON.
#pragma once

#include <string>
#include <string_view>

namespace brivane::ipc {

struct ChannelScripts {
    // For the page's own world: __SHELL_INTERNALS__ (the services' own
    // document scripts follow it; see app/commands.hpp).
    std::string page_world;
    // For the shell's own world: the half that holds the key and the transport.
    std::string shell_world;
};

ChannelScripts channel_scripts();

// Evaluated in the shell's world of a document just committed: its key.
std::string key_delivery_script(std::string_view key);

}  // namespace brivane::ipc
