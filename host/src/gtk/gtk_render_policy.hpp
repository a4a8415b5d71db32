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

// The same, asked of the X server named `display_name` through EGL, as GDK asks it on X11, on
// a connection of its own, so that any thread may ask (Xlib guards itself for threads from
// its start since 1.8); nothing where that way is closed (no EGL for X11, no context without
// a surface).
std::optional<std::string> x11_renderer_name(const std::string& display_name);

// Whether a GL renderer of that name draws on the processor; no GL at all counts as such.
bool is_software_renderer(const std::optional<std::string>& renderer);

// Asking the driver takes a GL context, which costs more than anything else the shell does
// before its window has a web view: on X11 the question starts here, on a thread and a
// connection of its own, and the rest of start-up goes on meanwhile. Elsewhere, and where
// that way gives no answer, GDK is asked when the answer is needed.
void start_render_probe(GdkDisplay* display);

// The renderer name for `display`: the answer to the question started early, or GDK's.
std::optional<std::string> display_renderer_name(GdkDisplay* display);

// Sets the view's acceleration to what this machine's GL driver is good for.
void apply_render_policy(WebKitSettings* settings);

}  // namespace korvena::gtk
