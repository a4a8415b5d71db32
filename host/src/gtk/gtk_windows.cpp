#include "gtk_windows.hpp"

#include "gtk_bridge.hpp"
#include "gtk_screen.hpp"

namespace korvena::gtk {
namespace {

PixelSize size_of(GtkWidget* widget) {
    int scale = gtk_widget_get_scale_factor(widget);
    return {gtk_widget_get_width(widget) * scale, gtk_widget_get_height(widget) * scale};
}

// Where `widget`'s top-left corner is inside its window's surface.
PixelPoint offset_in_surface(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), inside;
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &origin, &inside)) inside = origin;
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    int scale = gtk_widget_get_scale_factor(widget);
    return {int((inside.x + surface_x) * scale), int((inside.y + surface_y) * scale)};
}

Result<PixelPoint> screen_position(GtkWidget* widget) {
    auto surface = surface_origin(gtk_native_get_surface(gtk_widget_get_native(widget)));
    if (!surface) return surface.error();
    PixelPoint offset = offset_in_surface(widget);
    return PixelPoint{surface->x + offset.x, surface->y + offset.y};
}

}  // namespace

std::string ShellWindow::title() const {
    const char* title = gtk_window_get_title(window);
    return title ? title : "";
}

double ShellWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

Theme ShellWindow::theme() const {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme, nullptr);
    std::string name = theme ? theme : "";
    g_free(theme);
    return prefer_dark || name.ends_with("-dark") || name.ends_with(":dark") ? Theme::dark
                                                                             : Theme::light;
}

bool ShellWindow::is(WindowState state) const {
    switch (state) {
        case WindowState::fullscreen:
            return gtk_window_is_fullscreen(window);
        case WindowState::maximized:
            return gtk_window_is_maximized(window);
        case WindowState::minimized: {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
            return surface &&
                   (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        }
        case WindowState::focused:
            return gtk_window_is_active(window);
        case WindowState::decorated:
            return gtk_window_get_decorated(window);
        case WindowState::resizable:
            return gtk_window_get_resizable(window);
        case WindowState::closable:
            return gtk_window_get_deletable(window);
        case WindowState::visible:
            return gtk_widget_get_visible(GTK_WIDGET(window));
        case WindowState::enabled:
            return gtk_widget_get_sensitive(GTK_WIDGET(window));
        // GTK 4 has no switches of its own for these, so the window keeps what its record says.
        case WindowState::maximizable:
            return config->maximizable;
        case WindowState::minimizable:
            return config->minimizable;
        // GTK 4 cannot keep a window above others, so none is.
        case WindowState::always_on_top:
            break;
    }
    return false;
}

void ShellWindow::set_maximized(bool maximized) {
    if (maximized) gtk_window_maximize(window);
    else gtk_window_unmaximize(window);
}

// The client area is what the web view fills.
PixelSize ShellWindow::size(WindowArea area) const {
    return size_of(area == WindowArea::client ? GTK_WIDGET(view) : GTK_WIDGET(window));
}

Result<PixelPoint> ShellWindow::position(WindowArea area) const {
    return screen_position(area == WindowArea::client ? GTK_WIDGET(view) : GTK_WIDGET(window));
}

std::optional<Monitor> ShellWindow::monitor() const {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    GdkMonitor* monitor =
        surface ? gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface)
                : nullptr;
    if (!monitor) return std::nullopt;
    return describe_monitor(monitor);
}

PixelSize ShellWindow::webview_size() const { return size_of(GTK_WIDGET(view)); }

// The client area is the window's child, which the web view fills from its corner.
PixelPoint ShellWindow::webview_position() const {
    PixelPoint view_offset = offset_in_surface(GTK_WIDGET(view));
    PixelPoint client = offset_in_surface(gtk_window_get_child(window));
    return {view_offset.x - client.x, view_offset.y - client.y};
}

void ShellWindow::deliver_event(const EventDelivery& delivery) {
    gtk::deliver_event(view, delivery);
}

void Windows::add(ShellWindow window) {
    g_signal_connect(window.window, "destroy", G_CALLBACK(destroy_cb), this);
    WindowList::add(window);
}

void Windows::destroy_cb(GtkWidget* widget, gpointer self) {
    static_cast<Windows*>(self)->remove_if(
        [&](const ShellWindow& w) { return GTK_WIDGET(w.window) == widget; });
}

}  // namespace korvena::gtk
