/*
 * Decides whether a page may call a command and collects the scopes that go with the permission.
 * check() tests the call against the refusal and grant tables by window, webview and page origin
 * and returns scope ids; scopes() turns such ids into merged allow and deny lists. Both read the
 * shared tables under one mutex and change nothing in them.
 */
#include "acl/permissions.hpp"

#include <algorithm>

#include "acl/glob.hpp"

namespace brivane::acl {
namespace {

bool any_glob(const std::vector<std::string>& patterns, std::string_view name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return glob_match(p, name); });
}

bool applies(const Grant& grant, std::string_view window, std::string_view webview,
             const PageOrigin& page) {
    // Either name is enough, and an empty list matches nothing: a grant with both lists empty
    // applies to no call.
    if (!any_glob(grant.windows, window) && !any_glob(grant.webviews, webview)) return false;
    // A remote grant does not cover local pages, even where its pattern would match their address.
    if (!grant.remote) return page.local;
    return !page.local && grant.remote->matches(page.url);
}

bool any_applies(const GrantTable& table, std::string_view command, std::string_view window,
                 std::string_view webview, const PageOrigin& page) {
    auto it = table.find(command);
    if (it == table.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Grant& g) { return applies(g, window, webview, page); });
}

}  // namespace

bool is_builtin_command(std::string_view name) {
    return name == "open_url" || name.find('|') != std::string_view::npos;
}

Access Permissions::check(std::string_view command, std::string_view window,
                          std::string_view webview, const PageOrigin& page) const {
    Access access;
    bool granted = false;
    {
        std::lock_guard lock(mutex_);
        if (!any_applies(tables_.refused, command, window, webview, page)) {
            if (auto it = tables_.allowed.find(command); it != tables_.allowed.end()) {
                // Goes on after the first match, as each applying grant may add a scope: with
                // build_tables(), open_url from a local page in "main" yields 1, then 2.
                for (const Grant& grant : it->second) {
                    if (!applies(grant, window, webview, page)) continue;
                    granted = true;
                    if (grant.scope) access.scopes.push_back(*grant.scope);
                }
            }
        }
    }
    // The application's own commands are trusted from the program's local
    // pages; from any other page they need a grant like everything else.
    access.allowed = granted || (page.local && !is_builtin_command(command));
    return access;
}

Scope Permissions::scopes(const std::vector<int>& ids) const {
    Scope merged;
    std::lock_guard lock(mutex_);
    for (int id : ids) {
        auto it = tables_.scopes.find(id);
        // An unknown id adds nothing; a repeated one appends its entries again.
        if (it == tables_.scopes.end()) continue;
        merged.allow.insert(merged.allow.end(), it->second.allow.begin(), it->second.allow.end());
        merged.deny.insert(merged.deny.end(), it->second.deny.begin(), it->second.deny.end());
    }
    return merged;
}

}  // namespace brivane::acl
