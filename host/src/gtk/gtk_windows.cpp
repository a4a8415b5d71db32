#include "gtk_windows.hpp"

namespace korvena::gtk {

void Windows::add(ShellWindow window) {
    g_signal_connect(window.window, "destroy", G_CALLBACK(destroy_cb), this);
    WindowList::add(window);
}

void Windows::destroy_cb(GtkWidget* widget, gpointer self) {
    static_cast<Windows*>(self)->remove_if(
        [&](const ShellWindow& w) { return GTK_WIDGET(w.window) == widget; });
}

}  // namespace korvena::gtk
