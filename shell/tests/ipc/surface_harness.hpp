// A command surface wired to the test doubles, and a way to send it one call
// the way the backend delivers it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl/permissions.hpp"
#include "ipc/surface.hpp"
#include "support/fake_platform.hpp"

namespace brivane::test {

// The surface is built with this key and call() sends the same text, so calls made that way pass
// the key check.
inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline constexpr const char* kLauncher = "brivane://localhost/index.html";
inline constexpr const char* kServicePage = "https://chat.brivane.ai/chat?app=desktop";

// The surface is declared last and therefore destroyed first, while the backend, log and counter
// that its callbacks use still exist. Keep that order when adding members.
struct SurfaceHarness {
    FakeBackend backend;
    std::vector<std::string> log;
    std::atomic<int> restarts{0};
    std::unique_ptr<ipc::CommandSurface> surface;

    SurfaceHarness() {
        // One window "main" and no webview in it: a 2x screen, placed at (10, 20).
        backend.origin = "brivane://localhost";
        backend.run_posts_now = true;
        FakeWindow& main = backend.add_window("main");
        main.inner_at = platform::Position{10, 20};
        main.scale = 2;
        main.screen = platform::Monitor{"HDMI-1", {0, 0}, {3840, 2160}, 2};
        // The update command returns JSON text, so the version carries its own quotes and arrives
        // as resolve:"9.9.9".
        ipc::SurfaceParts parts{backend, kKey, acl::build_tables("https://chat.brivane.ai"),
                                {{"brivane_check_update",
                                  [] { return Result<std::string>(std::string("\"9.9.9\"")); }}},
                                [this] { ++restarts; },
                                [this](std::string_view line) { log.emplace_back(line); },
                                2};
        surface = ipc::make_surface(std::move(parts));
    }

    // Sends the payload as given and adds no key, so tests can shape malformed calls. The page
    // address travels beside the payload, not in it. The reply is shared with the message, so it
    // stays alive for an answer that comes late from a worker.
    std::shared_ptr<RecordingReply> send(const std::string& page, const nlohmann::json& payload,
                                         const std::string& window = "main") {
        auto reply = std::make_shared<RecordingReply>();
        platform::IpcMessage message{payload.dump(), page, window, window, reply};
        surface->handle(std::move(message));
        return reply;
    }

    // Wraps a command in a complete payload with the right key; tests that need a member missing
    // or wrong use send() instead.
    std::shared_ptr<RecordingReply> call(const std::string& page, const std::string& cmd,
                                         nlohmann::json args = nlohmann::json::object()) {
        return send(page, {{"key", kKey}, {"cmd", cmd}, {"args", std::move(args)},
                           {"options", nullptr}, {"success", 1}, {"failure", 2}});
    }
};

}  // namespace brivane::test
