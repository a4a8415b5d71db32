#pragma once
// Where a platform backend plugs into the core. Each backend (gtk/, win/) defines everything
// declared here, and the core asks nothing else of it: a new question for the platform becomes
// a new hook in this file, defined once in each backend. Every hook is called on the main
// thread unless it says otherwise. What the core needs from the operating system itself
// (threads, randomness, the error stream, paths) is the platform layer's, in base/platform.hpp.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "event_delivery.hpp"
#include "result.hpp"
#include "window_types.hpp"

namespace korvena {

class App;

// The event loop: runs the platform's loop, creates the context's windows when it is ready and
// returns the exit code once the last window is gone, or why the windows could not be set up.
Result<int> run_event_loop(App& app);

// The folder lookup: where a folder named like "download", "config" or "app_data" is on this
// system; nothing when the system has no such folder. The application's own folders are named
// after its identifier inside the user's folders.
std::optional<std::string> system_folder(std::string_view name, const std::string& identifier);

// The most tasks that run on worker threads at once: enough for a few system launches together.
// The rest wait their turn, so that a page that calls without end cannot have the system make
// a thread for each call.
inline constexpr int kTasksAtOnce = 4;

// The opener system: what the opener service needs from the platform.
class OpenerSystem {
public:
    virtual ~OpenerSystem() = default;
    // Runs `work` on a worker thread, at most kTasksAtOnce at a time, and hands its reply to
    // `respond` on the main thread. A task and its reply are made and destroyed on the main
    // thread only: a reply's last copy may call into a web view.
    virtual void run_task(std::function<Reply()> work, Respond respond) = 0;
    // The remaining calls run on worker threads. Without a program, the URL goes to the
    // system's default handler for its scheme.
    virtual Result<Unit> open_url(const std::string& url,
                                  const std::optional<std::string>& program) = 0;
    // `items` are canonical paths whose parent is `folder`.
    virtual Result<Unit> show_in_folder(const std::string& folder,
                                        const std::vector<std::string>& items) = 0;
};

std::shared_ptr<OpenerSystem> platform_opener_system();

// The window system: the open windows and the screen, as the window services ask about them.
// A window is one open window with its web view.
class ServiceWindow {
public:
    virtual ~ServiceWindow() = default;
    virtual const std::string& label() const = 0;
    virtual std::string title() const = 0;
    virtual double scale_factor() const = 0;
    virtual Theme theme() const = 0;
    virtual bool is(WindowState state) const = 0;
    virtual void set_maximized(bool maximized) = 0;
    virtual PixelSize size(WindowArea area) const = 0;
    // Where the area's top-left corner is on the screen; fails where the system keeps that to
    // itself, with the text the page receives.
    virtual Result<PixelPoint> position(WindowArea area) const = 0;
    // The monitor the window is on, if the system can tell.
    virtual std::optional<Monitor> monitor() const = 0;
    virtual PixelSize webview_size() const = 0;
    // Relative to the client area's top-left corner.
    virtual PixelPoint webview_position() const = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The open windows in the order they opened; a closed window is no longer among them.
    virtual std::vector<ServiceWindow*> windows() = 0;
    virtual ServiceWindow* find(std::string_view label) = 0;
    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
    // Fails, with the text the page receives, where the system keeps the pointer to itself.
    virtual Result<PixelPoint> cursor_position() = 0;
};

// The page's events: a backend's window system whose windows, found by label, have their page
// run each listener's callback with an event, if it still is a page of the application origin
// when it gets to it, and never before the call returns. The payload's text is shared by
// every window an event goes to: a backend sends it as it stands, without a copy of its own
// where it can. Web views are named after their windows, each of which holds one.
template <class Windows>
concept BackendWindows = std::derived_from<Windows, WindowSystem> &&
    requires(Windows& windows, std::string_view label, const EventDelivery& delivery) {
    windows.find(label)->deliver_event(delivery);
};

}  // namespace korvena
