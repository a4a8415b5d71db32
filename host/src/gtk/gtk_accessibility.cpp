#include "gtk_accessibility.hpp"

#include <string>

#include "fatal.hpp"

namespace korvena::gtk {

GObjectPtr<GDBusConnection> keep_accessibility_off_without_session_bus() {
    if (g_getenv("GTK_A11Y")) return nullptr;
    GError* failure = nullptr;
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure));
    GErrorPtr error(failure);
    if (bus) return bus;
    g_setenv("GTK_A11Y", "none", TRUE);
    write_line(std::string("accessibility is off: no session bus could be reached (") +
               (error ? error->message : "no reason given") + ")");
    return nullptr;
}

}  // namespace korvena::gtk
