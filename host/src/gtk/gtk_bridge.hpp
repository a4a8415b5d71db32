#pragma once
// The command bridge's channel in WebKit: the shell's global scripts in every document of the
// application origin, and each page's posts carried to the bridge with the reply sent back.

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "bridge.hpp"
#include "context.hpp"
#include "event_delivery.hpp"
#include "gtk_ptr.hpp"

namespace korvena {
// The page side of WebKit's channel, compiled in from scripts/gtk_channel.js.
std::string_view gtk_channel_script();
}  // namespace korvena

namespace korvena::gtk {

// A content manager for one web view, holding the context's global scripts (the invoke key
// given to the first) and the bridge's message handler.
GObjectPtr<WebKitUserContentManager> page_content(const Context& context, const InvokeKey& key);

// Carries the command calls of `view`'s pages to `bridge` as calls of window `window_label`.
// `page_replaced` is called whenever the view commits a new document.
void connect_bridge(WebKitWebView* view, Bridge& bridge, std::string window_label,
                    std::function<void()> page_replaced);

// Has the page in `view` run its listeners' callbacks with the event, if it still is a page of
// the application origin when it gets to it.
void deliver_event(WebKitWebView* view, const EventDelivery& delivery);

}  // namespace korvena::gtk
