/*
 * Runs PageLoadHook against a fake web view that records the scripts it evaluates and can be made
 * to fail. The page's address decides whether the shared script is evaluated, and an evaluation
 * error ends up as a line on standard error.
 */
#include <gtest/gtest.h>

#include "app/page_load_hook.hpp"
#include "support/fake_platform.hpp"

namespace brivane {
namespace {

using platform::LoadStage;
using test::FakeWebView;

TEST(PageLoadHook, EvaluatesTheWholeScriptOnBothStagesOfServicePagesOnly) {
    // The distinct tail makes a script cut short of its 43630 characters fail the comparison.
    const auto script = std::make_shared<const std::string>(std::string(43627, 'x') + "end");
    const PageLoadHook hook(script, "chat.brivane.ai");
    FakeWebView view("main");

    hook(view, "brivane://localhost/index.html", LoadStage::Started);
    // Ends in the service host's letters but has no dot before them, unlike the auth subdomain
    // below, which matches.
    hook(view, "https://evilchat.brivane.ai/", LoadStage::Finished);
    hook(view, "about:blank", LoadStage::Finished);
    EXPECT_TRUE(view.evaluated.empty());

    hook(view, "https://chat.brivane.ai/chat", LoadStage::Started);
    hook(view, "https://chat.brivane.ai/chat", LoadStage::Finished);
    hook(view, "https://auth.chat.brivane.ai/login", LoadStage::Started);
    ASSERT_EQ(view.evaluated.size(), 3u);
    for (const auto& evaluated : view.evaluated) EXPECT_EQ(evaluated, *script);
}

TEST(PageLoadHook, ReportsAFailedEvaluationOnStandardErrorAndCarriesOn) {
    const PageLoadHook hook(std::make_shared<const std::string>("s"), "chat.brivane.ai");
    FakeWebView view("main");
    view.evaluate_error = "webview is gone";

    ::testing::internal::CaptureStderr();
    hook(view, "https://chat.brivane.ai/", LoadStage::Started);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to install desktop presentation: webview is gone\n");

    // The same hook and view work again; the count of 1 shows the failed attempt was not recorded.
    view.evaluate_error.clear();
    hook(view, "https://chat.brivane.ai/", LoadStage::Finished);
    EXPECT_EQ(view.evaluated.size(), 1u);
}

}  // namespace
}  // namespace brivane
