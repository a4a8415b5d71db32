#pragma once
// WebKitGTK refuses handlers for http and https, and a loopback server would be open to every
// local process, so the application origin here is a custom scheme of our own.

#include <string_view>

namespace korvena::gtk {

inline constexpr const char* kAppScheme = "korvena";
inline constexpr std::string_view kAppOrigin = "korvena://localhost";

}  // namespace korvena::gtk
