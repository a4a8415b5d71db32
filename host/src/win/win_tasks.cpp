#include "win_tasks.hpp"

#include <windows.h>

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backend.hpp"

namespace korvena::win {
namespace {

constexpr UINT kTasksDone = WM_APP + 1;
// While tasks run, the finished ones are also looked for this often: a wake-up that a full
// message queue refused is not lost, since the system makes timer messages without queueing
// them.
constexpr UINT_PTR kSweepTimer = 1;
constexpr UINT kSweepMilliseconds = 100;

struct Task {
    std::function<Reply()> work;
    Respond respond;
    std::optional<Reply> reply;
};

// The main thread's, except `finished` and `wake_up_posted`, which the workers share with it
// under `lock`. A task is made and destroyed on the main thread alone.
struct Tasks {
    HWND window = nullptr;
    std::deque<std::unique_ptr<Task>> waiting;
    int running = 0;

    std::mutex lock;
    std::vector<std::unique_ptr<Task>> finished;
    bool wake_up_posted = false;
};

// Never destroyed: a worker may still finish a task while the process ends, and a reply that no
// loop takes any more is never made.
Tasks& tasks() {
    static Tasks& all = *new Tasks;
    return all;
}

void CALLBACK work_cb(PTP_CALLBACK_INSTANCE, void* data) {
    auto* task = static_cast<Task*>(data);
    try {
        task->reply = task->work();
    } catch (const std::exception& error) {
        task->reply = Reply(Error{error.what()});
    }
    Tasks& all = tasks();
    std::lock_guard held(all.lock);
    all.finished.emplace_back(task);
    // One wake-up for all that finish before the main thread gets to them.
    if (!all.wake_up_posted)
        all.wake_up_posted = PostMessageW(all.window, kTasksDone, 0, 0) != FALSE;
}

// Starts what waits, as far as there is room.
void start_waiting(Tasks& all) {
    while (all.running < kTasksAtOnce && !all.waiting.empty()) {
        // The worker's until it hands it back.
        Task* task = all.waiting.front().release();
        all.waiting.pop_front();
        if (!TrySubmitThreadpoolCallback(work_cb, task, nullptr)) {
            std::unique_ptr<Task> refused(task);
            refused->respond(Error{"the system's thread pool refused the task"});
            continue;
        }
        if (all.running++ == 0) SetTimer(all.window, kSweepTimer, kSweepMilliseconds, nullptr);
    }
}

void deliver_finished(Tasks& all) {
    std::vector<std::unique_ptr<Task>> done;
    {
        std::lock_guard held(all.lock);
        done.swap(all.finished);
        all.wake_up_posted = false;
    }
    all.running -= static_cast<int>(done.size());
    if (all.running == 0) KillTimer(all.window, kSweepTimer);
    start_waiting(all);
    for (auto& task : done) task->respond(std::move(*task->reply));
}

LRESULT CALLBACK deliver_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kTasksDone || (message == WM_TIMER && wparam == kSweepTimer)) {
        deliver_finished(tasks());
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A message-only window of the main thread: the replies are delivered by its loop, also while
// a modal dialog runs its own.
HWND delivery_window() {
    WNDCLASSW type{};
    type.lpfnWndProc = deliver_proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"korvena-task-replies";
    RegisterClassW(&type);
    return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           type.hInstance, nullptr);
}

}  // namespace

void run_task(std::function<Reply()> work, Respond respond) {
    Tasks& all = tasks();
    if (!all.window) all.window = delivery_window();
    all.waiting.push_back(std::make_unique<Task>(Task{std::move(work), std::move(respond), {}}));
    start_waiting(all);
}

}  // namespace korvena::win
