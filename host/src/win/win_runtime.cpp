#include "win_runtime.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "winos_text.hpp"

namespace korvena::win {
namespace {

// The release channels from most to least stable, each by its registration with the system's
// updater. The stable channel is the runtime itself; the others are the browser's preview
// builds, which carry the runtime too.
constexpr std::array<const wchar_t*, 4> kChannelClients{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
// Where each channel writes the folder it installed, in the value "EBWebView".
constexpr const wchar_t* kClientStateKey = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
// The runtime's group policies: one key per setting, its values named after the program they
// apply to (its file name, or "*" for every program).
constexpr const wchar_t* kPolicyKey = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

using Version = std::array<unsigned, 4>;

// "131.0.2903.70"; nothing for a text that is not four numbers.
std::optional<Version> parse_version(std::wstring_view text) {
    Version version{};
    std::size_t part = 0;
    for (std::size_t at = 0; part < version.size(); ++part) {
        std::size_t end = text.find(L'.', at);
        std::wstring_view number = text.substr(at, end - at);
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(),
                         [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return std::nullopt;
        for (wchar_t digit : number) version[part] = version[part] * 10 + unsigned(digit - L'0');
        if (end == std::wstring_view::npos) break;
        at = end + 1;
    }
    if (part != version.size() - 1) return std::nullopt;
    return version;
}

bool new_enough(const std::optional<Version>& version) {
    static const Version oldest = *parse_version(widen(kOldestRuntimeVersion));
    return version && *version >= oldest;
}

std::wstring environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A text value of the registry, empty when it is missing or not text.
std::wstring registry_text(HKEY root, const std::wstring& key, const wchar_t* name, DWORD view) {
    DWORD size = 0;
    DWORD flags = RRF_RT_REG_SZ | view;
    if (RegGetValueW(root, key.c_str(), name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), name, flags, nullptr, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

std::wstring program_file_name() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length;
    while ((length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The policy `setting` for this program: the machine's before the user's, each for this
// program by name before the one for every program.
std::wstring policy_value(const wchar_t* setting) {
    static const std::wstring program = program_file_name();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const std::wstring& name : {program, std::wstring(L"*")})
            if (std::wstring value =
                    registry_text(root, kPolicyKey + std::wstring(setting), name.c_str(), 0);
                !value.empty())
                return value;
    return {};
}

// A setting of the loader: its environment variable when set, else its policy.
std::wstring loader_setting(const wchar_t* variable, const wchar_t* policy) {
    std::wstring value = environment_value(variable);
    return value.empty() ? policy_value(policy) : value;
}

// Channel numbers separated by commas, 0 (stable) to 3 (canary); the loader reads an entry it
// cannot interpret as the stable channel. Without the setting every channel may be used.
std::array<bool, kChannelClients.size()> allowed_channels() {
    std::wstring list = loader_setting(L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels");
    std::array<bool, kChannelClients.size()> allowed{};
    if (list.empty()) {
        allowed.fill(true);
        return allowed;
    }
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(L',', start);
        std::wstring_view entry = std::wstring_view(list).substr(start, comma - start);
        while (!entry.empty() && entry.front() == L' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == L' ') entry.remove_suffix(1);
        bool numbered = entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3';
        allowed[numbered ? entry[0] - L'0' : 0] = true;
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return allowed;
}

// "1" turns the search around: least stable first. The search kind decides before its older
// form, the channel preference; each as a variable before its policy.
bool least_stable_first() {
    std::wstring kind = environment_value(L"WEBVIEW2_CHANNEL_SEARCH_KIND");
    if (kind.empty()) kind = environment_value(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
    if (kind.empty()) kind = policy_value(L"ChannelSearchKind");
    if (kind.empty()) kind = policy_value(L"ReleaseChannelPreference");
    return kind == L"1";
}

std::wstring runtime_dll(const std::wstring& folder) { return folder + L"\\" + wv2::kRuntimeDll; }

bool file_exists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<Version> file_version(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return std::nullopt;
    return Version{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                   HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

// The folder a channel registered, named after its version, if its DLL is there and the
// version new enough. An uninstalled runtime may leave the value behind, or its folder empty.
std::optional<std::wstring> registered_folder(HKEY root, DWORD view, const wchar_t* client) {
    std::wstring folder =
        registry_text(root, kClientStateKey + std::wstring(client), L"EBWebView", view);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::wstring version = folder.substr(folder.find_last_of(L"\\/") + 1);
    if (folder.empty() || !new_enough(parse_version(version)) || !file_exists(runtime_dll(folder)))
        return std::nullopt;
    return folder;
}

// Drive-letter or network paths; anything else resolves against the current folder.
bool absolute(const std::string& path) {
    return path.starts_with("\\\\") ||
           (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
            path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

}  // namespace

std::optional<WebviewRuntime> find_webview_runtime() {
    if (std::wstring folder =
            loader_setting(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder");
        !folder.empty()) {
        // A runtime given by folder is the only one looked at, as the loader does.
        if (!new_enough(file_version(runtime_dll(folder)))) return std::nullopt;
        return WebviewRuntime{folder, wv2::kRuntimeFolder};
    }
    std::array<bool, kChannelClients.size()> allowed = allowed_channels();
    std::vector<std::size_t> order;
    for (std::size_t channel = 0; channel < kChannelClients.size(); ++channel)
        if (allowed[channel]) order.push_back(channel);
    if (least_stable_first()) std::reverse(order.begin(), order.end());
    // The updater is a 32-bit program: its machine-wide keys live in the registry's 32-bit view.
    struct Place {
        HKEY root;
        DWORD view;
    };
    for (std::size_t channel : order)
        for (Place place :
             {Place{HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY}, Place{HKEY_CURRENT_USER, 0}})
            if (auto folder = registered_folder(place.root, place.view, kChannelClients[channel]))
                return WebviewRuntime{*folder, wv2::kRuntimeInstalled};
    return std::nullopt;
}

Result<std::wstring> user_data_folder(const std::string& identifier) {
    if (std::wstring named = environment_value(L"WEBVIEW2_USER_DATA_FOLDER"); !named.empty())
        return named;
    for (std::string_view base : {"local_data", "temp"})
        if (auto folder = system_folder(base, {}); folder && absolute(*folder))
            return widen(*folder + "\\" + identifier);
    return Error{
        "the web view has no folder for its profile: neither the local application data folder "
        "nor the temporary folder is known"};
}

Result<CreateEnvironment> load_webview_runtime(const WebviewRuntime& runtime) {
    std::wstring dll = runtime_dll(runtime.folder);
    HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return Error{"the WebView2 Runtime could not be loaded from " + narrow(dll) + ": " +
                     os_error_text(GetLastError())};
    auto create = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(module, wv2::kCreateEnvironmentEntry)));
    if (!create)
        return Error{"the WebView2 Runtime in " + narrow(runtime.folder) + " has no entry " +
                     wv2::kCreateEnvironmentEntry};
    return create;
}

}  // namespace korvena::win
