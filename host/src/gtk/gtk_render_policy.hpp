#pragma once
// How the web view renders on this machine, chosen once at start-up from the GL driver the
// system reports.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvena::gtk {

// The renderer name the system's GL driver gives a new context on `display`, or nothing where
// no context can be made.
std::optional<std::string> gl_renderer_name(GdkDisplay* display);

// Whether a GL renderer of that name draws on the processor; no GL at all counts as such.
bool is_software_renderer(const std::optional<std::string>& renderer);

// Sets the view's acceleration to what this machine's GL driver is good for.
void apply_render_policy(WebKitSettings* settings);

}  // namespace korvena::gtk
