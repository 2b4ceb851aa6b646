/*
 * Checks App's restart, its exit clean-up and its script calls into a window, using a fake backend
 * and a fake process. The fake process logs its steps and throws ExitCalled where a real one would
 * end, so a test can go on to check the exit code and the order of events.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/app.hpp"
#include "support/fake_platform.hpp"

namespace brivane {
namespace {

using test::ExitCalled;
using test::FakeBackend;
using test::FakeProcess;

// Gives the code carried by ExitCalled, or -1 when the action returns normally, so a result of 0
// also proves that the process was told to end.
int exit_code_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const ExitCalled& exit) {
        return exit.code;
    }
    return -1;
}

TEST(Restart, CleansUpStartsTheSameProgramWithTheSameArgumentsAndExitsZero) {
    FakeBackend backend;
    FakeProcess process;
    App app(backend, process);
    app.add_exit_cleanup([&] { process.log.push_back("cleanup"); });

    EXPECT_EQ(exit_code_of([&] { app.restart(); }), 0);
    // The clean-up has to come before the spawn, so that the new process does not start while the
    // old one still has work to undo.
    EXPECT_EQ(process.log, (std::vector<std::string>{"cleanup", "spawn", "exit 0"}));
    ASSERT_EQ(process.spawned.size(), 1u);
    EXPECT_EQ(process.spawned[0].program, process.executable);
    EXPECT_EQ(process.spawned[0].args, process.args);
}

TEST(Restart, AFailedSpawnStillEndsTheProcess) {
    FakeBackend backend;
    FakeProcess process;
    process.spawn_error = "no such file";
    App app(backend, process);
    EXPECT_EQ(exit_code_of([&] { app.restart(); }), 0);
    EXPECT_EQ(process.log, (std::vector<std::string>{"spawn", "exit 0"}));
}

TEST(Restart, FromAnotherThreadWithoutALoopTheCallerRestartsItself) {
    FakeBackend backend;
    FakeProcess process;
    // With posts refused, the restart cannot be handed to the loop's thread.
    backend.accept_posts = false;
    App app(backend, process);
    int code = -1;
    // The exception has to be caught inside the worker: one that leaves a thread's function ends
    // the whole program.
    std::thread worker([&] { code = exit_code_of([&] { app.restart(); }); });
    worker.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(process.log, (std::vector<std::string>{"spawn", "exit 0"}));
}

TEST(App, TheExitCleanUpRunsOnceNewestFirst) {
    FakeBackend backend;
    FakeProcess process;
    App app(backend, process);
    std::vector<int> ran;
    app.add_exit_cleanup([&] { ran.push_back(1); });
    app.add_exit_cleanup([&] { ran.push_back(2); });
    app.run_exit_cleanup();
    // Ending the process runs it again: nothing more happens.
    EXPECT_EQ(exit_code_of([&] { app.restart(); }), 0);
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST(App, EvaluateReachesTheNamedWindowFromAnyThread) {
    FakeBackend backend;
    FakeProcess process;
    App app(backend, process);
    EXPECT_FALSE(app.evaluate("main", "a()").ok());  // no window yet

    // The first window in the settings is the one named main, which the calls below look up.
    ASSERT_TRUE(backend.create_window(settings().windows.at(0)).ok());
    EXPECT_TRUE(app.evaluate("main", "a()").ok());
    EXPECT_EQ(app.webview("main"), backend.webview("main"));

    // From a worker the request is queued to the loop, which runs it later.
    std::thread worker([&] { EXPECT_TRUE(app.evaluate("main", "b()").ok()); });
    worker.join();
    // Success on the worker means just that the request was queued: b() is missing here until the
    // posted function is run by hand below.
    EXPECT_EQ(backend.view("main").evaluated, std::vector<std::string>{"a()"});
    ASSERT_EQ(backend.posted.size(), 1u);
    backend.posted[0]();
    EXPECT_EQ(backend.view("main").evaluated, (std::vector<std::string>{"a()", "b()"}));

    backend.accept_posts = false;
    // Evaluate reports failure when the loop takes no more requests, where restart carries on in
    // the calling thread.
    std::thread late([&] { EXPECT_FALSE(app.evaluate("main", "c()").ok()); });
    late.join();
}

}  // namespace
}  // namespace brivane
