// The page-load hook: on both load notifications of a service page it
// evaluates a fresh copy of the injection script in that page.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace brivane {

class PageLoadHook {
public:
    PageLoadHook(std::shared_ptr<const std::string> script, std::string service_host);

    // Pages off the service host are left alone; a failed evaluation request
    // is reported on standard error and not retried.
    void operator()(platform::WebView& webview, const std::string& url,
                    platform::LoadStage stage) const;

private:
    std::shared_ptr<const std::string> script_;
    std::string service_host_;
};

}  // namespace brivane
