#include "gtk_windows.hpp"

#include <algorithm>

namespace korvena::gtk {

void Windows::add(ShellWindow window) {
    g_signal_connect(window.window, "destroy", G_CALLBACK(destroy_cb), this);
    windows_.push_back(window);
}

ShellWindow* Windows::find(std::string_view label) {
    auto found = std::find_if(windows_.begin(), windows_.end(),
                              [&](const ShellWindow& w) { return w.label() == label; });
    return found == windows_.end() ? nullptr : &*found;
}

std::vector<ServiceWindow*> Windows::windows() {
    std::vector<ServiceWindow*> open;
    open.reserve(windows_.size());
    for (ShellWindow& w : windows_) open.push_back(&w);
    return open;
}

void Windows::destroy_cb(GtkWidget* widget, gpointer self) {
    std::erase_if(static_cast<Windows*>(self)->windows_,
                  [&](const ShellWindow& w) { return GTK_WIDGET(w.window) == widget; });
}

}  // namespace korvena::gtk
