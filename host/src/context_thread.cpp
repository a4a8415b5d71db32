#include "context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "fatal.hpp"

namespace korvena {
namespace {

struct Job {
    const std::function<Context()>* make;
    // Written once by the job's thread; read by the main thread only after joining it.
    std::optional<Context> slot;
};

std::string os_error(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

void* run_job(void* arg) {
    auto& job = *static_cast<Job*>(arg);
    set_report_thread_name(kContextThreadName);
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        job.slot = (*job.make)();
    } catch (...) {
        write_exception_report();
    }
    return nullptr;
}

}  // namespace

ContextOutcome build_context_on_thread(const std::function<Context()>& make,
                                       std::size_t stack_size) {
    Job job{&make, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return Error{"unable to create thread with 8MiB stack: " + os_error(rc)};

    if (int joined = pthread_join(thread, nullptr); joined != 0) return Error{os_error(joined)};
    if (!job.slot) return ContextPanicked{};
    return std::move(*job.slot);
}

}  // namespace korvena
