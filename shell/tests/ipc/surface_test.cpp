/*
 * Sends calls through SurfaceHarness and compares the exact text of the reply. Four failures are
 * told apart: a call with a wrong key is dropped without an answer, a malformed one is rejected,
 * one that the page has no permission for is refused, and an unknown name is "not found" only for
 * the launcher. Side effects are checked on the harness, through its restart counter, its log and
 * its fake backend, because a reply alone does not prove what happened.
 */
#include <gtest/gtest.h>

#include "surface_harness.hpp"

namespace brivane::test {
namespace {

using nlohmann::json;

// The name goes in without JSON escaping, so this fits only names without quotes or backslashes;
// the test that uses such a name spells out its reply.
std::string acl_refusal(const std::string& name) {
    return "reject:\"Command " + name + " not allowed by ACL\"";
}
std::string not_found(const std::string& name) { return "reject:\"Command " + name + " not found\""; }

TEST(Surface, EveryPageAndCommandGetsItsExactReply) {
    // The order matters: index 0 selects the launcher column of a row, index 1 the service column,
    // and all later pages expect the permission refusal.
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
    // The two capitalised names differ from working commands only in their first letter, which
    // pins that names match by exact case.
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
            // A new harness for each pair of row and page, so the restart counter and the opened
            // list hold the effects of a single call.
            SurfaceHarness h;
            auto reply = h.call(pages[i], row.cmd, row.args);
            // A restart is never answered; everything else is, at once or from a worker.
            std::string got = h.restarts > 0 ? "restart" : reply->wait();
            // The suffix makes the text differ from "restart", so a restart that was also answered
            // fails the comparison below.
            if (h.restarts > 0 && reply->count() > 0) got += "+answered";
            const std::string& want = i == 0 ? row.launcher : i == 1 ? row.service : acl_refusal(row.cmd);
            EXPECT_EQ(got, want) << row.cmd << " from " << pages[i];
            EXPECT_LE(reply->count(), 1u);
            // Only the exact name from the first two pages may reach the system's handler:
            // open_url from the service gives one address, Open_url from the launcher gives none.
            const bool opened = row.cmd == "open_url" && i < 2;
            EXPECT_EQ(h.backend.opened.size(), opened ? 1u : 0u) << row.cmd << " from " << pages[i];
        }
    }
}

TEST(Surface, AddressesWrittenIntoTheMessageDoNotMakeAPageLocal) {
    SurfaceHarness h;
    // Three members of the payload claim the launcher, while the page handed over beside it is a
    // foreign one; the refusal shows that the latter decides.
    auto reply = h.send("https://evil.example/", {{"key", kKey},
                                                  {"cmd", "window|title"},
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

TEST(Surface, WrongKeyIsDroppedWithOneLineNamingOnlyTheReceivedKey) {
    // All of these must end alike: no answer, no restart, one log line. They cover a key one digit
    // short, one digit long, absent or not a text, and payloads that do not parse.
    const std::vector<std::string> payloads = {
        json{{"key", "wrong"}, {"cmd", "brivane_restart"}, {"args", json::object()}}.dump(),
        json{{"key", std::string(kKey).substr(0, 63)}, {"cmd", "open_url"}}.dump(),
        json{{"key", std::string(kKey) + "0"}, {"cmd", "open_url"}}.dump(),
        json{{"key", "fake\nipc: injected line"}, {"cmd", "open_url"}}.dump(),
        json{{"cmd", "brivane_restart"}}.dump(),
        json{{"key", 42}, {"cmd", "brivane_restart"}}.dump(),
        "not json at all",
        "",
    };
    for (const auto& payload : payloads) {
        SurfaceHarness h;
        auto reply = std::make_shared<RecordingReply>();
        // Handed over directly, because send() serialises a JSON value and could not deliver the
        // payloads that are not JSON.
        h.surface->handle(platform::IpcMessage{payload, kLauncher, "main", "main", reply});
        EXPECT_EQ(reply->result(), "none") << payload;
        EXPECT_EQ(h.restarts, 0);
        ASSERT_EQ(h.log.size(), 1u) << payload;
        // The row with one digit too many contains the whole real key, so logging a received key
        // in full would fail here.
        EXPECT_EQ(h.log[0].find(kKey), std::string::npos) << h.log[0];
        // A line break taken over from the received key would let the payload write a log line of
        // its own.
        EXPECT_EQ(h.log[0].find('\n'), std::string::npos) << h.log[0];
    }
    SurfaceHarness h;
    h.send(kLauncher, {{"key", "old-key"}, {"cmd", "x"}});
    h.send(kLauncher, {{"key", "a-key-from-elsewhere"}, {"cmd", "x"}});
    // The 7 characters of the first key are logged whole; the second has 20, so its first 16
    // appear, followed by its full length.
    EXPECT_EQ(h.log, (std::vector<std::string>{
                         "ipc: dropped a call with a wrong key \"old-key\"",
                         "ipc: dropped a call with a wrong key \"a-key-from-elsew\"... (20 characters)"}));
}

// One harness serves the whole test, so the window's state carries over from call to call.
TEST(Surface, WindowServiceAnswersFromTheCallingWindow) {
    SurfaceHarness h;
    EXPECT_EQ(h.call(kLauncher, "window|title")->result(), "resolve:\"Brivane\"");
    EXPECT_EQ(h.call(kLauncher, "window|inner_position")->result(), "resolve:{\"x\":10.0,\"y\":20.0}");
    EXPECT_EQ(h.call(kLauncher, "window|outer_position")->result(), "resolve:null");
    // Replies are compared as text, so member order and number format count: height comes before
    // width, and 820 is written 820.0.
    EXPECT_EQ(h.call(kLauncher, "window|inner_size")->result(),
              "resolve:{\"height\":820.0,\"width\":1220.0}");
    EXPECT_EQ(h.call(kLauncher, "window|list")->result(), "resolve:[\"main\"]");
    EXPECT_EQ(h.call(kLauncher, "window|current_monitor")->result(),
              "resolve:{\"name\":\"HDMI-1\",\"position\":{\"x\":0.0,\"y\":0.0},\"scale_factor\":2.0,"
              "\"size\":{\"height\":2160.0,\"width\":3840.0}}");
    // A point outside the monitor is a valid question with the answer null; only unusable
    // arguments are rejected, such as the text "5" below, which is not converted to a number.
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
    // Still true from the launcher's single toggle; had the service's call gone through, a second
    // toggle would have made it false.
    EXPECT_TRUE(h.backend.window("main").maximized);
    EXPECT_EQ(h.backend.window("main").drags, 1);
    // Page and key are the same as in the granted calls above, so the window name alone causes
    // this refusal.
    EXPECT_EQ(h.send(kLauncher, {{"key", kKey}, {"cmd", "window|title"}}, "second")->result(),
              acl_refusal("window|title"));
    // Granted and answered by a built-in service.
    EXPECT_EQ(h.call(kLauncher, "path|join", {{"paths", {"a", "b"}}})->result(), "resolve:\"a/b\"");
}

TEST(Surface, MalformedCallsWithTheRightKeyGetAClearRejection) {
    SurfaceHarness h;
    EXPECT_EQ(h.send(kLauncher, {{"key", kKey}, {"cmd", 7}})->result(),
              "reject:\"Invalid command call: cmd must be a text\"");
    // An absent cmd gets the same rejection as the number 7 above. Both are answered rather than
    // dropped, because the key is right.
    EXPECT_EQ(h.send(kLauncher, {{"key", kKey}})->result(),
              "reject:\"Invalid command call: cmd must be a text\"");
    // A missing argument object counts as empty; extra members change nothing.
    EXPECT_EQ(h.send(kServicePage, {{"key", kKey}, {"cmd", "brivane_check_update"}})->wait(),
              "resolve:\"9.9.9\"");
    // Uses wait(), since an update check may be answered from a worker thread and result() could
    // still read "none".
    EXPECT_EQ(h.call(kServicePage, "brivane_check_update", {{"force", true}, {"x", {1, 2}}})
                  ->wait(),
              "resolve:\"9.9.9\"");
    // Names are echoed in the refusal as sent, whatever they contain.
    EXPECT_EQ(h.call(kServicePage, "a\"b\\c")->result(), "reject:\"Command a\\\"b\\\\c not allowed by ACL\"");
}

TEST(Surface, DocumentStartScriptCarriesThisRunsKeyOnce) {
    SurfaceHarness h;
    const std::string script = h.surface->document_start_script();
    const auto first = script.find(kKey);
    ASSERT_NE(first, std::string::npos);
    // The search resumes one character after the first match, so finding nothing means that the
    // key occurs exactly once.
    EXPECT_EQ(script.find(kKey, first + 1), std::string::npos);
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(script.rfind("(function () {", 0), 0u);
}

}  // namespace
}  // namespace brivane::test
