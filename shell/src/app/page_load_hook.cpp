/*
 * Checks a page's address against the service host, then asks the webview to run the shared
 * script.
 */
#include "app/page_load_hook.hpp"

#include <utility>

#include "util/diagnostics.hpp"
#include "util/service_host.hpp"

namespace brivane {

PageLoadHook::PageLoadHook(std::shared_ptr<const std::string> script, std::string service_host)
    : script_(std::move(script)), service_host_(std::move(service_host)) {}

// The stage is ignored: each call evaluates the whole script again, with no record of earlier
// runs.
void PageLoadHook::operator()(platform::WebView& webview, const std::string& url,
                              platform::LoadStage) const {
    if (!is_service_page(url, service_host_)) return;
    auto result = webview.evaluate(std::string(*script_));
    if (!result) write_error_line("failed to install desktop presentation: " + result.error());
}

}  // namespace brivane
