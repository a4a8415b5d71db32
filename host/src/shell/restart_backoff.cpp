#include "restart_backoff.hpp"

#include <algorithm>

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

}  // namespace korvena
