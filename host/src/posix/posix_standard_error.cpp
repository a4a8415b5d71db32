#include <unistd.h>

#include "platform.hpp"

namespace korvena {

void write_to_standard_error(std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) return;  // no stream to write to: the report is dropped
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace korvena
