#include "download_name.hpp"

#include <cstdint>

#include "utf8.hpp"

namespace korvena {
namespace {

// The most that a name may hold on the file systems of the desktop.
constexpr size_t kMaxNameBytes = 255;
// The longest character in UTF-8: a shortened name keeps at least one before its extension.
constexpr size_t kMaxCharBytes = 4;
constexpr std::string_view kFallbackName = "download";

// The code point at `at` of valid UTF-8 text, and its length.
char32_t code_point(std::string_view text, size_t at, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    std::uint8_t lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3F);
    return point;
}

// Control characters (C0, DEL, C1) and the line and paragraph separators; the marks that
// embed, override or isolate the direction of text; characters of no width (the zero-width
// space, the word joiner, the byte-order mark); and the Hangul fillers, which show as blanks
// ("report.pdf\u3164\u3164.exe" reads as a document, not a program).
bool hides_what_a_name_is(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
           point == 0x061C || point == 0x200E || point == 0x200F ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0x200B || point == 0x2060 || point == 0xFEFF || point == 0x115F ||
           point == 0x1160 || point == 0x3164 || point == 0xFFA0;
}

// The longest start of valid UTF-8 text of at most `bytes` bytes that ends between characters.
std::string_view utf8_prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<std::uint8_t>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

}  // namespace

std::string download_file_name(std::string_view suggested, unsigned attempt) {
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    const std::string text = valid_utf8(suggested);
    std::string name;
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        if (!hides_what_a_name_is(code_point(text, at, length))) name.append(text, at, length);
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty()) name = kFallbackName;

    // The number goes before the extension, and only the part before it is shortened.
    const std::string number = attempt == 0 ? "" : " (" + std::to_string(attempt) + ")";
    const size_t room = kMaxNameBytes - number.size();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot + kMaxCharBytes > room) dot = name.size();
    const std::string_view stem = std::string_view(name).substr(0, dot);
    const std::string_view extension = std::string_view(name).substr(dot);
    return std::string(utf8_prefix(stem, room - extension.size())) + number +
           std::string(extension);
}

}  // namespace korvena
