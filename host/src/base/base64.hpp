#pragma once
// Base64 with the standard alphabet and padding, as a page's Uint8Array.toBase64 and
// Uint8Array.fromBase64 write and read it by default.

#include <optional>
#include <string>
#include <string_view>

namespace korvena {

std::string base64_encode(std::string_view bytes);

// Nothing for text that is not whole groups of four characters of the alphabet, with "=" only
// as the padding of the last group.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace korvena
