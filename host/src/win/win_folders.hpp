#pragma once
// Where the user's and the application's folders are on Windows, by the names the path
// service uses ("download", "config", "app_data", ...): the shell's known folders.

#include <optional>
#include <string>
#include <string_view>

namespace korvena::win {

// The application's own folders are named after its identifier inside the user's application
// data folders. Nothing for a name that Windows has no folder for.
std::optional<std::string> system_folder(std::string_view name, const std::string& identifier);

}  // namespace korvena::win
