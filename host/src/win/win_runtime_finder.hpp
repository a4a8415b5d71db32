#pragma once
// Finds the web-view runtime the way its loader does: the folder named by its environment
// variable first; otherwise the installed release channels in the order the loader's channel
// variables ask for, each registered for the whole machine or else for this user.

#include <optional>
#include <string>

namespace korvena::win {

struct WebviewRuntime {
    // The folder given through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER; empty for an installed runtime.
    std::wstring browser_folder;
    // The installed runtime's version; empty for a runtime given by folder.
    std::wstring version;
    // The preview channel it comes from ("Beta", "Dev" or "Canary"); empty for the runtime's
    // stable channel and for a runtime given by folder.
    std::wstring channel;
};

std::optional<WebviewRuntime> find_webview_runtime();

}  // namespace korvena::win
