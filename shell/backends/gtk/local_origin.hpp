// The local application origin: the custom URI scheme whose requests the
// program answers itself, from its packaged pages, on a worker thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <webkit/webkit.h>

#include "platform/platform.hpp"

namespace brivane::gtk {

inline constexpr const char* kLocalScheme = "brivane";
inline constexpr const char* kLocalOrigin = "brivane://localhost";

class LocalOrigin {
public:
    void set_handler(platform::LocalHandler handler);
    // Registers the scheme with `context` once; later calls do nothing.
    // Main thread, before the first page of the scheme loads.
    void register_with(WebKitWebContext* context);

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    std::shared_ptr<const platform::LocalHandler> handler() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const platform::LocalHandler> handler_;
    bool registered_ = false;
};

}  // namespace brivane::gtk
