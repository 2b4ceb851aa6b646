#include "ipc/command_surface.hpp"

namespace brivane::ipc {
namespace {

// Placeholder until the command surface lands: no script, every call unknown.
class NoCommands final : public CommandSurface {
public:
    std::string document_start_script() const override { return {}; }
    void handle(platform::IpcMessage message) override {
        if (message.reply) message.reply->reject("\"command surface not available\"");
    }
};

}  // namespace

std::unique_ptr<CommandSurface> make_command_surface(App&) { return std::make_unique<NoCommands>(); }

}  // namespace brivane::ipc
