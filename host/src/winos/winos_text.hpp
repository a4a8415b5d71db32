#pragma once
// Text at the edge of the Win32 API, which speaks UTF-16.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvena::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for an error code, as the system words it ("The system cannot find the
// file specified."), without the line break that ends it; nothing where the system has none.
std::optional<std::string> system_text(DWORD code);

// The same, with "Unknown error <code>" where the system has no message.
std::string system_message(DWORD code);

// The system's message for an error code, as "<message> (os error <code>)".
std::string os_error_text(DWORD code);

}  // namespace korvena::win
