// Any bytes through the content-type sniffer and the content-type rule built on it. The
// sniffer names one of the types it knows or nothing; "text/plain" and "nothing" split on
// whether the leading bytes hold binary control characters; and the rule picks the
// sniffer's answer over the extension's except for plain text and ".svg".

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "asset_handler.hpp"
#include "content_sniffer.hpp"
#include "require.hpp"

namespace {

using korvena::fuzz::require;

// Control bytes that no text file holds; white space and escape are text.
bool has_binary_byte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B;
    });
}

const std::set<std::string_view> kKnownTypes{
    "image/png",
    "image/jpeg",
    "image/gif",
    "image/webp",
    "image/bmp",
    "image/vnd.microsoft.icon",
    "image/tiff",
    "audio/mpeg",
    "audio/ogg",
    "audio/x-flac",
    "audio/x-wav",
    "audio/midi",
    "video/mp4",
    "video/webm",
    "video/x-msvideo",
    "application/pdf",
    "application/zip",
    "application/gzip",
    "application/x-bzip2",
    "application/x-xz",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-tar",
    "font/woff",
    "font/woff2",
    "font/otf",
    "font/ttf",
    "application/x-ole-storage",
    "application/rtf",
    "application/x-executable",
    "application/vnd.microsoft.portable-executable",
    "application/wasm",
    "application/java-vm",
    "text/html",
    "text/xml",
    "text/x-shellscript",
    "text/plain",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto type = korvena::sniff_content_type(bytes);

    if (type) require(kKnownTypes.contains(*type), "a type the sniffer knows", bytes);
    if (!type || *type == "text/plain") {
        bool binary = has_binary_byte(bytes.substr(0, 512));
        require(binary == !type, "plain text exactly when the leading bytes hold no binary byte",
                bytes);
    }

    std::string as_css = korvena::content_type_for("x.css", bytes);
    require(as_css == (type && *type != "text/plain" ? std::string(*type) : "text/css"),
            "a recognised type wins over the extension, plain text does not", bytes);
    require(korvena::content_type_for("x.svg", bytes) == "image/svg+xml", "svg is never sniffed",
            bytes);
    return 0;
}
