// Every command a page may call, by name, in one table built once at
// start-up: the application's own (brivane_restart and the two update
// commands), the URL opener, the window service, the built-in services and
// the updates. The channel checks permissions and looks calls up here; what
// answers each name is decided in commands.cpp and nowhere else.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ipc/channel_scripts.hpp"
#include "ipc/channel.hpp"
#include "ipc/command_table.hpp"
#include "platform/platform.hpp"
#include "services/builtins.hpp"

namespace brivane {

class App;

struct CommandParts {
    platform::Backend& backend;
    services::BuiltinConfig builtins;  // the built-in services' values and the update hooks
    std::function<void()> restart;     // brivane_restart; does not come back in the program
    std::size_t worker_threads = 2;    // for the commands that wait on the network
};

ipc::CommandTable command_table(CommandParts parts);

// The real program's parts: settings, XDG folders of the identifier, the
// update hooks of one update service built from the settings, the restart.
CommandParts command_parts(App& app);

// The document-start scripts: the channel's, then in the page's world the
// services' own (link clicks for the URL opener, drag regions for the window
// service), which call through it.
ipc::ChannelScripts page_scripts();

// The channel of this program, with its command table.
std::unique_ptr<ipc::Channel> make_page_channel(App& app);

}  // namespace brivane
