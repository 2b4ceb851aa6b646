/*
 * Keeps one list of listeners, each tied to the document that registered it, and delivers an
 * emitted event by evaluating a script in the page of each match. Listening, unlistening and
 * emitting check their arguments first and then hold the mutex while they use the list.
 * Application-level listeners share the list and its ids, but emit passes over them.
 */
#include "services/events.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {

using nlohmann::json;

namespace {

// Event names are plain words: letters, digits and "-", "/", ":", "_".
bool valid_event_name(std::string_view name) {
    // all_of is true for an empty range, so an empty name needs its own refusal.
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

Result<std::string> event_arg(const json& args) {
    auto event = text_arg(args, "event");
    if (!event) return fail(event.error());
    if (!valid_event_name(*event))
        return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`");
    return event;
}

// A target is a webview's label, given as a text or as {"label": ...}.
Result<std::string> target_arg(const json& args) {
    const json* target = optional_arg(args, "target");
    if (target && target->is_string()) return target->get<std::string>();
    if (target && target->is_object()) {
        auto label = text_arg(*target, "label");
        // An object without a usable label falls through to the general message below, like a
        // number or a missing target.
        if (label) return label;
    }
    return fail("the argument target must name a webview");
}

}  // namespace

std::string Events::delivery_script(std::string_view event, std::uint32_t listener,
                                    const json& payload) {
    // The payload goes into the script as JSON text, so its quotes and line breaks cannot end the
    // surrounding call. Listener 3 for "saved" without a payload gets the detail event "saved", id
    // 3, payload null.
    const json detail = {{"event", std::string(event)}, {"id", listener}, {"payload", payload}};
    return "(function(){try{window.dispatchEvent(new CustomEvent('brivane:event',{detail:" +
           json_text(detail) + "}));}catch(e){}})();";
}

bool Events::current(const Listener& listener) const {
    // Document numbers are unique only within one webview, so both labels must match as well as
    // the number. A window that has closed gives a null view and counts as not current.
    platform::WebView* view = backend_.webview(listener.owner.window_label);
    return view && view->label() == listener.owner.webview_label &&
           view->document() == listener.owner.document;
}

Result<std::string> Events::listen(const json& args, const Caller& caller, bool application) {
    auto event = event_arg(args);
    if (!event) return fail(event.error());
    std::lock_guard lock(mutex_);
    // Listeners of documents that are gone are dropped here, not kept for ever.
    std::erase_if(listeners_, [&](const Listener& l) { return !current(l); });
    // Ids start at 1 and come from one counter for both kinds of listener; removing a listener
    // does not give its number back.
    const std::uint32_t id = next_++;
    listeners_.push_back(Listener{id, *event, application, caller});
    return std::to_string(id);
}

Result<std::string> Events::unlisten(const json& args, bool application) {
    auto event = event_arg(args);
    if (!event) return fail(event.error());
    auto id = id_arg(args, "id");
    if (!id) return fail(id.error());
    std::lock_guard lock(mutex_);
    // Id, event name and kind must all match. When nothing does, the answer is still null and not
    // an error, so removing a listener twice does no harm.
    std::erase_if(listeners_, [&](const Listener& l) {
        return l.id == *id && l.event == *event && l.application == application;
    });
    return std::string("null");
}

Result<std::string> Events::emit(const json& args, const std::optional<std::string>& target) {
    auto event = event_arg(args);
    if (!event) return fail(event.error());
    const json* payload_arg = optional_arg(args, "payload");
    const json payload = payload_arg ? *payload_arg : json(nullptr);
    std::lock_guard lock(mutex_);
    for (const Listener& l : listeners_) {
        // The backend is asked last, only for listeners whose kind and name already fit.
        if (l.application || l.event != *event || !current(l)) continue;
        if (target && l.owner.webview_label != *target) continue;
        // The current check has just found this webview, so the pointer is not tested again.
        platform::WebView* view = backend_.webview(l.owner.window_label);
        // Queued and forgotten: a page that has gone meanwhile misses the event.
        (void)view->evaluate(delivery_script(l.event, l.id, payload));
    }
    return std::string("null");
}

void Events::add_commands(const AddCommand& add) {
    auto on = [&add](const char* name, auto run) {
        add(name, Runs::AtOnce,
            [run](const ipc::Call& call, ResourceTable&) { return run(call.args, call.caller); });
    };
    on("event|listen", [this](const json& args, const Caller& caller) { return listen(args, caller, false); });
    on("event|unlisten", [this](const json& args, const Caller&) { return unlisten(args, false); });
    on("app|add_listener", [this](const json& args, const Caller& caller) { return listen(args, caller, true); });
    on("app|remove_listener", [this](const json& args, const Caller&) { return unlisten(args, true); });
    on("event|emit", [this](const json& args, const Caller&) { return emit(args, std::nullopt); });
    on("event|emit_to", [this](const json& args, const Caller&) -> Result<std::string> {
        auto target = target_arg(args);
        if (!target) return failure(target.error());
        return emit(args, *target);
    });
}

}  // namespace brivane::services
