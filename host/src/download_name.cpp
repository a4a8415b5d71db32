#include "download_name.hpp"

namespace korvena {

std::string download_file_name(std::string_view suggested, unsigned attempt) {
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    if (suggested.empty() || suggested == "." || suggested == "..") suggested = "download";
    if (attempt == 0) return std::string(suggested);

    // The number goes before the extension; a leading dot names a hidden file, not an extension.
    size_t dot = suggested.rfind('.');
    if (dot == 0 || dot == std::string_view::npos) dot = suggested.size();
    return std::string(suggested.substr(0, dot)) + " (" + std::to_string(attempt) + ")" +
           std::string(suggested.substr(dot));
}

}  // namespace korvena
