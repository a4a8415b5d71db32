#pragma once
// The task dialogs korvena shows before it ends because the web view cannot run: modal, titled
// "Error", with the error icon and an OK button, which the user may also cancel. Each returns
// when the user has closed it.

#include <windows.h>

#include <string>

namespace korvena::win {

// Where the runtime can be downloaded; the dialog shows this address as its link text.
inline constexpr const wchar_t* kRuntimeDownloadPage =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// No web-view runtime for this user.
void show_missing_runtime_dialog(HWND owner);

// The runtime is there but the web view could not be made, or failed again and again: `reason`
// says what korvena was doing and what the system answered.
void show_error_dialog(HWND owner, const std::string& reason);

}  // namespace korvena::win
