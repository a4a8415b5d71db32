#include "restart_backoff.hpp"

#include <algorithm>
#include <cstdio>

namespace korvena {

RestartBackoff::Restart RestartBackoff::failed(Clock::time_point now) {
    if (restarted_at_ && now - *restarted_at_ >= kStaysUp) failures_ = 0;
    ++failures_;
    bool repeated = failures_ > kRestartsInARow;
    // Doubled once for each failure before this one, up to the longest delay.
    Delay delay =
        repeated ? kLongestDelay : std::min(kFirstDelay * (1u << (failures_ - 1)), kLongestDelay);
    restarted_at_ = now + delay;
    return {delay, failures_, repeated};
}

std::string restart_line(std::string_view failed, std::string_view next,
                         const RestartBackoff::Restart& restart) {
    std::string line(failed);
    if (restart.repeated)
        line += " (" + std::to_string(restart.failures_in_a_row) + " times in a row)";
    char delay[32];
    std::snprintf(delay, sizeof delay, "%g s", restart.delay.count() / 1000.0);
    return line + "; " + std::string(next) + " in " + delay;
}

}  // namespace korvena
