// Which page may call which command: the permission table (command -> ordered
// grants), the refusal table, the scope table, and the decision for one call.
// Built once at start-up; read-only afterwards, each lookup under one lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/url_pattern.hpp"

namespace brivane::acl {

// The calling page as the shell classified it from the address the engine
// reports for the document.
struct PageOrigin {
    bool local = false;
    std::string url;  // the full address; remote grants match against it
};

struct Grant {
    std::optional<PagePattern> remote;  // nullopt: the grant is for local pages
    std::vector<std::string> windows;   // window-name globs
    std::vector<std::string> webviews;  // webview-name globs (alternative to windows)
    std::optional<int> scope;
};

struct ScopeEntry {
    std::string url;  // scope pattern, see wildcard_match
};

struct Scope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

struct Tables {
    GrantTable allowed;
    GrantTable refused;
    std::map<int, Scope> scopes;
};

// Commands of the built-in services ("service|command", and the URL
// opener's "open_url") always need a grant; every other name is an
// application command.
bool is_builtin_command(std::string_view name);

// The built-in service commands granted to local pages in the window "main".
const std::vector<std::string_view>& local_builtin_commands();

// The program's tables; remote grants use `service_origin` + "/*".
Tables build_tables(std::string_view service_origin);

struct Access {
    bool allowed = false;
    std::vector<int> scopes;  // of the applying grants, in table order
};

class Permissions {
public:
    explicit Permissions(Tables tables) : tables_(std::move(tables)) {}

    Access check(std::string_view command, std::string_view window, std::string_view webview,
                 const PageOrigin& page) const;
    // Scopes of `ids` merged (allow lists and deny lists joined in order).
    Scope scopes(const std::vector<int>& ids) const;

private:
    mutable std::mutex mutex_;
    Tables tables_;
};

}  // namespace brivane::acl
