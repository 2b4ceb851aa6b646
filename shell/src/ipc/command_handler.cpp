/*
 * Routes a command by its name: restart runs at once on the calling thread, a listed command goes
 * to the pool.
 */
#include "ipc/command_handler.hpp"

#include "util/json_text.hpp"

namespace brivane::ipc {

bool CommandHandler::handle(std::string_view name, std::shared_ptr<platform::Reply> reply) {
    if (name == kRestartCommand) {
        // Never answered: the process ends and a new instance starts.
        restart_();
        return true;
    }
    for (const AsyncEntry& entry : async_) {
        if (entry.name != name) continue;
        AsyncCommand run = entry.run;
        // The job owns its copy of the command and shares the reply, so both outlive this call.
        const bool queued = pool_.submit([run = std::move(run), reply] {
            Result<std::string> result = run();
            if (!reply) return;
            if (result) {
                reply->resolve(std::move(result.value()));
            } else {
                // A result is already JSON text; an error is plain text and needs quoting.
                reply->reject(json_text_string(result.error()));
            }
        });
        if (!queued && reply) reply->reject(json_text_string("the program is shutting down"));
        return true;
    }
    return false;
}

}  // namespace brivane::ipc
