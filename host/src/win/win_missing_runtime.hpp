#pragma once

#include <windows.h>

namespace korvena::win {

// Where the runtime can be downloaded; the dialog shows this address as its link text.
inline constexpr const wchar_t* kRuntimeDownloadPage =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The modal error dialog for a missing web-view runtime. Returns when the user closed it,
// with OK or by cancelling.
void show_missing_runtime_dialog(HWND owner);

}  // namespace korvena::win
