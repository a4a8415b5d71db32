#pragma once
// The application's open windows by label, each with its one web view, as the window services
// ask about them. A window leaves the list when it is destroyed.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "context.hpp"
#include "window_list.hpp"
#include "backend.hpp"
#include "win_webview.hpp"

namespace korvena::win {

class ShellWindow : public ServiceWindow {
public:
    ShellWindow(const WindowConfig& config, HWND window, std::shared_ptr<WindowWebview> webview)
        : config(&config), window(window), webview(std::move(webview)) {}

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
    HWND window;
    std::shared_ptr<WindowWebview> webview;
};

// The loop takes each window out when the system destroys it; the screen's answers are in
// win_screen.cpp.
class Windows : public WindowList<ShellWindow> {
public:
    std::vector<Monitor> monitors() override;
    std::optional<Monitor> primary_monitor() override;
    Result<PixelPoint> cursor_position() override;
};

}  // namespace korvena::win
