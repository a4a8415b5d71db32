#include <pthread.h>

#include <cstring>

#include "platform.hpp"

namespace korvena {
namespace {

std::string os_error(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

struct Start {
    const char* name;
    const std::function<void()>* job;
};

void* run_start(void* arg) {
    auto& start = *static_cast<Start*>(arg);
    // Linux keeps 15 characters of a thread's name; longer names are refused, not cut.
    pthread_setname_np(pthread_self(), start.name);
    (*start.job)();
    return nullptr;
}

}  // namespace

std::optional<ThreadFailure> run_thread_to_end(const char* name, std::size_t stack_size,
                                               const std::function<void()>& job) {
    Start start{name, &job};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, run_start, &start);
    pthread_attr_destroy(&attr);
    if (rc != 0) return ThreadFailure{ThreadFailure::Stage::start, os_error(rc)};
    if (int joined = pthread_join(thread, nullptr); joined != 0)
        return ThreadFailure{ThreadFailure::Stage::wait, os_error(joined)};
    return std::nullopt;
}

}  // namespace korvena
