#pragma once
// Writes bytes as a C++ array definition for the generated sources.

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

inline void write_byte_array(std::ostream& out, std::string_view name,
                             std::span<const std::uint8_t> bytes) {
    out << "const std::uint8_t " << name << "[" << (bytes.empty() ? 1 : bytes.size()) << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}
