#pragma once
// The application's open windows by label, each with its one web view. A window leaves the
// list when it is destroyed.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

#include "../context.hpp"

namespace korvena::gtk {

struct ShellWindow {
    const WindowConfig* config;  // the context's record, which outlives every window
    GtkWindow* window;
    WebKitWebView* view;
};

class Windows {
public:
    Windows() = default;
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    void add(ShellWindow window);
    const ShellWindow* find(std::string_view label) const;
    const std::vector<ShellWindow>& all() const { return windows_; }

private:
    static void destroy_cb(GtkWidget* widget, gpointer self);

    std::vector<ShellWindow> windows_;
};

}  // namespace korvena::gtk
