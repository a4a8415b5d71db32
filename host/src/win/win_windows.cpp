#include "win_windows.hpp"

#include "win_screen.hpp"
#include "winos_text.hpp"

namespace korvena::win {
namespace {

constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

PixelSize rect_size(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

RECT frame_rect(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

// A window without a caption that covers its whole monitor, as a game or a video player makes
// it; the system has no state of that name.
bool covers_its_monitor(HWND window) {
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) != 0) return false;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return false;
    RECT frame = frame_rect(window);
    return EqualRect(&info.rcMonitor, &frame) != 0;
}

}  // namespace

std::string ShellWindow::title() const {
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return narrow(text);
}

double ShellWindow::scale_factor() const { return GetDpiForWindow(window) / 96.0; }

// The setting that the system's own applications follow; without it they are light.
Theme ShellWindow::theme() const {
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                     nullptr, &light, &size) != ERROR_SUCCESS)
        light = 1;
    return light ? Theme::light : Theme::dark;
}

bool ShellWindow::is(WindowState state) const {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    switch (state) {
        case WindowState::fullscreen:
            return covers_its_monitor(window);
        case WindowState::maximized:
            return IsZoomed(window);
        case WindowState::minimized:
            return IsIconic(window);
        case WindowState::focused:
            return GetForegroundWindow() == window;
        case WindowState::decorated:
            return (style & WS_CAPTION) == WS_CAPTION;
        case WindowState::resizable:
            return style & WS_THICKFRAME;
        // The close button comes with the window menu unless the window's class takes it away.
        case WindowState::closable:
            return (style & WS_SYSMENU) && !(GetClassLongPtrW(window, GCL_STYLE) & CS_NOCLOSE);
        case WindowState::maximizable:
            return style & WS_MAXIMIZEBOX;
        case WindowState::minimizable:
            return style & WS_MINIMIZEBOX;
        case WindowState::visible:
            return IsWindowVisible(window);
        case WindowState::enabled:
            return IsWindowEnabled(window);
        case WindowState::always_on_top:
            return GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST;
    }
    return false;
}

void ShellWindow::set_maximized(bool maximized) {
    ShowWindow(window, maximized ? SW_MAXIMIZE : SW_RESTORE);
}

PixelSize ShellWindow::size(WindowArea area) const {
    if (area == WindowArea::frame) return rect_size(frame_rect(window));
    RECT client{};
    GetClientRect(window, &client);
    return rect_size(client);
}

Result<PixelPoint> ShellWindow::position(WindowArea area) const {
    if (area == WindowArea::frame) {
        RECT frame = frame_rect(window);
        return PixelPoint{frame.left, frame.top};
    }
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    return PixelPoint{corner.x, corner.y};
}

std::optional<Monitor> ShellWindow::monitor() const {
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    if (!monitor) return std::nullopt;
    return describe_monitor(monitor);
}

PixelSize ShellWindow::webview_size() const { return rect_size(webview->bounds()); }

PixelPoint ShellWindow::webview_position() const {
    RECT bounds = webview->bounds();
    return {bounds.left, bounds.top};
}

void ShellWindow::deliver_event(const EventDelivery& delivery) { webview->deliver_event(delivery); }

}  // namespace korvena::win
