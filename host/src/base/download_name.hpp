#pragma once

#include <string>
#include <string_view>

namespace korvena {

// The name to try for a download on its `attempt`-th try (0 first): "korvena.png", then
// "korvena (1).png", "korvena (2).png", ... made safe from whatever the page suggested:
// only its last path segment, so that it never leaves the download folder; no leading dots,
// so that it is never hidden; no control characters, no marks that reorder text and none that
// show as nothing or as blanks, so that it reads as what it is ("x\u202Egnp.exe" is not
// "xexe.png"); at most 255 bytes with its extension kept; and a fixed name when nothing is left.
std::string download_file_name(std::string_view suggested, unsigned attempt);

}  // namespace korvena
