#include "invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "fatal.hpp"
#include "z85.hpp"

namespace korvena {

InvokeKey InvokeKey::generate() {
    std::array<std::uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw Panic("the system's random source failed");
        filled += static_cast<size_t>(got);
    }
    return InvokeKey(z85_encode(bytes));
}

bool InvokeKey::matches(std::string_view presented) const {
    // Length is not secret (always 20); the contents are compared without an early exit.
    if (presented.size() != text_.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < text_.size(); ++i)
        difference |= static_cast<unsigned char>(text_[i] ^ presented[i]);
    return difference == 0;
}

}  // namespace korvena
