#pragma once
// The services every shell offers its pages, and the bridge that finds them: the shell's own
// first, always in this order, then the program's plugins. A backend gives only what its
// system decides: its origin, where its folders are, how a page's callback is called, and its
// windows.

#include <initializer_list>
#include <string>

#include "app.hpp"
#include "app_info.hpp"
#include "bridge.hpp"
#include "event_service.hpp"
#include "path_service.hpp"
#include "recovery_service.hpp"
#include "window_service.hpp"

namespace korvena {

struct ShellServices {
    ShellServices(App& app, std::string origin, PathService::FolderLookup folders,
                  EventService::Deliver deliver, WindowSystem& windows)
        : paths(std::move(folders)),
          events(std::move(deliver)),
          app_info(app.context().identity),
          window_service(windows),
          webview_service(windows),
          bridge(std::move(origin), app.builder().invoke_key, app.context().permissions,
                 app.builder().command_handler) {
        for (Plugin* service : std::initializer_list<Plugin*>{
                 &paths, &events, &window_service, &webview_service, &app_info, &recovery})
            bridge.add_service(*service);
        for (auto& plugin : app.builder().plugins) bridge.add_service(*plugin);
    }

    PathService paths;
    EventService events;
    AppInfo app_info;
    WindowService window_service;
    WebviewService webview_service;
    RecoveryService recovery;
    Bridge bridge;
};

}  // namespace korvena
