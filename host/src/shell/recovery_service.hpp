#pragma once
// The recovery service: a page hands the host the copy of its drawing to keep for the run, and
// gets it back when it is loaded again in the same window. Its commands are allowed to the
// application's own pages only, like every service command; see kept_drawings.hpp for what is
// kept and for how long.
//
//   keep   { settings?: object, part?: Base64 text, size: bytes, offset: bytes }
//          Replaces the settings, and hands over the part of the picture's PNG that starts at
//          `offset`; the picture is kept once its last part has arrived. Answers null.
//   fetch  { offset?: bytes, id?: number }
//          null when nothing is kept, else { settings, picture }: picture is null or
//          { id, size, part }, the part of the kept PNG from `offset` (0 when not given). Given
//          an id, the call fails once that picture is no longer the kept one.
//
// A picture travels in parts so that no single call holds the host's main thread for long: one
// part is read and answered in a few milliseconds, where a whole picture of a large window takes
// many megabytes and a frame's time many times over.

#include <string_view>

#include "kept_drawings.hpp"
#include "plugin.hpp"

namespace korvena {

// The bytes of the kept picture in each answer to fetch: a third of a mebibyte of text.
inline constexpr size_t kFetchedPartBytes = 192 << 10;

class RecoveryService : public Plugin {
public:
    std::string_view name() const override { return "recovery"; }
    bool handle(std::string_view command, const CommandCall& call, const Caller& caller,
                const Respond& respond) override;

    // The window's page has been replaced: a picture it had begun to hand over will not be
    // finished.
    void page_replaced(std::string_view window) { kept_.drop_unfinished(window); }

private:
    Reply keep(const CommandCall& call, const Caller& caller);
    Reply fetch(const CommandCall& call, const Caller& caller) const;

    KeptDrawings kept_;
};

}  // namespace korvena
