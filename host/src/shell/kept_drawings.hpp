#pragma once
// The copy of each window's drawing that the host keeps for the run: the picture as a PNG and the
// page's settings, so that a page loaded again in the same window (its web process died, it was
// reloaded) gets them back. Held in memory only, one copy per window, each replaced by the next:
// it never reaches the disk and ends with the process, so a new run starts empty and a second
// copy of the program running beside this one shares nothing with it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"
#include "result.hpp"

namespace korvena {

// The largest canvas a web view makes: no page can have a picture larger than this to keep.
inline constexpr std::uint32_t kLargestCanvasSide = 32767;
inline constexpr std::uint64_t kLargestCanvasArea = std::uint64_t(1) << 28;

// The most the settings may take, written as JSON: a page's handful of values, many times over.
inline constexpr size_t kLargestSettings = 4096;

struct KeptPicture {
    std::uint64_t id;  // a new one for every picture that becomes the kept one
    std::uint32_t width;
    std::uint32_t height;
    std::string png;
};

// The bytes at `offset` of a picture's PNG of `size` bytes.
struct PicturePart {
    std::uint64_t size;
    std::uint64_t offset;
    std::string_view bytes;
};

class KeptDrawings {
public:
    // Replaces the window's settings, a JSON object of at most kLargestSettings, and takes the
    // next part of its next picture. The picture arrives in parts, in order: the part at 0
    // begins it (and drops one not yet whole), and it replaces the kept one once it is whole. A
    // part that does not follow on, or a picture that is no PNG or larger than a canvas can be,
    // is refused, and nothing of that picture is kept; settings that are refused refuse the
    // whole call.
    Result<Unit> keep(std::string_view window, std::optional<Json> settings,
                      std::optional<PicturePart> part);

    // Drops the part of a picture the window's page had begun to hand over: that page has gone.
    void drop_unfinished(std::string_view window);

    // What the window has kept; nothing before its page has handed anything over.
    const Json* settings(std::string_view window) const;
    const KeptPicture* picture(std::string_view window) const;

private:
    struct Window;
    static Result<Unit> receive_part(Window& kept, const PicturePart& part);

    struct Window {
        std::optional<Json> settings;
        std::optional<KeptPicture> picture;
        std::optional<KeptPicture> arriving;  // its png holds the bytes received so far
        std::uint64_t arriving_size = 0;
    };

    std::map<std::string, Window, std::less<>> windows_;
    std::uint64_t last_id_ = 0;
};

}  // namespace korvena
