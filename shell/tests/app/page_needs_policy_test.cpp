#include <gtest/gtest.h>

#include "app/page_needs_policy.hpp"

namespace brivane {
namespace {

using platform::PermissionDecision;
using platform::PermissionKind;
using platform::PopupDecision;

constexpr const char* kHost = "chat.brivane.ai";
constexpr const char* kChat = "https://chat.brivane.ai/chat?app=desktop";

TEST(PageNeeds, PermissionsByKindAndAskingPage) {
    struct Case {
        PermissionKind kind;
        const char* page;
        bool in_popup;
        PermissionDecision expected;
    };
    const Case cases[] = {
        {PermissionKind::Microphone, kChat, false, PermissionDecision::Ask},
        {PermissionKind::Camera, kChat, false, PermissionDecision::Ask},
        {PermissionKind::MicrophoneAndCamera, "https://eu.chat.brivane.ai/c", false, PermissionDecision::Ask},
        {PermissionKind::Notifications, kChat, false, PermissionDecision::Allow},
        {PermissionKind::ClipboardRead, kChat, false, PermissionDecision::Allow},
        {PermissionKind::Geolocation, kChat, false, PermissionDecision::Deny},
        {PermissionKind::Other, kChat, false, PermissionDecision::Deny},
        // Only the service's own https pages in the program's windows are asked.
        {PermissionKind::Microphone, kChat, true, PermissionDecision::Deny},
        {PermissionKind::Notifications, kChat, true, PermissionDecision::Deny},
        {PermissionKind::Microphone, "http://chat.brivane.ai/chat", false, PermissionDecision::Deny},
        {PermissionKind::Microphone, "https://other.test/chat", false, PermissionDecision::Deny},
        {PermissionKind::Microphone, "https://chat.brivane.ai.other.test/", false, PermissionDecision::Deny},
        {PermissionKind::Notifications, "brivane://localhost/index.html", false, PermissionDecision::Deny},
        {PermissionKind::ClipboardRead, "about:blank", false, PermissionDecision::Deny},
        {PermissionKind::Microphone, "", false, PermissionDecision::Deny},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_permission({c.kind, c.page, c.in_popup}, kHost), c.expected)
            << c.page << " kind " << static_cast<int>(c.kind) << " popup " << c.in_popup;
    }
}

TEST(PageNeeds, TheAnswerToADeviceQuestionHoldsForItsOriginAndKindOnly) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    const platform::PermissionRequest microphone{PermissionKind::Microphone, kChat, false};
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Ask);

    hooks.on_permission_answer(microphone, true);
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Allow);
    // Another page of the same origin gets the same answer; another kind or
    // another origin is asked again.
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Microphone, "https://chat.brivane.ai/login", false}),
              PermissionDecision::Allow);
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Camera, kChat, false}), PermissionDecision::Ask);
    EXPECT_EQ(hooks.on_permission_request({PermissionKind::Microphone, "https://eu.chat.brivane.ai/", false}),
              PermissionDecision::Ask);

    hooks.on_permission_answer(microphone, false);
    EXPECT_EQ(hooks.on_permission_request(microphone), PermissionDecision::Deny);

    // An answer for a page that is never asked changes nothing.
    const platform::PermissionRequest foreign{PermissionKind::Camera, "https://other.test/", false};
    hooks.on_permission_answer(foreign, true);
    EXPECT_EQ(hooks.on_permission_request(foreign), PermissionDecision::Deny);

    // A fresh run remembers nothing.
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai", "Brivane").on_permission_request(microphone),
              PermissionDecision::Ask);
}

TEST(PageNeeds, DownloadsOnlyFromServicePages) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    for (const char* page : {kChat, "https://files.chat.brivane.ai/x"})
        EXPECT_TRUE(hooks.accept_download({page, false})) << page;
    for (const char* page : {"https://other.test/download.html", "http://chat.brivane.ai/chat",
                             "brivane://localhost/index.html", "about:blank", ""})
        EXPECT_FALSE(hooks.accept_download({page, false})) << page;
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
        EXPECT_EQ(decide_popup({c.opener, c.target, c.name, c.from_popup}, kHost), c.expected)
            << c.opener << " -> " << c.target << " as " << c.name << " popup " << c.from_popup;
    }
}

TEST(PageNeeds, NotificationsAreAllowedForTheServiceOriginFromTheStart) {
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai", "Brivane").notification_origins,
              std::vector<std::string>{"https://chat.brivane.ai"});
    EXPECT_EQ(make_page_needs_hooks("https://chat.brivane.ai:8443", "Brivane").notification_origins,
              std::vector<std::string>{"https://chat.brivane.ai:8443"});
}

TEST(PageNeeds, TheQuestionNamesTheProductAndTheDevice) {
    auto hooks = make_page_needs_hooks("https://chat.brivane.ai", "Brivane");
    EXPECT_EQ(hooks.question(PermissionKind::Microphone), "Brivane wants to use your microphone");
    EXPECT_EQ(hooks.question(PermissionKind::Camera), "Brivane wants to use your camera");
    EXPECT_EQ(hooks.question(PermissionKind::MicrophoneAndCamera),
              "Brivane wants to use your microphone and camera");
}

}  // namespace
}  // namespace brivane
