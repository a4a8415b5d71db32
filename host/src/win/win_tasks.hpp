#pragma once
// The shell's worker threads, for work that may block: it runs on the system's thread pool, a
// few tasks at a time, and its reply is handed back to the main thread, whose window-message
// loop delivers it, even where the thread's message queue is full.

#include <functional>

#include "command.hpp"

namespace korvena::win {

// Call on the main thread.
void run_task(std::function<Reply()> work, Respond respond);

}  // namespace korvena::win
