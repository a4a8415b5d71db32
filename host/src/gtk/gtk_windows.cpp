#include "gtk_windows.hpp"

namespace korvena::gtk {

void Windows::add(ShellWindow window) {
    g_signal_connect(window.window, "destroy", G_CALLBACK(destroy_cb), this);
    list_.add(window);
}

ShellWindow* Windows::find(std::string_view label) { return list_.find(label); }

std::vector<ServiceWindow*> Windows::windows() { return list_.all(); }

void Windows::destroy_cb(GtkWidget* widget, gpointer self) {
    static_cast<Windows*>(self)->list_.remove_if(
        [&](const ShellWindow& w) { return GTK_WIDGET(w.window) == widget; });
}

}  // namespace korvena::gtk
