#include <gtest/gtest.h>

#include "ipc/call_text.hpp"
#include "support/channel_harness.hpp"

namespace brivane::test {
namespace {

using nlohmann::json;

std::string acl_refusal(const std::string& name) {
    return "reject:\"Command " + name + " not allowed by ACL\"";
}
std::string not_found(const std::string& name) { return "reject:\"Command " + name + " not found\""; }

TEST(Channel, EveryPageAndCommandGetsItsExactReply) {
    const std::vector<std::string> pages = {
        kLauncher,                           // local
        kServicePage,                        // the service
        "https://eu.chat.brivane.ai/chat",   // a subdomain
        "https://evil.example/chat",         // another host
        "http://chat.brivane.ai/chat",       // the service address over http
        "https://chat.brivane.ai:8443/chat"  // the service host with a port
    };
    struct Row {
        std::string cmd;
        json args;
        std::string launcher, service;  // every other page: refused by the permissions
    };
    const std::vector<Row> rows = {
        {"brivane_check_update", json::object(), "resolve:\"9.9.9\"", "resolve:\"9.9.9\""},
        {"brivane_restart", json::object(), "restart", "restart"},
        {"open_url", {{"url", "https://example.com/"}}, "resolve:null", "resolve:null"},
        {"window|is_maximized", json::object(), "resolve:false", acl_refusal("window|is_maximized")},
        {"brivane_frobnicate", json::object(), not_found("brivane_frobnicate"),
         acl_refusal("brivane_frobnicate")},
        {"Brivane_restart", json::object(), not_found("Brivane_restart"), acl_refusal("Brivane_restart")},
        {"Open_url", {{"url", "https://example.com/"}}, not_found("Open_url"), acl_refusal("Open_url")},
    };
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            ChannelHarness h;
            auto reply = h.call(pages[i], row.cmd, row.args);
            // A restart is never answered; everything else is, at once or from a worker.
            std::string got = h.restarts > 0 ? "restart" : reply->wait();
            if (h.restarts > 0 && reply->count() > 0) got += "+answered";
            const std::string& want = i == 0 ? row.launcher : i == 1 ? row.service : acl_refusal(row.cmd);
            EXPECT_EQ(got, want) << row.cmd << " from " << pages[i];
            EXPECT_LE(reply->count(), 1u);
            const bool opened = row.cmd == "open_url" && i < 2;
            EXPECT_EQ(h.backend.opened.size(), opened ? 1u : 0u) << row.cmd << " from " << pages[i];
        }
    }
}

TEST(Channel, AddressesWrittenIntoTheMessageDoNotMakeAPageLocal) {
    ChannelHarness h;
    auto reply = h.send("https://evil.example/", {{"cmd", "window|title"},
                                                  {"args", json::object()},
                                                  {"url", kLauncher},
                                                  {"origin", "brivane://localhost"},
                                                  {"document_url", kLauncher}});
    EXPECT_EQ(reply->result(), acl_refusal("window|title"));
    // Same origin spelled with user information is not the local origin.
    EXPECT_EQ(h.call("brivane://user@localhost/index.html", "window|title")->result(),
              acl_refusal("window|title"));
    EXPECT_EQ(h.call("brivane://localhost:8080/index.html", "window|title")->result(),
              acl_refusal("window|title"));
}

TEST(Channel, ACallIsJudgedByTheAddressItsDocumentWasCommittedAt) {
    ChannelHarness h;
    const json restart = {{"cmd", "brivane_restart"}};
    h.show("https://evil.example/");
    const std::string foreign = h.channel.key("main");
    // The window has begun to go to the launcher: the engine already reports
    // the launcher's address, while the foreign document still runs.
    h.webview("main").url_ = kLauncher;
    EXPECT_EQ(h.send_text(foreign + "\n" + restart.dump())->result(), acl_refusal("brivane_restart"));
    // Once the launcher is committed, the foreign document's calls count for nothing.
    h.show(kLauncher);
    EXPECT_EQ(h.send_text(foreign + "\n" + restart.dump())->result(), "none");
    EXPECT_EQ(h.restarts, 0);
    EXPECT_EQ(h.call(kLauncher, "window|title")->result(), "resolve:\"Brivane\"");
}

TEST(Channel, CallsWithoutTheCurrentDocumentsKeyAreDroppedUnansweredAndLoggedOnce) {
    ChannelHarness h;
    h.show(kLauncher);
    const std::string key = h.channel.key("main");
    const std::string body = json{{"cmd", "brivane_restart"}}.dump();
    const std::vector<std::string> texts = {
        "wrong\n" + body,
        key.substr(0, key.size() - 1) + "\n" + body,
        key + "0\n" + body,
        "\n" + body,
        body,
        key,
        "",
        std::string(300, 'k') + "\n" + body,
    };
    for (const auto& text : texts) EXPECT_EQ(h.send_text(text)->result(), "none") << text;
    // Nor does a document's key count in another webview, or once it is replaced.
    EXPECT_EQ(h.send_text(key + "\n" + body, "second")->result(), "none");
    h.show(kServicePage);
    EXPECT_EQ(h.send_text(key + "\n" + body)->result(), "none");
    EXPECT_EQ(h.restarts, 0);
    // A flood costs a counter: one line for all of them, naming no key.
    EXPECT_EQ(h.log, (std::vector<std::string>{"ipc: dropped a call with a wrong key"}));
}

TEST(Channel, OversizedDeepOrBrokenCallsGetAClearRejection) {
    const std::string deep = R"({"cmd":"open_url","args":)" + std::string(40000, '[');
    const std::vector<std::pair<std::string, std::string>> rows = {
        {std::string(ipc::kMaxCallBytes + 1, ' '),
         "reject:\"Invalid command call: larger than 1048576 bytes\""},
        {std::string(2000000, '['), "reject:\"Invalid command call: larger than 1048576 bytes\""},
        {deep, "reject:\"Invalid command call: nested deeper than 64 levels\""},
        {"not json", "reject:\"Invalid command call: not a JSON object\""},
        {"[\"open_url\"]", "reject:\"Invalid command call: not a JSON object\""},
        {"", "reject:\"Invalid command call: not a JSON object\""},
        // A lone surrogate becomes U+FFFD: the call is answered like any other.
        {R"({"cmd":"open_url","args":{"url":"https://example.com/\ud800"}})",
         "reject:\"Not allowed to open url https://example.com/\xEF\xBF\xBD\""},
    };
    for (const auto& [body, want] : rows) {
        ChannelHarness h;
        h.show(kServicePage);
        EXPECT_EQ(h.send_text(h.channel.key("main") + "\n" + body)->result(), want)
            << body.substr(0, 60);
        EXPECT_TRUE(h.backend.opened.empty());
    }
}

TEST(Channel, EachCommittedDocumentGetsItsOwnKeyInTheShellsWorldOnly) {
    ChannelHarness h;
    const ipc::ChannelScripts scripts = page_scripts();
    h.show(kLauncher);
    h.show(kServicePage);
    const FakeWebView& view = h.webview("main");
    ASSERT_EQ(view.shell_world_evaluated.size(), 2u);
    EXPECT_NE(view.shell_world_evaluated[0].find("\"key-1\""), std::string::npos);
    EXPECT_NE(view.shell_world_evaluated[1].find("\"key-2\""), std::string::npos);
    EXPECT_TRUE(view.evaluated.empty());  // nothing in the page's own world
    for (const std::string& script : {scripts.page_world, scripts.shell_world}) {
        EXPECT_EQ(script.find("key-"), std::string::npos);
        EXPECT_EQ(script.rfind("//", 0), 0u);  // starts with its file's comment, then the function
    }
}

TEST(Channel, WindowServiceAnswersFromTheCallingWindow) {
    ChannelHarness h;
    EXPECT_EQ(h.call(kLauncher, "window|title")->result(), "resolve:\"Brivane\"");
    EXPECT_EQ(h.call(kLauncher, "window|inner_position")->result(), "resolve:{\"x\":10.0,\"y\":20.0}");
    EXPECT_EQ(h.call(kLauncher, "window|outer_position")->result(), "resolve:null");
    EXPECT_EQ(h.call(kLauncher, "window|inner_size")->result(),
              "resolve:{\"height\":820.0,\"width\":1220.0}");
    EXPECT_EQ(h.call(kLauncher, "window|list")->result(), "resolve:[\"main\"]");
    EXPECT_EQ(h.call(kLauncher, "window|current_monitor")->result(),
              "resolve:{\"name\":\"HDMI-1\",\"position\":{\"x\":0.0,\"y\":0.0},\"scale_factor\":2.0,"
              "\"size\":{\"height\":2160.0,\"width\":3840.0}}");
    EXPECT_EQ(h.call(kLauncher, "window|monitor_from_point", {{"x", -5}, {"y", 1}})->result(),
              "resolve:null");
    EXPECT_EQ(h.call(kLauncher, "window|monitor_from_point", {{"x", "5"}})->result(),
              "reject:\"monitor_from_point needs the numbers x and y\"");
    EXPECT_EQ(h.call(kLauncher, "window|activity_name")->result(), "resolve:null");

    EXPECT_EQ(h.call(kLauncher, "window|toggle_maximize")->result(), "resolve:null");
    EXPECT_TRUE(h.backend.window("main").maximized);
    EXPECT_EQ(h.call(kLauncher, "window|start_dragging")->result(), "resolve:null");
    EXPECT_EQ(h.backend.window("main").drags, 1);

    // The service's pages get no window control, and no page of another window anything.
    EXPECT_EQ(h.call(kServicePage, "window|toggle_maximize")->result(), acl_refusal("window|toggle_maximize"));
    EXPECT_EQ(h.call(kServicePage, "window|start_dragging")->result(), acl_refusal("window|start_dragging"));
    EXPECT_TRUE(h.backend.window("main").maximized);
    EXPECT_EQ(h.backend.window("main").drags, 1);
    EXPECT_EQ(h.send(kLauncher, {{"cmd", "window|title"}}, "second")->result(),
              acl_refusal("window|title"));
    // Granted and answered by a built-in service.
    EXPECT_EQ(h.call(kLauncher, "path|basename", {{"path", "a/b"}})->result(), "resolve:\"b\"");
}

TEST(Channel, MalformedCallsWithTheRightKeyGetAClearRejection) {
    ChannelHarness h;
    EXPECT_EQ(h.send(kLauncher, {{"cmd", 7}})->result(),
              "reject:\"Invalid command call: cmd must be a text\"");
    EXPECT_EQ(h.send(kLauncher, json::object())->result(),
              "reject:\"Invalid command call: cmd must be a text\"");
    // A missing argument object counts as empty; extra members change nothing.
    EXPECT_EQ(h.send(kServicePage, {{"cmd", "brivane_check_update"}})->wait(),
              "resolve:\"9.9.9\"");
    EXPECT_EQ(h.call(kServicePage, "brivane_check_update", {{"force", true}, {"x", {1, 2}}})
                  ->wait(),
              "resolve:\"9.9.9\"");
    // Names are echoed in the refusal as sent, whatever they contain.
    EXPECT_EQ(h.call(kServicePage, "a\"b\\c")->result(), "reject:\"Command a\\\"b\\\\c not allowed by ACL\"");
}

}  // namespace
}  // namespace brivane::test
