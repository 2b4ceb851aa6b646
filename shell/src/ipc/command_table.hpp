// The one table from a command's name to what answers it. It is filled once
// at start-up (app/commands.cpp); the channel looks every permitted call up
// here and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "acl/permissions.hpp"
#include "platform/platform.hpp"

namespace brivane::ipc {

// The document a call came from.
struct Caller {
    std::string window_label;
    std::string webview_label;
    std::uint64_t document = 0;
};

// One permitted call, as its handler gets it.
struct Call {
    std::string name;
    nlohmann::json args;
    Caller caller;
    acl::Scope scope;  // the scopes of the grants that allowed it
    std::shared_ptr<platform::Reply> reply;  // never null
};

// Answers through `call.reply`, at once or later from a worker.
using Handler = std::function<void(Call call)>;

class CommandTable {
public:
    // `name` is a whole command name ("open_url", "window|title"). A name
    // given twice keeps its first handler.
    void add(std::string name, Handler handler);

    // The handler of `name`, or nullptr when there is none. Names compare
    // exactly, case and length.
    const Handler* find(std::string_view name) const;

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace brivane::ipc
