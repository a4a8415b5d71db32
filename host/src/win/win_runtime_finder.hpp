#pragma once
// Finds the web-view runtime the way its loader does: the folder named by its environment
// variable first, then the runtime's registration for the whole machine, then for this user.

#include <optional>
#include <string>

namespace korvena::win {

struct WebviewRuntime {
    // The folder given through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER; empty for an installed runtime.
    std::wstring browser_folder;
    // The installed runtime's version; empty for a runtime given by folder.
    std::wstring version;
};

std::optional<WebviewRuntime> find_webview_runtime();

}  // namespace korvena::win
