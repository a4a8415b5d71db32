#include "kept_drawings.hpp"

namespace korvena {
namespace {

struct PngHeader {
    std::uint32_t width;
    std::uint32_t height;
};

std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char byte : bytes.substr(0, 4)) value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

// The picture's size from the start of a PNG: the signature, then the IHDR chunk's length (13),
// type, width and height.
std::optional<PngHeader> png_header(std::string_view start) {
    constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    if (start.size() < 24 || !start.starts_with(kSignature)) return std::nullopt;
    PngHeader header{big_endian(start.substr(16)), big_endian(start.substr(20))};
    if (header.width == 0 || header.height == 0) return std::nullopt;
    return header;
}

std::string pixels(const PngHeader& header) {
    return std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
}

// The most bytes a PNG of this size can take: every row filtered, at eight bytes a pixel (16 bits
// for each of four channels), stored uncompressed in chunks, with room for the other chunks.
std::uint64_t largest_png(const PngHeader& header) {
    std::uint64_t rows = std::uint64_t(header.height) * (1 + 8 * std::uint64_t(header.width));
    return rows + rows / 64 + (64 << 10);
}

Result<Unit> check_picture(const PngHeader& header, std::uint64_t size) {
    if (header.width > kLargestCanvasSide || header.height > kLargestCanvasSide ||
        std::uint64_t(header.width) * header.height > kLargestCanvasArea)
        return Error{"the picture is " + pixels(header) + ", larger than a canvas can be"};
    if (size > largest_png(header))
        return Error{"the picture's " + std::to_string(size) + " bytes are more than a PNG of " +
                     pixels(header) + " can take"};
    return Unit{};
}

}  // namespace

Result<Unit> KeptDrawings::keep(std::string_view window, std::optional<Json> settings,
                                std::optional<PicturePart> part) {
    if (settings) {
        if (!settings->is_object()) return Error{"the settings are not an object"};
        size_t size = settings->dump(-1, ' ', false, Json::error_handler_t::replace).size();
        if (size > kLargestSettings)
            return Error{"the settings take " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(kLargestSettings) + " kept"};
    }
    Window& kept = windows_[std::string(window)];
    if (part) {
        if (auto received = receive_part(kept, *part); !received) return received;
        if (kept.arriving && kept.arriving->png.size() == part->size) {
            kept.arriving->id = ++last_id_;
            kept.picture = std::move(kept.arriving);
            kept.arriving.reset();
        }
    }
    if (settings) kept.settings = std::move(settings);
    return Unit{};
}

Result<Unit> KeptDrawings::receive_part(Window& kept, const PicturePart& part) {
    const auto [size, offset, bytes] = part;
    if (offset == 0) {
        kept.arriving.reset();
        auto header = png_header(bytes);
        if (!header) return Error{"the picture is not a PNG"};
        if (auto checked = check_picture(*header, size); !checked) return checked;
        kept.arriving = KeptPicture{0, header->width, header->height, {}};
        kept.arriving_size = size;
    }
    if (!kept.arriving || offset != kept.arriving->png.size() || size != kept.arriving_size) {
        std::string received =
            kept.arriving ? std::to_string(kept.arriving->png.size()) + " bytes" : "nothing";
        kept.arriving.reset();
        return Error{"the part at byte " + std::to_string(offset) + " of " + std::to_string(size) +
                     " does not follow on: " + received + " of the picture had arrived"};
    }
    if (bytes.size() > size - offset) {
        kept.arriving.reset();
        return Error{"the part at byte " + std::to_string(offset) + " runs past the picture's " +
                     std::to_string(size) + " bytes"};
    }
    kept.arriving->png.append(bytes);
    return Unit{};
}

void KeptDrawings::drop_unfinished(std::string_view window) {
    if (auto found = windows_.find(window); found != windows_.end()) found->second.arriving.reset();
}

const Json* KeptDrawings::settings(std::string_view window) const {
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.settings ? &*found->second.settings : nullptr;
}

const KeptPicture* KeptDrawings::picture(std::string_view window) const {
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.picture ? &*found->second.picture : nullptr;
}

}  // namespace korvena
