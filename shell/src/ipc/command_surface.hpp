// The page-to-shell channel as the start-up code sees it: the document-start
// script that gives every page __SHELL_INTERNALS__ (and the services' own
// document scripts), and the entry point for every call a page makes.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace brivane {
class App;
}

namespace brivane::ipc {

class CommandSurface {
public:
    virtual ~CommandSurface() = default;
    // Registered before the injection script, in every top-level document.
    virtual std::string document_start_script() const = 0;
    // One call from a page; main thread.
    virtual void handle(platform::IpcMessage message) = 0;
};

std::unique_ptr<CommandSurface> make_command_surface(App& app);

}  // namespace brivane::ipc
