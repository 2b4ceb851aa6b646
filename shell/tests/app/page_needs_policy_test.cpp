#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "app/frame_witness.hpp"
#include "app/page_needs_policy.hpp"

namespace brivane {
namespace {

using platform::PermissionDecision;
using platform::PermissionKind;
using platform::PopupDecision;

constexpr const char* kHost = "chat.brivane.ai";
constexpr const char* kChat = "https://chat.brivane.ai/chat?app=desktop";
constexpr const char* kService = "https://chat.brivane.ai";
constexpr const char* kOther = "https://other.test";

// The documents' reports: who is in the page, who the person acted in.
platform::FrameFacts alone() { return {{kService}, {}}; }
platform::FrameFacts clicked() { return {{kService}, {kService}}; }
platform::FrameFacts with_foreign() { return {{kService, kOther}, {}}; }
platform::FrameFacts clicked_beside_foreign() { return {{kService, kOther}, {kService}}; }
platform::FrameFacts clicked_in_foreign() { return {{kService, kOther}, {kOther, kService}}; }

TEST(PageNeeds, PermissionsByKindAndAskingPage) {
    struct Case {
        PermissionKind kind;
        const char* page;
        bool in_popup;
        platform::FrameFacts frames;
        PermissionDecision expected;
    };
    const Case cases[] = {
        {PermissionKind::Microphone, kChat, false, alone(), PermissionDecision::Ask},
        {PermissionKind::Camera, kChat, false, clicked(), PermissionDecision::Ask},
        {PermissionKind::MicrophoneAndCamera, "https://eu.chat.brivane.ai/c", false, {{"https://eu.chat.brivane.ai"}, {}},
         PermissionDecision::Ask},
        // A page whose documents reported nothing vouches for nobody.
        {PermissionKind::Microphone, kChat, false, {}, PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, false, {}, PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, false, alone(), PermissionDecision::Allow},
        {PermissionKind::ClipboardRead, kChat, false, clicked(), PermissionDecision::Allow},
        {PermissionKind::Geolocation, kChat, false, clicked(), PermissionDecision::Deny},
        {PermissionKind::Other, kChat, false, clicked(), PermissionDecision::Deny},
        // Reading the clipboard needs the person's click or key in a service document.
        {PermissionKind::ClipboardRead, kChat, false, alone(), PermissionDecision::Deny},
        {PermissionKind::ClipboardRead, kChat, false, clicked_beside_foreign(), PermissionDecision::Allow},
        // A foreign frame the person acted in asks for itself, and gets nothing.
        {PermissionKind::ClipboardRead, kChat, false, clicked_in_foreign(), PermissionDecision::Deny},
        {PermissionKind::Microphone, kChat, false, clicked_in_foreign(), PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, false, clicked_in_foreign(), PermissionDecision::Deny},
        // A service document inside a foreign frame is no service page's.
        {PermissionKind::ClipboardRead, kChat, false, {{kService, kOther}, {kService, kOther, kService}},
         PermissionDecision::Deny},
        // Without an act nobody can tell a foreign frame from the service page.
        {PermissionKind::Microphone, kChat, false, with_foreign(), PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, false, with_foreign(), PermissionDecision::Deny},
        // With the person's act in the service document the service asks.
        {PermissionKind::Microphone, kChat, false, clicked_beside_foreign(), PermissionDecision::Ask},
        {PermissionKind::Microphone, kChat, false, {{kService, "https://voice.chat.brivane.ai"}, {"https://voice.chat.brivane.ai", kService}},
         PermissionDecision::Ask},
        {PermissionKind::Microphone, kChat, false, {{kService, "http://chat.brivane.ai"}, {}}, PermissionDecision::Deny},
        {PermissionKind::Microphone, kChat, false, {{kService, "null"}, {}}, PermissionDecision::Deny},
        // Only the service's own https pages in the program's windows are asked.
        {PermissionKind::Microphone, kChat, true, clicked(), PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, true, alone(), PermissionDecision::Deny},
        {PermissionKind::Microphone, "http://chat.brivane.ai/chat", false, {}, PermissionDecision::Deny},
        {PermissionKind::Microphone, "https://other.test/chat", false, {{kOther}, {kOther}}, PermissionDecision::Deny},
        {PermissionKind::Microphone, "https://chat.brivane.ai.other.test/", false, {}, PermissionDecision::Deny},
        {PermissionKind::Notifications, "brivane://localhost/index.html", false, {}, PermissionDecision::Deny},
        {PermissionKind::ClipboardRead, "about:blank", false, clicked(), PermissionDecision::Deny},
        {PermissionKind::Microphone, "", false, {}, PermissionDecision::Deny},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_permission({c.kind, c.page, c.in_popup, c.frames}, kHost), c.expected)
            << c.page << " kind " << static_cast<int>(c.kind) << " popup " << c.in_popup << " present "
            << c.frames.present.size() << " activated " << c.frames.activated.size();
    }
}

TEST(PageNeeds, TheAnswerToADeviceQuestionHoldsForItsAskingOriginAndKindOnly) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    const platform::PermissionRequest microphone{PermissionKind::Microphone, kChat, false, clicked()};
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Ask);

    hooks.on_permission_answer(microphone, true);
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Allow);
    // Another page of the same origin gets the same answer; another kind or
    // another origin is asked again.
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Microphone, "https://chat.brivane.ai/login", false, alone()}),
              PermissionDecision::Allow);
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Camera, kChat, false, clicked()}), PermissionDecision::Ask);
    EXPECT_EQ(hooks.on_permission_request(
                  {PermissionKind::Microphone, "https://eu.chat.brivane.ai/", false, {{"https://eu.chat.brivane.ai"}, {}}}),
              PermissionDecision::Ask);
    // A frame of another service origin in the same page is asked for itself,
    // and named in the question.
    const platform::PermissionRequest voice{PermissionKind::Microphone, kChat, false,
                                            {{kService, "https://voice.chat.brivane.ai"}, {"https://voice.chat.brivane.ai", kService}}};
    EXPECT_EQ(hooks.on_permission_request(voice), PermissionDecision::Ask);
    EXPECT_EQ(hooks.question(voice), "voice.chat.brivane.ai in Brivane wants to use your microphone");
    EXPECT_FALSE(hooks.same_question(voice, microphone));
    // The service's Allow is not a delegated foreign frame's.
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Microphone, kChat, false, clicked_in_foreign()}),
              PermissionDecision::Deny);
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Microphone, kChat, false, with_foreign()}),
              PermissionDecision::Deny);

    hooks.on_permission_answer(microphone, false);
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Deny);

    // An answer for a page that is never asked changes nothing.
    const platform::PermissionRequest foreign{PermissionKind::Camera, "https://other.test/", false, {}};
    hooks.on_permission_answer(foreign, true);
    EXPECT_EQ(hooks.on_permission_request(foreign), PermissionDecision::Deny);

    // A fresh run remembers nothing.
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai", "Brivane").on_permission_request(microphone),
              PermissionDecision::Ask);
}

TEST(PageNeeds, DownloadsNeedThePersonInAServiceDocument) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    struct Case {
        const char* page;
        const char* source;
        platform::FrameFacts frames;
        bool accepted;
    };
    const Case cases[] = {
        {kChat, "https://chat.brivane.ai/files/report.txt", clicked(), true},
        {"https://files.chat.brivane.ai/x", "https://cdn.example/report.txt", clicked(), true},
        {kChat, "blob:https://chat.brivane.ai/1b2c", clicked(), true},
        {kChat, "data:text/plain,hi", clicked(), true},
        // Script alone, with nobody's click or key: nothing is written.
        {kChat, "https://chat.brivane.ai/files/report.txt", alone(), false},
        // A foreign frame the person clicked in, or one that acts on the
        // person's click in the service page with its own file.
        {kChat, "https://other.test/setup.deb", clicked_in_foreign(), false},
        {kChat, "https://other.test/setup.deb", clicked_beside_foreign(), false},
        {kChat, "blob:https://other.test/1b2c", clicked_beside_foreign(), false},
        {kChat, "data:application/octet-stream,x", clicked_beside_foreign(), false},
        {kChat, "https://chat.brivane.ai/files/report.txt", clicked_beside_foreign(), true},
        // Other pages.
        {"https://other.test/download.html", "https://other.test/x", {{kOther}, {kOther}}, false},
        {"http://chat.brivane.ai/chat", "http://chat.brivane.ai/x", clicked(), false},
        {"brivane://localhost/index.html", "brivane://localhost/x", clicked(), false},
        {"about:blank", "", clicked(), false},
        {"", "", clicked(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hooks.accept_download({c.page, false, c.source, c.frames}), c.accepted) << c.page << " " << c.source;
    EXPECT_FALSE(hooks.accept_download({kChat, true, "https://chat.brivane.ai/x", clicked()}));
}

TEST(PageNeeds, PopupsByOpenerTargetAndName) {
    struct Case {
        const char* opener;
        const char* target;
        const char* name;
        bool from_popup;
        PopupDecision expected;
    };
    const Case cases[] = {
        // Named pop-ups of a service page: sign-in and payment windows.
        {kChat, "https://chat.brivane.ai/signin-popup", "signin", false, PopupDecision::OpenChild},
        {kChat, "https://accounts.example/auth?x=1", "oauth", false, PopupDecision::OpenChild},
        {kChat, "http://accounts.example/auth", "oauth", false, PopupDecision::Refuse},
        {kChat, "about:blank", "oauth", false, PopupDecision::Refuse},
        {kChat, "data:text/html,hi", "x", false, PopupDecision::Refuse},
        {kChat, "javascript:alert(1)", "x", false, PopupDecision::Refuse},
        {kChat, "https://user@accounts.example/", "oauth", false, PopupDecision::Refuse},
        // window.open arrives without a name: a pop-up of the page's own.
        {kChat, "https://accounts.example/auth", "", false, PopupDecision::OpenChild},
        {kChat, "http://accounts.example/auth", "", false, PopupDecision::Refuse},
        // A _blank link keeps the external routing.
        {kChat, "https://example.org/help", "_blank", false, PopupDecision::OpenExternal},
        {kChat, "mailto:help@brivane.ai", "_blank", false, PopupDecision::OpenExternal},
        {kChat, "http://example.org/", "_blank", false, PopupDecision::Refuse},
        {kChat, "file:///etc/passwd", "_blank", false, PopupDecision::Refuse},
        // Other pages open nothing.
        {"https://other.test/", "https://accounts.example/", "oauth", false, PopupDecision::Refuse},
        {"https://other.test/", "https://example.org/", "_blank", false, PopupDecision::Refuse},
        {"http://chat.brivane.ai/chat", "https://accounts.example/", "oauth", false, PopupDecision::Refuse},
        {"brivane://localhost/index.html", "https://example.org/", "x", false, PopupDecision::Refuse},
        // A child window's own pop-ups leave for the system browser, named or not.
        {"https://accounts.example/auth", "https://example.org/terms", "_blank", true, PopupDecision::OpenExternal},
        {"https://accounts.example/auth", "https://example.org/terms", "terms", true, PopupDecision::OpenExternal},
        {kChat, "https://chat.brivane.ai/chat", "again", true, PopupDecision::OpenExternal},
        {"https://accounts.example/auth", "http://example.org/", "_blank", true, PopupDecision::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_popup({c.opener, c.target, c.name, c.from_popup, clicked()}, kHost), c.expected)
            << c.opener << " -> " << c.target << " as " << c.name << " popup " << c.from_popup;
    }
    // A window opens only on the person's click or key in a service document.
    for (const auto& frames : {alone(), clicked_in_foreign(), with_foreign()}) {
        EXPECT_EQ(decide_popup({kChat, "https://accounts.example/auth", "oauth", false, frames}, kHost),
                  PopupDecision::Refuse);
        EXPECT_EQ(decide_popup({kChat, "https://example.org/help", "_blank", false, frames}, kHost),
                  PopupDecision::Refuse);
    }
    EXPECT_EQ(decide_popup({kChat, "https://accounts.example/auth", "oauth", false, clicked_beside_foreign()}, kHost),
              PopupDecision::OpenChild);
}

TEST(PageNeeds, APopupWindowHasTheAskedSizeWithinTheScreen) {
    const PopupSize screen{1920, 1040};
    struct Row {
        std::optional<PopupSize> asked;
        PopupSize work_area;
        PopupSize want;
    };
    const std::vector<Row> rows = {
        {std::nullopt, screen, {520, 680}},
        {PopupSize{600, 700}, screen, {600, 700}},
        {PopupSize{600, 0}, screen, {520, 680}},      // half a size is none
        {PopupSize{-5, 700}, screen, {520, 680}},
        {PopupSize{20, 30}, screen, {100, 100}},
        {PopupSize{5000, 3000}, screen, {1920, 1040}},
        {std::nullopt, {800, 600}, {520, 600}},
        {std::nullopt, {0, 0}, {100, 100}},            // no screen known
    };
    for (const Row& row : rows)
        EXPECT_EQ(popup_window_size(row.asked, row.work_area), row.want)
            << (row.asked ? row.asked->width : -1) << "x" << (row.asked ? row.asked->height : -1);
}

TEST(PageNeeds, OnlyTheProgramAndItsOwnPagesLoadItsPages) {
    constexpr const char* kLocal = "brivane://localhost";
    constexpr const char* kLauncher = "brivane://localhost/index.html";
    constexpr const char* kCrashed = "brivane://localhost/index.html?problem=crashed";
    struct Case {
        platform::NavigationRequest request;
        bool refused;
    };
    const Case cases[] = {
        {{"", kLauncher, true, false}, false},                  // the program's start
        {{kChat, kCrashed, true, false}, false},                // its recovery
        {{kLauncher, "brivane://localhost/index.html?retry=1", false, false}, false},
        {{kLauncher, kChat, false, false}, false},              // the hand-over
        {{kChat, kLauncher, false, true}, false},               // back in the window's own history
        {{kChat, "https://chat.brivane.ai/c/2", false, false}, false},
        {{"https://other.test/", "https://example.org/", false, false}, false},
        // A web page (or a frame in it) sending a window to the program's pages.
        {{"https://other.test/x", kCrashed, false, false}, true},
        {{kChat, kCrashed, false, false}, true},
        {{kChat, "BRIVANE://localhost/index.html", false, false}, true},
        {{kChat, "brivane://elsewhere/index.html", false, false}, true},
        {{"", kLauncher, false, false}, true},
        {{"about:blank", "brivane:index.html", false, false}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refuse_navigation(c.request, kLocal).has_value(), c.refused)
            << c.request.current_url << " -> " << c.request.target_url;
    }
    EXPECT_EQ(*refuse_navigation({kChat, kCrashed, false, false}, kLocal),
              std::string("refused: ") + kChat + " may not load the program's own page " + kCrashed);
    // A backend whose own pages are an http origin.
    EXPECT_TRUE(refuse_navigation({kChat, "http://brivane.localhost/index.html", false, false}, "http://brivane.localhost"));
    EXPECT_FALSE(refuse_navigation({kChat, "http://example.localhost/", false, false}, "http://brivane.localhost"));
}

TEST(PageNeeds, WhereAServicePagesWindowMayGo) {
    struct Case {
        const char* current;
        const char* target;
        bool gesture;
        bool popup_open;
        platform::FrameFacts frames;
        const char* refusal;  // the start of the reason, or nothing
    };
    const Case cases[] = {
        {kChat, "https://chat.brivane.ai/c/2", false, false, with_foreign(), nullptr},
        {kChat, "https://eu.chat.brivane.ai/", false, true, with_foreign(), nullptr},
        {kChat, "https://accounts.example/login", false, false, alone(), nullptr},
        {kChat, "https://accounts.example/login", true, false, with_foreign(), nullptr},
        {"brivane://localhost/index.html", "https://other.test/", false, true, with_foreign(), nullptr},
        {"https://other.test/", "https://example.org/", false, true, with_foreign(), nullptr},
        // A foreign frame without a click; a pop-up sending its opener away.
        {kChat, "https://other.test/phish", false, false, with_foreign(),
         "refused: without a click, a page holding a frame of https://other.test does not send the window to "
         "https://other.test/phish"},
        {kChat, "https://other.test/phish", true, true, alone(),
         "refused: while a pop-up of https://chat.brivane.ai/chat?app=desktop is open, the window does not leave "
         "for https://other.test/phish"},
        {kChat, "http://chat.brivane.ai/", false, true, alone(), "refused: while a pop-up"},
    };
    for (const auto& c : cases) {
        const auto why = refuse_main_navigation({c.current, c.target, c.gesture, c.popup_open, c.frames}, kHost);
        if (!c.refusal) {
            EXPECT_FALSE(why) << c.current << " -> " << c.target << ": " << *why;
        } else {
            ASSERT_TRUE(why) << c.current << " -> " << c.target;
            EXPECT_EQ(why->rfind(c.refusal, 0), 0u) << *why;
        }
    }
}

TEST(PageNeeds, FrameReportsTellWhoIsInThePageAndWhereThePersonActed) {
    FrameWitness witness;
    auto report = [](const char* text) { return *read_frame_report(text); };
    witness.report(report(R"({"kind":"document","origins":["https://chat.brivane.ai"]})"), 1000);
    witness.report(report(R"({"kind":"document","origins":["https://other.test","https://chat.brivane.ai"]})"), 1000);
    witness.report(report(R"({"kind":"activation","origins":["https://chat.brivane.ai"]})"), 2000);
    // A pop-up's documents report through the same world: they are not this page's.
    witness.report(report(R"({"kind":"activation","origins":["https://evil.test"],"popup":true})"), 2000);
    auto facts = witness.facts(2500);
    EXPECT_EQ(facts.present, (std::vector<std::string>{kService, kOther}));
    EXPECT_EQ(facts.activated, std::vector<std::string>{kService});
    // The person's act counts for a few seconds, the latest first.
    witness.report(report(R"({"kind":"activation","origins":["https://other.test","https://chat.brivane.ai"]})"), 4000);
    EXPECT_EQ(witness.facts(4000).activated, (std::vector<std::string>{kOther, kService}));
    EXPECT_EQ(witness.facts(2000 + kActivationMs + 1).activated, (std::vector<std::string>{kOther, kService}));
    EXPECT_TRUE(witness.facts(4000 + kActivationMs + 1).activated.empty());
    // A new top document starts empty.
    witness.committed();
    EXPECT_TRUE(witness.facts(4000).present.empty());
    EXPECT_TRUE(witness.facts(4000).activated.empty());

    for (const char* bad : {"", "[]", "{}", R"({"kind":"click","origins":["x"]})", R"({"kind":"document","origins":[]})",
                            R"({"kind":"document","origins":"https://a"})", R"({"kind":"document","origins":[1]})",
                            R"({"kind":"document","origins":["a"],"popup":"no"})", "{\"kind\":"})
        EXPECT_FALSE(read_frame_report(bad)) << bad;
    std::string deep = R"({"kind":"document","origins":[)";
    for (int i = 0; i < 33; ++i) deep += std::string(i ? "," : "") + "\"https://a\"";
    EXPECT_FALSE(read_frame_report(deep + "]}"));
    EXPECT_FALSE(read_frame_report(std::string(9000, ' ') + R"({"kind":"document","origins":["a"]})"));
}

TEST(PageNeeds, PostedFrameReportsCountOnlyWithTheKeyAndTheEnginesSource) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string top = key + R"( {"kind":"activation","origins":["https://chat.brivane.ai"]})";
    const std::string child = key + R"( {"kind":"document","origins":["https://other.test","https://chat.brivane.ai"]})";
    struct Case {
        std::string message;
        const char* source;
        bool top;
        bool read;
    };
    const Case cases[] = {
        {top, "https://chat.brivane.ai/c/1", true, true},
        {child, "https://other.test/embed?x=1", false, true},
        // The engine names the document; a report stating another origin is a lie.
        {top, "https://evil.test/", true, false},
        {child, "https://chat.brivane.ai/", false, false},
        // A frame's document names its ancestors; the top document names none.
        {top, "https://chat.brivane.ai/", false, false},
        {child, "https://other.test/", true, false},
        // An address without an origin of its own: the report's word stands.
        {key + R"( {"kind":"document","origins":["null","https://chat.brivane.ai"]})", "about:blank", false, true},
        // The page's own posts: no key, a wrong key, the key without the space.
        {R"({"kind":"activation","origins":["https://chat.brivane.ai"]})", "https://chat.brivane.ai/", true, false},
        {"fedcba9876543210fedcba9876543210" + top.substr(key.size()), "https://chat.brivane.ai/", true, false},
        {key + top.substr(key.size() + 1), "https://chat.brivane.ai/", true, false},
        {key, "https://chat.brivane.ai/", true, false},
        {key + " " + R"({"kind":"activation","origins":["https://chat.brivane.ai"],"popup":true})",
         "https://chat.brivane.ai/", true, false},
        {key + " {", "https://chat.brivane.ai/", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_posted_frame_report(c.message, key, c.source, c.top).has_value(), c.read)
            << c.message << " from " << c.source;
    // A key too short to be a secret accepts nothing.
    EXPECT_FALSE(read_posted_frame_report(R"(k {"kind":"document","origins":["https://chat.brivane.ai"]})", "k",
                                          "https://chat.brivane.ai/", true));

    // A frame's navigation names its origin before the document can.
    const auto going = frame_navigation_report("https://Other.test:443/embed");
    ASSERT_TRUE(going);
    EXPECT_EQ(going->origins, std::vector<std::string>{kOther});
    EXPECT_EQ(going->kind, platform::FrameReport::Kind::Document);
    EXPECT_EQ(frame_navigation_report("http://other.test:8080/")->origins,
              std::vector<std::string>{"http://other.test:8080"});
    for (const char* none : {"about:blank", "data:text/html,x", "blob:https://chat.brivane.ai/1", "", "javascript:1"})
        EXPECT_FALSE(frame_navigation_report(none)) << none;
}

// The Windows engine names no frame and no click behind a download: what
// the documents posted is all the rule has.
TEST(PageNeeds, ADownloadIsJudgedByWhatTheDocumentsPosted) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string page = "https://chat.brivane.ai/c/1";
    const std::string clicked = key + R"( {"kind":"activation","origins":["https://chat.brivane.ai"]})";
    const std::string foreign_click =
        key + R"( {"kind":"activation","origins":["https://other.test","https://chat.brivane.ai"]})";
    auto accepted = [&](const std::vector<std::pair<std::string, bool>>& posts, const char* frame_to,
                        const char* source, std::int64_t at) {
        FrameWitness witness;
        witness.committed();
        if (frame_to)
            if (auto going = frame_navigation_report(frame_to)) witness.report(*going, 1000);
        for (const auto& [message, top] : posts) {
            const char* from = top ? "https://chat.brivane.ai/c/1" : "https://other.test/embed";
            if (auto report = read_posted_frame_report(message, key, from, top)) witness.report(*report, 1000);
        }
        return accept_download({page, false, source, witness.facts(at)}, kHost);
    };
    const char* file = "https://files.chat.brivane.ai/a.pdf";
    EXPECT_TRUE(accepted({{clicked, true}}, nullptr, file, 1500));
    EXPECT_TRUE(accepted({{clicked, true}}, nullptr, "https://cdn.example/a.pdf", 1500));
    // No click, a click too long ago, a click without the key.
    EXPECT_FALSE(accepted({}, nullptr, file, 1500));
    EXPECT_FALSE(accepted({{clicked, true}}, nullptr, file, 1000 + kActivationMs + 1));
    EXPECT_FALSE(accepted({{clicked.substr(key.size() + 1), true}}, nullptr, file, 1500));
    // A click in a foreign frame saves nothing; beside a foreign frame only the service's own files.
    EXPECT_FALSE(accepted({{foreign_click, false}}, nullptr, file, 1500));
    EXPECT_TRUE(accepted({{clicked, true}}, "https://other.test/embed", file, 1500));
    EXPECT_FALSE(accepted({{clicked, true}}, "https://other.test/embed", "https://cdn.example/a.pdf", 1500));
}

// Paths cross the hooks as UTF-8 text: a folder whose name is not ASCII is
// the folder the file goes to, on every system (on Windows a plain string
// would be read in the system's code page and name another folder).
TEST(PageNeeds, ADownloadGoesIntoAFolderWhoseNameIsNotAscii) {
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / fs::u8path("brivane-José-" + std::to_string(std::random_device()()));
    fs::create_directories(home / "Downloads");
    const std::u8string home_u8 = home.u8string();
    auto hooks = make_page_needs_hooks(kService, "Brivane");
    const std::string folder = hooks.download_folder("", std::string(home_u8.begin(), home_u8.end()));
    EXPECT_EQ(fs::u8path(folder), home / "Downloads");
    const auto temp = hooks.download_temp(folder);
    ASSERT_TRUE(temp) << temp.error();
    EXPECT_TRUE(fs::exists(fs::u8path(*temp)));
    const auto placed = hooks.place_download(*temp, folder, "résumé.pdf");
    ASSERT_TRUE(placed) << placed.error();
    EXPECT_EQ(fs::u8path(*placed), home / "Downloads" / fs::u8path("résumé.pdf"));
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(*placed)));
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

TEST(PageNeeds, NotificationsAreAllowedForTheServiceOriginFromTheStart) {
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai", "Brivane").notification_origins,
              std::vector<std::string>{"https://chat.brivane.ai"});
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai:8443", "Brivane").notification_origins,
              std::vector<std::string>{"https://chat.brivane.ai:8443"});
}

TEST(PageNeeds, TheQuestionNamesTheProductAndTheDevice) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    auto asked = [&](PermissionKind kind) { return hooks.question({kind, kChat, false, clicked()}); };
    EXPECT_EQ(asked(PermissionKind::Microphone), "Brivane wants to use your microphone");
    EXPECT_EQ(asked(PermissionKind::Camera), "Brivane wants to use your camera");
    EXPECT_EQ(asked(PermissionKind::MicrophoneAndCamera), "Brivane wants to use your microphone and camera");
}

TEST(PageNeeds, NotificationTextIsNeverMarkupAndTokensAreUnguessable) {
    EXPECT_EQ(notification_text("<b>Bold</b> & <a href=\"x\">'link'</a>"),
              "&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;&#39;link&#39;&lt;/a&gt;");
    EXPECT_EQ(notification_text("<img src=\"file:///etc/passwd\">"), "&lt;img src=&quot;file:///etc/passwd&quot;&gt;");
    EXPECT_EQ(notification_text("two\nlines\tand\x01\x7f"), "two\nlines and  ");
    EXPECT_EQ(notification_text("Votre réponse est prête"), "Votre réponse est prête");
    const std::string a = new_token(), b = new_token();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(PageNeeds, AFrameTheEngineNamesIsJudgedAsItself) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    const auto ask = [&](PermissionKind kind, const char* frame, bool started_by_person) {
        return hooks.on_permission_request({kind, kChat, false, facts_of_named_frame(kChat, frame, started_by_person)});
    };
    // The service's own document: a clipboard read needs the person's act.
    EXPECT_EQ(ask(PermissionKind::ClipboardRead, "https://chat.brivane.ai/chat", true), PermissionDecision::Allow);
    EXPECT_EQ(ask(PermissionKind::ClipboardRead, "https://chat.brivane.ai/chat", false), PermissionDecision::Deny);
    EXPECT_EQ(ask(PermissionKind::Microphone, "https://chat.brivane.ai/chat", true), PermissionDecision::Ask);
    // A foreign frame, or one without an origin, gets nothing, act or not.
    for (const char* frame : {"https://other.test/frame", "about:blank", "data:text/html,x"}) {
        EXPECT_EQ(ask(PermissionKind::ClipboardRead, frame, true), PermissionDecision::Deny) << frame;
        EXPECT_EQ(ask(PermissionKind::Microphone, frame, true), PermissionDecision::Deny) << frame;
    }
}

}  // namespace
}  // namespace brivane
