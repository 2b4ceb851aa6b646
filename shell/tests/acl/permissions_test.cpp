/*
 * Checks which commands a page may run, judged by its window, its webview and its origin. The
 * tests build the tables for a service origin, hand them to a Permissions object and ask it for a
 * verdict. The verdict carries an allowed flag and the scopes of the grants that applied, which
 * can then be merged into one list of address patterns.
 */
#include <gtest/gtest.h>

#include <set>

#include "acl/permissions.hpp"

namespace brivane::acl {
namespace {

const PageOrigin kLauncher{true, "brivane://localhost/index.html"};
const PageOrigin kService{false, "https://chat.brivane.ai/chat"};
// Differs from the service page by one more host label, to show that a grant to the host does not
// reach its subdomains.
const PageOrigin kSubdomain{false, "https://x.chat.brivane.ai/chat"};

Permissions program_permissions() { return Permissions(build_tables("https://chat.brivane.ai")); }

TEST(Permissions, LocalPagesHoldTheBuiltinDefaultsAndNothingThatControlsTheWindow) {
    const auto& names = local_builtin_commands();
    // A change to the list of built-in commands has to change this count too.
    EXPECT_EQ(names.size(), 96u);
    // The set drops duplicates, so equal sizes prove that no name is listed twice.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    auto p = program_permissions();
    for (auto name : names) {
        EXPECT_TRUE(is_builtin_command(name)) << name;
        EXPECT_TRUE(p.check(name, "main", "main", kLauncher).allowed) << name;
        EXPECT_FALSE(p.check(name, "main", "main", kService).allowed) << name;
        EXPECT_FALSE(p.check(name, "other", "other", kLauncher).allowed) << name;
    }
    // Unlike an unknown application command, which a local page may call, these names are refused
    // even to the local page in the main window.
    for (const char* name : {"window|close", "window|hide", "window|set_size", "window|set_position",
                             "window|minimize", "window|destroy", "webview|navigate"})
        EXPECT_FALSE(p.check(name, "main", "main", kLauncher).allowed) << name;
}

TEST(Permissions, OpenUrlCarriesTheScopesOfEveryApplyingGrant) {
    auto p = program_permissions();
    auto local = p.check("open_url", "main", "main", kLauncher);
    EXPECT_TRUE(local.allowed);
    // Grants add up instead of the first match deciding: the local page collects scopes 1 and 2,
    // the service page just 2.
    EXPECT_EQ(local.scopes, (std::vector<int>{1, 2}));
    auto service = p.check("open_url", "main", "main", kService);
    EXPECT_TRUE(service.allowed);
    EXPECT_EQ(service.scopes, (std::vector<int>{2}));
    EXPECT_FALSE(p.check("open_url", "main", "main", kSubdomain).allowed);
    EXPECT_FALSE(p.check("open_url", "second", "second", kService).allowed);

    Scope merged = p.scopes(local.scopes);
    // Scopes 1 and 2 together give four allowed patterns; the indexes below depend on the order in
    // which they are merged.
    ASSERT_EQ(merged.allow.size(), 4u);
    EXPECT_EQ(merged.allow[0].url, "https://*");
    EXPECT_EQ(merged.allow[2].url, "mailto:*");
    EXPECT_EQ(merged.allow[3].url, "tel:*");
    EXPECT_TRUE(merged.deny.empty());
}

TEST(Permissions, ApplicationCommandsAreTrustedLocallyAndGrantedToTheServiceOnly) {
    auto p = program_permissions();
    for (const char* name : {"brivane_check_update", "brivane_install_update", "brivane_restart"}) {
        EXPECT_TRUE(p.check(name, "main", "main", kLauncher).allowed) << name;
        EXPECT_TRUE(p.check(name, "main", "main", kService).allowed) << name;
        EXPECT_FALSE(p.check(name, "main", "main", kSubdomain).allowed) << name;
        EXPECT_FALSE(p.check(name, "other", "other", kService).allowed) << name;
    }
    // Unknown names are application commands: local pages pass (the handler
    // then says "not found"), remote pages have no grant.
    EXPECT_TRUE(p.check("brivane_unknown", "main", "main", kLauncher).allowed);
    EXPECT_FALSE(p.check("brivane_unknown", "main", "main", kService).allowed);
    // Names are compared with case, so the capital B makes this an unknown command, for which a
    // remote page has no grant.
    EXPECT_FALSE(p.check("Brivane_restart", "main", "main", kService).allowed);
}

TEST(Permissions, ARefusalOverridesGrantsAndWebviewPatternsAreAnAlternative) {
    Tables t = build_tables("https://chat.brivane.ai");
    t.refused["open_url"].push_back(Grant{std::nullopt, {"*"}, {}, std::nullopt});
    // The window list is empty and the webview list holds side-*, so window "other" passes through
    // its webview "side-panel" alone, while "panel" fits neither list.
    t.allowed["window|title"].push_back(Grant{std::nullopt, {}, {"side-*"}, std::nullopt});
    Permissions p(std::move(t));
    EXPECT_FALSE(p.check("open_url", "main", "main", kLauncher).allowed);
    EXPECT_TRUE(p.check("open_url", "main", "main", kService).allowed);  // the refusal is for local pages
    EXPECT_TRUE(p.check("window|title", "other", "side-panel", kLauncher).allowed);
    EXPECT_FALSE(p.check("window|title", "other", "panel", kLauncher).allowed);
}

TEST(Permissions, AnUnparsableServiceOriginGrantsNoRemotePageAnything) {
    // Text that is not an origin does not stop the tables from being built; remote pages are
    // refused while the local grants stay.
    Permissions p(build_tables("not an origin"));
    EXPECT_FALSE(p.check("open_url", "main", "main", kService).allowed);
    EXPECT_FALSE(p.check("brivane_restart", "main", "main", kService).allowed);
    EXPECT_TRUE(p.check("open_url", "main", "main", kLauncher).allowed);
}

}  // namespace
}  // namespace brivane::acl
