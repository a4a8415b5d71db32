#include "recovery_service.hpp"

#include "base64.hpp"
#include "command_args.hpp"

namespace korvena {

bool RecoveryService::handle(std::string_view command, const CommandCall& call,
                             const Caller& caller, const Respond& respond) {
    if (command == "keep") respond(keep(call, caller));
    else if (command == "fetch") respond(fetch(call, caller));
    else return false;
    return true;
}

Reply RecoveryService::keep(const CommandCall& call, const Caller& caller) {
    CommandArgs args(call, "keep");
    auto settings = args.optional_map("settings");
    if (!settings) return settings.error();
    auto part = args.optional_text("part");
    if (!part) return part.error();
    std::optional<std::string> bytes;
    std::optional<PicturePart> picture;
    if (part.value()) {
        auto size = args.whole_number("size");
        if (!size) return size.error();
        auto offset = args.whole_number("offset");
        if (!offset) return offset.error();
        bytes = base64_decode(*part.value());
        if (!bytes)
            return Error{"the part at byte " + std::to_string(offset.value()) +
                         " of the picture is not Base64 text"};
        picture = PicturePart{size.value(), offset.value(), *bytes};
    }
    auto kept = kept_.keep(caller.window_label, std::move(settings).value(), picture);
    if (!kept) return kept.error();
    return Json(nullptr);
}

Reply RecoveryService::fetch(const CommandCall& call, const Caller& caller) const {
    CommandArgs args(call, "fetch");
    auto offset = args.optional_whole_number("offset");
    if (!offset) return offset.error();
    auto id = args.optional_whole_number("id");
    if (!id) return id.error();
    const Json* settings = kept_.settings(caller.window_label);
    const KeptPicture* picture = kept_.picture(caller.window_label);
    if (id.value() && (!picture || picture->id != *id.value()))
        return Error{"the picture " + std::to_string(*id.value()) + " is no longer the kept one"};
    if (!settings && !picture) return Json(nullptr);

    Json answer{{"settings", settings ? *settings : Json(nullptr)}, {"picture", nullptr}};
    if (picture) {
        std::uint64_t from = offset.value().value_or(0);
        if (from >= picture->png.size())
            return Error{"the kept picture has " + std::to_string(picture->png.size()) +
                         " bytes, none at " + std::to_string(from)};
        std::string_view part = std::string_view(picture->png).substr(from, kFetchedPartBytes);
        answer["picture"] = {
            {"id", picture->id}, {"size", picture->png.size()}, {"part", base64_encode(part)}};
    }
    return answer;
}

}  // namespace korvena
