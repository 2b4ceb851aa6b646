/*
 * Connects the update commands to one update service through a pair of hooks. A page's check
 * stores what it found in the document's resource table and answers with the id; the later
 * download command turns that id back into the stored update. The two application-level commands
 * use the same hooks but keep no handle, so installing there starts with a check of its own.
 */
#include "services/updates.hpp"

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;

class PendingUpdate final : public Resource {
public:
    explicit PendingUpdate(updater::AvailableUpdate u) : update(std::move(u)) {}
    updater::AvailableUpdate update;
};

// The hook's answer has three outcomes: a failure, success with no update (the reply is null), and
// success with an update, which gets a handle.
Result<std::string> check(ResourceTable& table, const UpdateHooks& hooks) {
    if (!hooks.check) return fail("the update service is not available");
    auto found = hooks.check();
    if (!found) return fail(found.error());
    if (!*found) return std::string("null");
    const updater::AvailableUpdate& u = **found;
    json answer = {{"version", u.version},
                   {"current_version", u.current_version},
                   {"body", u.notes ? json(*u.notes) : json(nullptr)},
                   {"raw_json", nullptr}};
    // Parsing without exceptions gives a discarded value for a malformed manifest; raw_json then
    // stays null and the rest of the answer still reaches the page.
    if (json raw = json::parse(u.raw_manifest, nullptr, false); !raw.is_discarded())
        answer["raw_json"] = std::move(raw);
    // The handle holds its own copy of the update, since `u` refers into the local `found`. Each
    // check that finds something adds a new handle, even for the same version.
    answer["rid"] = table.add(std::make_shared<PendingUpdate>(u));
    return json_text(answer);
}

}  // namespace

void add_updates_commands(const AddCommand& add, UpdateHooks hooks) {
    add("updater|check", Runs::OnWorker, [hooks](const ipc::Call&, ResourceTable& table) {
        return check(table, hooks);
    });
    // The update named by "rid", which a check of this document found.
    auto on_update = [&add](const char* name, std::function<Answer(const PendingUpdate&)> run) {
        add(name, Runs::OnWorker, [run = std::move(run)](const ipc::Call& call, ResourceTable& table) -> Answer {
            auto rid = id_arg(call.args, "rid");
            if (!rid) return failure(rid.error());
            // The lookup is by type, so the id of another kind of resource gives null, just as an
            // unknown id does. The shared pointer keeps the update alive while `run` works, even
            // if the page closes the handle meanwhile.
            auto pending = table.get<PendingUpdate>(*rid);
            if (!pending) return failure("resource id " + std::to_string(*rid) + " is not an update");
            return run(*pending);
        });
    };
    // Nothing unverified is ever written: the update service downloads,
    // verifies and hands off in one step, so the halves are not offered.
    for (const char* name : {"updater|download", "updater|install"}) {
        // The id is checked before this runs, so a bad "rid" is reported ahead of the advice
        // below.
        on_update(name, [](const PendingUpdate&) {
            return failure("this program downloads and installs an update in one verified step: "
                           "use updater|download_and_install");
        });
    }
    on_update("updater|download_and_install", [hooks](const PendingUpdate& pending) -> Answer {
        if (!hooks.download_and_install) return failure("the update service is not available");
        auto installed = hooks.download_and_install(pending.update);
        if (!installed) return failure(installed.error());
        return std::string("null");
    });
}

UpdateHooks update_hooks(std::shared_ptr<const Result<updater::UpdateService>> service,
                         std::function<void()> exit_cleanup) {
    UpdateHooks hooks;
    // Both hooks share ownership of the service. The pointer itself must not be null: only the
    // Result behind it is tested, at each call, so a failed construction becomes the answer of the
    // command.
    hooks.check = [service]() -> Result<std::optional<updater::AvailableUpdate>> {
        if (!*service) return fail(service->error());
        return (*service)->check();
    };
    hooks.download_and_install = [service, exit_cleanup = std::move(exit_cleanup)](
                                     const updater::AvailableUpdate& update) -> Result<void> {
        if (!*service) return fail(service->error());
        return (*service)->download_and_install(update, exit_cleanup);
    };
    return hooks;
}

Result<std::string> check_update_command(const UpdateHooks& hooks) {
    if (!hooks.check) return fail("the update service is not available");
    auto found = hooks.check();
    if (!found) return fail(found.error());
    return *found ? json_text_string((*found)->version) : std::string("null");
}

Result<std::string> install_update_command(const UpdateHooks& hooks) {
    // Both hooks are tested first, so no check is made when its result could not be installed.
    if (!hooks.check || !hooks.download_and_install) return fail("the update service is not available");
    auto found = hooks.check();
    if (!found) return fail(found.error());
    if (!*found) return std::string("false");
    auto installed = hooks.download_and_install(**found);
    if (!installed) return fail(installed.error());
    return std::string("true");
}

}  // namespace brivane::services
