/*
 * Checks what gets loaded after a page's process ends: the same address again, the launcher, the
 * error screen, or nothing. The policy tests feed endings with made-up times through one helper,
 * so the one-minute window is tested without waiting. The policy carries state from call to call,
 * namely the recent endings, whether it has given up and how often the error screen itself has
 * died, so the order of steps in a test matters. The last test runs the whole start-up on a fake
 * backend and calls its hooks from inside the loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/page_recovery.hpp"
#include "app/startup.hpp"
#include "support/fake_platform.hpp"

namespace brivane {
namespace {

using Step = RecoveryPolicy::Step;
using namespace std::chrono_literals;

const std::string kStart = "brivane://localhost/index.html";
const std::string kErrorScreen = "brivane://localhost/index.html?problem=crashed";
const std::string kChat = "https://chat.brivane.ai/chat?c=2&app=desktop";

struct Ending {
    std::chrono::seconds at;
    std::string page;
    Step step;
    std::string address;
};

// Feeds the endings to the policy in order and compares each answer. Times are offsets from one
// fixed origin, so several calls on the same policy share a timeline: give_up uses 0 s to 2 s, and
// the steps that follow it go on at 3 s.
void play(RecoveryPolicy& policy, const std::vector<Ending>& endings) {
    const auto origin = RecoveryPolicy::Clock::time_point{} + 1000h;
    for (std::size_t i = 0; i < endings.size(); ++i) {
        const Ending& e = endings[i];
        const auto got = policy.page_process_ended(e.page, origin + e.at);
        EXPECT_EQ(got.step, e.step) << "ending " << i << " at " << e.at.count() << " s";
        EXPECT_EQ(got.address, e.address) << "ending " << i;
    }
}

// Three quick endings of the chat page: the policy has given up.
void give_up(RecoveryPolicy& policy) {
    play(policy, {
                     {0s, kChat, Step::Reload, kChat},
                     {1s, kChat, Step::Reload, kChat},
                     {2s, kChat, Step::ShowErrorScreen, kErrorScreen},
                 });
    // A failing ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(policy.gave_up());
}

// The host has to match as a whole, apart from a leading www: an address whose host merely begins
// with the service's name goes to the launcher, as does an empty one.
TEST(RecoveryPolicy, ReloadsServicePagesAtTheirAddressAndEverythingElseFromTheLauncher) {
    for (const auto& [page, expected] : std::vector<std::pair<std::string, std::string>>{
             {kChat, kChat},
             {"https://www.chat.brivane.ai/login?next=%2Fchat", "https://www.chat.brivane.ai/login?next=%2Fchat"},
             {kStart, kStart},
             {"https://other.test/e2e/probe.html", kStart},
             {"https://chat.brivane.ai.other.test/chat", kStart},
             {"", kStart},
         }) {
        // A fresh policy for each row keeps the count at one ending; with a shared one the third
        // row would already bring the error screen.
        RecoveryPolicy policy(kStart, "chat.brivane.ai");
        play(policy, {{0s, page, Step::Reload, expected}});
    }
}

TEST(RecoveryPolicy, TheThirdEndingWithinAMinuteShowsTheErrorScreen) {
    RecoveryPolicy policy(kStart, "chat.brivane.ai");
    EXPECT_EQ(policy.error_screen_url(), kErrorScreen);
    play(policy, {
                     {0s, kChat, Step::Reload, kChat},
                     {2s, kChat, Step::Reload, kChat},
                     {59s, kChat, Step::ShowErrorScreen, kErrorScreen},
                 });
    EXPECT_TRUE(policy.gave_up());
}

TEST(RecoveryPolicy, EndingsAMinuteApartKeepReloading) {
    RecoveryPolicy policy(kStart, "chat.brivane.ai");
    // An ending exactly 60 s old no longer counts. At 60 s the window holds 30 and 60, at 120 s
    // only 120, and at 122 s it holds 120, 121 and 122, which makes three.
    play(policy, {
                     {0s, kChat, Step::Reload, kChat},
                     {30s, kChat, Step::Reload, kChat},
                     {60s, kChat, Step::Reload, kChat},  // the first has left the minute
                     {120s, kChat, Step::Reload, kChat},
                     {121s, kChat, Step::Reload, kChat},
                     {122s, kChat, Step::ShowErrorScreen, kErrorScreen},
                 });
}

TEST(RecoveryPolicy, AnErrorScreenThatCannotStayUpStopsTheLoadingInsteadOfSpinning) {
    RecoveryPolicy policy(kStart, "chat.brivane.ai");
    give_up(policy);
    // After giving up, the error screen may be loaded again twice; its third ending yields Stop
    // with an empty address, and so does the one after it.
    play(policy, {
                     {3s, kErrorScreen, Step::ShowErrorScreen, kErrorScreen},
                     {4s, kErrorScreen, Step::ShowErrorScreen, kErrorScreen},
                     {5s, kErrorScreen, Step::Stop, ""},
                     {6s, kErrorScreen, Step::Stop, ""},
                 });
    // The error screen itself committing is no reason to start over.
    policy.page_committed(kErrorScreen);
    EXPECT_TRUE(policy.gave_up());
}

TEST(RecoveryPolicy, MovingOnFromTheErrorScreenStartsOver) {
    RecoveryPolicy policy(kStart, "chat.brivane.ai");
    give_up(policy);
    policy.page_committed(kErrorScreen);
    policy.page_committed(kChat);  // Try again opened the chat page
    EXPECT_FALSE(policy.gave_up());
    // Starting over also drops the earlier endings. Were those at 0, 1 and 2 s still counted, the
    // ending at 3 s would bring the error screen at once.
    play(policy, {
                     {3s, kChat, Step::Reload, kChat},
                     {4s, kChat, Step::Reload, kChat},
                     {5s, kChat, Step::ShowErrorScreen, kErrorScreen},
                 });
}

TEST(RecoveryPolicy, TheErrorScreenAddressKeepsAQueryTheLauncherAlreadyHas) {
    EXPECT_EQ(error_screen_address("brivane://localhost/index.html"), kErrorScreen);
    EXPECT_EQ(error_screen_address("brivane://localhost/index.html?a=b"),
              "brivane://localhost/index.html?a=b&problem=crashed");
}

// Through start-up, as the backend calls it: the hook answers what to load,
// the reloaded page gets the notice once it has loaded, and every ending is
// one line on standard error.
TEST(PageRecovery, TheProgramsHookReloadsNotifiesAndGivesUp) {
    test::FakeBackend backend;
    test::FakeProcess process;
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> notices;
    backend.while_running = [&](test::FakeBackend& b) {
        auto& view = b.view("main");
        ASSERT_TRUE(b.hooks.on_web_process_ended);
        const auto notice_count = [&] {
            return std::count(view.evaluated.begin(), view.evaluated.end(), recovery_notice_script());
        };
        view.url_ = kChat;
        answers.push_back(b.hooks.on_web_process_ended(view, platform::ProcessEnd::Crashed));
        b.hooks.on_page_load(view, kChat, platform::LoadStage::Started);
        EXPECT_EQ(notice_count(), 0) << "not before the page has loaded";
        b.hooks.on_page_load(view, kChat, platform::LoadStage::Finished);
        b.hooks.on_page_load(view, kChat, platform::LoadStage::Finished);
        EXPECT_EQ(notice_count(), 1) << "once per recovery";

        // The second ending still answers with a reload, the third with the error screen. The
        // notice owed for the second is not delivered when the error screen loads.
        answers.push_back(b.hooks.on_web_process_ended(view, platform::ProcessEnd::MemoryLimit));
        answers.push_back(b.hooks.on_web_process_ended(view, platform::ProcessEnd::Crashed));
        view.url_ = b.origin + "/index.html?problem=crashed";
        b.hooks.on_page_load(view, view.url_, platform::LoadStage::Started);
        b.hooks.on_page_load(view, view.url_, platform::LoadStage::Finished);
        EXPECT_EQ(notice_count(), 1) << "the error screen explains itself";
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_application(backend, process, {}), 0);
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string error_screen = backend.origin + "/index.html?problem=crashed";
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{kChat, kChat, error_screen}));
    EXPECT_EQ(err,
              "the page of window main crashed; loading " + kChat + " again\n"
              "the page of window main went over its memory limit; loading " + kChat + " again\n"
              "the page of window main crashed 3 times within a minute; showing the error screen\n");
}

}  // namespace
}  // namespace brivane
