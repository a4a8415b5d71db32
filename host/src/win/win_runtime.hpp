#pragma once
// The web-view runtime, found and loaded the way its loader does it. A folder named by the
// loader's environment variable, or else by the runtime's group policy, is the runtime;
// otherwise the installed release channels are searched in the order the channel variables or
// policies ask for, each in the folder it registered for the whole machine, then for this user.
// A place counts only when the runtime's DLL is there and its version is no older than the
// oldest one that has everything korvena calls without asking first. Then the runtime's DLL is
// loaded for its environment-creation entry.

#include <optional>
#include <string>

#include "result.hpp"
#include "win_webview2.hpp"

namespace korvena::win {

// The oldest runtime korvena runs on: the first one of the runtime's stable interfaces, on
// which korvena calls nothing it does not ask for by QueryInterface first.
inline constexpr const char* kOldestRuntimeVersion = "86.0.616.0";

struct WebviewRuntime {
    // The folder that holds the runtime's DLL below it.
    std::wstring folder;
    // How it was found, which the environment-creation entry is told.
    int kind;
};

// The runtime to use now, looked for anew on each call: an update may have replaced it since.
std::optional<WebviewRuntime> find_webview_runtime();

using CreateEnvironment = wv2::CreateEnvironmentEntry;

// Loads the runtime's DLL, kept loaded for the rest of the run: the runtime's objects live in
// it. Gives its environment-creation entry.
Result<CreateEnvironment> load_webview_runtime(const WebviewRuntime& runtime);

// The web view's profile: the folder its loader's variable names, else one named after the
// application below the user's local application-data folder, else below the user's
// temporary folder; never a relative folder, which would resolve beside the program, where a
// user may not write.
Result<std::wstring> user_data_folder(const std::string& identifier);

}  // namespace korvena::win
