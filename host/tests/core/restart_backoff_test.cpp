#include <gtest/gtest.h>

#include <vector>

#include "restart_backoff.hpp"

using namespace korvena;
using namespace std::chrono_literals;

namespace {

struct Failure {
    std::chrono::milliseconds after;  // since the restart the previous failure asked for
    std::chrono::milliseconds delay;
    unsigned in_a_row;
    bool repeated;
};

// Plays failures that each come `after` the restart the one before asked for.
void expect_restarts(const std::vector<Failure>& failures) {
    RestartBackoff backoff;
    RestartBackoff::Clock::time_point now{};
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const Failure& failure = failures[i];
        now += failure.after;
        RestartBackoff::Restart restart = backoff.failed(now);
        EXPECT_EQ(restart.delay, failure.delay) << "failure " << i + 1;
        EXPECT_EQ(restart.failures_in_a_row, failure.in_a_row) << "failure " << i + 1;
        EXPECT_EQ(restart.repeated, failure.repeated) << "failure " << i + 1;
        now += restart.delay;
    }
}

}  // namespace

TEST(RestartBackoff, DoublesTheDelayThenCountsTheFailuresAsRepeated) {
    expect_restarts({
        {0ms, 250ms, 1, false},
        {10ms, 500ms, 2, false},
        {10ms, 1000ms, 3, false},
        {10ms, 2000ms, 4, false},
        {10ms, 4000ms, 5, false},
        {10ms, 4000ms, 6, true},
        {10ms, 4000ms, 7, true},
    });
}

TEST(RestartBackoff, APageThatStaysUpStartsTheCountAnew) {
    expect_restarts({
        {0ms, 250ms, 1, false},
        {1s, 500ms, 2, false},
        // Just short of staying up, then up long enough.
        {29'999ms, 1000ms, 3, false},
        {30s, 250ms, 1, false},
        {0ms, 500ms, 2, false},
    });
    // Also once the failures had counted as repeated.
    std::vector<Failure> repeated;
    for (unsigned i = 1; i <= 7; ++i)
        repeated.push_back({0ms, i <= 5 ? 250ms * (1 << (i - 1)) : 4000ms, i, i > 5});
    repeated.push_back({30s, 250ms, 1, false});
    expect_restarts(repeated);
}
