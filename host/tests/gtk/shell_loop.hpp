#pragma once
// The shell's loop from outside: runs it until something holds, finds the window and its web
// view, and awaits page promises with a deadline each, since a promise that never settles
// never calls back. Shared by the tests in the real shell and the window benchmark.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace shell_harness {

using namespace std::chrono_literals;

inline constexpr const char* kDrawingPage = "korvena://localhost/";

// Runs the loop until `done` holds or the deadline passes; says whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = 20s);

GtkWindow* main_window();
WebKitWebView* main_view();

// What an awaited page function gave: its value as JSON, or nothing by the deadline.
struct PageResult {
    bool done = false;
    std::optional<nlohmann::json> value;
    std::string error;
};

// Runs `body` as an async function in the page with `arguments` (a vardict, or none) and waits
// for what it returns.
std::shared_ptr<PageResult> await_page(const std::string& body, GVariant* arguments = nullptr,
                                       std::chrono::milliseconds deadline = 20s);

// The longest time the main loop went without running a source of its own while the holder
// lived: while the host handles a post, nothing else on its main thread runs.
class LoopWatch {
public:
    LoopWatch();
    ~LoopWatch();
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    double longest_stall_ms() const;

private:
    using Clock = std::chrono::steady_clock;
    static gboolean tick_cb(gpointer data);

    guint source_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

// Page script that fetches the PNG the host keeps of the page's drawing, part after part as the
// page does at load, into `bytes` (a Uint8Array, or null while the host keeps none), beside
// `invoke`. It throws when a newer picture replaces the kept one meanwhile.
inline constexpr const char* kFetchKeptPng = R"js(
    const invoke = window.__KORVENA__.core.invoke;
    let picture = (await invoke("plugin:recovery|fetch", {}))?.picture;
    const bytes = picture ? new Uint8Array(picture.size) : null;
    for (let offset = 0; picture; ) {
        const part = Uint8Array.fromBase64(picture.part);
        bytes.set(part, offset);
        offset += part.length;
        if (offset >= bytes.length) break;
        ({ picture } = await invoke("plugin:recovery|fetch", { id: picture.id, offset }));
    }
)js";

// Starts a load in the view; says whether it finished by the deadline.
bool load_and_wait(const std::function<void(WebKitWebView*)>& start);

}  // namespace shell_harness
