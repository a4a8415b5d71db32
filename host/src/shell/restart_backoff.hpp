#pragma once
// When a window's web view is started again after it failed: its page's process died or hung,
// the runtime's browser process went, or the web view could not be made at all. Each failure in
// a row waits twice as long as the one before, so that a process that dies at every start does
// not keep the machine busy; a page that stayed up for a while starts the count anew. After a
// few restarts in a row the failures count as repeated: the backend stops spinning (Windows
// gives up with its Error dialog, Linux goes on trying at the longest delay only).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvena {

class RestartBackoff {
public:
    using Clock = std::chrono::steady_clock;
    using Delay = std::chrono::milliseconds;

    static constexpr Delay kFirstDelay{250};
    static constexpr Delay kLongestDelay{4000};
    // 0.25 + 0.5 + 1 + 2 + 4 seconds: the last of them already waits the longest delay.
    static constexpr unsigned kRestartsInARow = 5;
    // A page up this long since its restart has recovered: a later failure is a first one.
    static constexpr std::chrono::seconds kStaysUp{30};

    struct Restart {
        Delay delay;
        unsigned failures_in_a_row;
        // More failures in a row than restarts allowed; the delay is then the longest.
        bool repeated;
    };

    // A failure at `now`, and when to start again: `delay` after it.
    Restart failed(Clock::time_point now);

private:
    unsigned failures_ = 0;
    std::optional<Clock::time_point> restarted_at_;
};

// The line a backend writes for each restart: what failed, how often in a row once the failures
// repeat, and what comes after which delay, as in "the web process crashed (6 times in a row);
// reloading the page in 4 s".
std::string restart_line(std::string_view failed, std::string_view next,
                         const RestartBackoff::Restart& restart);

}  // namespace korvena
