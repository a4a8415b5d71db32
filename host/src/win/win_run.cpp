// The event loop on Win32: the thread's window-message loop, the context's windows created at
// its first ready message, and the exit code once the last window is gone.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app.hpp"
#include "backend.hpp"
#include "loop_state.hpp"
#include "win_icon.hpp"
#include "win_dialogs.hpp"
#include "win_scheme.hpp"
#include "winos_text.hpp"
#include "win_webview.hpp"
#include "win_window.hpp"
#include "win_windows.hpp"

namespace korvena {
namespace {

// Posted to the loop's own thread once, before the loop starts.
constexpr UINT kLoopReady = WM_APP + 2;

struct WinLoop : LoopState<win::Windows> {
    explicit WinLoop(App& app) : LoopState(app, win::kAppOrigin) {}

    HICON icon = nullptr;
    std::optional<int> exit_code;
};

Result<std::shared_ptr<win::WindowWebview>> create_webview(WinLoop& state, HWND window,
                                                           const WindowConfig& config) {
    win::WebviewParts parts{state.app.context(), state.app.builder().invoke_key,
                            state.services.bridge, state.page_replaced(config.label)};
    return win::create_webview(window, config, std::move(parts), [&state](Error why) {
        if (!state.setup_error) state.setup_error = std::move(why);
    });
}

Result<Unit> create_windows(WinLoop& state) {
    const Context& context = state.app.context();
    auto icon = win::icon_from_rgba(*context.default_icon);
    if (!icon) return icon.error();
    state.icon = icon.value();
    for (const WindowConfig& config : context.app.windows) {
        if (!config.create) continue;
        auto window = win::create_window(config, state.icon, [&state](HWND closed) {
            state.windows.remove_if([&](const win::ShellWindow& w) { return w.window == closed; });
            // With no window left the shell asks to exit, and nothing prevents it.
            if (state.windows.empty() && !state.exit_code) state.exit_code = 0;
        });
        if (!window) return window.error();
        auto webview = create_webview(state, window.value(), config);
        if (!webview) {
            DestroyWindow(window.value());
            return webview.error();
        }
        state.windows.add({config, window.value(), std::move(webview).value()});
    }
    return Unit{};
}

}  // namespace

Result<int> run_event_loop(App& app) {
    // Sizes are logical pixels, scaled for each monitor by the program itself.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    WinLoop state(app);
    PostThreadMessageW(GetCurrentThreadId(), kLoopReady, 0, 0);
    MSG message;
    while (!state.exit_code && !state.setup_error) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) break;  // a quit message
        if (got == -1) return Error{win::os_error_text(GetLastError())};
        if (message.hwnd == nullptr && message.message == kLoopReady) {
            // Started from the desktop, the program has no error stream for its report.
            if (auto created = create_windows(state); !created) {
                win::show_error_dialog(nullptr, created.error().message);
                state.setup_error = created.error();
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state.icon) DestroyIcon(state.icon);
    if (state.setup_error) return *state.setup_error;
    return state.exit_code.value_or(static_cast<int>(message.wParam));
}

}  // namespace korvena
