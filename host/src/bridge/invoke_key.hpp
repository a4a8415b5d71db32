#pragma once
// The per-run key that the page-side scripts present with every command call. Only pages of
// the application origin are given it; a call without it is dropped.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvena {

// 16 random bytes in Z85.
inline constexpr std::size_t kInvokeKeyLength = 20;

class InvokeKey {
public:
    // 16 bytes from the operating system's random source, as kInvokeKeyLength characters.
    static InvokeKey generate();

    const std::string& text() const { return text_; }
    // Takes the same time wherever the first difference lies.
    bool matches(std::string_view presented) const;

private:
    explicit InvokeKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace korvena
