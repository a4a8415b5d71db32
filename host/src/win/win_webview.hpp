#pragma once
// A window's web view on the web-view runtime: its environment and controller, its settings, the
// page it loads, its requests for new windows, the events it hands to the application origin's
// requests (win_scheme) and to the bridge's channel (win_bridge), and its recovery when it
// cannot be made or one of its processes fails: each restart waits the back-off's delay, and
// failures that repeat end with the Error dialog.

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "bridge.hpp"
#include "context.hpp"
#include "event_delivery.hpp"
#include "result.hpp"

namespace korvena::win {

struct WebviewParts {
    const Context& context;
    const InvokeKey& key;
    Bridge& bridge;
    // Called whenever the web view starts on a new document, which has none of the old one's
    // callbacks.
    std::function<void()> page_replaced;
};

// A window's web view as the rest of the shell asks about it and of it.
class WindowWebview {
public:
    virtual ~WindowWebview() = default;
    // Where the web view sits in its window's client area, in physical pixels; empty until the
    // runtime has made it.
    virtual RECT bounds() const = 0;
    // Has the page run its listeners' callbacks with the event, if the web view still shows a
    // page of the application origin. The page gets it from its message loop, never before
    // this returns.
    virtual void deliver_event(const EventDelivery& delivery) = 0;
};

// Starts making the web view of `window`, which lives as long as the window. The runtime
// finishes it later on this thread's message loop. Once the web view cannot go on, after the
// missing-runtime or the Error dialog, `failed` is told why.
Result<std::shared_ptr<WindowWebview>> create_webview(HWND window, const WindowConfig& config,
                                                      WebviewParts parts,
                                                      std::function<void(Error)> failed);

}  // namespace korvena::win
