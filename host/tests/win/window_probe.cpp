// Reads korvena's windows back through the system, as a user's tools would see them: the
// dialogs titled "Error" with every text inside them, and the main window's client size, menu
// and frame. Runs in the same Wine prefix and display as the program.
//
// Usage: window_probe.exe seconds [close]
//   Waits up to `seconds` for a dialog titled "Error", then prints one fact a line. With
//   `close`, then closes the dialog the way its title bar's close button does.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring window_text(HWND window) {
    wchar_t buffer[4096];
    // WM_GETTEXT rather than GetWindowText, which cannot read controls of another process.
    LRESULT length = SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

std::wstring class_name(HWND window) {
    wchar_t buffer[256];
    int length = GetClassNameW(window, buffer, 256);
    return std::wstring(buffer, static_cast<std::size_t>(length));
}

std::vector<HWND> top_level_titled(const std::wstring& title) {
    struct Search {
        std::wstring title;
        std::vector<HWND> found;
    } search{title, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && window_text(window) == s.title)
                s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void print_children(HWND dialog) {
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM) -> BOOL {
            std::wstring text = window_text(child);
            if (IsWindowVisible(child) && !text.empty())
                std::printf("text %s: %s\n", narrow(class_name(child)).c_str(),
                            narrow(text).c_str());
            return TRUE;
        },
        0);
}

void print_main_window() {
    std::vector<HWND> mains = top_level_titled(L"korvena");
    std::printf("main-windows %zu\n", mains.size());
    if (mains.size() != 1) return;
    HWND main = mains[0];
    RECT client{};
    GetClientRect(main, &client);
    std::printf("main-client %ldx%ld\n", client.right, client.bottom);
    std::printf("main-menu %s\n", GetMenu(main) ? "yes" : "none");
    LONG style = GetWindowLongW(main, GWL_STYLE);
    std::printf("main-resizable %s\n", (style & WS_THICKFRAME) ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    std::vector<HWND> dialogs;
    for (int waited = 0; waited < seconds * 10 && dialogs.empty(); ++waited) {
        Sleep(100);
        dialogs = top_level_titled(L"Error");
    }
    // A second dialog would come right after the first; give it the chance to show.
    Sleep(1000);
    dialogs = top_level_titled(L"Error");
    std::printf("dialogs %zu\n", dialogs.size());
    for (HWND dialog : dialogs) print_children(dialog);
    print_main_window();
    std::fflush(stdout);
    if (argc > 2 && std::string(argv[2]) == "close")
        for (HWND dialog : dialogs) PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return dialogs.empty() ? 1 : 0;
}
