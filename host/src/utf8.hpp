#pragma once

#include <string>
#include <string_view>

namespace korvena {

// The bytes as UTF-8 text: each maximal ill-formed subsequence becomes one U+FFFD, the
// replacement practice that browsers follow.
std::string valid_utf8(std::string_view bytes);

}  // namespace korvena
