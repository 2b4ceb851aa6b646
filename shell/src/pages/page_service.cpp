/*
 * Answers a request by cutting the path out of its address, resolving that to a key of the packed
 * table and decompressing the entry. A path that does not resolve and an entry that does not
 * decompress both end in a plain-text 500 with the reason as body.
 */
#include "pages/page_service.hpp"

#include <utility>

#include "pages/resolve.hpp"

namespace brivane::pages {
namespace {

platform::Response failure(const std::string& origin, std::string message) {
    platform::Response response;
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", origin}};
    response.body = std::move(message);
    return response;
}

}  // namespace

PageService::PageService(std::string local_origin, AssetTable assets)
    : origin_(std::move(local_origin)), assets_(assets) {}

platform::Response PageService::handle(std::string_view url) const {
    auto resolved = resolve(request_path(url, origin_), assets_);
    if (!resolved) return failure(origin_, resolved.error());

    auto bytes = assets_.read(resolved->key);
    if (!bytes) return failure(origin_, "asset not found: " + resolved->path);
    if (!bytes->ok()) return failure(origin_, bytes->error());

    platform::Response response;
    response.status = 200;
    // content_type reads the body, so the headers are built before the body is moved out.
    response.headers = {
        {"Access-Control-Allow-Origin", origin_},
        {"Content-Type", std::string(content_type(bytes->value(), resolved->path))},
    };
    response.body = std::move(bytes->value());
    return response;
}

}  // namespace brivane::pages
