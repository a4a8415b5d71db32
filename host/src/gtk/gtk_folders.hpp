#pragma once
// Where the user's and the application's folders are on this system, by the names the path
// service uses ("download", "config", "app_data", ...).

#include <optional>
#include <string>
#include <string_view>

namespace korvena::gtk {

// The application's own folders are named after its identifier inside the user's folders.
std::optional<std::string> system_folder(std::string_view name, const std::string& identifier);

}  // namespace korvena::gtk
