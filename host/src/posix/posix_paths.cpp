#include <filesystem>
#include <system_error>

#include "platform.hpp"
#include "utf8.hpp"

namespace korvena {

Result<std::string> canonical_path(std::string_view path) {
    // The system reads a name up to its first NUL: one inside would name another file.
    if (path.find('\0') != std::string_view::npos)
        return Error{std::make_error_code(std::errc::invalid_argument).message()};
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path_from_utf8(path), error);
    if (error) return Error{error.message()};
    return utf8_text(canonical);
}

}  // namespace korvena
