#pragma once
// What every backend's event loop holds while it runs: the application, its open windows and
// the shell's services, wired to the backend's hooks (backend.hpp) for the folders and the
// pages' callbacks. It lives as long as the loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app.hpp"
#include "backend.hpp"
#include "shell_services.hpp"

namespace korvena {

template <BackendWindows Windows>
struct LoopState {
    LoopState(App& app, std::string_view app_origin)
        : app(app),
          services(
              app, std::string(app_origin),
              [&app](std::string_view folder) {
                  return system_folder(folder, app.context().identity.identifier);
              },
              [this](const std::string& label, const EventDelivery& delivery) {
                  if (auto* window = windows.find(label)) window->deliver_event(delivery);
              },
              windows) {}
    LoopState(const LoopState&) = delete;
    LoopState& operator=(const LoopState&) = delete;

    // For the web view of window `label`, whenever it commits a new document: that document has
    // none of the old one's callbacks, so their listeners go with it, and it will not finish a
    // picture the old one was handing over.
    std::function<void()> page_replaced(std::string label) {
        return [this, label = std::move(label)] {
            services.events.forget_page(label);
            services.recovery.page_replaced(label);
        };
    }

    App& app;
    // Why the windows could not be set up; the loop ends with it.
    std::optional<Error> setup_error;
    Windows windows;
    ShellServices services;
};

}  // namespace korvena
