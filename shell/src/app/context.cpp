/*
 * Builds the generated context on a thread with an explicit stack size.
 * build_context_on_own_thread passes a Job to run_job, joins the thread and reads the outcome back
 * from the Job. A thread that cannot be made, an exception and an error from `build` each become a
 * failed Result.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <functional>
#include <optional>

namespace brivane {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct Job {
    const std::function<Result<Context>()>* build;
    std::optional<Result<Context>> result;
    bool faulted = false;
};

void* run_job(void* arg) {
    auto* job = static_cast<Job*>(arg);
    // An exception leaving a thread's start function would end the process, so it becomes a flag
    // for the waiting side.
    try {
        job->result.emplace((*job->build)());
    } catch (...) {
        job->faulted = true;
    }
    return nullptr;
}

}  // namespace

Result<Context> build_context() {
    Context context;
    context.settings = &settings();
    context.pages = pages::AssetTable();
    return context;
}

Result<Context> build_context_on_own_thread(const std::function<Result<Context>()>& build) {
    Job job{&build, std::nullopt, false};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return fail("unable to create thread with 8MiB stack");
    pthread_t thread;
    const bool created = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
                         pthread_create(&thread, &attr, run_job, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!created) return fail("unable to create thread with 8MiB stack");
    // `job` lives in this stack frame, so a started thread must be joined before any return; the
    // join also makes its writes visible to the reads below.
    pthread_join(thread, nullptr);

    if (job.faulted || !job.result) {
        return fail("failed to build the generated context: a fault during creation");
    }
    if (!job.result->ok()) {
        return fail("failed to build the generated context during creation: " + job.result->error());
    }
    return std::move(*job.result);
}

}  // namespace brivane
