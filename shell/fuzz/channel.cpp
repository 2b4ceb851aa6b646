// A page's calls through the channel, as the shell's world hands them over.
// The first byte picks the sending page (the launcher, a service page or a
// foreign page); the rest is a sequence of call texts separated by 0x1e.
// Every call is answered at most once, nothing reaches the system's handler
// that its check refuses, and a foreign page gets nothing done.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "acl/permissions.hpp"
#include "app/commands.hpp"
#include "ipc/channel.hpp"
#include "services/url_opener.hpp"
#include "support/channel_driver.hpp"
#include "support/fake_platform.hpp"

using namespace brivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kPages[] = {"brivane://localhost/index.html",
                                         "https://chat.brivane.ai/chat?app=desktop",
                                         "https://other.test/page"};
    const std::string page = kPages[data[0] % 3];
    std::string_view calls(reinterpret_cast<const char*>(data) + 1, size - 1);

    test::FakeBackend backend;
    backend.origin = "brivane://localhost";
    backend.run_posts_now = true;
    backend.add_window("main");
    test::ChannelDriver channel;
    int restarts = 0;
    services::BuiltinConfig config;
    config.updates.check = [] { return Result<std::optional<updater::AvailableUpdate>>(std::optional<updater::AvailableUpdate>()); };
    ipc::ChannelParts parts{backend, acl::build_tables("https://chat.brivane.ai"),
                            command_table({backend, std::move(config), [&restarts] { ++restarts; }, 1}),
                            [](std::string_view) {}};
    parts.make_key = channel.key_maker();
    auto ipc_channel = ipc::make_channel(std::move(parts));
    test::FakeWebView webview("main");
    channel.show(*ipc_channel, webview, page);

    std::vector<std::shared_ptr<test::RecordingReply>> replies;
    while (true) {
        const auto cut = calls.find('\x1e');
        auto reply = std::make_shared<test::RecordingReply>();
        ipc_channel->handle(platform::IpcMessage{channel.key("main") + "\n" + std::string(calls.substr(0, cut)),
                                             "main", "main", reply});
        replies.push_back(reply);
        if (cut == std::string_view::npos) break;
        calls.remove_prefix(cut + 1);
    }
    ipc_channel.reset();  // waits for nothing: answers from workers may still come, once each
    for (const auto& reply : replies)
        if (reply->count() > 1) std::abort();
    for (const std::string& address : backend.opened)
        if (!services::safe_for_system_handler(address)) std::abort();
    if (page == kPages[2] && (!backend.opened.empty() || restarts != 0)) std::abort();
    return 0;
}
