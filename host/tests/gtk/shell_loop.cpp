#include "shell_loop.hpp"

#include <algorithm>

namespace shell_harness {
namespace {

void page_result_cb(GObject* view, GAsyncResult* result, gpointer data) {
    // The holder outlives a wait that gave up, so a late answer lands somewhere harmless.
    auto owner = std::unique_ptr<std::shared_ptr<PageResult>>(
        static_cast<std::shared_ptr<PageResult>*>(data));
    PageResult& page = **owner;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (value) {
        char* json = jsc_value_to_json(value, 0);
        page.value = json ? nlohmann::json::parse(json) : nlohmann::json();
        g_free(json);
        g_object_unref(value);
    } else {
        page.error = error ? error->message : "unknown";
        g_clear_error(&error);
    }
    page.done = true;
}

}  // namespace

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    // Wakes the loop now and then, so the deadline is seen even when nothing else happens.
    guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

GtkWindow* main_window() {
    GList* windows = gtk_application_get_windows(GTK_APPLICATION(g_application_get_default()));
    return windows ? GTK_WINDOW(windows->data) : nullptr;
}

WebKitWebView* main_view() {
    return WEBKIT_WEB_VIEW(gtk_widget_get_first_child(gtk_window_get_child(main_window())));
}

std::shared_ptr<PageResult> await_page(const std::string& body, GVariant* arguments,
                                       std::chrono::milliseconds deadline) {
    auto page = std::make_shared<PageResult>();
    webkit_web_view_call_async_javascript_function(main_view(), body.c_str(), -1, arguments,
                                                   nullptr, nullptr, nullptr, page_result_cb,
                                                   new std::shared_ptr<PageResult>(page));
    wait_until([&] { return page->done; }, deadline);
    return page;
}

LoopWatch::LoopWatch() : last_(Clock::now()) {
    source_ = g_timeout_add_full(G_PRIORITY_HIGH, 2, tick_cb, this, nullptr);
}

LoopWatch::~LoopWatch() { g_source_remove(source_); }

double LoopWatch::longest_stall_ms() const {
    return std::max(longest_, Clock::now() - last_) / std::chrono::duration<double, std::milli>(1);
}

gboolean LoopWatch::tick_cb(gpointer data) {
    auto* self = static_cast<LoopWatch*>(data);
    auto now = Clock::now();
    self->longest_ = std::max(self->longest_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
}

bool load_and_wait(const std::function<void(WebKitWebView*)>& start) {
    WebKitWebView* view = main_view();
    start(view);
    return wait_until([&] { return !webkit_web_view_is_loading(view); });
}

}  // namespace shell_harness
