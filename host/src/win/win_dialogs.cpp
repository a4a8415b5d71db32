#include "win_dialogs.hpp"

#include <commctrl.h>

#include <cctype>

#include "win_opener.hpp"
#include "winos_text.hpp"

namespace korvena::win {
namespace {

HRESULT CALLBACK dialog_cb(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    // Opening the page is best effort: the dialog stays open whatever the system answers.
    if (notification == TDN_HYPERLINK_CLICKED)
        (void)shell_execute(reinterpret_cast<const wchar_t*>(lparam));
    return S_OK;
}

void show_error(HWND owner, const std::wstring& content, bool links) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (links ? TDF_ENABLE_HYPERLINKS : 0);
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pfCallback = dialog_cb;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace

void show_missing_runtime_dialog(HWND owner) {
    const std::wstring page = kRuntimeDownloadPage;
    show_error(owner,
               L"Could not find the WebView2 Runtime.\n\n"
               L"Make sure it is installed or download it from <A href=\"" +
                   page + L"\">" + page +
                   L"</A>\n\n"
                   L"You may have it installed on another user account, but it is not "
                   L"available for this one.",
               true);
}

void show_error_dialog(HWND owner, const std::string& reason) {
    std::string sentence = reason;
    if (!sentence.empty())
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
    // The reason may quote a folder or a system text; no part of it is taken as a link.
    show_error(owner, L"korvena has to close.\n\n" + widen(sentence), false);
}

}  // namespace korvena::win
