#pragma once
// At most a few events of one kind in each period, with a count of those held back, so that
// something repeated without end cannot flood the standard error stream.

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace korvena {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    RateLimit(int per_period, Clock::duration period) : per_period_(per_period), period_(period) {}

    // Whether the event at `now` may be reported; if so, how many were held back since the
    // last one that was.
    std::optional<std::uint64_t> take(Clock::time_point now);
    // How many were held back since the last one reported, and none from now on.
    std::uint64_t take_held_back() { return std::exchange(held_back_, 0); }

private:
    int per_period_;
    Clock::duration period_;
    Clock::time_point period_start_{};
    int taken_ = 0;
    std::uint64_t held_back_ = 0;
};

}  // namespace korvena
