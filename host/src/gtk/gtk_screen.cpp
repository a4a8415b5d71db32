#include "gtk_screen.hpp"

#include <gdk/x11/gdkx.h>

namespace korvena::gtk {
namespace {

const Error kNoPositions{"this display server does not tell where windows are on the screen"};

Json rectangle_json(const GdkRectangle& area, int scale) {
    return {{"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
            {"size", {{"width", area.width * scale}, {"height", area.height * scale}}}};
}

}  // namespace

Json monitor_json(GdkMonitor* monitor) {
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    GdkRectangle work_area = geometry;
    if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &work_area);
    const char* name = gdk_monitor_get_connector(monitor);
    if (!name) name = gdk_monitor_get_model(monitor);

    Json description = rectangle_json(geometry, scale);
    description["name"] = name ? Json(name) : Json();
    description["scaleFactor"] = double(scale);
    description["workArea"] = rectangle_json(work_area, scale);
    return description;
}

std::vector<GdkMonitor*> monitors(GdkDisplay* display) {
    GListModel* list = gdk_display_get_monitors(display);
    std::vector<GdkMonitor*> found;
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
        auto* monitor = GDK_MONITOR(g_list_model_get_item(list, i));
        found.push_back(monitor);
        g_object_unref(monitor);  // the display's list keeps its own reference
    }
    return found;
}

GdkMonitor* primary_monitor(GdkDisplay* display) {
    return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_primary_monitor(display) : nullptr;
}

Result<ScreenPoint> surface_origin(GdkSurface* surface) {
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return kNoPositions;
    Display* x_display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(x_display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(x_display),
                          0, 0, &x, &y, &child);
    return ScreenPoint{x, y};
}

Result<ScreenPoint> pointer_position(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) return kNoPositions;
    Display* x_display = gdk_x11_display_get_xdisplay(display);
    ::Window root, child;
    int x = 0, y = 0, surface_x, surface_y;
    unsigned int buttons;
    XQueryPointer(x_display, DefaultRootWindow(x_display), &root, &child, &x, &y, &surface_x,
                  &surface_y, &buttons);
    return ScreenPoint{x, y};
}

}  // namespace korvena::gtk
