#include "win_runtime_finder.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace korvena::win {
namespace {

// The release channels from most to least stable, each under its registration with the
// system's updater. The stable channel is the runtime itself; the others are the browser's
// preview builds, which carry the runtime too.
struct Channel {
    const wchar_t* name;
    const wchar_t* client_key;
};
constexpr std::array<Channel, 4> kChannels{{
    {L"", L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {L"Beta", L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {L"Dev", L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {L"Canary",
     L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};

std::wstring environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// WEBVIEW2_RELEASE_CHANNELS lists channel numbers separated by commas, 0 (stable) to 3
// (canary); the loader reads an entry it cannot interpret as the stable channel. Without the
// variable every channel may be used.
std::array<bool, kChannels.size()> allowed_channels() {
    std::wstring list = environment_value(L"WEBVIEW2_RELEASE_CHANNELS");
    std::array<bool, kChannels.size()> allowed{};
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

// "1" in WEBVIEW2_CHANNEL_SEARCH_KIND, or in its older form WEBVIEW2_RELEASE_CHANNEL_PREFERENCE,
// turns the search around: least stable first. The newer variable decides when both are set.
bool least_stable_first() {
    std::wstring kind = environment_value(L"WEBVIEW2_CHANNEL_SEARCH_KIND");
    if (kind.empty()) kind = environment_value(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
    return kind == L"1";
}

// The installed version, from the key's "pv" value. An uninstalled runtime may leave the key
// behind with an empty version or "0.0.0.0".
std::wstring registered_version(HKEY root, DWORD view, const wchar_t* key) {
    DWORD size = 0;
    DWORD flags = RRF_RT_REG_SZ | view;
    if (RegGetValueW(root, key, L"pv", flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
    std::wstring version(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key, L"pv", flags, nullptr, version.data(), &size) != ERROR_SUCCESS)
        return {};
    version.resize(wcsnlen(version.c_str(), version.size()));
    if (version == L"0.0.0.0") return {};
    return version;
}

}  // namespace

std::optional<WebviewRuntime> find_webview_runtime() {
    if (std::wstring folder = environment_value(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
        !folder.empty())
        return WebviewRuntime{folder, {}, {}};
    std::array<bool, kChannels.size()> allowed = allowed_channels();
    std::vector<std::size_t> order;
    for (std::size_t channel = 0; channel < kChannels.size(); ++channel)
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
            if (std::wstring version =
                    registered_version(place.root, place.view, kChannels[channel].client_key);
                !version.empty())
                return WebviewRuntime{{}, version, kChannels[channel].name};
    return std::nullopt;
}

}  // namespace korvena::win
