// Any bytes as a URL for the opener's scope, and as a pattern and a text for its glob. The
// granted scope admits exactly the four schemes' URLs, and only for the default handler; the
// glob agrees with a plain dynamic-programming match of the whole text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions.hpp"
#include "require.hpp"
#include "url_scope.hpp"

namespace {

using namespace korvena;
using fuzz::require;

// matched[j]: the pattern's first i characters cover the text's first j, row by row.
bool reference_glob(std::string_view pattern, std::string_view text) {
    std::vector<char> matched(text.size() + 1, 0), next(text.size() + 1);
    matched[0] = 1;
    for (char p : pattern) {
        next[0] = p == '*' && matched[0];
        for (size_t j = 1; j <= text.size(); ++j)
            next[j] = p == '*' ? (matched[j] || next[j - 1]) : (matched[j - 1] && text[j - 1] == p);
        matched.swap(next);
    }
    return matched[text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const UrlScope scope = granted_permissions().opener_urls;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    // The whole input as a URL, with and without a program named.
    bool scheme_in_scope = input.starts_with("mailto:") || input.starts_with("tel:") ||
                           input.starts_with("http://") || input.starts_with("https://");
    require(scope.admits(input, std::nullopt) == scheme_in_scope,
            "the four schemes for the default handler", input);
    require(!scope.admits(input, std::string("xdg-open")), "never with a named program", input);

    // Split at the first NUL: pattern, then text. Kept short enough for the reference match.
    size_t split = input.find('\0');
    if (split == std::string_view::npos || input.size() > 2048) return 0;
    std::string_view pattern = input.substr(0, split), text = input.substr(split + 1);
    require(glob_matches(pattern, text) == reference_glob(pattern, text),
            "the glob agrees with the reference", input);
    return 0;
}
