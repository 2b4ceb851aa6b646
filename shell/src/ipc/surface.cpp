/*
 * Takes a page's call from its JSON payload to an answer. handle() checks the key first, then the
 * command's name, then the permissions for that name, window, webview and document address; only
 * an allowed call reaches open_url(), window(), the built-in services or the application's
 * asynchronous commands. A call with the wrong key is logged and gets no answer, while later
 * refusals are rejected with a JSON string. The order has to stay: a handler relies on the
 * permission check having been made before it.
 */
#include "ipc/surface.hpp"

#include <nlohmann/json.hpp>

#include "ipc/ipc_script.hpp"
#include "ipc/json_text.hpp"
#include "ipc/run_key.hpp"
#include "ipc/url_opener.hpp"
#include "ipc/window_service.hpp"
#include "util/url.hpp"

namespace brivane::ipc {
namespace {

using nlohmann::json;

// Long enough to tell keys apart in a log, too short to ever spell out this
// run's key, even when a caller sends it with something appended.
constexpr std::size_t kLoggedKeyLength = 16;

// Quoting as JSON escapes line breaks, so whatever a page sends stays on one log line. A received
// key of 64 characters shows its first 16, then "... (64 characters)"; one of up to 16 is shown
// whole.
std::string describe_received_key(const std::string& received) {
    if (received.size() <= kLoggedKeyLength) return json_text_string(received);
    return json_text_string(received.substr(0, kLoggedKeyLength)) + "... (" +
           std::to_string(received.size()) + " characters)";
}

// Gives nullptr both for a missing member and for a value that is no object, so callers need no
// check of their own. The pointer leads into `object` and is valid only as long as that is.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

class Surface final : public CommandSurface {
public:
    explicit Surface(SurfaceParts parts)
        : backend_(parts.backend),
          key_(std::move(parts.key)),
          permissions_(std::move(parts.tables)),
          log_line_(std::move(parts.log_line)),
          local_origin_(url::parse(backend_.local_origin())),
          pool_(parts.worker_threads),
          handler_(std::move(parts.async_commands), std::move(parts.restart), pool_),
          builtins_(backend_, pool_, std::move(parts.builtins)) {}

    std::string document_start_script() const override { return ipc::document_start_script(key_); }

    void handle(platform::IpcMessage message) override {
        // With exceptions turned off, malformed text gives a discarded value, which is no object.
        // It then has no key member and goes through the same comparison as a call that sent none.
        const json call = json::parse(message.payload, nullptr, false);
        const json* key = member(call, "key");
        const std::string received = key && key->is_string() ? key->get<std::string>() : "";
        if (!same_key(key_, received)) {
            // Dropped unanswered: the caller's promise stays pending. Only the
            // received key is named; this run's key never leaves the scripts.
            log_line_("ipc: dropped a call with a wrong key " + describe_received_key(received));
            return;
        }
        auto reply = std::move(message.reply);
        // Without a reply object nobody could learn the outcome, so the command is not run either.
        if (!reply) return;

        const json* cmd = member(call, "cmd");
        if (!cmd || !cmd->is_string()) {
            reply->reject(json_text_string("Invalid command call: cmd must be a text"));
            return;
        }
        const std::string name = cmd->get<std::string>();
        const json* args_member = member(call, "args");
        // Missing args count as an empty object, but args of another type are passed on as they
        // are; member() copes with those.
        const json args = args_member ? *args_member : json::object();

        // The engine's address for the sending document decides; whatever the
        // page wrote into its message does not.
        const acl::PageOrigin page{is_local(message.document_url), message.document_url};
        const acl::Access access =
            permissions_.check(name, message.window_label, message.webview_label, page);
        if (!access.allowed) {
            reply->reject(json_text_string("Command " + name + " not allowed by ACL"));
            return;
        }

        // The name picks the route, tested from the most specific. A built-in name that its
        // service does not take ends as "not found" and is never offered to the application's
        // commands, so those can't stand in for a built-in one.
        if (name == "open_url") {
            open_url(args, access, *reply);
        } else if (name.rfind("window|", 0) == 0) {
            window(name, args, message.window_label, *reply);
        } else if (acl::is_builtin_command(name) &&
                   builtins_.handle(name, args,
                                    {message.window_label, message.webview_label, message.document},
                                    reply)) {
            // answered by its service
        } else if (acl::is_builtin_command(name) || !handler_.handle(name, reply)) {
            reply->reject(not_found(name));
        }
    }

private:
    static std::string not_found(const std::string& name) {
        return json_text_string("Command " + name + " not found");
    }

    bool is_local(const std::string& document_url) const {
        // If the backend's own origin could not be parsed, no document counts as local and every
        // page is judged as remote.
        if (!local_origin_) return false;
        auto page = url::parse(document_url);
        // Scheme, host and port must all agree, so the same host on another port is remote. An
        // address that carries a user name or password is remote too.
        return page && page->scheme == local_origin_->scheme && page->host == local_origin_->host &&
               page->port == local_origin_->port && page->user.empty() && page->password.empty();
    }

    void open_url(const json& args, const acl::Access& access, platform::Reply& reply) {
        const json* url = member(args, "url");
        if (!url || !url->is_string()) {
            reply.reject(json_text_string("open_url needs the address as the text url"));
            return;
        }
        const std::string address = url->get<std::string>();
        std::optional<std::string> with;
        // A missing or null `with` leaves the option empty. Any other value counts as a named
        // program, even one that is no text: 5 becomes "5", so the refusal check below still sees
        // that something was asked for.
        if (const json* program = member(args, "with"); program && !program->is_null())
            with = program->is_string() ? program->get<std::string>() : json_text(*program);

        // The check gave only references to the scopes; here they become the scope that the
        // address is held against.
        const acl::Scope scope = permissions_.scopes(access.scopes);
        if (auto refusal = open_url_refusal(address, with, scope)) {
            reply.reject(json_text_string(*refusal));
            return;
        }
        auto opened = backend_.open_with_system(address);
        if (!opened) {
            reply.reject(json_text_string(opened.error()));
            return;
        }
        reply.resolve("null");
    }

    void window(const std::string& name, const json& args, const std::string& label,
                platform::Reply& reply) {
        // The target is the window the call came from, found by its label; a page can't name
        // another window here. It may be gone by now, hence the rejection below.
        platform::Window* target = nullptr;
        for (platform::Window* w : backend_.windows())
            if (w && w->label() == label) target = w;
        if (!target) {
            reply.reject(json_text_string("window " + label + " not found"));
            return;
        }
        // Two layers: an empty result means there is no such window command, while a result
        // holding an error means that the command ran into a failure, whose text is passed on.
        auto result = window_command(name, args, *target, backend_);
        if (!result) {
            reply.reject(not_found(name));
        } else if (!*result) {
            reply.reject(json_text_string(result->error()));
        } else {
            reply.resolve(std::move(result->value()));
        }
    }

    platform::Backend& backend_;
    const std::string key_;
    const acl::Permissions permissions_;
    const std::function<void(std::string_view)> log_line_;
    const std::optional<url::Parts> local_origin_;
    // Must stay declared before handler_ and builtins_: members are built in this order, and both
    // are given the pool in their constructors.
    WorkerPool pool_;
    CommandHandler handler_;
    services::Builtins builtins_;
};

}  // namespace

std::unique_ptr<CommandSurface> make_surface(SurfaceParts parts) {
    return std::make_unique<Surface>(std::move(parts));
}

}  // namespace brivane::ipc
