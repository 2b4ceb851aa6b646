#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <sstream>

#include "app/injection.hpp"
#include "app/startup.hpp"
#include "menu/menu.hpp"
#include "support/fake_platform.hpp"

namespace brivane {
namespace {

using test::ExitCalled;
using test::FakeBackend;
using test::FakeProcess;

std::string read_source(const std::string& relative) {
    const char* dir = std::getenv("BRIVANE_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs start-up and returns the exit code, whether the loop returned it or
// the process was ended through Process::exit.
int start(FakeBackend& backend, FakeProcess& process, StartupOptions options = {}) {
    try {
        return run_application(backend, process, std::move(options));
    } catch (const ExitCalled& exit) {
        return exit.code;
    }
}

StartupOptions with_settings(const Settings& settings) {
    return {[&settings]() -> Result<Context> {
        Context context;
        context.settings = &settings;
        return context;
    }};
}

TEST(Startup, AssemblesTheShellInOrderAndEndsWithTheLoop) {
    FakeBackend backend;
    FakeProcess process;
    backend.exit_code = 0;  // the window was closed
    std::vector<std::string> seen_in_loop;
    std::size_t keys_in_loop = 0;
    backend.while_running = [&](FakeBackend& b) {
        b.hooks.on_page_load(b.view("main"), "https://chat.brivane.ai/chat", platform::LoadStage::Started);
        b.hooks.on_page_load(b.view("main"), "https://chat.brivane.ai/chat", platform::LoadStage::Finished);
        b.hooks.on_page_load(b.view("main"), "brivane-test://pages/index.html", platform::LoadStage::Finished);
        b.hooks.on_menu_event("new-chat");
        seen_in_loop = b.view("main").evaluated;
        keys_in_loop = b.view("main").shell_world_evaluated.size();
    };

    EXPECT_EQ(start(backend, process), 0);
    EXPECT_TRUE(process.log.empty());  // no exit, no spawn

    const std::vector<std::string> order = {
        "shell-world", "document-start", "document-start", "hooks", "local-handler", "run",
        "create-window main", "application-menu", "hooks-cleared",
        "shutdown",  // the exit clean-up's last step: the engine's
    };
    EXPECT_EQ(backend.log, order);

    // The channel's half in the shell's own world; in the page's world the
    // channel's script first, then the injection script made of the page
    // texts exactly as they are in the source tree.
    ASSERT_EQ(backend.shell_world.size(), 1u);
    ASSERT_EQ(backend.document_start.size(), 2u);
    const std::string injection =
        compose_injection_script(read_source("src/desktop.css"), read_source("src/desktop.js"));
    EXPECT_EQ(backend.document_start[1], injection);

    // The window from the settings, pointed at the local origin.
    ASSERT_EQ(backend.created.size(), 1u);
    const WindowSettings& window = backend.created[0];
    const WindowSettings& declared = settings().windows.at(0);
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "brivane-test://pages/index.html");
    EXPECT_EQ(window.title, declared.title);
    EXPECT_EQ(window.width, declared.width);
    EXPECT_EQ(window.min_height, declared.min_height);
    EXPECT_EQ(window.background, declared.background);

    const menu::MenuBar expected_menu = menu::application_menu();
    ASSERT_EQ(backend.menu.submenus.size(), expected_menu.submenus.size());
    for (std::size_t i = 0; i < expected_menu.submenus.size(); ++i) {
        EXPECT_EQ(backend.menu.submenus[i].title, expected_menu.submenus[i].title);
        EXPECT_EQ(backend.menu.submenus[i].items.size(), expected_menu.submenus[i].items.size());
    }

    // Both load stages of the service page got the script; the launcher page
    // did not; the menu choice went to the page as its dispatch script.
    std::vector<std::string> expected = {injection, injection};
    if (auto dispatch = menu::dispatch_script("new-chat")) expected.push_back(*dispatch);
    EXPECT_EQ(seen_in_loop, expected);
    EXPECT_EQ(keys_in_loop, 1u);  // the committed document got its key; a finished load none

    // The local page service answers for the backend's origin.
    ASSERT_TRUE(backend.local_handler);
    const auto response = backend.local_handler("brivane-test://pages/");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, read_source("src/index.html"));
    ASSERT_FALSE(response.headers.empty());
    EXPECT_EQ(response.headers[0].second, "brivane-test://pages");
}

TEST(Startup, FatalFailuresEndWithOneLineAndCode101) {
    Settings insecure = settings();
    insecure.updater.endpoints = {"https://chat.brivane.ai/a.json", "http://chat.brivane.ai/b.json"};
    Settings not_a_url = settings();
    not_a_url.updater.endpoints = {"updates/latest.json"};

    struct Case {
        const char* name;
        StartupOptions options;
        std::string create_error, menu_error;
        std::string line;
        bool loop_ran;
    };
    const Case cases[] = {
        {"insecure endpoint", with_settings(insecure), "", "",
         "failed to initialise the update service: The configured updater endpoint must use a "
         "secure protocol like `https`.\n",
         false},
        {"endpoint not a URL", with_settings(not_a_url), "", "",
         "failed to initialise the update service: invalid URL `updates/latest.json`: ",
         false},
        {"context fails", {[]() -> Result<Context> { return fail("no tables"); }}, "", "",
         "failed to build the generated context during creation: no tables\n", false},
        {"context faults", {[]() -> Result<Context> { throw std::runtime_error("boom"); }}, "", "",
         "failed to build the generated context: a fault during creation\n", false},
        {"window fails", {}, "no webview engine", "", "Failed to setup app: no webview engine\n", true},
        {"menu fails", {}, "", "bad accelerator", "Failed to setup app: bad accelerator\n", true},
    };
    for (const auto& c : cases) {
        FakeBackend backend;
        FakeProcess process;
        backend.create_error = c.create_error;
        backend.menu_error = c.menu_error;
        ::testing::internal::CaptureStderr();
        const int code = start(backend, process, c.options);
        // One line, starting with the expected text (a URL parser's own
        // wording may follow).
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with(c.line)) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
        EXPECT_EQ(code, 101) << c.name;
        EXPECT_EQ(process.log, std::vector<std::string>{"exit 101"}) << c.name;
        const bool ran = std::find(backend.log.begin(), backend.log.end(), "run") != backend.log.end();
        EXPECT_EQ(ran, c.loop_ran) << c.name;
    }
}

TEST(Startup, BuildsTheContextOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const auto caller = pthread_self();
    auto context = build_context_on_own_thread([&]() -> Result<Context> {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        other_thread = !pthread_equal(caller, pthread_self());
        return build_context();
    });
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_EQ(context->settings, &settings());
    EXPECT_TRUE(context->pages.contains("/index.html"));
}

}  // namespace
}  // namespace brivane
