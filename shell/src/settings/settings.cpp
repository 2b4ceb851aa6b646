/*
 * Assembles the program's settings record from the product constants, the stamped package kind and
 * fixed window and updater values. settings() builds it on first use and hands out the same
 * read-only object from then on; service_host() takes the host from that record's service origin
 * and keeps it the same way.
 */
#include "settings/settings.hpp"

#include "settings/package_stamp.hpp"
#include "settings/product_values.hpp"
#include "util/url.hpp"

namespace brivane {
namespace {

Settings build() {
    Settings s;
    s.product_name = product::kProductName;
    s.version = product::kVersion;
    s.release_time = product::kReleaseTime;
    s.identifier = product::kIdentifier;
    s.package_name = product::kPackageName;
    s.package_authors = product::kPackageAuthors;
    s.package_description = product::kPackageDescription;
    s.service_origin = product::kServiceOrigin;
    s.status_page_url = product::kStatusPageUrl;
    // Written into the program by the packaging step; "nsis" until then.
    s.package_kind = package_stamp::stamped_kind().value_or("");

    WindowSettings main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Brivane";
    main.width = 1220;
    main.height = 820;
    main.min_width = 900;
    main.min_height = 600;
    main.center = true;
    main.background = Rgba{245, 242, 234, 255};
    main.title_bar_style = TitleBarStyle::Transparent;
    main.hidden_title = true;
    main.accept_first_mouse = true;
    main.allow_link_preview = false;
    s.windows.push_back(main);

    // Must stay below the assignment of service_origin; before it, the endpoint would be only
    // "/updates/latest.json".
    s.updater.endpoints = {s.service_origin + "/updates/latest.json"};
    s.updater.pubkey = product::kUpdatePublicKey;
    s.updater.install_mode = InstallMode::Passive;
    return s;
}

}  // namespace

const Settings& settings() {
    // A function-local static is built once, even when several threads arrive together.
    static const Settings instance = build();
    return instance;
}

const std::string& service_host() {
    static const std::string host = url::host_of(settings().service_origin);
    return host;
}

}  // namespace brivane
