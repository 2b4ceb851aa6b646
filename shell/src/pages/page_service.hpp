// The local page service: answers every request for the local application
// origin from the packaged files, decompressing the file for each request.
#pragma once

#include <string>
#include <string_view>

#include "pages/assets.hpp"
#include "platform/platform.hpp"

namespace brivane::pages {

class PageService {
public:
    // `local_origin` is the backend's origin, scheme and host without a
    // trailing solidus; it is the Access-Control-Allow-Origin of every answer.
    explicit PageService(std::string local_origin, AssetTable assets = AssetTable());

    // Method and headers of the request play no part. Thread-safe.
    platform::Response handle(std::string_view url) const;

private:
    std::string origin_;
    AssetTable assets_;
};

}  // namespace brivane::pages
