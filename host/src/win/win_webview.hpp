#pragma once
// A window's web view on the web-view runtime: its profile folder, its settings, the page from
// the application origin, the bridge's channel and the page's requests for new windows.

#include <windows.h>

#include <functional>
#include <string_view>

#include "../bridge.hpp"
#include "../context.hpp"
#include "../result.hpp"
#include "win_runtime_finder.hpp"

namespace korvena::win {

inline constexpr std::string_view kAppOrigin = "http://korvena.localhost";

struct WebviewParts {
    const Context& context;
    const InvokeKey& key;
    Bridge& bridge;
};

// Starts making the web view of `window`, which lives as long as the window. The runtime
// finishes it later on this thread's message loop; if that fails, `failed` is told why.
Result<Unit> create_webview(HWND window, const WindowConfig& config, const WebviewRuntime& runtime,
                            WebviewParts parts, std::function<void(Error)> failed);

}  // namespace korvena::win
