#pragma once
// The window and web view services: what a page may ask about the application's windows and
// their web views. Sizes and positions are in physical pixels.

#include "../plugin.hpp"
#include "gtk_windows.hpp"

namespace korvena::gtk {

// Commands act on the calling page's window, or on the window named by a "label" argument.
class WindowService : public Plugin {
public:
    explicit WindowService(const Windows& windows) : windows_(windows) {}
    std::string_view name() const override { return "window"; }
    bool handle(std::string_view command, const CommandCall& call, const Caller& caller,
                const Respond& respond) override;

private:
    const Windows& windows_;
};

// Each window holds one web view, named like its window.
class WebviewService : public Plugin {
public:
    explicit WebviewService(const Windows& windows) : windows_(windows) {}
    std::string_view name() const override { return "webview"; }
    bool handle(std::string_view command, const CommandCall& call, const Caller& caller,
                const Respond& respond) override;

private:
    const Windows& windows_;
};

}  // namespace korvena::gtk
