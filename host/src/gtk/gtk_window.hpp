#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "../context.hpp"
#include "../result.hpp"

namespace korvena::gtk {

// A window of the application from its record, holding one web view on the page the record
// names. The view lives in `session` (the persistent profile) and `web_context` (the scheme).
Result<GtkWindow*> create_window(GtkApplication* application, const WindowConfig& config,
                                 WebKitWebContext* web_context, WebKitNetworkSession* session);

}  // namespace korvena::gtk
