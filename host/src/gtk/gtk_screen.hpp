#pragma once
// Monitors and positions on the screen, in physical pixels. GTK 4 keeps screen positions to
// itself, so they are asked of the X server; other display servers do not tell them.

#include <gtk/gtk.h>

#include <vector>

#include "../command.hpp"
#include "../result.hpp"

namespace korvena::gtk {

struct ScreenPoint {
    int x, y;
};

// {name, position {x, y}, size {width, height}, scaleFactor, workArea {position, size}}
Json monitor_json(GdkMonitor* monitor);
std::vector<GdkMonitor*> monitors(GdkDisplay* display);
// The monitor the X server calls primary; other display servers name none.
GdkMonitor* primary_monitor(GdkDisplay* display);

// Where the surface's top-left corner is on the screen.
Result<ScreenPoint> surface_origin(GdkSurface* surface);
Result<ScreenPoint> pointer_position(GdkDisplay* display);

}  // namespace korvena::gtk
