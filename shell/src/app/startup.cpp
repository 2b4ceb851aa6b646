#include "app/startup.hpp"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/commands.hpp"
#include "util/diagnostics.hpp"
#include "app/page_needs_policy.hpp"
#include "app/external_links.hpp"
#include "app/packed_injection.hpp"
#include "app/page_load_hook.hpp"
#include "app/page_recovery.hpp"
#include "menu/menu.hpp"
#include "pages/page_service.hpp"
#include "updater/endpoint.hpp"
#include "util/url.hpp"

namespace brivane {
namespace {

[[noreturn]] void fatal(platform::Process& process, const std::string& text) {
    write_error_line(text);
    process.exit(kFatalExitCode);
    std::abort();  // Process::exit does not come back
}

// The pieces that react to page loads once the loop runs. Hooks are
// registered before the context exists, so what needs the context is filled
// in when it is built.
struct Shell {
    std::optional<PageLoadHook> page_load;
    std::optional<PageRecovery> recovery;
};

}  // namespace

int run_application(platform::Backend& backend, platform::Process& process) {
    return run_application(backend, process, StartupOptions{});
}

int run_application(platform::Backend& backend, platform::Process& process,
                    StartupOptions options) {
    // 1. The injection script, from the packed style sheet and bridge.
    auto composed = packed_injection_script(pages::AssetTable());
    if (!composed) fatal(process, composed.error());
    const auto script = std::make_shared<const std::string>(std::move(*composed));

    App app(backend, process);
    Shell shell;
    // The engine's clean-up is the exit clean-up's last step (steps run
    // newest first): before a restart or the update hand-off too, so what
    // the engine was about to write survives.
    app.add_exit_cleanup([&backend] { backend.shutdown(); });

    // 2. The channel and the document-start scripts. Every command is in the
    // channel's one table (app/commands.cpp); the channel's scripts come first
    // so the host IPC object exists when the injection script runs.
    const std::shared_ptr<ipc::Channel> channel = make_page_channel(app);
    ipc::ChannelScripts scripts = page_scripts();
    backend.add_shell_world_script(std::move(scripts.shell_world));
    backend.add_document_start_script(std::move(scripts.page_world));
    // The update service is built once with the command table; its settings
    // are checked when the context is built (below).
    backend.add_document_start_script(std::string(*script));

    platform::Hooks hooks;
    hooks.on_ipc_message = std::bind_front(&ipc::Channel::handle, channel);
    hooks.on_page_load = [&shell, channel](platform::WebView& webview, const std::string& url,
                                           platform::LoadStage stage) {
        // The channel hears of a new document first: its key, its address.
        if (stage == platform::LoadStage::Started) channel->document_committed(webview, url);
        if (shell.page_load) (*shell.page_load)(webview, url, stage);
        if (shell.recovery) shell.recovery->page_loaded(webview, url, stage);
    };
    hooks.on_web_process_ended = [&shell](platform::WebView& webview, platform::ProcessEnd why) {
        return shell.recovery ? shell.recovery->process_ended(webview, why) : std::nullopt;
    };
    hooks.on_menu_event = [&app](const std::string& item_id) {
        // A missing window or a failed evaluation is silent.
        if (auto dispatch = menu::dispatch_script(item_id)) {
            (void)app.evaluate("main", std::move(*dispatch));
        }
    };
    add_link_hooks(hooks, backend);
    backend.set_hooks(std::move(hooks));

    // 3. The generated context, on a thread with a big stack.
    auto build = options.build_context ? std::move(options.build_context)
                                       : std::function<Result<Context>()>(build_context);
    auto context = build_context_on_own_thread(build);
    if (!context) fatal(process, context.error());

    // 4. The application from the context: settings, services, local pages.
    app.context_ = std::make_unique<Context>(std::move(*context));
    const Settings& settings = app.settings();
    if (auto valid = updater::validate_endpoints(settings.updater.endpoints); !valid) {
        fatal(process, "failed to initialise the update service: " + valid.error());
    }
    shell.page_load.emplace(script, url::host_of(settings.service_origin));
    std::map<std::string, std::string> start_urls;
    for (const WindowSettings& w : settings.windows) start_urls[w.label] = app.local_origin() + "/" + w.url;
    shell.recovery.emplace(std::move(start_urls), url::host_of(settings.service_origin));
    backend.set_page_needs(make_page_needs_hooks(settings.service_origin, settings.product_name, app.local_origin()));
    backend.set_local_handler(
        [service = pages::PageService(app.local_origin(), app.context()->pages)](
            const std::string& request) { return service.handle(request); });

    // 5. The loop; once ready, the windows from the settings, then the menu.
    const int code = backend.run([&app, &settings, &process]() -> Result<void> {
        for (const WindowSettings& declared : settings.windows) {
            WindowSettings window = declared;
            window.url = app.local_origin() + "/" + declared.url;
            auto created = app.backend().create_window(window);
            if (!created) fatal(process, "Failed to setup app: " + created.error());
        }
        auto installed = app.backend().set_application_menu(menu::application_menu());
        if (!installed) fatal(process, "Failed to setup app: " + installed.error());
        return {};
    });

    // 6. The loop has ended (the window was closed): release and leave.
    backend.set_hooks({});
    app.run_exit_cleanup();
    return code;
}

}  // namespace brivane
