#include "win_tasks.hpp"

#include <windows.h>

#include <exception>
#include <optional>

namespace korvena::win {
namespace {

constexpr UINT kTaskDone = WM_APP + 1;

struct Task {
    std::function<Reply()> work;
    Respond respond;
    HWND deliver_to;
    std::optional<Reply> reply;
};

LRESULT CALLBACK deliver_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kTaskDone) return DefWindowProcW(window, message, wparam, lparam);
    auto* task = reinterpret_cast<Task*>(lparam);
    task->respond(std::move(*task->reply));
    delete task;
    return 0;
}

// A message-only window of the main thread: replies posted to it are delivered by the loop,
// also while a modal dialog runs its own.
HWND delivery_window() {
    static HWND window = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = deliver_proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"korvena-task-replies";
        RegisterClassW(&type);
        return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               type.hInstance, nullptr);
    }();
    return window;
}

void CALLBACK work_cb(PTP_CALLBACK_INSTANCE, void* data) {
    auto* task = static_cast<Task*>(data);
    try {
        task->reply = task->work();
    } catch (const std::exception& error) {
        task->reply = Reply(Error{error.what()});
    }
    if (!PostMessageW(task->deliver_to, kTaskDone, 0, reinterpret_cast<LPARAM>(task))) delete task;
}

}  // namespace

void run_task(std::function<Reply()> work, Respond respond) {
    auto* task = new Task{std::move(work), std::move(respond), delivery_window(), std::nullopt};
    if (TrySubmitThreadpoolCallback(work_cb, task, nullptr)) return;
    Respond failed = std::move(task->respond);
    delete task;
    failed(Error{"the system's thread pool refused the task"});
}

}  // namespace korvena::win
