#pragma once

#include <string>
#include <string_view>

namespace korvena {

// The name to try for a download on its `attempt`-th try (0 first): "korvena.png", then
// "korvena (1).png", "korvena (2).png", ... Only the last path segment of the page's
// suggestion is used, so a download can never leave the download folder.
std::string download_file_name(std::string_view suggested, unsigned attempt);

}  // namespace korvena
