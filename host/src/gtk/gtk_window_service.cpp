#include "gtk_window_service.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "../command_args.hpp"
#include "gtk_screen.hpp"

namespace korvena::gtk {
namespace {

using WindowCommand = std::function<Reply(const ShellWindow&)>;

Json size_json(GtkWidget* widget) {
    int scale = gtk_widget_get_scale_factor(widget);
    return {{"width", gtk_widget_get_width(widget) * scale},
            {"height", gtk_widget_get_height(widget) * scale}};
}

// Where `widget`'s top-left corner is inside its window's surface, in physical pixels.
ScreenPoint offset_in_surface(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), inside;
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &origin, &inside)) inside = origin;
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    int scale = gtk_widget_get_scale_factor(widget);
    return {int((inside.x + surface_x) * scale), int((inside.y + surface_y) * scale)};
}

Reply screen_position(GtkWidget* widget) {
    auto surface = surface_origin(gtk_native_get_surface(gtk_widget_get_native(widget)));
    if (!surface) return surface.error();
    ScreenPoint offset = offset_in_surface(widget);
    return Json{{"x", surface->x + offset.x}, {"y", surface->y + offset.y}};
}

bool has_state(const ShellWindow& w, GdkToplevelState state) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w.window));
    return surface && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & state);
}

std::string theme_of(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    std::string name = theme ? theme : "";
    g_free(theme);
    return prefer_dark || name.ends_with("-dark") || name.ends_with(":dark") ? "dark" : "light";
}

Json monitor_or_null(GdkMonitor* monitor) { return monitor ? monitor_json(monitor) : Json(); }

const std::map<std::string_view, WindowCommand>& window_commands() {
    static const std::map<std::string_view, WindowCommand> commands{
        {"title",
         [](const ShellWindow& w) {
             return Json(gtk_window_get_title(w.window) ? gtk_window_get_title(w.window) : "");
         }},
        {"scale_factor",
         [](const ShellWindow& w) {
             return Json(double(gtk_widget_get_scale_factor(GTK_WIDGET(w.window))));
         }},
        {"theme", [](const ShellWindow& w) { return Json(theme_of(GTK_WIDGET(w.window))); }},
        // The client area is what the web view fills.
        {"inner_size", [](const ShellWindow& w) { return Json(size_json(GTK_WIDGET(w.view))); }},
        {"outer_size", [](const ShellWindow& w) { return Json(size_json(GTK_WIDGET(w.window))); }},
        {"inner_position",
         [](const ShellWindow& w) { return screen_position(GTK_WIDGET(w.view)); }},
        {"outer_position",
         [](const ShellWindow& w) { return screen_position(GTK_WIDGET(w.window)); }},
        {"is_fullscreen",
         [](const ShellWindow& w) { return Json(bool(gtk_window_is_fullscreen(w.window))); }},
        {"is_maximized",
         [](const ShellWindow& w) { return Json(bool(gtk_window_is_maximized(w.window))); }},
        {"is_minimized",
         [](const ShellWindow& w) { return Json(has_state(w, GDK_TOPLEVEL_STATE_MINIMIZED)); }},
        {"is_focused",
         [](const ShellWindow& w) { return Json(bool(gtk_window_is_active(w.window))); }},
        {"is_decorated",
         [](const ShellWindow& w) { return Json(bool(gtk_window_get_decorated(w.window))); }},
        {"is_resizable",
         [](const ShellWindow& w) { return Json(bool(gtk_window_get_resizable(w.window))); }},
        {"is_closable",
         [](const ShellWindow& w) { return Json(bool(gtk_window_get_deletable(w.window))); }},
        {"is_visible",
         [](const ShellWindow& w) {
             return Json(bool(gtk_widget_get_visible(GTK_WIDGET(w.window))));
         }},
        {"is_enabled",
         [](const ShellWindow& w) {
             return Json(bool(gtk_widget_get_sensitive(GTK_WIDGET(w.window))));
         }},
        // GTK 4 has no switches of its own for these, so the window keeps what its record says.
        {"is_maximizable", [](const ShellWindow& w) { return Json(w.config->maximizable); }},
        {"is_minimizable", [](const ShellWindow& w) { return Json(w.config->minimizable); }},
        // GTK 4 cannot keep a window above others, so none is.
        {"is_always_on_top", [](const ShellWindow&) { return Json(false); }},
        {"current_monitor",
         [](const ShellWindow& w) {
             GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w.window));
             return monitor_or_null(surface ? gdk_display_get_monitor_at_surface(
                                                  gdk_surface_get_display(surface), surface)
                                            : nullptr);
         }},
        {"internal_toggle_maximize",
         [](const ShellWindow& w) {
             if (w.config->maximizable && gtk_window_get_resizable(w.window)) {
                 if (gtk_window_is_maximized(w.window)) gtk_window_unmaximize(w.window);
                 else gtk_window_maximize(w.window);
             }
             return Json(nullptr);
         }},
    };
    return commands;
}

Reply monitor_from_point(const CommandCall& call) {
    CommandArgs args(call, "monitor_from_point");
    auto x = args.number("x");
    if (!x) return x.error();
    auto y = args.number("y");
    if (!y) return y.error();
    for (GdkMonitor* monitor : monitors(gdk_display_get_default())) {
        int scale = gdk_monitor_get_scale_factor(monitor);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        if (x.value() >= area.x * scale && x.value() < (area.x + area.width) * scale &&
            y.value() >= area.y * scale && y.value() < (area.y + area.height) * scale)
            return monitor_json(monitor);
    }
    return Json();
}

// The window a call is about, or why there is none.
Result<const ShellWindow*> target_window(const Windows& windows, const CommandCall& call,
                                         std::string_view command, const Caller& caller) {
    auto label = CommandArgs(call, command).optional_text("label");
    if (!label) return label.error();
    std::string wanted = label.value().value_or(caller.window_label);
    const ShellWindow* window = windows.find(wanted);
    if (!window) return Error{"window not found: " + wanted};
    return window;
}

Reply with_window(const Windows& windows, const CommandCall& call, std::string_view command,
                  const Caller& caller, const WindowCommand& command_on) {
    auto window = target_window(windows, call, command, caller);
    if (!window) return window.error();
    return command_on(*window.value());
}

}  // namespace

bool WindowService::handle(std::string_view command, const CommandCall& call, const Caller& caller,
                           const Respond& respond) {
    GdkDisplay* display = gdk_display_get_default();
    if (auto on_window = window_commands().find(command); on_window != window_commands().end()) {
        respond(with_window(windows_, call, command, caller, on_window->second));
    } else if (command == "get_all_windows") {
        Json labels = Json::array();
        for (const ShellWindow& w : windows_.all()) labels.push_back(w.config->label);
        respond(labels);
    } else if (command == "available_monitors") {
        Json list = Json::array();
        for (GdkMonitor* monitor : monitors(display)) list.push_back(monitor_json(monitor));
        respond(list);
    } else if (command == "primary_monitor") {
        respond(monitor_or_null(primary_monitor(display)));
    } else if (command == "monitor_from_point") {
        respond(monitor_from_point(call));
    } else if (command == "cursor_position") {
        auto pointer = pointer_position(display);
        respond(pointer ? Reply(Json{{"x", pointer->x}, {"y", pointer->y}})
                        : Reply(pointer.error()));
    } else {
        return false;
    }
    return true;
}

bool WebviewService::handle(std::string_view command, const CommandCall& call, const Caller& caller,
                            const Respond& respond) {
    if (command == "get_all_webviews") {
        Json views = Json::array();
        for (const ShellWindow& w : windows_.all())
            views.push_back({{"label", w.config->label}, {"windowLabel", w.config->label}});
        respond(views);
    } else if (command == "webview_size") {
        respond(with_window(windows_, call, command, caller, [](const ShellWindow& w) {
            return Json(size_json(GTK_WIDGET(w.view)));
        }));
    } else if (command == "webview_position") {
        // Relative to the window's client area, which the web view fills from its corner.
        respond(with_window(windows_, call, command, caller, [](const ShellWindow& w) {
            ScreenPoint view = offset_in_surface(GTK_WIDGET(w.view));
            ScreenPoint client = offset_in_surface(gtk_window_get_child(w.window));
            return Json{{"x", view.x - client.x}, {"y", view.y - client.y}};
        }));
    } else {
        // The developer tools are switched off in this build, so there is nothing to toggle.
        return false;
    }
    return true;
}

}  // namespace korvena::gtk
