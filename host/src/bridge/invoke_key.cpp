#include "invoke_key.hpp"

#include <array>
#include <cstdint>

#include "fatal.hpp"
#include "platform.hpp"
#include "z85.hpp"

namespace korvena {

InvokeKey InvokeKey::generate() {
    std::array<std::uint8_t, 16> bytes{};
    if (!fill_from_system_random(bytes)) throw Panic("the system's random source failed");
    return InvokeKey(z85_encode(bytes));
}

bool InvokeKey::matches(std::string_view presented) const {
    // Length is not secret (always kInvokeKeyLength); the contents are compared without an early
    // exit.
    if (presented.size() != text_.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < text_.size(); ++i)
        difference |= static_cast<unsigned char>(text_[i] ^ presented[i]);
    return difference == 0;
}

}  // namespace korvena
