/*
 * Holds the built-in settings against product.json in the source tree and against fixed values for
 * the updater and the main window. A product value changed in one place and not the other fails
 * here, as does a change to the window's look made without changing the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "settings/settings.hpp"
#include "util/url.hpp"

namespace brivane {
namespace {

// Reads from BRIVANE_SOURCE_DIR, or from the current folder if that is not set. A missing or
// broken file gives a discarded value instead of an exception, which the caller has to check.
nlohmann::json product_json() {
    const char* dir = std::getenv("BRIVANE_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/product.json");
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST(Settings, CarryTheProductValues) {
    const auto product = product_json();
    // Has to stop the test: at() below throws on anything that is not an object.
    ASSERT_TRUE(product.is_object()) << "product.json not found or not JSON";
    const Settings& s = settings();
    EXPECT_EQ(s.product_name, product.at("product_name").get<std::string>());
    EXPECT_EQ(s.version, product.at("version").get<std::string>());
    EXPECT_EQ(s.release_time, product.at("release_time").get<std::string>());
    EXPECT_EQ(s.identifier, product.at("identifier").get<std::string>());
    EXPECT_EQ(s.package_name, product.at("package_name").get<std::string>());
    EXPECT_EQ(s.package_authors, product.at("package_authors").get<std::string>());
    EXPECT_EQ(s.package_description, product.at("package_description").get<std::string>());
    EXPECT_EQ(s.service_origin, product.at("service_origin").get<std::string>());
    EXPECT_EQ(s.status_page_url, product.at("status_page_url").get<std::string>());
    // Compared with a fixed text because the kind comes from the stamp in the program and not from
    // product.json.
    EXPECT_EQ(s.package_kind, "nsis");

    // The service origin is a bare https origin; the host is taken from it.
    EXPECT_TRUE(s.service_origin.starts_with("https://"));
    EXPECT_FALSE(s.service_origin.ends_with("/"));
    EXPECT_EQ(service_host(), url::host_of(s.service_origin));
    EXPECT_FALSE(service_host().empty());

    // One address, made by appending to the origin. With a slash at the end of the origin it would
    // contain "//updates", which is why the check above forbids one.
    EXPECT_EQ(s.updater.endpoints, std::vector<std::string>{s.service_origin + "/updates/latest.json"});
    EXPECT_EQ(s.updater.install_mode, InstallMode::Passive);
    EXPECT_EQ(s.updater.pubkey.size(), 152u);
    EXPECT_TRUE(s.content_security_policy.empty());
}

TEST(Settings, DeclareTheOneMainWindow) {
    // Stops the test if the list is empty, since the next line takes its first entry.
    ASSERT_EQ(settings().windows.size(), 1u);
    const WindowSettings& w = settings().windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Brivane");
    EXPECT_EQ(w.width, 1220);
    EXPECT_EQ(w.height, 820);
    EXPECT_EQ(w.min_width, 900);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_TRUE(w.center);
    // The extra parentheses are needed: the preprocessor would otherwise split the braces at their
    // commas into several macro arguments.
    EXPECT_EQ(w.background, (Rgba{245, 242, 234, 255}));
    EXPECT_EQ(w.title_bar_style, TitleBarStyle::Transparent);
    EXPECT_TRUE(w.hidden_title);
    EXPECT_TRUE(w.accept_first_mouse);
    EXPECT_FALSE(w.allow_link_preview);
    EXPECT_TRUE(w.resizable);
    EXPECT_TRUE(w.decorations);
    EXPECT_FALSE(w.zoom_hotkeys_enabled);
    EXPECT_FALSE(w.incognito);
    EXPECT_TRUE(w.drag_drop_enabled);
}

}  // namespace
}  // namespace brivane
