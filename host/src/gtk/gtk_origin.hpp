#pragma once
// WebKitGTK refuses handlers for http and https, and a loopback server would be open to every
// local process, so the application origin here is a custom scheme of our own.

#include <string>
#include <string_view>

namespace korvena::gtk {

inline constexpr const char* kAppScheme = "korvena";
inline constexpr std::string_view kAppOrigin = "korvena://localhost";

// The origin of a document at `uri` ("scheme://host[:port]"), or "null" when it has none.
std::string origin_of(const char* uri);

}  // namespace korvena::gtk
