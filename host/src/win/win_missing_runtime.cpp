#include "win_missing_runtime.hpp"

#include <commctrl.h>

#include <string>

#include "win_opener.hpp"

namespace korvena::win {
namespace {

HRESULT CALLBACK dialog_cb(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    // Opening the page is best effort: the dialog stays open whatever the system answers.
    if (notification == TDN_HYPERLINK_CLICKED)
        (void)shell_execute(reinterpret_cast<const wchar_t*>(lparam));
    return S_OK;
}

}  // namespace

void show_missing_runtime_dialog(HWND owner) {
    const std::wstring page = kRuntimeDownloadPage;
    const std::wstring content =
        L"Could not find the WebView2 Runtime.\n\n"
        L"Make sure it is installed or download it from <A href=\"" +
        page + L"\">" + page +
        L"</A>\n\n"
        L"You may have it installed on another user account, but it is not available for this one.";
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pfCallback = dialog_cb;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace korvena::win
