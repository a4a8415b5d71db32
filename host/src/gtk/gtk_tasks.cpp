#include "gtk_tasks.hpp"

#include <glib.h>

#include <exception>
#include <optional>

#include "backend.hpp"

namespace korvena::gtk {
namespace {

struct Task {
    std::function<Reply()> work;
    Respond respond;
    std::optional<Reply> reply;
};

gboolean deliver_cb(gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->respond(std::move(*task->reply));
    return G_SOURCE_REMOVE;
}

void work_cb(gpointer data, gpointer) {
    auto* task = static_cast<Task*>(data);
    try {
        task->reply = task->work();
    } catch (const std::exception& error) {
        task->reply = Reply(Error{error.what()});
    }
    // Queued for the main loop, never run here: invoking on a context that nobody owns (as
    // once the application has returned) would run the reply on this worker, and with it
    // WebKit calls off the main thread. A reply that no loop takes any more is never made.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_cb, task,
                    [](gpointer done) { delete static_cast<Task*>(done); });
}

GThreadPool* pool() {
    static GThreadPool* workers = g_thread_pool_new(work_cb, nullptr, kTasksAtOnce, FALSE, nullptr);
    return workers;
}

}  // namespace

void run_task(std::function<Reply()> work, Respond respond) {
    g_thread_pool_push(pool(), new Task{std::move(work), std::move(respond), std::nullopt},
                       nullptr);
}

}  // namespace korvena::gtk
