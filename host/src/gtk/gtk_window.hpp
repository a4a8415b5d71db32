#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "context.hpp"
#include "result.hpp"
#include "gtk_windows.hpp"

namespace korvena::gtk {

// A window of the application from its record, holding one web view on the page the record
// names. The view lives in `session` (the persistent profile) and `web_context` (the scheme),
// and takes its scripts and message handlers from `content`; the window shows `icon_name`.
Result<ShellWindow> create_window(GtkApplication* application, const WindowConfig& config,
                                  WebKitWebContext* web_context, WebKitNetworkSession* session,
                                  WebKitUserContentManager* content, const char* icon_name);

}  // namespace korvena::gtk
