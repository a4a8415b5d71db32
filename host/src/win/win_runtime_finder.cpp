#include "win_runtime_finder.hpp"

#include <windows.h>

#include <vector>

namespace korvena::win {
namespace {

// The evergreen runtime's registration with the system's updater.
constexpr const wchar_t* kRuntimeClientKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::wstring environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// The installed version, from the key's "pv" value. An uninstalled runtime may leave the key
// behind with an empty version or "0.0.0.0".
std::wstring registered_version(HKEY root, DWORD view) {
    DWORD size = 0;
    DWORD flags = RRF_RT_REG_SZ | view;
    if (RegGetValueW(root, kRuntimeClientKey, L"pv", flags, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::wstring version(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, kRuntimeClientKey, L"pv", flags, nullptr, version.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    version.resize(wcsnlen(version.c_str(), version.size()));
    if (version == L"0.0.0.0") return {};
    return version;
}

}  // namespace

std::optional<WebviewRuntime> find_webview_runtime() {
    if (std::wstring folder = environment_value(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
        !folder.empty())
        return WebviewRuntime{folder, {}};
    // The updater is a 32-bit program: its machine-wide keys live in the registry's 32-bit view.
    struct Place {
        HKEY root;
        DWORD view;
    };
    for (Place place :
         {Place{HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY}, Place{HKEY_CURRENT_USER, 0}})
        if (std::wstring version = registered_version(place.root, place.view); !version.empty())
            return WebviewRuntime{{}, version};
    return std::nullopt;
}

}  // namespace korvena::win
