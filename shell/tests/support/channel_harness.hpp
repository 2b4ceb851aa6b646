// A channel wired to the test doubles, and a way to send it one call
// the way the backend delivers it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl/permissions.hpp"
#include "app/commands.hpp"
#include "ipc/channel.hpp"
#include "support/channel_driver.hpp"
#include "support/fake_platform.hpp"

namespace brivane::test {

inline constexpr const char* kLauncher = "brivane://localhost/index.html";
inline constexpr const char* kServicePage = "https://chat.brivane.ai/chat?app=desktop";

struct ChannelHarness {
    FakeBackend backend;
    ChannelDriver channel;
    std::map<std::string, std::unique_ptr<FakeWebView>> pages;  // what commits documents, by label
    std::vector<std::string> log;
    std::atomic<int> restarts{0};
    std::unique_ptr<ipc::Channel> ipc_channel;

    ChannelHarness() {
        // One window "main" and no webview in it: a 2x screen, placed at (10, 20).
        backend.origin = "brivane://localhost";
        backend.run_posts_now = true;
        FakeWindow& main = backend.add_window("main");
        main.inner_at = platform::Position{10, 20};
        main.scale = 2;
        main.screen = platform::Monitor{"HDMI-1", {0, 0}, {3840, 2160}, 2};
        services::BuiltinConfig config;
        config.updates.check = [] {
            updater::AvailableUpdate update;
            update.version = "9.9.9";
            return Result<std::optional<updater::AvailableUpdate>>(std::optional(update));
        };
        ipc::ChannelParts parts{backend, acl::build_tables("https://chat.brivane.ai"),
                                command_table({backend, std::move(config), [this] { ++restarts; }}),
                                [this](std::string_view line) { log.emplace_back(line); }};
        parts.make_key = channel.key_maker();
        ipc_channel = ipc::make_channel(std::move(parts));
    }

    FakeWebView& webview(const std::string& label) {
        auto& view = pages[label];
        if (!view) view = std::make_unique<FakeWebView>(label);
        return *view;
    }

    // Commits `page` in the webview `label` unless it is its document already.
    void show(const std::string& page, const std::string& label = "main") {
        channel.show(*ipc_channel, webview(label), page);
    }

    // The text exactly as the backend hands it over, from webview `label`.
    std::shared_ptr<RecordingReply> send_text(std::string text, const std::string& label = "main") {
        auto reply = std::make_shared<RecordingReply>();
        ipc_channel->handle(platform::IpcMessage{std::move(text), label, label, reply});
        return reply;
    }

    // A call from `page`'s document in the window and webview `label`.
    std::shared_ptr<RecordingReply> send(const std::string& page, const nlohmann::json& body,
                                         const std::string& label = "main") {
        show(page, label);
        return send_text(channel.text(label, body), label);
    }

    std::shared_ptr<RecordingReply> call(const std::string& page, const std::string& cmd,
                                         nlohmann::json args = nlohmann::json::object()) {
        return send(page, {{"cmd", cmd}, {"args", std::move(args)}, {"options", nullptr}});
    }
};

}  // namespace brivane::test
