#pragma once
// The application's open windows by label, each with its one web view, as GTK holds them and as
// the window services ask about them. A window leaves the list when it is destroyed.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "context.hpp"
#include "window_list.hpp"
#include "backend.hpp"

namespace korvena::gtk {

class ShellWindow : public ServiceWindow {
public:
    ShellWindow(const WindowConfig& config, GtkWindow* window, WebKitWebView* view)
        : config(&config), window(window), view(view) {}

    const std::string& label() const override { return config->label; }
    std::string title() const override;
    double scale_factor() const override;
    Theme theme() const override;
    bool is(WindowState state) const override;
    void set_maximized(bool maximized) override;
    PixelSize size(WindowArea area) const override;
    Result<PixelPoint> position(WindowArea area) const override;
    std::optional<Monitor> monitor() const override;
    PixelSize webview_size() const override;
    PixelPoint webview_position() const override;
    // The page's events (backend.hpp).
    void deliver_event(const EventDelivery& delivery);

    const WindowConfig* config;  // the context's record, which outlives every window
    GtkWindow* window;
    WebKitWebView* view;
};

// Each window leaves the list when GTK destroys it; the screen's answers are in gtk_screen.cpp.
class Windows : public WindowList<ShellWindow> {
public:
    void add(ShellWindow window);
    std::vector<Monitor> monitors() override;
    std::optional<Monitor> primary_monitor() override;
    Result<PixelPoint> cursor_position() override;

private:
    static void destroy_cb(GtkWidget* widget, gpointer self);
};

}  // namespace korvena::gtk
